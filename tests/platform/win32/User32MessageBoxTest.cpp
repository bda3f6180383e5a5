/*
 * Tests the message box and glyph blending of the dialog layer. Each box case opens a popup owner,
 * starts AnswerWithKey on a second thread, then calls MessageBoxA on the main thread, which blocks
 * until the answerer finds the open box through Win32Dialog_GetOpenMessageBox and pushes SDL key
 * events for the box's window id. The test then joins the thread and checks the answer and where
 * the box stood. The glyph test calls Win32Dialog_BlendGlyph directly on an SDL surface, with one
 * 4 x 2 glyph for each pixel mode.
 */
#include <windows.h>
#include "win32_dialog.h"
#include "win32_window.h"
#include "WindowTestSupport.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <vector>
#include <thread>

namespace
{
const char* const kText = "Coded by somebody with a rather long name\n"
                          "Music by three musicians & two more\n"
                          "For more information and a brief user document check the .nfo file.";

// Written by the answering thread and read by the test only after join; rect stays all zero if the
// box is never found.
struct SSeen
{
    bool open = false;
    RECT rect = {0, 0, 0, 0};
};

// The scancode is derived from the key so that both fields agree; repeat marks an auto-repeat,
// which the second test uses to show that held keys give no answer.
SDL_Event KeyDown(unsigned window, SDL_Keycode key, bool repeat = false)
{
    SDL_Event event = {};
    event.type = SDL_KEYDOWN;
    event.key.windowID = window;
    event.key.state = SDL_PRESSED;
    event.key.repeat = repeat ? 1 : 0;
    event.key.keysym.sym = key;
    event.key.keysym.scancode = SDL_GetScancodeFromKey(key);
    return event;
}

// Waits on another thread for the box to show, notes where it is, pushes the events that
// before makes of the box's SDL window id, then presses a key in it.
std::thread AnswerWithKey(SDL_Keycode key, SSeen& seen, std::function<std::vector<SDL_Event>(unsigned)> before = {})
{
    // seen is captured by reference, so it must outlive the thread; every caller here joins before
    // reading it.
    return std::thread([key, &seen, before] {
        unsigned id = 0;
        // Polls up to 1000 times with 10 ms between, about ten seconds, until the box reports its
        // rectangle and window id.
        for (int i = 0; i < 1000 && !seen.open; ++i)
        {
            if (Win32Dialog_GetOpenMessageBox(&seen.rect, &id))
                seen.open = true;
            else
                SDL_Delay(10);
        }
        // Without a box there is no window id to address, so nothing is pushed and seen.open stays
        // false for the test to report.
        if (!seen.open)
            return;
        // The events from before are pushed first, so the answering key reaches SDL's queue after
        // them.
        if (before)
            for (SDL_Event event : before(id))
                SDL_PushEvent(&event);
        SDL_Event event = KeyDown(id, key);
        SDL_PushEvent(&event);
    });
}
}

TEST(User32MessageBox, CentredOverItsOwnerKeptOnTheScreenAndAnsweredByKeys)
{
    ASSERT_EQ(Win32Window_InitVideo(), 0) << Win32Window_GetVideoError();
    SDL_Rect screen;
    ASSERT_EQ(SDL_GetDisplayUsableBounds(0, &screen), 0);
    const struct
    {
        const char* name;
        int x, y; // the owner's top left; 320 x 200
        SDL_Keycode key;
        UINT type;
        int answer;
        // True where the owner lies so near an edge that a centred box would leave the screen;
        // such cases check only that the box stays on the screen.
        bool clamped;
    } cases[] = {
        {"middle of the screen", 483, 434, SDLK_ESCAPE, MB_ICONINFORMATION, IDOK, false},
        {"enter takes the default button", 200, 150, SDLK_RETURN, MB_OKCANCEL | MB_DEFBUTTON2, IDCANCEL, false},
        {"keypad enter", 200, 150, SDLK_KP_ENTER, MB_YESNO, IDYES, false},
        {"escape takes cancel", 200, 150, SDLK_ESCAPE, MB_YESNOCANCEL, IDCANCEL, false},
        {"bottom right corner", screen.x + screen.w - 100, screen.y + screen.h - 60, SDLK_RETURN, MB_OK, IDOK, true},
        {"top left corner", screen.x - 250, screen.y - 170, SDLK_ESCAPE, MB_OK, IDOK, true},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        HWND owner = WindowTest::CreatePopup(c.x, c.y, 320, 200);
        ASSERT_NE(owner, nullptr);
        WindowTest::Pump(20);
        RECT ownerRect;
        ASSERT_TRUE(GetWindowRect(owner, &ownerRect));

        SSeen seen;
        // Started before MessageBoxA, which blocks this thread running the box until a key answers
        // it.
        std::thread answerer = AnswerWithKey(c.key, seen);
        int answer = MessageBoxA(owner, kText, "Message box test", c.type);
        answerer.join();
        ASSERT_TRUE(seen.open);
        EXPECT_EQ(answer, c.answer);
        // Once answered, the box no longer shows in what the query reports.
        EXPECT_FALSE(Win32Dialog_GetOpenMessageBox(nullptr, nullptr));

        const RECT& r = seen.rect;
        EXPECT_GT(r.right - r.left, 200);
        EXPECT_GT(r.bottom - r.top, 60);
        // The whole box, frame included, on the screen.
        EXPECT_GE(r.left, screen.x);
        EXPECT_GE(r.top, screen.y);
        EXPECT_LE(r.right, screen.x + screen.w);
        EXPECT_LE(r.bottom, screen.y + screen.h);
        if (!c.clamped)
        {
            // left + right is twice the horizontal centre, so a tolerance of 2 lets the centres
            // differ by at most one pixel; e.g. an owner spanning 483 to 803 sums to 1286, as does
            // a box spanning 543 to 743.
            EXPECT_NEAR(r.left + r.right, ownerRect.left + ownerRect.right, 2);
            EXPECT_NEAR(r.top + r.bottom, ownerRect.top + ownerRect.bottom, 2);
        }
        DestroyWindow(owner);
        WindowTest::Pump(10);
    }
}

TEST(User32MessageBox, TakesNoKeyRepeatsAndDropsTheDisabledOwnersClose)
{
    ASSERT_EQ(Win32Window_InitVideo(), 0) << Win32Window_GetVideoError();
    HWND owner = WindowTest::CreatePopup(200, 150, 320, 200);
    ASSERT_NE(owner, nullptr);
    WindowTest::Pump(20);
    unsigned ownerId = SDL_GetWindowID(Win32Window_GetSDLWindow(owner));
    ASSERT_NE(ownerId, 0u);

    // Enter held down from before the box opened only repeats; a close clicked on the owner
    // while the box is up reaches nothing; Escape then answers.
    SSeen seen;
    std::thread answerer = AnswerWithKey(SDLK_ESCAPE, seen, [ownerId](unsigned box) {
        SDL_Event close = {};
        close.type = SDL_WINDOWEVENT;
        close.window.windowID = ownerId;
        close.window.event = SDL_WINDOWEVENT_CLOSE;
        return std::vector<SDL_Event>{KeyDown(box, SDLK_RETURN, true), close, KeyDown(box, SDLK_RETURN, true)};
    });
    // MB_OKCANCEL makes OK the default, so an accepted Enter repeat would give IDOK; IDCANCEL
    // shows that both repeats were ignored and Escape answered.
    int answer = MessageBoxA(owner, kText, "Message box test", MB_OKCANCEL);
    answerer.join();
    ASSERT_TRUE(seen.open);
    EXPECT_EQ(answer, IDCANCEL);
    // Clears the record before pumping so only what reaches the owner after the box closed is
    // checked; no WM_SYSCOMMAND or WM_CLOSE means the close pushed while the owner was disabled
    // was dropped, not held back.
    WindowTest::Clear();
    WindowTest::Pump(50);
    EXPECT_TRUE(WindowTest::Only({WM_SYSCOMMAND, WM_CLOSE}).empty());
    EXPECT_TRUE(IsWindow(owner));
    DestroyWindow(owner);
    WindowTest::Pump(10);
}

TEST(User32MessageBox, GlyphsOfEveryPixelModeBlendWithinTheirBitmaps)
{
    // A glyph of 4 x 2 pixels in each of FreeType's pixel modes, stored in exactly the bytes the
    // mode takes, with the coverage (0 to 255) each pixel must get.
    const unsigned none[2][4] = {{0, 85, 170, 255}, {255, 0, 255, 0}};
    const struct
    {
        const char* name;
        int mode;
        unsigned grays;
        int pitch;
        unsigned width, rows; // as stored
        std::vector<unsigned char> bytes;
        unsigned coverage[2][4];
    } cases[] = {
        {"mono", 1, 2, 1, 4, 2, {0xB0, 0x4F}, {{255, 0, 255, 255}, {0, 255, 0, 0}}},
        {"mono, two bytes a row", 1, 2, 2, 4, 2, {0x70, 0xFF, 0x90, 0x00}, {{0, 255, 255, 255}, {255, 0, 0, 255}}},
        {"gray", 2, 256, 4, 4, 2, {0, 64, 128, 255, 255, 128, 64, 0}, {{0, 64, 128, 255}, {255, 128, 64, 0}}},
        {"gray of 16 levels", 2, 16, 4, 4, 2, {0, 5, 10, 15, 15, 0, 15, 0}, {{0, 85, 170, 255}, {255, 0, 255, 0}}},
        {"gray, bottom row first", 2, 256, -4, 4, 2, {255, 0, 255, 0, 0, 85, 170, 255}, {}},
        {"2 bits", 3, 4, 1, 4, 2, {0x1B, 0xCC}, {}},
        {"4 bits", 4, 16, 2, 4, 2, {0x05, 0xAF, 0xF0, 0xF0}, {}},
        {"subpixels across", 5, 256, 12, 12, 2,
         {0, 0, 0, 70, 80, 105, 170, 170, 170, 255, 255, 255, 255, 255, 255, 0, 0, 0, 255, 255, 255, 0, 0, 0}, {}},
        {"subpixels down", 6, 256, 4, 4, 6,
         {0, 85, 170, 255, 0, 80, 170, 255, 0, 90, 170, 255, 255, 0, 255, 0, 255, 0, 255, 0, 255, 0, 255, 0}, {}},
        {"colour", 7, 256, 16, 4, 2,
         {0, 0, 0, 0, 85, 85, 85, 85, 0, 0, 170, 170, 255, 255, 255, 255, 9, 9, 9, 255, 0, 0, 0, 0, 1, 2, 3, 255, 0, 0,
          0, 0},
         {}},
    };
    // An 8 x 5 surface leaves a white margin around the glyph drawn at x 2, y 1, so any write
    // outside the 4 x 2 area shows up as a non-white pixel.
    SDL_Surface* target = SDL_CreateRGBSurfaceWithFormat(0, 8, 5, 32, SDL_PIXELFORMAT_ARGB8888);
    ASSERT_NE(target, nullptr);
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        // Cases whose coverage is left empty are all zero and fall back to none; testing three
        // entries suffices because each given table has a non-zero among them.
        const unsigned(&coverage)[2][4] = c.coverage[0][0] || c.coverage[0][1] || c.coverage[1][0] ? c.coverage : none;
        SDL_FillRect(target, nullptr, 0xFFFFFFFFu);
        // A copy of exactly the stored size, so that a read past it is seen.
        std::vector<unsigned char> bytes(c.bytes);
        // |pitch| bytes for each stored row times rows; e.g. subpixels across is 12 x 2 = 24, and
        // the bottom-row-first gray case with pitch -4 is 4 x 2 = 8.
        ASSERT_EQ(bytes.size(), static_cast<size_t>(c.pitch < 0 ? -c.pitch : c.pitch) * c.rows);
        const unsigned char* buffer = bytes.data();
        // Drawn in black over white, so each channel must end at 255 minus the pixel's coverage.
        Win32Dialog_BlendGlyph(target, buffer, c.pitch, c.width, c.rows, c.mode, c.grays, 2, 1, 0x000000);
        for (int y = 0; y < target->h; ++y)
            for (int x = 0; x < target->w; ++x)
            {
                // pitch is in bytes, so dividing by 4 gives the row stride in 32-bit ARGB8888
                // pixels.
                Uint32 pixel = static_cast<Uint32*>(target->pixels)[y * target->pitch / 4 + x];
                unsigned expected = x >= 2 && x < 6 && y >= 1 && y < 3 ? 255 - coverage[y - 1][x - 2] : 255;
                // All three channels are equal: coverage 85 gives 170, and 170 * 0x010101 is
                // 0xAAAAAA, so the pixel must be 0xFFAAAAAA.
                EXPECT_EQ(pixel, 0xFF000000u | expected * 0x010101u) << x << "," << y;
            }
    }
    SDL_FreeSurface(target);
}
