/*
 * Exercises the Win32 window layer through user32 calls and checks it against Win32 behaviour: the
 * order of messages on creation and destruction, refused creation, geometry and how it maps onto
 * the X window, window extra bytes, closing, minimizing, paint queuing, and procedures that
 * destroy their own window. Most tests register a recording class from WindowTestSupport, clear
 * its shared message log just before the action under test, and then filter the log by message id.
 * Windows handed to Track are destroyed in TearDown.
 */
#include <windows.h>
#include "win32_window.h"
#include "WindowTestSupport.h"

#include <SDL.h>
#include <gtest/gtest.h>
#include <string>

using WindowTest::Ids;
using WindowTest::Log;

namespace
{
class User32Window : public ::testing::Test
{
protected:
    // A short pump follows the destruction so queued messages and SDL events of the destroyed
    // windows are dispatched before the next test starts.
    void TearDown() override
    {
        for (HWND h : m_Windows)
            DestroyWindow(h);
        WindowTest::Pump(10);
    }
    // Stores the handle for TearDown and returns it unchanged, so a call can wrap CreateWindowExA
    // directly; a null handle is stored as well.
    HWND Track(HWND h)
    {
        m_Windows.push_back(h);
        return h;
    }
    std::vector<HWND> m_Windows;
};

// Only drops any logged message outside this list before the comparison, so the layer may send
// other messages without breaking the order check; the filtered result keeps log order, not list
// order.
const std::vector<UINT> kCreationIds = {WM_GETMINMAXINFO, WM_NCCREATE, WM_NCCALCSIZE,     WM_CREATE,
                                        WM_SHOWWINDOW,    WM_WINDOWPOSCHANGING, WM_ACTIVATEAPP, WM_NCACTIVATE,
                                        WM_ACTIVATE,      WM_SETFOCUS,  WM_NCPAINT,        WM_ERASEBKGND,
                                        WM_WINDOWPOSCHANGED, WM_SIZE,   WM_MOVE,           WM_PAINT,
                                        WM_KILLFOCUS,     WM_DESTROY,   WM_NCDESTROY};
}

// A visible popup goes through showing, activation, focus and frame painting on creation and
// through deactivation on destruction, while a hidden one gets only size and move. Example: the
// WM_MOVE lParam must equal MAKELPARAM(30, 40) and the WM_SIZE lParam MAKELPARAM(64, 48), packed
// low word first.
TEST_F(User32Window, CreationAndDestructionSendMessagesInWin32Order)
{
    WindowTest::RegisterRecorder("TEST.ORDER");
    struct Case
    {
        DWORD style;
        std::vector<UINT> creation;
        std::vector<UINT> destruction;
    };
    const Case cases[] = {
        {WS_POPUP | WS_VISIBLE,
         {WM_GETMINMAXINFO, WM_NCCREATE, WM_NCCALCSIZE, WM_CREATE, WM_SHOWWINDOW, WM_WINDOWPOSCHANGING, WM_ACTIVATEAPP,
          WM_NCACTIVATE, WM_ACTIVATE, WM_SETFOCUS, WM_NCPAINT, WM_ERASEBKGND, WM_WINDOWPOSCHANGED, WM_SIZE, WM_MOVE},
         {WM_WINDOWPOSCHANGING, WM_WINDOWPOSCHANGED, WM_NCACTIVATE, WM_ACTIVATE, WM_ACTIVATEAPP, WM_KILLFOCUS,
          WM_DESTROY, WM_NCDESTROY}},
        {WS_POPUP,
         {WM_GETMINMAXINFO, WM_NCCREATE, WM_NCCALCSIZE, WM_CREATE, WM_SIZE, WM_MOVE},
         {WM_DESTROY, WM_NCDESTROY}},
    };
    for (const Case& c : cases)
    {
        // Clearing per case keeps the previous case's destruction messages out of this comparison.
        WindowTest::Clear();
        HWND h = CreateWindowExA(0, "TEST.ORDER", "order", c.style, 30, 40, 64, 48, nullptr, nullptr,
                                 GetModuleHandleA(nullptr), nullptr);
        ASSERT_TRUE(h);
        // The style is streamed in hex on failure to tell the two cases apart.
        EXPECT_EQ(Ids(WindowTest::Only(kCreationIds)), c.creation) << std::hex << c.style;
        // Every logged message, not just the filtered ones, must be addressed to the new window.
        for (const WindowTest::Message& m : Log())
            EXPECT_EQ(m.hwnd, h);
        auto move = WindowTest::Only({WM_MOVE});
        ASSERT_EQ(move.size(), 1u);
        EXPECT_EQ(move[0].lParam, MAKELPARAM(30, 40));
        auto size = WindowTest::Only({WM_SIZE});
        ASSERT_EQ(size.size(), 1u);
        EXPECT_EQ(size[0].lParam, MAKELPARAM(64, 48));

        // UpdateWindow paints once; the background was erased while showing.
        WindowTest::Clear();
        UpdateWindow(h);
        // The expected list is chosen by WS_VISIBLE: {WM_PAINT} for the visible case, empty for
        // the hidden one, whose update region is empty.
        EXPECT_EQ(Ids(WindowTest::Only({WM_PAINT, WM_ERASEBKGND})),
                  (c.style & WS_VISIBLE) ? std::vector<UINT>{WM_PAINT} : std::vector<UINT>{});

        WindowTest::Clear();
        EXPECT_TRUE(DestroyWindow(h));
        EXPECT_EQ(Ids(WindowTest::Only(kCreationIds)), c.destruction);
        EXPECT_FALSE(IsWindow(h));
        // A second DestroyWindow on the dead handle fails instead of sending the destruction
        // messages again.
        EXPECT_FALSE(DestroyWindow(h));
    }
}

// An unknown class name fails outright; a registered class whose procedure returns -1 from
// WM_CREATE makes creation fail, whether the class is named in another letter case or by its atom.
TEST_F(User32Window, CreationFailsForUnknownClassOrRefusingProcedure)
{
    EXPECT_FALSE(CreateWindowExA(0, "TEST.NO.SUCH.CLASS", "x", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr,
                                 nullptr));
    WNDCLASSA wc = {};
    wc.lpfnWndProc = [](HWND h, UINT m, WPARAM w, LPARAM l) -> LRESULT {
        return m == WM_CREATE ? -1 : DefWindowProcA(h, m, w, l);
    };
    // The counter gives each run in one process a fresh class name, so a repeated test registers
    // anew instead of hitting the duplicate check.
    static int run = 0;
    std::string name = "TEST.REFUSE." + std::to_string(run++);
    wc.lpszClassName = name.c_str();
    ATOM atom = RegisterClassA(&wc);
    ASSERT_TRUE(atom);
    EXPECT_FALSE(RegisterClassA(&wc)); // already registered
    // Class names ignore case; the atom names the class too.
    std::string lower = "test.refuse." + std::to_string(run - 1);
    // MAKEINTRESOURCEA carries the atom in the low word of a pointer, the Win32 way of passing an
    // atom where a class name is expected.
    for (LPCSTR className : {lower.c_str(), static_cast<LPCSTR>(MAKEINTRESOURCEA(atom))})
        EXPECT_FALSE(CreateWindowExA(0, className, "x", WS_POPUP | WS_VISIBLE, 0, 0, 10, 10, nullptr, nullptr,
                                     nullptr, nullptr));
}

// Example with WS_CAPTION: the 320 x 200 client becomes (-3, -22, 323, 203), so the window is
// created 326 x 225 at (40, 60) and its client origin lands at (40 + 3, 60 + 22) = (43, 82) on
// screen.
TEST_F(User32Window, GeometryFollowsTheStyleAndShowsInX)
{
    WindowTest::RegisterRecorder("TEST.GEOMETRY");
    struct Case
    {
        DWORD style;
        RECT adjusted; // of the client rectangle (0, 0, 320, 200)
    };
    const Case cases[] = {
        {WS_POPUP | WS_VISIBLE, {0, 0, 320, 200}},
        {WS_POPUP | WS_VISIBLE | WS_CAPTION, {-3, -22, 323, 203}},
        {WS_OVERLAPPEDWINDOW | WS_VISIBLE, {-4, -23, 324, 204}},
    };
    for (const Case& c : cases)
    {
        RECT r = {0, 0, 320, 200};
        ASSERT_TRUE(AdjustWindowRect(&r, c.style, FALSE));
        EXPECT_EQ(r.left, c.adjusted.left);
        EXPECT_EQ(r.top, c.adjusted.top);
        EXPECT_EQ(r.right, c.adjusted.right);
        EXPECT_EQ(r.bottom, c.adjusted.bottom);

        int x = 40, y = 60;
        HWND h = Track(CreateWindowExA(0, "TEST.GEOMETRY", "geometry", c.style, x, y, r.right - r.left,
                                       r.bottom - r.top, nullptr, nullptr, nullptr, nullptr));
        ASSERT_TRUE(h);
        RECT client, window;
        ASSERT_TRUE(GetClientRect(h, &client));
        EXPECT_EQ(client.right, 320);
        EXPECT_EQ(client.bottom, 200);
        ASSERT_TRUE(GetWindowRect(h, &window));
        EXPECT_EQ(window.left, x);
        EXPECT_EQ(window.top, y);
        EXPECT_EQ(window.right - window.left, r.right - r.left);
        POINT origin = {0, 0};
        ClientToScreen(h, &origin);
        EXPECT_EQ(origin.x, x - c.adjusted.left);
        EXPECT_EQ(origin.y, y - c.adjusted.top);
        POINT back = origin;
        ScreenToClient(h, &back);
        EXPECT_EQ(back.x, 0);
        EXPECT_EQ(back.y, 0);

        // The X window is the client area.
        int xx = 0, xy = 0, xw = 0, xh = 0;
        // Polls up to 40 times with 10 ms of pumping each, because the X server applies the
        // position asynchronously; the loop ends early once the X window sits at the client
        // origin.
        for (int i = 0; i < 40 && !(xx == origin.x && xy == origin.y); ++i)
        {
            WindowTest::Pump(10);
            ASSERT_TRUE(WindowTest::XGeometry(h, &xx, &xy, &xw, &xh));
        }
        EXPECT_EQ(xx, origin.x);
        EXPECT_EQ(xy, origin.y);
        EXPECT_EQ(xw, 320);
        EXPECT_EQ(xh, 200);

        // Moving and resizing keep the same relation.
        ASSERT_TRUE(MoveWindow(h, x + 100, y + 50, r.right - r.left + 10, r.bottom - r.top + 20, TRUE));
        // The outer size grew by 10 x 20 and the frame keeps its thickness, so the client becomes
        // 330 x 220.
        GetClientRect(h, &client);
        EXPECT_EQ(client.right, 330);
        EXPECT_EQ(client.bottom, 220);
        GetWindowRect(h, &window);
        EXPECT_EQ(window.left, x + 100);
        EXPECT_EQ(window.top, y + 50);
    }
    EXPECT_GT(GetSystemMetrics(SM_CXSCREEN), 0);
    EXPECT_GT(GetSystemMetrics(SM_CYSCREEN), 0);
    int w = 0, h = 0;
    SDL_DisplayMode mode;
    // The screen metrics must equal the desktop mode of SDL display 0.
    ASSERT_EQ(SDL_GetDesktopDisplayMode(0, &mode), 0);
    w = mode.w;
    h = mode.h;
    EXPECT_EQ(GetSystemMetrics(SM_CXSCREEN), w);
    EXPECT_EQ(GetSystemMetrics(SM_CYSCREEN), h);
}

// The class has 4 extra bytes, yet offset 0 holds the whole LONG_PTR, while the LONG calls see
// only its low 32 bits, 0x9ABCDEF0. Each setter returns the previous value: 0 the first time, then
// the truncated pointer.
TEST_F(User32Window, ExtraBytesHoldAPointerInAFourByteSlot)
{
    WindowTest::RegisterRecorder("TEST.LONGS", 0, 4);
    HWND h = Track(CreateWindowExA(0, "TEST.LONGS", "longs", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr,
                                   nullptr));
    ASSERT_TRUE(h);
    EXPECT_EQ(GetWindowLongPtrA(h, 0), 0);
    LONG_PTR pointer = static_cast<LONG_PTR>(0x123456789ABCDEF0ULL);
    EXPECT_EQ(SetWindowLongPtrA(h, 0, pointer), 0);
    EXPECT_EQ(GetWindowLongPtrA(h, 0), pointer);
    EXPECT_EQ(GetWindowLongA(h, 0), static_cast<LONG>(0x9ABCDEF0u));
    EXPECT_EQ(SetWindowLongA(h, 0, 7), static_cast<LONG>(0x9ABCDEF0u));
    EXPECT_EQ(GetWindowLongA(h, 0), 7);

    // Offsets past the class's extra bytes fail.
    SetLastError(0);
    // A 4-byte read at offset 1 ends past the 4 extra bytes, so it returns 0 and sets the last
    // error; offset 4 fails for both set and get.
    EXPECT_EQ(GetWindowLongA(h, 1), 0);
    EXPECT_EQ(GetLastError(), 1413u);
    EXPECT_EQ(SetWindowLongPtrA(h, 4, 5), 0);
    EXPECT_EQ(GetWindowLongPtrA(h, 4), 0);

    // Negative indices reach the window's own fields instead of the extra bytes, and user data
    // starts at 0.
    EXPECT_EQ(static_cast<DWORD>(GetWindowLongA(h, GWL_STYLE)), static_cast<DWORD>(WS_POPUP));
    EXPECT_EQ(SetWindowLongPtrA(h, GWLP_USERDATA, pointer), 0);
    EXPECT_EQ(GetWindowLongPtrA(h, GWLP_USERDATA), pointer);
    EXPECT_EQ(GetWindowLongA(nullptr, 0), 0);
}

// Both paths must end in DefWindowProcA destroying the window: WM_CLOSE sent directly, or an SDL
// close event for the window's SDL window that the layer turns into WM_CLOSE while pumping.
// Afterwards the filtered log has two entries and the handle has no SDL window.
TEST_F(User32Window, CloseRequestsDestroyThroughTheDefaultProcedure)
{
    struct Case
    {
        const char* name;
        bool fromSdl;
    };
    for (Case c : {Case{"WM_CLOSE sent", false}, Case{"window manager close", true}})
    {
        // Not tracked, since each case expects the window to be gone.
        HWND h = WindowTest::CreatePopup(10, 10, 40, 30);
        ASSERT_TRUE(h);
        WindowTest::Clear();
        if (c.fromSdl)
        {
            SDL_Event e = {};
            e.type = SDL_WINDOWEVENT;
            e.window.event = SDL_WINDOWEVENT_CLOSE;
            WindowTest::PushToWindow(h, e);
            WindowTest::Pump(30);
        }
        else
        {
            SendMessageA(h, WM_CLOSE, 0, 0);
        }
        EXPECT_FALSE(IsWindow(h)) << c.name;
        EXPECT_EQ(WindowTest::Only({WM_CLOSE, WM_DESTROY}).size(), 2u) << c.name;
        EXPECT_EQ(Win32Window_GetSDLWindow(h), nullptr);
    }
}

TEST_F(User32Window, MinimizeIsRecordedAndRestored)
{
    HWND h = Track(WindowTest::CreatePopup(10, 10, 40, 30));
    ASSERT_TRUE(h);
    EXPECT_TRUE(ShowWindow(h, SW_SHOWMINIMIZED));
    EXPECT_TRUE(IsIconic(h));
    ShowWindow(h, SW_RESTORE);
    EXPECT_FALSE(IsIconic(h));
    EXPECT_TRUE(IsWindowVisible(h));
    // ShowWindow returns whether the window was visible before the call: true before hiding, false
    // when the hidden window is shown again.
    EXPECT_TRUE(ShowWindow(h, SW_HIDE));
    EXPECT_FALSE(IsWindowVisible(h));
    EXPECT_FALSE(ShowWindow(h, SW_SHOWDEFAULT));
    EXPECT_TRUE(IsWindowVisible(h));
}

namespace
{
// Nesting level of the erase handler; the cap of 5 stops re-entrant pumping from recursing without
// end.
int g_EraseDepth = 0;
// WM_ERASEBKGND messages seen; the test resets it just before invalidating.
int g_EraseCount = 0;

// Draws "a frame" from WM_ERASEBKGND that pumps messages again, as the players do.
LRESULT CALLBACK PumpingEraseProc(HWND h, UINT m, WPARAM w, LPARAM l)
{
    // Each erase dispatches the window's queued messages from inside the handler, so a pending
    // WM_PAINT is re-entered during the erase; returning 1 reports the background as erased.
    if (m == WM_ERASEBKGND)
    {
        ++g_EraseCount;
        if (++g_EraseDepth < 5)
        {
            MSG msg;
            while (PeekMessageA(&msg, h, 0, 0, PM_REMOVE))
                DispatchMessageA(&msg);
        }
        --g_EraseDepth;
        return 1;
    }
    return DefWindowProcA(h, m, w, l);
}
}

TEST_F(User32Window, PaintStaysQueuedUntilValidatedAndErasesOnce)
{
    WNDCLASSA wc = {};
    wc.lpfnWndProc = PumpingEraseProc;
    wc.lpszClassName = "TEST.ERASE";
    RegisterClassA(&wc);
    HWND h = Track(CreateWindowExA(0, "TEST.ERASE", "erase", WS_POPUP | WS_VISIBLE, 0, 0, 20, 20, nullptr, nullptr,
                                   nullptr, nullptr));
    ASSERT_TRUE(h);
    MSG msg;
    // Validating and then draining removes the creation paint, so the count starts from a quiet
    // window.
    ValidateRect(h, nullptr);
    while (PeekMessageA(&msg, h, 0, 0, PM_REMOVE))
        DispatchMessageA(&msg);
    g_EraseCount = 0;
    InvalidateRect(h, nullptr, TRUE);
    ASSERT_TRUE(PeekMessageA(&msg, h, WM_PAINT, WM_PAINT, PM_REMOVE));
    EXPECT_EQ(msg.message, static_cast<UINT>(WM_PAINT));
    // Still there: only validation removes it.
    ASSERT_TRUE(PeekMessageA(&msg, h, WM_PAINT, WM_PAINT, PM_REMOVE));
    // Dispatching reaches DefWindowProcA, which erases through PumpingEraseProc and validates; the
    // pumping inside that erase must not produce a second erase, and afterwards no WM_PAINT
    // remains.
    DispatchMessageA(&msg);
    EXPECT_EQ(g_EraseCount, 1);
    EXPECT_FALSE(PeekMessageA(&msg, h, WM_PAINT, WM_PAINT, PM_REMOVE));
}

namespace
{
// Message on which SelfDestroyingProc destroys its window; reset to 0 when the test ends.
UINT g_DestroyOn = 0;

// Destroys its own window when the chosen message arrives.
LRESULT CALLBACK SelfDestroyingProc(HWND h, UINT m, WPARAM w, LPARAM l)
{
    // Default handling runs first, so the layer's own work for the message is done before the
    // window is destroyed beneath it.
    LRESULT result = DefWindowProcA(h, m, w, l);
    if (m == g_DestroyOn)
        DestroyWindow(h);
    return result;
}
}

// For each listed message the window destroys itself while handling it: during creation, showing,
// focus, painting, or the mouse motion pushed through SDL. Whichever it is, the handle must end up
// invalid.
TEST_F(User32Window, AProcedureMayDestroyItsWindowOnAnyMessage)
{
    WNDCLASSA wc = {};
    wc.lpfnWndProc = SelfDestroyingProc;
    wc.hbrBackground = GetSysColorBrush(COLOR_APPWORKSPACE);
    wc.lpszClassName = "TEST.SELFDESTROY";
    RegisterClassA(&wc);
    const UINT messages[] = {WM_GETMINMAXINFO, WM_NCCREATE, WM_CREATE,   WM_SHOWWINDOW, WM_WINDOWPOSCHANGING,
                             WM_ACTIVATEAPP,   WM_ACTIVATE, WM_SETFOCUS, WM_ERASEBKGND, WM_WINDOWPOSCHANGED,
                             WM_SIZE,          WM_MOVE,     WM_KILLFOCUS, WM_SETCURSOR, WM_MOUSEMOVE};
    for (UINT message : messages)
    {
        g_DestroyOn = message;
        HWND h = CreateWindowExA(0, "TEST.SELFDESTROY", "x", WS_POPUP | WS_VISIBLE, 0, 0, 20, 20, nullptr, nullptr,
                                 nullptr, nullptr);
        // h is null when the destruction happened inside CreateWindowExA; IsWindow(nullptr) then
        // reports false as well.
        if (h)
        {
            SDL_Event e = {};
            e.type = SDL_MOUSEMOTION;
            e.motion.x = 3;
            e.motion.y = 4;
            WindowTest::PushToWindow(h, e);
            WindowTest::Pump(20);
            // ShowWindow and DestroyWindow run on a handle that may already be dead.
            ShowWindow(h, SW_HIDE);
            DestroyWindow(h);
        }
        EXPECT_FALSE(IsWindow(h)) << std::hex << message;
    }
    g_DestroyOn = 0;
}
