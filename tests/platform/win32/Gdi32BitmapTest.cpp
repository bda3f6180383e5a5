#include <windows.h>
#include "WindowTestSupport.h"

#include <SDL.h>
#include <gtest/gtest.h>
#include <functional>
#include <vector>

namespace
{
DWORD Pattern(int x, int y)
{
    return static_cast<DWORD>(((x * 13) & 0xFF) << 16 | ((y * 7) & 0xFF) << 8 | ((x + y) & 0xFF));
}

COLORREF AsColorRef(DWORD rgb)
{
    return RGB((rgb >> 16) & 0xFF, (rgb >> 8) & 0xFF, rgb & 0xFF);
}

// X shows what the window surface holds once the window is on top; others may cover it for a moment.
bool XShows(HWND h, int x, int y, DWORD rgb, const std::function<void()>& redraw)
{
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
    AdjustWindowRect(&r, WS_POPUP | WS_VISIBLE | WS_CAPTION, FALSE);
    HWND hwnd = CreateWindowExA(0, "TEST.DIB", "dib", WS_POPUP | WS_VISIBLE | WS_CAPTION, 500, 300, r.right - r.left,
                                r.bottom - r.top, nullptr, nullptr, GetModuleHandleA(nullptr), nullptr);
    ASSERT_TRUE(hwnd);
    WindowTest::Pump(30);
    HDC dc = GetDC(hwnd);
    ASSERT_TRUE(dc);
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
        FillRect(dc, &all, reinterpret_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
        auto present = [&] {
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
                bool sent = scan >= c.startScan && scan < c.startScan + c.lines;
                ASSERT_EQ(GetPixel(dc, x, y), sent ? AsColorRef(Pattern(x, y)) : RGB(0, 0, 0))
                    << c.name << " at " << x << "," << y;
            }
        EXPECT_TRUE(XShows(hwnd, 5, h - 1, Pattern(5, h - 1), present)) << c.name;
        EXPECT_TRUE(DeleteObject(dib));
    }
    EXPECT_EQ(SetDIBitsToDevice(dc, 0, 0, w, h, 0, 0, 0, h, nullptr, nullptr, DIB_RGB_COLORS), 0);
    // Sizes far past the window and the DIB only touch what lies inside both.
    {
        std::vector<DWORD> bits(w * h, 0x00FFFFFF);
        BITMAPINFO bmi = {};
        bmi.bmiHeader = {sizeof(BITMAPINFOHEADER), w, -h, 1, 32, BI_RGB, 0, 0, 0, 0, 0};
        EXPECT_EQ(SetDIBitsToDevice(dc, -5, -5, 0xFFFFFFFFu, 0xFFFFFFFFu, 0, 0, 0, 0xFFFFFFFFu, bits.data(), &bmi,
                                    DIB_RGB_COLORS),
                  h);
        EXPECT_EQ(GetPixel(dc, 0, 0), RGB(255, 255, 255));
        EXPECT_EQ(SetDIBitsToDevice(dc, 0, 0, w, h, 0, 0, h, 1, bits.data(), &bmi, DIB_RGB_COLORS), 0);
        HDC memory = CreateCompatibleDC(dc);
        HBITMAP small = CreateCompatibleBitmap(dc, 4, 4);
        SelectObject(memory, small);
        EXPECT_TRUE(BitBlt(dc, -2, -2, 0x7FFFFFFF, 0x7FFFFFFF, memory, -1, 0, SRCCOPY));
        EXPECT_EQ(GetPixel(dc, 0, 0), RGB(0, 0, 0));  // memory (1, 2)
        EXPECT_EQ(GetPixel(dc, 2, 1), RGB(0, 0, 0));  // memory (3, 3)
        EXPECT_EQ(GetPixel(dc, 3, 0), RGB(255, 255, 255)); // past the bitmap
        DeleteDC(memory);
        DeleteObject(small);
    }
    EXPECT_EQ(ReleaseDC(hwnd, dc), 1);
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
    HBITMAP bitmap = CreateBitmap(w, h, 1, 32, pixels.data());
    ASSERT_TRUE(bitmap);
    BITMAP info = {};
    ASSERT_EQ(GetObjectA(bitmap, sizeof(info), &info), static_cast<int>(sizeof(BITMAP)));
    EXPECT_EQ(info.bmWidth, w);
    EXPECT_EQ(info.bmHeight, h);
    EXPECT_EQ(info.bmBitsPixel, 32);

    // Rows from the top, the width cut to a multiple of 4.
    BITMAPINFO bmi = {};
    bmi.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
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
            EXPECT_EQ(static_cast<DWORD>(p[0] | p[1] << 8 | p[2] << 16), Pattern(x, y)) << x << "," << y;
        }

    HWND hwnd = WindowTest::CreatePopup(700, 100, 20, 10);
    ASSERT_TRUE(hwnd);
    HDC dc = GetDC(hwnd);
    HDC memory = CreateCompatibleDC(nullptr);
    ASSERT_TRUE(memory);
    HGDIOBJ old = SelectObject(memory, bitmap);
    EXPECT_TRUE(old);
    EXPECT_FALSE(DeleteObject(bitmap)); // selected
    auto blit = [&] { EXPECT_TRUE(BitBlt(dc, 2, 1, w, h, memory, 0, 0, SRCCOPY)); };
    blit();
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            EXPECT_EQ(GetPixel(dc, x + 2, y + 1), AsColorRef(Pattern(x, y)));
    EXPECT_TRUE(XShows(hwnd, 2 + 5, 1 + 2, Pattern(5, 2), blit));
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
    EXPECT_EQ(GetPixel(dc, 15, 10), GetSysColor(COLOR_APPWORKSPACE));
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
        WindowTest::Clear();
        SDL_Event e = {};
        e.type = SDL_WINDOWEVENT;
        e.window.event = SDL_WINDOWEVENT_EXPOSED;
        WindowTest::PushToWindow(hwnd, e);
        WindowTest::Pump(30);
        EXPECT_EQ(WindowTest::Only({WM_ERASEBKGND}).size(), c.erased ? 1u : 0u) << c.className;
        if (!c.erased)
            EXPECT_EQ(GetPixel(dc, 3, 4), RGB(255, 0, 0));
        DestroyWindow(hwnd);
    }
}
