/*
 * Tests how the window layer turns SDL input into Win32 messages and how its message queue filters
 * and orders them. A fixture opens two popups, A and B, pumps them and clears the recorded
 * messages. Its helpers build SDL key, motion and button events and hand each one to a window
 * through WindowTest::PushToWindow. Each test then pumps and reads back, through WindowTest::Only,
 * just the message ids it checks, in the order they arrived. The last test drives the real pointer
 * through fake input to follow a caption drag.
 */
#include <windows.h>
#include "win32_window.h"
#include "WindowTestSupport.h"

#include <SDL.h>
#include <gtest/gtest.h>
#include <algorithm>
#include <thread>

using WindowTest::Ids;

namespace
{
class User32Message : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // A and B sit 250 apart on the same row with the same size, which the capture test relies
        // on for its coordinate offset.
        m_A = WindowTest::CreatePopup(50, 50, 120, 90);
        m_B = WindowTest::CreatePopup(300, 50, 120, 90);
        ASSERT_TRUE(m_A && m_B);
        WindowTest::Pump(30);
        // Clearing after the pump keeps the creation messages out of each test's record.
        WindowTest::Clear();
    }
    void TearDown() override
    {
        DestroyWindow(m_A);
        DestroyWindow(m_B);
        WindowTest::Pump(10);
    }
    void Key(HWND h, SDL_Scancode scancode, bool down)
    {
        SDL_Event e = {};
        e.type = down ? SDL_KEYDOWN : SDL_KEYUP;
        e.key.state = down ? SDL_PRESSED : SDL_RELEASED;
        e.key.keysym.scancode = scancode;
        // sym is derived from the scancode, so the layer sees a consistent pair whichever field it
        // reads.
        e.key.keysym.sym = SDL_GetKeyFromScancode(scancode);
        WindowTest::PushToWindow(h, e);
    }
    void Motion(HWND h, int x, int y)
    {
        SDL_Event e = {};
        e.type = SDL_MOUSEMOTION;
        e.motion.x = x;
        e.motion.y = y;
        WindowTest::PushToWindow(h, e);
    }
    void Button(HWND h, Uint8 button, bool down, int x, int y)
    {
        SDL_Event e = {};
        e.type = down ? SDL_MOUSEBUTTONDOWN : SDL_MOUSEBUTTONUP;
        e.button.button = button;
        e.button.state = down ? SDL_PRESSED : SDL_RELEASED;
        e.button.clicks = 1;
        e.button.x = x;
        e.button.y = y;
        WindowTest::PushToWindow(h, e);
    }
    HWND m_A = nullptr;
    HWND m_B = nullptr;
};
}

TEST_F(User32Message, PeekFiltersByWindowRangeAndThread)
{
    MSG m;
    // Drains anything left in the queue so that the messages posted below are the only ones.
    while (PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE))
    {
    }
    PostMessageA(m_A, WM_USER + 1, 1, 0);
    PostMessageA(m_B, WM_USER + 2, 2, 0);
    PostMessageA(nullptr, WM_USER + 3, 3, 0);
    PostMessageA(m_A, WM_APP, 4, 0);
    PostQuitMessage(9);

    // Another window's messages and thread messages stay for their own pump; so does WM_QUIT.
    ASSERT_TRUE(PeekMessageA(&m, m_A, WM_APP, WM_APP, PM_NOREMOVE));
    EXPECT_EQ(m.wParam, 4u);
    ASSERT_TRUE(PeekMessageA(&m, m_A, 0, 0, PM_REMOVE));
    EXPECT_EQ(m.wParam, 1u);
    ASSERT_TRUE(PeekMessageA(&m, m_A, 0, 0, PM_REMOVE));
    EXPECT_EQ(m.wParam, 4u);
    // A has nothing left; B's message and the thread message are still queued.
    EXPECT_FALSE(PeekMessageA(&m, m_A, WM_USER, WM_APP, PM_REMOVE));

    // An HWND of -1 selects only thread messages, those posted with a null window, so it skips B's
    // message to take wParam 3.
    ASSERT_TRUE(PeekMessageA(&m, reinterpret_cast<HWND>(-1), 0, 0, PM_REMOVE));
    EXPECT_EQ(m.wParam, 3u);
    EXPECT_EQ(m.hwnd, nullptr);
    // A null HWND takes any message: B's comes out first, then WM_QUIT.
    ASSERT_TRUE(PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE));
    EXPECT_EQ(m.hwnd, m_B);
    ASSERT_TRUE(PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE));
    EXPECT_EQ(m.message, static_cast<UINT>(WM_QUIT));
    EXPECT_EQ(m.wParam, 9u);
    // WM_QUIT is delivered once; after it is removed, none is left.
    EXPECT_FALSE(PeekMessageA(&m, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE));

    // GetMessage waits for the next message and reports WM_QUIT as FALSE.
    PostMessageA(m_A, WM_USER + 6, 0, 0);
    PostQuitMessage(0);
    EXPECT_TRUE(GetMessageA(&m, nullptr, 0, 0));
    EXPECT_EQ(m.message, static_cast<UINT>(WM_USER + 6));
    EXPECT_FALSE(GetMessageA(&m, nullptr, 0, 0));

    // A handle that names no window makes PostMessageA fail.
    EXPECT_FALSE(PostMessageA(reinterpret_cast<HWND>(0x7777), WM_USER, 0, 0));
    // Messages of a destroyed window are dropped.
    PostMessageA(m_B, WM_USER + 5, 0, 0);
    DestroyWindow(m_B);
    EXPECT_FALSE(PeekMessageA(&m, nullptr, WM_USER + 5, WM_USER + 5, PM_REMOVE));
}

TEST_F(User32Message, KeysArriveWithWin32VirtualKeysAndKeyData)
{
    struct Case
    {
        SDL_Scancode scancode;
        WPARAM vk;
        DWORD scan;
        bool extended;
    };
    // The keys the players bind, and the keypad, which never turns into arrows.
    const Case cases[] = {
        {SDL_SCANCODE_ESCAPE, VK_ESCAPE, 0x01, false}, {SDL_SCANCODE_UP, VK_UP, 0x48, true},
        {SDL_SCANCODE_DOWN, VK_DOWN, 0x50, true},      {SDL_SCANCODE_B, 'B', 0x30, false},
        {SDL_SCANCODE_C, 'C', 0x2E, false},            {SDL_SCANCODE_E, 'E', 0x12, false},
        {SDL_SCANCODE_I, 'I', 0x17, false},            {SDL_SCANCODE_L, 'L', 0x26, false},
        {SDL_SCANCODE_N, 'N', 0x31, false},            {SDL_SCANCODE_R, 'R', 0x13, false},
        {SDL_SCANCODE_S, 'S', 0x1F, false},            {SDL_SCANCODE_X, 'X', 0x2D, false},
        {SDL_SCANCODE_F1, VK_F1, 0x3B, false},         {SDL_SCANCODE_KP_8, VK_NUMPAD8, 0x48, false},
        {SDL_SCANCODE_KP_2, VK_NUMPAD2, 0x50, false},  {SDL_SCANCODE_5, '5', 0x06, false},
    };
    for (const Case& c : cases)
    {
        WindowTest::Clear();
        Key(m_A, c.scancode, true);
        Key(m_A, c.scancode, false);
        WindowTest::Pump(20);
        auto keys = WindowTest::Only({WM_KEYDOWN, WM_KEYUP});
        ASSERT_EQ(Ids(keys), (std::vector<UINT>{WM_KEYDOWN, WM_KEYUP})) << SDL_GetScancodeName(c.scancode);
        for (const auto& k : keys)
        {
            EXPECT_EQ(k.hwnd, m_A);
            EXPECT_EQ(k.wParam, c.vk) << SDL_GetScancodeName(c.scancode);
            DWORD data = static_cast<DWORD>(k.lParam);
            // Win32 key data: bits 0 to 15 hold the repeat count, 16 to 23 the scan code, and bit
            // 24 the extended flag; e.g. Up gives scan 0x48 with bit 24 set, while keypad 8 has
            // the same scan 0x48 without it and a different virtual key.
            EXPECT_EQ(data & 0xFFFF, 1u);
            EXPECT_EQ((data >> 16) & 0xFF, c.scan);
            EXPECT_EQ(((data >> 24) & 1) != 0, c.extended);
        }
        // Bits 30 and 31 are the previous-state and transition bits: 0 on a first press, and both
        // set (3) on a release.
        EXPECT_EQ(static_cast<DWORD>(keys[0].lParam) >> 30, 0u);
        EXPECT_EQ(static_cast<DWORD>(keys[1].lParam) >> 30, 3u);
    }

    // Shift+N is N; with Alt held keys become system keys.
    WindowTest::Clear();
    Key(m_A, SDL_SCANCODE_LSHIFT, true);
    Key(m_A, SDL_SCANCODE_N, true);
    Key(m_A, SDL_SCANCODE_N, false);
    Key(m_A, SDL_SCANCODE_LSHIFT, false);
    Key(m_A, SDL_SCANCODE_LALT, true);
    Key(m_A, SDL_SCANCODE_X, true);
    Key(m_A, SDL_SCANCODE_X, false);
    Key(m_A, SDL_SCANCODE_LALT, false);
    WindowTest::Pump(20);
    auto down = WindowTest::Only({WM_KEYDOWN, WM_SYSKEYDOWN});
    // Four downs: Shift, N, Alt and X; the filter keeps both down ids, so Alt's own entry sits at
    // index 2 and goes unchecked.
    ASSERT_EQ(down.size(), 4u);
    EXPECT_EQ(down[0].wParam, static_cast<WPARAM>(VK_SHIFT));
    EXPECT_EQ(down[1].wParam, static_cast<WPARAM>('N'));
    EXPECT_EQ(down[1].message, static_cast<UINT>(WM_KEYDOWN));
    EXPECT_EQ(down[3].message, static_cast<UINT>(WM_SYSKEYDOWN));
    EXPECT_EQ(down[3].wParam, static_cast<WPARAM>('X'));
    // Bit 29 is the context code, set while Alt is held.
    EXPECT_NE(static_cast<DWORD>(down[3].lParam) & (1u << 29), 0u);

    // Auto-repeat is a repeated WM_KEYDOWN with the previous-state bit.
    WindowTest::Clear();
    Key(m_A, SDL_SCANCODE_UP, true);
    // A second press without a release stands for an auto-repeat; only that second down should
    // have bit 30 set.
    Key(m_A, SDL_SCANCODE_UP, true);
    Key(m_A, SDL_SCANCODE_UP, false);
    WindowTest::Pump(20);
    auto repeat = WindowTest::Only({WM_KEYDOWN});
    ASSERT_EQ(repeat.size(), 2u);
    EXPECT_EQ((static_cast<DWORD>(repeat[1].lParam) >> 30) & 1, 1u);
}

TEST_F(User32Message, TranslateMessageMakesCharacters)
{
    struct Case
    {
        std::vector<SDL_Scancode> held;
        SDL_Scancode key;
        int character; // 0: none
    };
    const Case cases[] = {
        {{}, SDL_SCANCODE_A, 'a'},
        {{SDL_SCANCODE_LSHIFT}, SDL_SCANCODE_A, 'A'},
        {{SDL_SCANCODE_RSHIFT}, SDL_SCANCODE_1, '!'},
        {{}, SDL_SCANCODE_SLASH, '/'},
        {{}, SDL_SCANCODE_RETURN, '\r'},
        {{}, SDL_SCANCODE_ESCAPE, 27},
        {{SDL_SCANCODE_LCTRL}, SDL_SCANCODE_C, 3},
        {{}, SDL_SCANCODE_KP_5, '5'},
        {{}, SDL_SCANCODE_F1, 0},
        {{}, SDL_SCANCODE_UP, 0},
    };
    for (const Case& c : cases)
    {
        WindowTest::Clear();
        // Modifiers go down before the key and up after it, so they are held during its key-down.
        for (SDL_Scancode h : c.held)
            Key(m_A, h, true);
        Key(m_A, c.key, true);
        Key(m_A, c.key, false);
        for (SDL_Scancode h : c.held)
            Key(m_A, h, false);
        WindowTest::Pump(20);
        auto chars = WindowTest::Only({WM_CHAR});
        // A zero character means the key must produce no WM_CHAR, as for F1 and Up.
        if (!c.character)
        {
            EXPECT_TRUE(chars.empty()) << SDL_GetScancodeName(c.key);
            continue;
        }
        ASSERT_EQ(chars.size(), 1u) << SDL_GetScancodeName(c.key);
        EXPECT_EQ(chars[0].wParam, static_cast<WPARAM>(c.character)) << SDL_GetScancodeName(c.key);
        // The character follows its key-down directly.
        auto order = Ids(WindowTest::Only({WM_KEYDOWN, WM_CHAR, WM_KEYUP}));
        auto it = std::find(order.begin(), order.end(), static_cast<UINT>(WM_CHAR));
        // Keeps it - 1 inside the list; with exactly one WM_CHAR asserted above, it is never end.
        ASSERT_NE(it, order.begin());
        EXPECT_EQ(*(it - 1), static_cast<UINT>(WM_KEYDOWN));
    }
}

TEST_F(User32Message, MouseMessagesCarryClientCoordinatesAndKeyFlags)
{
    // Clears the current cursor so the final check shows the cursor was set again while these
    // messages were handled.
    SetCursor(nullptr);
    Motion(m_A, 10, 20);
    Button(m_A, SDL_BUTTON_LEFT, true, 5, 6);
    Motion(m_A, 7, 8);
    Button(m_A, SDL_BUTTON_RIGHT, true, 7, 8);
    Button(m_A, SDL_BUTTON_LEFT, false, 9, 10);
    Button(m_A, SDL_BUTTON_RIGHT, false, 9, 10);
    Key(m_A, SDL_SCANCODE_LCTRL, true);
    Button(m_A, SDL_BUTTON_LEFT, true, 1, 2);
    Button(m_A, SDL_BUTTON_LEFT, false, 1, 2);
    Key(m_A, SDL_SCANCODE_LCTRL, false);
    WindowTest::Pump(30);
    struct Expected
    {
        UINT message;
        WPARAM flags;
        int x, y;
    };
    // wParam flags show the buttons held after each event: a press includes its own button, a
    // release no longer does, and a held Ctrl adds MK_CONTROL.
    const Expected expected[] = {
        {WM_MOUSEMOVE, 0, 10, 20},
        {WM_LBUTTONDOWN, MK_LBUTTON, 5, 6},
        {WM_MOUSEMOVE, MK_LBUTTON, 7, 8},
        {WM_RBUTTONDOWN, MK_LBUTTON | MK_RBUTTON, 7, 8},
        {WM_LBUTTONUP, MK_RBUTTON, 9, 10},
        {WM_RBUTTONUP, 0, 9, 10},
        {WM_LBUTTONDOWN, MK_LBUTTON | MK_CONTROL, 1, 2},
        {WM_LBUTTONUP, MK_CONTROL, 1, 2},
    };
    auto mouse = WindowTest::Only(
        {WM_MOUSEMOVE, WM_LBUTTONDOWN, WM_LBUTTONUP, WM_RBUTTONDOWN, WM_RBUTTONUP, WM_SETCURSOR});
    // Every mouse message comes right after its WM_SETCURSOR, which names the message.
    ASSERT_EQ(mouse.size(), 2 * (sizeof(expected) / sizeof(expected[0])));
    for (size_t i = 0; i < mouse.size() / 2; ++i)
    {
        // wParam of WM_SETCURSOR is the window under the pointer, and the low word of lParam is
        // the hit-test code, HTCLIENT for a point in the client area.
        const auto& set = mouse[2 * i];
        const auto& m = mouse[2 * i + 1];
        EXPECT_EQ(set.message, static_cast<UINT>(WM_SETCURSOR));
        EXPECT_EQ(set.wParam, reinterpret_cast<WPARAM>(m_A));
        EXPECT_EQ(LOWORD(set.lParam), HTCLIENT);
        EXPECT_EQ(HIWORD(set.lParam), expected[i].message);
        EXPECT_EQ(m.message, expected[i].message) << i;
        EXPECT_EQ(m.wParam, expected[i].flags) << i;
        // GET_X_LPARAM and GET_Y_LPARAM read signed 16-bit halves, so points left of or above the
        // client origin would come out negative.
        EXPECT_EQ(GET_X_LPARAM(m.lParam), expected[i].x) << i;
        EXPECT_EQ(GET_Y_LPARAM(m.lParam), expected[i].y) << i;
    }
    // The default procedure set the class cursor.
    EXPECT_EQ(GetCursor(), LoadCursorA(nullptr, IDC_ARROW));
}

TEST_F(User32Message, PressedWindowAndCaptureKeepTheMouse)
{
    // A release reported over another window reaches the window that got the press.
    Button(m_A, SDL_BUTTON_LEFT, true, 10, 10);
    Motion(m_B, 5, 5);
    Button(m_B, SDL_BUTTON_LEFT, false, 5, 5);
    WindowTest::Pump(30);
    auto up = WindowTest::Only({WM_LBUTTONUP, WM_MOUSEMOVE});
    // Two messages, the move over B and the release, and neither of them is B's.
    ASSERT_EQ(up.size(), 2u);
    for (const auto& m : up)
    {
        EXPECT_EQ(m.hwnd, m_A);
        EXPECT_EQ(GET_X_LPARAM(m.lParam), 5 + 250); // B's client origin lies 250 to the right of A's
        EXPECT_EQ(GET_Y_LPARAM(m.lParam), 5);
    }

    // With capture, movement anywhere reaches A without WM_SETCURSOR.
    WindowTest::Clear();
    // SetCapture returns the window that held the capture before, none here.
    EXPECT_EQ(SetCapture(m_A), nullptr);
    EXPECT_EQ(GetCapture(), m_A);
    Motion(m_B, 1, 2);
    WindowTest::Pump(30);
    // (Taking the capture may report where the real pointer is as well.)
    EXPECT_TRUE(WindowTest::Only({WM_SETCURSOR}).empty());
    auto moves = WindowTest::Only({WM_MOUSEMOVE});
    bool seen = false;
    for (const auto& m : moves)
    {
        EXPECT_EQ(m.hwnd, m_A);
        // B's point (1, 2) seen from A is (1 + 250, 2); other moves may also arrive, so only one
        // of them needs to match.
        seen = seen || (GET_X_LPARAM(m.lParam) == 251 && GET_Y_LPARAM(m.lParam) == 2);
    }
    EXPECT_TRUE(seen);
    WindowTest::Clear();
    EXPECT_TRUE(ReleaseCapture());
    EXPECT_EQ(GetCapture(), nullptr);
    // No pump comes between ReleaseCapture and this check, so WM_CAPTURECHANGED is already
    // recorded when ReleaseCapture returns.
    EXPECT_EQ(WindowTest::Only({WM_CAPTURECHANGED}).size(), 1u);
    Motion(m_B, 1, 2);
    WindowTest::Pump(30);
    moves = WindowTest::Only({WM_MOUSEMOVE});
    ASSERT_FALSE(moves.empty());
    // Without capture, the motion goes to B, the window it was addressed to.
    EXPECT_EQ(moves.front().hwnd, m_B);
}

TEST(User32Drag, CaptionDragMovesTheWindowUntilRelease)
{
    if (!WindowTest::FakeInputAvailable())
        GTEST_SKIP() << "no XTEST";
    // Away from the other tests' windows: the pointer is the real one.
    HWND h = WindowTest::CreatePopup(1000, 800, 100, 80);
    ASSERT_TRUE(h);
    RECT before;
    GetWindowRect(h, &before);
    // Puts the pointer 20 pixels into the window from its top left and presses, so the move loop
    // below starts with the button already down.
    WindowTest::FakeMotion(before.left + 20, before.top + 20);
    WindowTest::Pump(50);
    WindowTest::FakeButton(true);
    WindowTest::Pump(50);
    WindowTest::Clear();
    // Move, then release, from another thread while the move loop runs.
    std::thread drag([before] {
        // The delays let SendMessageA enter its move loop before the pointer moves and the button
        // is released.
        SDL_Delay(150);
        WindowTest::FakeMotion(before.left + 60, before.top + 35);
        SDL_Delay(150);
        WindowTest::FakeButton(false);
    });
    // WM_NCLBUTTONDOWN with HTCAPTION runs the move loop inside this call, which returns only
    // after the release; the thread is joined afterwards.
    SendMessageA(h, WM_NCLBUTTONDOWN, HTCAPTION, 0);
    drag.join();
    RECT after;
    GetWindowRect(h, &after);
    // The pointer went from (20, 20) to (60, 35) relative to the window's first place, so the
    // window must move by 40 and 15.
    EXPECT_EQ(after.left, before.left + 40);
    EXPECT_EQ(after.top, before.top + 15);
    int x = 0, y = 0, w = 0, hh = 0;
    // Polls up to 40 times, 10 ms apart, because the place XGeometry reads may lag behind what
    // GetWindowRect already shows.
    for (int i = 0; i < 40 && x != after.left; ++i)
    {
        WindowTest::Pump(10);
        WindowTest::XGeometry(h, &x, &y, &w, &hh);
    }
    EXPECT_EQ(x, after.left);
    EXPECT_EQ(y, after.top);
    // The release ended the drag and reached no window; the window heard its moves.
    WindowTest::Pump(50);
    EXPECT_TRUE(WindowTest::Only({WM_LBUTTONUP}).empty());
    EXPECT_FALSE(WindowTest::Only({WM_MOVE}).empty());
    // Exactly one enter and one exit, in that order, bracket the drag.
    EXPECT_EQ(Ids(WindowTest::Only({WM_ENTERSIZEMOVE, WM_EXITSIZEMOVE})),
              (std::vector<UINT>{WM_ENTERSIZEMOVE, WM_EXITSIZEMOVE}));
    DestroyWindow(h);
}
