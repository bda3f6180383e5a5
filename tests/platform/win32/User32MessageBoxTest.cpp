#include <windows.h>
#include "win32_dialog.h"
#include "WindowTestSupport.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

namespace
{
const char* const kText = "Coded by somebody with a rather long name\n"
                          "Music by three musicians & two more\n"
                          "For more information and a brief user document check the .nfo file.";

struct SSeen
{
    bool open = false;
    RECT rect = {0, 0, 0, 0};
};

// Waits on another thread for the box to show, notes where it is and presses a key in it.
std::thread AnswerWithKey(SDL_Keycode key, SSeen& seen)
{
    return std::thread([key, &seen] {
        unsigned id = 0;
        for (int i = 0; i < 1000 && !seen.open; ++i)
        {
            if (Win32Dialog_GetOpenMessageBox(&seen.rect, &id))
                seen.open = true;
            else
                SDL_Delay(10);
        }
        if (!seen.open)
            return;
        SDL_Event event = {};
        event.type = SDL_KEYDOWN;
        event.key.windowID = id;
        event.key.state = SDL_PRESSED;
        event.key.keysym.sym = key;
        event.key.keysym.scancode = SDL_GetScancodeFromKey(key);
        SDL_PushEvent(&event);
    });
}
}

TEST(User32MessageBox, CentredOverItsOwnerKeptOnTheScreenAndAnsweredByKeys)
{
    ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_VIDEO), 0);
    SDL_Rect screen;
    ASSERT_EQ(SDL_GetDisplayUsableBounds(0, &screen), 0);
    const struct
    {
        const char* name;
        int x, y; // the owner's top left; 320 x 200
        SDL_Keycode key;
        UINT type;
        int answer;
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
        std::thread answerer = AnswerWithKey(c.key, seen);
        int answer = MessageBoxA(owner, kText, "Message box test", c.type);
        answerer.join();
        ASSERT_TRUE(seen.open);
        EXPECT_EQ(answer, c.answer);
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
            EXPECT_NEAR(r.left + r.right, ownerRect.left + ownerRect.right, 2);
            EXPECT_NEAR(r.top + r.bottom, ownerRect.top + ownerRect.bottom, 2);
        }
        DestroyWindow(owner);
        WindowTest::Pump(10);
    }
}
