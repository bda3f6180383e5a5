/*
 * Checks GDI bitmap calls against two views of the result: what GetPixel reads from a device
 * context and what the X window shows. Pattern gives each position a distinct 0xRRGGBB colour, and
 * AsColorRef converts it for GetPixel. XShows redraws and polls the window's X pixel until it
 * matches. Each test creates a popup through WindowTest, draws with SetDIBitsToDevice, BitBlt,
 * SetPixel or the class brush, checks the pixels and destroys the window.
 */
#include <windows.h>
#include "WindowTestSupport.h"
#include "win32_window.h"

#include <SDL.h>
#include <gtest/gtest.h>
#include <algorithm>
#include <cstring>
#include <functional>
#include <vector>

namespace
{
DWORD Pattern(int x, int y)
{
    // Red is (x * 13) & 0xFF, green (y * 7) & 0xFF, blue (x + y) & 0xFF. For (5, 47), the
    // bottom-row pixel checked below, that is 0x41, 0x49, 0x34, giving 0x414934.
    return static_cast<DWORD>(((x * 13) & 0xFF) << 16 | ((y * 7) & 0xFF) << 8 | ((x + y) & 0xFF));
}

COLORREF AsColorRef(DWORD rgb)
{
    // RGB puts red in the low byte, so 0xRRGGBB becomes the COLORREF 0x00BBGGRR.
    return RGB((rgb >> 16) & 0xFF, (rgb >> 8) & 0xFF, rgb & 0xFF);
}

// X shows what the window surface holds once the window is on top; others may cover it for a moment.
bool XShows(HWND h, int x, int y, DWORD rgb, const std::function<void()>& redraw)
{
    // Makes up to 20 tries, redrawing before each look and pumping messages after a miss; returns
    // false if the pixel never matched.
    for (int i = 0; i < 20; ++i)
    {
        DWORD seen = 0;
        redraw();
        if (WindowTest::XPixel(h, x, y, &seen) && seen == rgb)
            return true;
        WindowTest::Pump(20);
    }
    return false;
}
}

TEST(Gdi32Bitmap, DibSectionRowsReachTheWindowUpright)
{
    // As the intro presents: an own-DC captioned popup, a 32-bit DIB section, SetDIBitsToDevice, GdiFlush.
    WindowTest::RegisterRecorder("TEST.DIB", CS_OWNDC | CS_HREDRAW | CS_VREDRAW, 4);
    const int w = 64, h = 48;
    RECT r = {0, 0, w, h};
    // Grows the rectangle by the caption and frame so the client area is exactly 64x48.
    AdjustWindowRect(&r, WS_POPUP | WS_VISIBLE | WS_CAPTION, FALSE);
    HWND hwnd = CreateWindowExA(0, "TEST.DIB", "dib", WS_POPUP | WS_VISIBLE | WS_CAPTION, 500, 300, r.right - r.left,
                                r.bottom - r.top, nullptr, nullptr, GetModuleHandleA(nullptr), nullptr);
    ASSERT_TRUE(hwnd);
    WindowTest::Pump(30);
    HDC dc = GetDC(hwnd);
    ASSERT_TRUE(dc);
    // With CS_OWNDC the window keeps one DC, so a second GetDC must return the same handle.
    EXPECT_EQ(GetDC(hwnd), dc);

    struct Case
    {
        const char* name;
        bool bottomUp;
        UINT startScan, lines; // scan lines sent
    };
    const Case cases[] = {
        {"bottom-up", true, 0, h},
        {"top-down", false, 0, h},
        {"bottom-up, lower half only", true, 0, h / 2},
    };
    for (const Case& c : cases)
    {
        BITMAPINFO bmi = {};
        bmi.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
        bmi.bmiHeader.biWidth = w;
        // A negative height makes the DIB top-down.
        bmi.bmiHeader.biHeight = c.bottomUp ? h : -h;
        bmi.bmiHeader.biPlanes = 1;
        bmi.bmiHeader.biBitCount = 32;
        bmi.bmiHeader.biCompression = BI_RGB;
        void* raw = nullptr;
        HBITMAP dib = CreateDIBSection(dc, &bmi, DIB_RGB_COLORS, &raw, nullptr, 0);
        ASSERT_TRUE(dib && raw) << c.name;
        DWORD* bits = static_cast<DWORD*>(raw);
        // Screen row i is DIB row h - 1 - i when bottom-up.
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                bits[(c.bottomUp ? h - 1 - y : y) * w + x] = Pattern(x, y);

        RECT all = {0, 0, w, h};
        // The area is made black first, so rows that are not sent read black.
        FillRect(dc, &all, reinterpret_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
        auto present = [&] {
            // The result is the number of scan lines set, which is the number asked for.
            EXPECT_EQ(SetDIBitsToDevice(dc, 0, 0, w, h, 0, 0, c.startScan, c.lines, bits, &bmi, DIB_RGB_COLORS),
                      static_cast<int>(c.lines));
            EXPECT_TRUE(GdiFlush());
        };
        present();
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; x += 7)
            {
                // Scan lines count from the DIB's first row in memory.
                UINT scan = c.bottomUp ? static_cast<UINT>(h - 1 - y) : static_cast<UINT>(y);
                // In the lower-half case, scans 0 to 23 are sent. Bottom-up, scan 0 is screen row
                // 47 and scan 23 is row 24, so the top half stays black; row 0, for example, is
                // scan 47.
                bool sent = scan >= c.startScan && scan < c.startScan + c.lines;
                ASSERT_EQ(GetPixel(dc, x, y), sent ? AsColorRef(Pattern(x, y)) : RGB(0, 0, 0))
                    << c.name << " at " << x << "," << y;
            }
        // (5, 47) lies on the bottom screen row, scan 0 when bottom-up, which every case sends.
        EXPECT_TRUE(XShows(hwnd, 5, h - 1, Pattern(5, h - 1), present)) << c.name;
        EXPECT_TRUE(DeleteObject(dib));
    }
    // Without bits or a header, no line is set.
    EXPECT_EQ(SetDIBitsToDevice(dc, 0, 0, w, h, 0, 0, 0, h, nullptr, nullptr, DIB_RGB_COLORS), 0);
    // Sizes far past the window and the DIB only touch what lies inside both.
    {
        std::vector<DWORD> bits(w * h, 0x00FFFFFF);
        BITMAPINFO bmi = {};
        bmi.bmiHeader = {sizeof(BITMAPINFOHEADER), w, -h, 1, 32, BI_RGB, 0, 0, 0, 0, 0};
        // Huge sizes and line counts still report all 48 lines set. With the destination at (-5,
        // -5), DIB pixel (5, 5) lands on (0, 0).
        EXPECT_EQ(SetDIBitsToDevice(dc, -5, -5, 0xFFFFFFFFu, 0xFFFFFFFFu, 0, 0, 0, 0xFFFFFFFFu, bits.data(), &bmi,
                                    DIB_RGB_COLORS),
                  h);
        EXPECT_EQ(GetPixel(dc, 0, 0), RGB(255, 255, 255));
        // A start scan equal to the DIB's height sets nothing.
        EXPECT_EQ(SetDIBitsToDevice(dc, 0, 0, w, h, 0, 0, h, 1, bits.data(), &bmi, DIB_RGB_COLORS), 0);
        HDC memory = CreateCompatibleDC(dc);
        HBITMAP small = CreateCompatibleBitmap(dc, 4, 4);
        SelectObject(memory, small);
        // Destination (x, y) reads memory (x + 1, y + 2), since source origin (-1, 0) sits at (-2,
        // -2). Column 3 would read memory column 4, past the 4-wide bitmap, so it keeps the white
        // from the load above.
        EXPECT_TRUE(BitBlt(dc, -2, -2, 0x7FFFFFFF, 0x7FFFFFFF, memory, -1, 0, SRCCOPY));
        EXPECT_EQ(GetPixel(dc, 0, 0), RGB(0, 0, 0));  // memory (1, 2)
        EXPECT_EQ(GetPixel(dc, 2, 1), RGB(0, 0, 0));  // memory (3, 3)
        EXPECT_EQ(GetPixel(dc, 3, 0), RGB(255, 255, 255)); // past the bitmap
        DeleteDC(memory);
        DeleteObject(small);
    }
    // ReleaseDC returns 1 when the DC is released.
    EXPECT_EQ(ReleaseDC(hwnd, dc), 1);
    DestroyWindow(hwnd);
}

// Rows sent to a 32-bit target land as the pixels one by one would: the colour bytes as they are,
// the fourth byte as the target's own (the window surface's opaque alpha bits, a bitmap's zero),
// whatever the DIB's fourth byte, the source and destination offsets and the clipping. 24-bit DIBs
// go pixel by pixel.
TEST(Gdi32Bitmap, SetDIBitsToDeviceSendsWholeRowsAsSinglePixels)
{
    WindowTest::RegisterRecorder("TEST.ROWS", CS_OWNDC, 0);
    const int w = 40, h = 24;
    RECT r = {0, 0, w, h};
    AdjustWindowRect(&r, WS_POPUP | WS_VISIBLE | WS_CAPTION, FALSE);
    HWND hwnd = CreateWindowExA(0, "TEST.ROWS", "rows", WS_POPUP | WS_VISIBLE | WS_CAPTION, 400, 200, r.right - r.left,
                                r.bottom - r.top, nullptr, nullptr, GetModuleHandleA(nullptr), nullptr);
    ASSERT_TRUE(hwnd);
    WindowTest::Pump(30);
    HDC window = GetDC(hwnd);
    ASSERT_TRUE(window);
    HDC memory = CreateCompatibleDC(window);
    BITMAPINFO target = {};
    target.bmiHeader = {sizeof(BITMAPINFOHEADER), w, -h, 1, 32, BI_RGB, 0, 0, 0, 0, 0};
    void* targetBits = nullptr;
    // A 32-bit top-down DIB section in a memory DC is the second target, and its bytes can be read
    // directly.
    HBITMAP section = CreateDIBSection(window, &target, DIB_RGB_COLORS, &targetBits, nullptr, 0);
    ASSERT_TRUE(section && targetBits);
    SelectObject(memory, section);

    // The DIB is 30 x 20 with a fourth byte in every word.
    const int dw = 30, dh = 20;
    struct Case
    {
        const char* name;
        int bpp;
        bool bottomUp;
        int xDest, yDest, cx, cy, xSrc, ySrc;
    } cases[] = {
        {"whole, bottom-up", 32, true, 0, 0, dw, dh, 0, 0},
        {"whole, top-down", 32, false, 0, 0, dw, dh, 0, 0},
        {"offsets inside", 32, true, 5, 3, 12, 9, 7, 4},
        {"clipped left and top", 32, false, -4, -2, dw, dh, 0, 0},
        {"clipped right, source past its width", 32, true, 25, 10, 20, 12, 20, 2},
        {"source before its start", 32, false, 2, 2, 10, 10, -3, 0},
        {"24 bits", 24, true, 3, 1, 20, 15, 2, 3},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // Rows are padded to 4 bytes. At 24 bits, 30 pixels are 720 bits, and (720 + 31) / 32 = 23
        // words, 92 bytes; at 32 bits a row is 120 bytes.
        int stride = ((dw * c.bpp + 31) / 32) * 4;
        std::vector<BYTE> dib(static_cast<size_t>(stride) * dh);
        // DIB pixel (x, y) counted from its origin corner's row.
        auto source = [&](int x, int scan) { return Pattern(x + 3, scan * 5 + 1); };
        for (int scan = 0; scan < dh; ++scan)
            for (int x = 0; x < dw; ++x)
            {
                BYTE* p = &dib[static_cast<size_t>(scan) * stride + x * (c.bpp / 8)];
                DWORD v = source(x, scan);
                p[0] = static_cast<BYTE>(v);
                p[1] = static_cast<BYTE>(v >> 8);
                p[2] = static_cast<BYTE>(v >> 16);
                // The fourth byte differs per column, so any of it reaching a target would show.
                if (c.bpp == 32)
                    p[3] = static_cast<BYTE>(0x80 + x);
            }
        BITMAPINFO bmi = {};
        bmi.bmiHeader = {sizeof(BITMAPINFOHEADER), dw, c.bottomUp ? dh : -dh, 1, static_cast<WORD>(c.bpp), BI_RGB,
                         0, 0, 0, 0, 0};
        for (HDC dc : {window, memory})
        {
            RECT all = {0, 0, w, h};
            // Grey, RGB(128, 128, 128), marks the pixels the call must leave alone.
            FillRect(dc, &all, reinterpret_cast<HBRUSH>(GetStockObject(GRAY_BRUSH)));
            // All dh scans are offered, so the call returns dh however much is clipped.
            EXPECT_EQ(SetDIBitsToDevice(dc, c.xDest, c.yDest, c.cx, c.cy, c.xSrc, c.ySrc, 0, dh, dib.data(), &bmi,
                                        DIB_RGB_COLORS),
                      dh);
            for (int y = 0; y < h; ++y)
                for (int x = 0; x < w; ++x)
                {
                    int i = x - c.xDest, k = y - c.yDest;
                    // The source rectangle starts at the DIB's origin corner.
                    int sx = c.xSrc + i;
                    // For a bottom-up DIB, the source rectangle's first scan is its lowest row. In
                    // "offsets inside", ySrc 4 and cy 9 make destination row k = 0 read scan 12.
                    int scan = c.bottomUp ? c.ySrc + c.cy - 1 - k : c.ySrc + k;
                    // A pixel is written only inside both the destination rectangle and the DIB.
                    // In "clipped right", xDest 25 and xSrc 20 leave only columns 25 to 34
                    // written, reading source columns 20 to 29; the rest stays grey.
                    bool sent = i >= 0 && i < c.cx && k >= 0 && k < c.cy && sx >= 0 && sx < dw && scan >= 0 &&
                                scan < dh;
                    COLORREF want = sent ? AsColorRef(source(sx, scan)) : RGB(128, 128, 128);
                    ASSERT_EQ(GetPixel(dc, x, y), want) << (dc == window ? "window" : "bitmap") << " at " << x << ","
                                                        << y;
                }
        }
        // The fourth bytes are the targets' own.
        int px = std::max(c.xDest, 0) + 3, py = std::max(c.yDest, 0) + 1;
        SDL_Surface* surface = SDL_GetWindowSurface(Win32Window_GetSDLWindow(hwnd));
        ASSERT_NE(surface, nullptr);
        // Only a 4-byte window surface has a fourth byte to check.
        if (surface->format->BytesPerPixel == 4)
        {
            Uint32 word;
            memcpy(&word, static_cast<Uint8*>(surface->pixels) + py * surface->pitch + px * 4,
                   4);
            Uint8 red, green, blue;
            SDL_GetRGB(word, surface->format, &red, &green, &blue);
            // Mapping the colour back gives the same word only if the bits outside red, green and
            // blue are the ones SDL_MapRGB sets, not the DIB's fourth byte.
            EXPECT_EQ(word, SDL_MapRGB(surface->format, red, green, blue));
        }
        // The memory DIB's fourth byte stays zero.
        EXPECT_EQ(static_cast<const BYTE*>(targetBits)[(py * w + px) * 4 + 3], 0);
    }
    DeleteDC(memory);
    DeleteObject(section);
    DestroyWindow(hwnd);
}

// A window is sent only the rows that changed since the last picture; X must show every change,
// however few or scattered the changed rows, and keep what did not change. Rows are compared in
// blocks of 32 and 16 words and then word by word: 53 columns have a change in each.
TEST(Gdi32Bitmap, RepeatedDibPresentsShowEveryChange)
{
    WindowTest::RegisterRecorder("TEST.CHANGES", CS_OWNDC, 0);
    const int w = 53, h = 40;
    RECT r = {0, 0, w, h};
    AdjustWindowRect(&r, WS_POPUP | WS_VISIBLE | WS_CAPTION, FALSE);
    HWND hwnd = CreateWindowExA(0, "TEST.CHANGES", "changes", WS_POPUP | WS_VISIBLE | WS_CAPTION, 450, 250,
                                r.right - r.left, r.bottom - r.top, nullptr, nullptr, GetModuleHandleA(nullptr),
                                nullptr);
    ASSERT_TRUE(hwnd);
    WindowTest::Pump(30);
    HDC dc = GetDC(hwnd);
    ASSERT_TRUE(dc);
    BITMAPINFO bmi = {};
    bmi.bmiHeader = {sizeof(BITMAPINFOHEADER), w, h, 1, 32, BI_RGB, 0, 0, 0, 0, 0};
    // Bottom-up, as the intro's DIB: screen row y is DIB row h - 1 - y.
    std::vector<DWORD> bits(w * h);
    auto at = [&](int x, int y) -> DWORD& { return bits[(h - 1 - y) * w + x]; };
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            at(x, y) = Pattern(x, y);
    auto present = [&] {
        EXPECT_EQ(SetDIBitsToDevice(dc, 0, 0, w, h, 0, 0, 0, h, bits.data(), &bmi, DIB_RGB_COLORS), h);
    };

    struct Step
    {
        const char* name;
        std::vector<POINT> changed;
    };
    // Every third row gets one pixel at column (y * 5) % w, scattered across the blocks; row 0's
    // pixel is (0, 0), which the top-left step also changes.
    std::vector<POINT> everyThirdRow;
    for (int y = 0; y < h; y += 3)
        everyThirdRow.push_back({(y * 5) % w, y});
    // The 53 columns split into words 0 to 31, 32 to 47 and 48 to 52, so columns 31, 40 and 50
    // fall one in each part.
    const Step steps[] = {
        {"the first picture", {}},
        {"the same picture again", {}},
        {"one pixel at the bottom right", {{w - 1, h - 1}}},
        {"one pixel at the top left", {{0, 0}}},
        {"two rows far apart", {{7, 2}, {30, 35}}},
        {"the last word of a block of 32, one of 16 and one after them", {{31, 5}, {40, 6}, {50, 7}}},
        {"more separate rows than runs are kept", everyThirdRow},
    };
    std::vector<POINT> all;
    for (const Step& step : steps)
    {
        SCOPED_TRACE(step.name);
        for (const POINT& p : step.changed)
            at(p.x, p.y) ^= 0x00FFFFFFu;
        present();
        all.insert(all.end(), step.changed.begin(), step.changed.end());
        // The changed pixels, everything changed before, and pixels that never changed.
        std::vector<POINT> check = all;
        // These four points are in no step, so they keep their pattern throughout.
        for (POINT p : std::vector<POINT>{{1, 1}, {w / 2, h / 2}, {w - 2, 1}, {2, h - 2}})
            check.push_back(p);
        for (const POINT& p : check)
            EXPECT_TRUE(XShows(hwnd, p.x, p.y, at(p.x, p.y), present)) << p.x << "," << p.y;
    }
    ReleaseDC(hwnd, dc);
    DestroyWindow(hwnd);
}

TEST(Gdi32Bitmap, BitmapBlitsFromAMemoryDCAndReadsBackAs24Bit)
{
    // As the splash shows its image, and the skin reads its region bitmap.
    const int w = 6, h = 3;
    std::vector<DWORD> pixels(w * h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            pixels[y * w + x] = 0xFF000000u | Pattern(x, y);
    // A 6x3 bitmap built from 32-bit words with the top byte set.
    HBITMAP bitmap = CreateBitmap(w, h, 1, 32, pixels.data());
    ASSERT_TRUE(bitmap);
    BITMAP info = {};
    // GetObjectA returns the number of bytes written, here a whole BITMAP.
    ASSERT_EQ(GetObjectA(bitmap, sizeof(info), &info), static_cast<int>(sizeof(BITMAP)));
    EXPECT_EQ(info.bmWidth, w);
    EXPECT_EQ(info.bmHeight, h);
    EXPECT_EQ(info.bmBitsPixel, 32);

    // Rows from the top, the width cut to a multiple of 4.
    BITMAPINFO bmi = {};
    bmi.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    // Four 24-bit pixels make a 12-byte row, already a multiple of 4, so rows are unpadded and (y
    // * 4 + x) * 3 finds each pixel.
    bmi.bmiHeader.biWidth = 4;
    bmi.bmiHeader.biHeight = -h;
    bmi.bmiHeader.biPlanes = 1;
    bmi.bmiHeader.biBitCount = 24;
    bmi.bmiHeader.biCompression = BI_RGB;
    std::vector<BYTE> rgb(4 * h * 3, 0xEE);
    HDC screen = GetWindowDC(nullptr);
    ASSERT_EQ(GetDIBits(screen, bitmap, 0, h, rgb.data(), &bmi, DIB_RGB_COLORS), h);
    ReleaseDC(nullptr, screen);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < 4; ++x)
        {
            const BYTE* p = &rgb[(y * 4 + x) * 3];
            // The bytes are blue, green, red, rebuilt here into 0xRRGGBB.
            EXPECT_EQ(static_cast<DWORD>(p[0] | p[1] << 8 | p[2] << 16), Pattern(x, y)) << x << "," << y;
        }

    HWND hwnd = WindowTest::CreatePopup(700, 100, 20, 10);
    ASSERT_TRUE(hwnd);
    HDC dc = GetDC(hwnd);
    HDC memory = CreateCompatibleDC(nullptr);
    ASSERT_TRUE(memory);
    HGDIOBJ old = SelectObject(memory, bitmap);
    EXPECT_TRUE(old);
    // Deleting a bitmap that is still selected into a DC fails.
    EXPECT_FALSE(DeleteObject(bitmap)); // selected
    auto blit = [&] { EXPECT_TRUE(BitBlt(dc, 2, 1, w, h, memory, 0, 0, SRCCOPY)); };
    blit();
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            EXPECT_EQ(GetPixel(dc, x + 2, y + 1), AsColorRef(Pattern(x, y)));
    // (7, 3) is bitmap pixel (5, 2), its last column, blitted at offset (2, 1).
    EXPECT_TRUE(XShows(hwnd, 2 + 5, 1 + 2, Pattern(5, 2), blit));
    // The old bitmap goes back first, so the DC can be deleted and the bitmap freed; a second
    // delete fails on the dead handle.
    SelectObject(memory, old);
    EXPECT_TRUE(DeleteDC(memory));
    EXPECT_TRUE(DeleteObject(bitmap));
    EXPECT_FALSE(DeleteObject(bitmap));
    DestroyWindow(hwnd);
}

TEST(Gdi32Bitmap, ClassBrushErasesTheBackground)
{
    WindowTest::RegisterRecorder("TEST.BRUSH", CS_OWNDC, 4, GetSysColorBrush(COLOR_APPWORKSPACE));
    HWND hwnd = CreateWindowExA(0, "TEST.BRUSH", "brush", WS_POPUP | WS_VISIBLE, 600, 400, 30, 20, nullptr, nullptr,
                                nullptr, nullptr);
    ASSERT_TRUE(hwnd);
    HDC dc = GetDC(hwnd);
    // Nothing is drawn, so the client area shows the class brush.
    EXPECT_EQ(GetPixel(dc, 15, 10), GetSysColor(COLOR_APPWORKSPACE));
    // x = 30 is one past the 30-wide window, so GetPixel returns CLR_INVALID.
    EXPECT_EQ(GetPixel(dc, 30, 10), 0xFFFFFFFFu); // outside
    DestroyWindow(hwnd);
}

TEST(Gdi32Bitmap, ExposedWindowsKeepTheirGdiPicture)
{
    // A window drawn through GDI shows its picture again; one that never was (OpenGL) repaints.
    WindowTest::RegisterRecorder("TEST.EXPOSE", CS_OWNDC, 4, GetSysColorBrush(COLOR_APPWORKSPACE));
    struct Case
    {
        const char* className;
        bool erased;
    };
    // TEST.EXPOSE gets a SetPixel and must not be erased on exposure; TEST.POPUP is never drawn
    // through GDI and must receive exactly one WM_ERASEBKGND.
    for (Case c : {Case{"TEST.EXPOSE", false}, Case{"TEST.POPUP", true}})
    {
        WindowTest::RegisterRecorder("TEST.POPUP");
        HWND hwnd = CreateWindowExA(0, c.className, "expose", WS_POPUP | WS_VISIBLE, 600, 450, 30, 20, nullptr,
                                    nullptr, nullptr, nullptr);
        ASSERT_TRUE(hwnd);
        HDC dc = GetDC(hwnd);
        if (!c.erased)
            SetPixel(dc, 3, 4, RGB(255, 0, 0));
        WindowTest::Pump(50);
        // Recorded messages are cleared so that only the exposure's messages are counted.
        WindowTest::Clear();
        SDL_Event e = {};
        e.type = SDL_WINDOWEVENT;
        e.window.event = SDL_WINDOWEVENT_EXPOSED;
        WindowTest::PushToWindow(hwnd, e);
        WindowTest::Pump(30);
        EXPECT_EQ(WindowTest::Only({WM_ERASEBKGND}).size(), c.erased ? 1u : 0u) << c.className;
        if (!c.erased)
        {
            EXPECT_EQ(GetPixel(dc, 3, 4), RGB(255, 0, 0));
        }
        DestroyWindow(hwnd);
    }
}
