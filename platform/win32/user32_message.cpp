// user32 message queue: SDL events become the Win32 messages of the window they belong to, on
// the thread that pumps; the default window procedure, mouse capture and the window drag.
#include "win32_user.h"
#include "winbase.h"

#include <SDL.h>
#include <deque>
#include <string.h>

namespace
{
// A queued message. Mouse messages are hit-tested when they are taken from the queue, as Win32
// does: WM_NCHITTEST and WM_SETCURSOR then come right before the message itself.
struct Entry
{
    MSG msg;
    bool mouse = false;    // lParam holds screen coordinates until hit-tested
    bool captured = false; // the mouse was captured or held by a press when it was queued
};

// Process-wide queue state, touched only by the pumping thread. The queue lives until the
// process ends: a window that an object in static storage destroys at exit drops its messages.
std::deque<Entry>& g_Queue = *new std::deque<Entry>;
// WM_QUIT is kept apart from the queue and handed out only when no queued message matches; posting
// again only replaces the code.
bool g_QuitPosted = false;
int g_QuitCode = 0;
// Set by SetCapture. Every mouse message goes to this window, ahead of g_PressWindow and the
// window under the pointer.
HWND g_Capture = nullptr;
HWND g_PressWindow = nullptr; // gets the mouse while a button is held, as X's implicit grab
UINT g_Buttons = 0;           // MK_ button bits
BYTE g_KeyState[256];         // as of the last message taken from the queue (GetKeyState)
BYTE g_AsyncKeys[256];        // as of the last event translated

// Active while MoveLoop runs. released is set by the left button's release or by the window's
// destruction, and it ends the loop.
struct DragState
{
    bool active = false;
    bool released = false;
    HWND window = nullptr;
} g_Drag;

// extended puts bit 24 into the lParam of the key messages.
struct KeyInfo
{
    SDL_Scancode scancode;
    BYTE vk;
    BYTE scan; // set-1 scan code
    bool extended;
};

// Keys by position; letters take their virtual key from the layout's key symbol instead.
// Keypad digits are always VK_NUMPAD0-9, whatever NumLock says.
const KeyInfo kKeys[] = {
    {SDL_SCANCODE_A, 'A', 0x1E, false}, {SDL_SCANCODE_B, 'B', 0x30, false}, {SDL_SCANCODE_C, 'C', 0x2E, false},
    {SDL_SCANCODE_D, 'D', 0x20, false}, {SDL_SCANCODE_E, 'E', 0x12, false}, {SDL_SCANCODE_F, 'F', 0x21, false},
    {SDL_SCANCODE_G, 'G', 0x22, false}, {SDL_SCANCODE_H, 'H', 0x23, false}, {SDL_SCANCODE_I, 'I', 0x17, false},
    {SDL_SCANCODE_J, 'J', 0x24, false}, {SDL_SCANCODE_K, 'K', 0x25, false}, {SDL_SCANCODE_L, 'L', 0x26, false},
    {SDL_SCANCODE_M, 'M', 0x32, false}, {SDL_SCANCODE_N, 'N', 0x31, false}, {SDL_SCANCODE_O, 'O', 0x18, false},
    {SDL_SCANCODE_P, 'P', 0x19, false}, {SDL_SCANCODE_Q, 'Q', 0x10, false}, {SDL_SCANCODE_R, 'R', 0x13, false},
    {SDL_SCANCODE_S, 'S', 0x1F, false}, {SDL_SCANCODE_T, 'T', 0x14, false}, {SDL_SCANCODE_U, 'U', 0x16, false},
    {SDL_SCANCODE_V, 'V', 0x2F, false}, {SDL_SCANCODE_W, 'W', 0x11, false}, {SDL_SCANCODE_X, 'X', 0x2D, false},
    {SDL_SCANCODE_Y, 'Y', 0x15, false}, {SDL_SCANCODE_Z, 'Z', 0x2C, false},
    {SDL_SCANCODE_1, '1', 0x02, false}, {SDL_SCANCODE_2, '2', 0x03, false}, {SDL_SCANCODE_3, '3', 0x04, false},
    {SDL_SCANCODE_4, '4', 0x05, false}, {SDL_SCANCODE_5, '5', 0x06, false}, {SDL_SCANCODE_6, '6', 0x07, false},
    {SDL_SCANCODE_7, '7', 0x08, false}, {SDL_SCANCODE_8, '8', 0x09, false}, {SDL_SCANCODE_9, '9', 0x0A, false},
    {SDL_SCANCODE_0, '0', 0x0B, false},
    {SDL_SCANCODE_RETURN, VK_RETURN, 0x1C, false}, {SDL_SCANCODE_ESCAPE, VK_ESCAPE, 0x01, false},
    {SDL_SCANCODE_BACKSPACE, VK_BACK, 0x0E, false}, {SDL_SCANCODE_TAB, VK_TAB, 0x0F, false},
    {SDL_SCANCODE_SPACE, VK_SPACE, 0x39, false}, {SDL_SCANCODE_MINUS, VK_OEM_MINUS, 0x0C, false},
    {SDL_SCANCODE_EQUALS, VK_OEM_PLUS, 0x0D, false}, {SDL_SCANCODE_LEFTBRACKET, VK_OEM_4, 0x1A, false},
    {SDL_SCANCODE_RIGHTBRACKET, VK_OEM_6, 0x1B, false}, {SDL_SCANCODE_BACKSLASH, VK_OEM_5, 0x2B, false},
    {SDL_SCANCODE_NONUSHASH, VK_OEM_5, 0x2B, false}, {SDL_SCANCODE_SEMICOLON, VK_OEM_1, 0x27, false},
    {SDL_SCANCODE_APOSTROPHE, VK_OEM_7, 0x28, false}, {SDL_SCANCODE_GRAVE, VK_OEM_3, 0x29, false},
    {SDL_SCANCODE_COMMA, VK_OEM_COMMA, 0x33, false}, {SDL_SCANCODE_PERIOD, VK_OEM_PERIOD, 0x34, false},
    {SDL_SCANCODE_SLASH, VK_OEM_2, 0x35, false}, {SDL_SCANCODE_CAPSLOCK, VK_CAPITAL, 0x3A, false},
    {SDL_SCANCODE_F1, VK_F1, 0x3B, false}, {SDL_SCANCODE_F2, VK_F2, 0x3C, false}, {SDL_SCANCODE_F3, VK_F3, 0x3D, false},
    {SDL_SCANCODE_F4, VK_F4, 0x3E, false}, {SDL_SCANCODE_F5, VK_F5, 0x3F, false}, {SDL_SCANCODE_F6, VK_F6, 0x40, false},
    {SDL_SCANCODE_F7, VK_F7, 0x41, false}, {SDL_SCANCODE_F8, VK_F8, 0x42, false}, {SDL_SCANCODE_F9, VK_F9, 0x43, false},
    {SDL_SCANCODE_F10, VK_F10, 0x44, false}, {SDL_SCANCODE_F11, VK_F11, 0x57, false},
    {SDL_SCANCODE_F12, VK_F12, 0x58, false}, {SDL_SCANCODE_PRINTSCREEN, VK_SNAPSHOT, 0x37, true},
    {SDL_SCANCODE_SCROLLLOCK, VK_SCROLL, 0x46, false}, {SDL_SCANCODE_PAUSE, VK_PAUSE, 0x45, false},
    {SDL_SCANCODE_INSERT, VK_INSERT, 0x52, true}, {SDL_SCANCODE_HOME, VK_HOME, 0x47, true},
    {SDL_SCANCODE_PAGEUP, VK_PRIOR, 0x49, true}, {SDL_SCANCODE_DELETE, VK_DELETE, 0x53, true},
    {SDL_SCANCODE_END, VK_END, 0x4F, true}, {SDL_SCANCODE_PAGEDOWN, VK_NEXT, 0x51, true},
    {SDL_SCANCODE_RIGHT, VK_RIGHT, 0x4D, true}, {SDL_SCANCODE_LEFT, VK_LEFT, 0x4B, true},
    {SDL_SCANCODE_DOWN, VK_DOWN, 0x50, true}, {SDL_SCANCODE_UP, VK_UP, 0x48, true},
    {SDL_SCANCODE_NUMLOCKCLEAR, VK_NUMLOCK, 0x45, true}, {SDL_SCANCODE_KP_DIVIDE, VK_DIVIDE, 0x35, true},
    {SDL_SCANCODE_KP_MULTIPLY, VK_MULTIPLY, 0x37, false}, {SDL_SCANCODE_KP_MINUS, VK_SUBTRACT, 0x4A, false},
    {SDL_SCANCODE_KP_PLUS, VK_ADD, 0x4E, false}, {SDL_SCANCODE_KP_ENTER, VK_RETURN, 0x1C, true},
    {SDL_SCANCODE_KP_1, VK_NUMPAD1, 0x4F, false}, {SDL_SCANCODE_KP_2, VK_NUMPAD2, 0x50, false},
    {SDL_SCANCODE_KP_3, VK_NUMPAD3, 0x51, false}, {SDL_SCANCODE_KP_4, VK_NUMPAD4, 0x4B, false},
    {SDL_SCANCODE_KP_5, VK_NUMPAD5, 0x4C, false}, {SDL_SCANCODE_KP_6, VK_NUMPAD6, 0x4D, false},
    {SDL_SCANCODE_KP_7, VK_NUMPAD7, 0x47, false}, {SDL_SCANCODE_KP_8, VK_NUMPAD8, 0x48, false},
    {SDL_SCANCODE_KP_9, VK_NUMPAD9, 0x49, false}, {SDL_SCANCODE_KP_0, VK_NUMPAD0, 0x52, false},
    {SDL_SCANCODE_KP_PERIOD, VK_DECIMAL, 0x53, false}, {SDL_SCANCODE_NONUSBACKSLASH, VK_OEM_102, 0x56, false},
    {SDL_SCANCODE_APPLICATION, VK_APPS, 0x5D, true}, {SDL_SCANCODE_LCTRL, VK_CONTROL, 0x1D, false},
    {SDL_SCANCODE_LSHIFT, VK_SHIFT, 0x2A, false}, {SDL_SCANCODE_LALT, VK_MENU, 0x38, false},
    {SDL_SCANCODE_LGUI, VK_LWIN, 0x5B, true}, {SDL_SCANCODE_RCTRL, VK_CONTROL, 0x1D, true},
    {SDL_SCANCODE_RSHIFT, VK_SHIFT, 0x36, false}, {SDL_SCANCODE_RALT, VK_MENU, 0x38, true},
    {SDL_SCANCODE_RGUI, VK_RWIN, 0x5C, true},
};

const KeyInfo* FindKey(SDL_Scancode scancode)
{
    for (const KeyInfo& k : kKeys)
    {
        if (k.scancode == scancode)
            return &k;
    }
    return nullptr;
}

// vk is masked to the table's 256 entries, so any int indexes inside it; bit 0x80 means down.
bool KeyDown(const BYTE* state, int vk)
{
    return (state[vk & 0xFF] & 0x80) != 0;
}

bool KeyDown(int vk)
{
    return KeyDown(g_AsyncKeys, vk);
}

// The toggle bit flips only when a key that was up is pressed, so auto-repeat leaves it alone.
// Caps Lock goes from 0x00 to 0x81 on the first press, to 0x01 on release and to 0x80 on the next
// press.
void SetKey(BYTE* state, int vk, bool down)
{
    BYTE& s = state[vk & 0xFF];
    if (down && !(s & 0x80))
        s ^= 0x01; // toggled on every press
    s = static_cast<BYTE>(down ? (s | 0x80) : (s & ~0x80));
}

// A key and its left or right variant, from a key message's data.
void SetKeyOf(BYTE* state, WPARAM vk, DWORD data, bool down)
{
    SetKey(state, static_cast<int>(vk), down);
    // Shift tells left from right by the scan code in bits 16 to 23, where kKeys gives the right
    // Shift 0x36; Ctrl and Alt use the extended bit.
    bool extended = (data >> 24) & 1;
    if (vk == VK_SHIFT)
        SetKey(state, ((data >> 16) & 0xFF) == 0x36 ? VK_RSHIFT : VK_LSHIFT, down);
    else if (vk == VK_CONTROL)
        SetKey(state, extended ? VK_RCONTROL : VK_LCONTROL, down);
    else if (vk == VK_MENU)
        SetKey(state, extended ? VK_RMENU : VK_LMENU, down);
}

// time is SDL's millisecond count since initialisation; pt is the cursor in screen coordinates.
void Stamp(MSG* m)
{
    m->time = SDL_GetTicks();
    GetCursorPos(&m->pt);
}

// Each coordinate is cut to a signed 16-bit word, so GET_X_LPARAM and GET_Y_LPARAM return negative
// values intact: x = -5 becomes 0xFFFB in the low word.
LPARAM ScreenParam(int x, int y)
{
    return MAKELPARAM(static_cast<WORD>(static_cast<SHORT>(x)), static_cast<WORD>(static_cast<SHORT>(y)));
}

// The button bits as tracked from SDL events, plus Shift and Ctrl from the asynchronous key state.
UINT KeyFlags()
{
    UINT flags = g_Buttons;
    if (KeyDown(VK_SHIFT))
        flags |= MK_SHIFT;
    if (KeyDown(VK_CONTROL))
        flags |= MK_CONTROL;
    return flags;
}

void TranslateKey(const SDL_KeyboardEvent& e)
{
    // Keys go to the SDL window that has keyboard focus, or to the active window when SDL names no
    // window known here.
    Win32User::Window* w = Win32User::FindSDL(e.windowID);
    if (!w)
        w = Win32User::Find(GetActiveWindow());
    const KeyInfo* key = FindKey(e.keysym.scancode);
    if (!w || !key)
        return;
    BYTE vk = key->vk;
    // Letter keys take their virtual key from the layout's key symbol, so a layout that moves
    // letters still yields the letter on the key.
    if (e.keysym.sym >= SDLK_a && e.keysym.sym <= SDLK_z)
        vk = static_cast<BYTE>('A' + (e.keysym.sym - SDLK_a));
    bool down = e.type == SDL_KEYDOWN;
    // Read before the state is updated, so it tells whether the key was already down (lParam bit
    // 30).
    bool wasDown = KeyDown(vk);
    DWORD keyData = (static_cast<DWORD>(key->scan) << 16) | (key->extended ? 1u << 24 : 0u);
    // The asynchronous state changes even for a disabled window, so KeyDown stays accurate while
    // that window takes no input.
    SetKeyOf(g_AsyncKeys, vk, keyData, down);
    if (!w->enabled)
        return;
    bool alt = KeyDown(VK_MENU);
    UINT message;
    // Alt held, F10 or Alt itself make system key messages. On Alt's own release Alt is already
    // up, so that WM_SYSKEYUP lacks bit 29.
    if (alt || vk == VK_F10 || vk == VK_MENU)
        message = down ? WM_SYSKEYDOWN : WM_SYSKEYUP;
    else
        message = down ? WM_KEYDOWN : WM_KEYUP;
    // A repeat count of 1 in the low word and the scan code in bits 16 to 23, followed by the
    // extended, context, previous-state and transition bits.
    DWORD lParam = 1u | (static_cast<DWORD>(key->scan) << 16);
    if (key->extended)
        lParam |= 1u << 24;
    if (alt && message != WM_KEYDOWN && message != WM_KEYUP)
        lParam |= 1u << 29;
    // The previous-state bit is set on every release, and on a press of a key that was already
    // down or that SDL reports as a repeat.
    if (!down || wasDown || e.repeat)
        lParam |= 1u << 30;
    if (!down)
        lParam |= 1u << 31;
    Win32User::Post(w->handle, message, vk, static_cast<LPARAM>(lParam));
}

// Only the left, right and middle buttons map; other buttons produce no messages.
UINT ButtonBit(Uint8 button)
{
    switch (button)
    {
    case SDL_BUTTON_LEFT:
        return MK_LBUTTON;
    case SDL_BUTTON_RIGHT:
        return MK_RBUTTON;
    case SDL_BUTTON_MIDDLE:
        return MK_MBUTTON;
    default:
        return 0;
    }
}

UINT ButtonMessage(Uint8 button, bool down, bool doubleClick)
{
    UINT base;
    switch (button)
    {
    case SDL_BUTTON_LEFT:
        base = WM_LBUTTONDOWN;
        break;
    case SDL_BUTTON_RIGHT:
        base = WM_RBUTTONDOWN;
        break;
    case SDL_BUTTON_MIDDLE:
        base = WM_MBUTTONDOWN;
        break;
    default:
        return 0;
    }
    // Relies on the Win32 order of each button's messages: the release follows the press, and the
    // double click follows the release.
    if (!down)
        return base + 1;
    return doubleClick ? base + 2 : base;
}

// Queues one mouse message for the window that gets the mouse, in screen coordinates.
void DeliverMouse(Win32User::Window* source, int x, int y, UINT message)
{
    // SDL reports coordinates relative to the source window's client area. Adding its origin gives
    // screen coordinates, which ResolveMouse later maps onto the target's client area.
    POINT origin = Win32User::ClientOrigin(source);
    HWND target = g_Capture ? g_Capture : (g_PressWindow ? g_PressWindow : source->handle);
    Win32User::Window* w = Win32User::Find(target);
    // A disabled or vanished target drops the message.
    if (!w || !w->enabled)
        return;
    Entry entry;
    entry.msg = {target, message, KeyFlags(), ScreenParam(origin.x + x, origin.y + y), 0, {0, 0}};
    Stamp(&entry.msg);
    entry.mouse = true;
    entry.captured = g_Capture || g_PressWindow;
    g_Queue.push_back(entry);
}

// Hit test and cursor of a mouse message being taken from the queue; false when it went away.
bool ResolveMouse(Entry& entry)
{
    // Cleared first, so a resolved entry is not hit-tested again even if it stays queued.
    entry.mouse = false;
    MSG& m = entry.msg;
    Win32User::Window* w = Win32User::Find(m.hwnd);
    if (!w)
        return false;
    POINT screen = {GET_X_LPARAM(m.lParam), GET_Y_LPARAM(m.lParam)};
    LRESULT hit = HTCLIENT;
    // The capture window gets client coordinates without WM_NCHITTEST or WM_SETCURSOR.
    if (g_Capture != m.hwnd)
    {
        hit = Win32User::Call(w, WM_NCHITTEST, 0, m.lParam);
        // Either message may destroy the window, so it is looked up again after each one.
        if (!Win32User::Find(m.hwnd))
            return false;
        // WM_SETCURSOR carries the hit code in the low word and the mouse message in the high
        // word.
        Win32User::Call(w, WM_SETCURSOR, reinterpret_cast<WPARAM>(m.hwnd), MAKELPARAM(hit, m.message));
        if (!Win32User::Find(m.hwnd))
            return false;
    }
    // A captured or held message stays a client message even outside the client area, so its
    // coordinates may be negative.
    if (hit == HTCLIENT || entry.captured)
    {
        POINT client = Win32User::ClientOrigin(w);
        m.lParam = ScreenParam(screen.x - client.x, screen.y - client.y);
        return true;
    }
    // These hit codes reach no window, so the message is dropped.
    if (hit == HTNOWHERE || hit == HTTRANSPARENT || hit == HTERROR)
        return false;
    // WM_NCMOUSEMOVE and the WM_NC*BUTTON* messages lie 0x160 below their client messages.
    m.message -= 0x160;
    // A non-client message carries the hit code in wParam and keeps screen coordinates in lParam;
    // a message at 0x201 becomes 0xA1.
    m.wParam = static_cast<WPARAM>(hit);
    return true;
}

void TranslateMouse(const SDL_Event& e)
{
    // Motion events name their window in the motion member, button events in the button member.
    Uint32 windowId = e.type == SDL_MOUSEMOTION ? e.motion.windowID : e.button.windowID;
    Win32User::Window* source = Win32User::FindSDL(windowId);
    // The wheel goes to the active window first, with the cursor's screen position, and is dropped
    // during a window drag. One notch is WHEEL_DELTA, negated when SDL reports the direction
    // flipped.
    if (e.type == SDL_MOUSEWHEEL)
    {
        Win32User::Window* w = Win32User::Find(GetActiveWindow());
        if (!w)
            w = Win32User::FindSDL(e.wheel.windowID);
        if (!w || !w->enabled || g_Drag.active)
            return;
        POINT p;
        GetCursorPos(&p);
        int delta = e.wheel.y * WHEEL_DELTA;
        if (e.wheel.direction == SDL_MOUSEWHEEL_FLIPPED)
            delta = -delta;
        Win32User::Post(w->handle, WM_MOUSEWHEEL, MAKEWPARAM(KeyFlags(), static_cast<WORD>(static_cast<SHORT>(delta))),
                        ScreenParam(p.x, p.y));
        return;
    }
    if (!source)
        return;
    if (e.type == SDL_MOUSEMOTION)
    {
        // A window drag swallows motion; MoveLoop reads the mouse itself.
        if (!g_Drag.active)
            DeliverMouse(source, e.motion.x, e.motion.y, WM_MOUSEMOVE);
        return;
    }
    bool down = e.type == SDL_MOUSEBUTTONDOWN;
    UINT bit = ButtonBit(e.button.button);
    if (!bit)
        return;
    if (down)
    {
        // A press while no button is held starts a new press sequence, so the target is chosen
        // afresh.
        if (!g_Buttons)
            g_PressWindow = nullptr;
        g_Buttons |= bit;
    }
    else
    {
        g_Buttons &= ~bit;
    }
    // The VK_LBUTTON, VK_RBUTTON and VK_MBUTTON entries of the asynchronous state follow the
    // buttons.
    SetKey(g_AsyncKeys, bit == MK_LBUTTON ? VK_LBUTTON : (bit == MK_RBUTTON ? VK_RBUTTON : VK_MBUTTON), down);
    if (g_Drag.active)
    {
        // The move loop owns the mouse; its release ends the loop and reaches no window.
        if (!down && bit == MK_LBUTTON)
            g_Drag.released = true;
        if (!g_Buttons)
            g_PressWindow = nullptr;
        return;
    }
    // The receiving window is found before delivery so that its class style decides the double
    // click.
    Win32User::Window* w = Win32User::Find(g_Capture ? g_Capture : (g_PressWindow ? g_PressWindow : source->handle));
    // SDL's click count gives the double click, but only windows whose class has CS_DBLCLKS get
    // it; others get a second plain press.
    bool doubleClick = down && e.button.clicks >= 2 && w && (w->classStyle & CS_DBLCLKS);
    UINT message = ButtonMessage(e.button.button, down, doubleClick);
    DeliverMouse(source, e.button.x, e.button.y, message);
    // Records the window that got the first press; it keeps getting the mouse until every button
    // is up.
    if (down && !g_PressWindow && Win32User::Find(source->handle))
        g_PressWindow = w ? w->handle : source->handle;
    // Cleared only after the last release has been delivered, so that release still goes to the
    // press window.
    if (!g_Buttons)
        g_PressWindow = nullptr;
}

void TranslateWindowEvent(const SDL_WindowEvent& e)
{
    Win32User::Window* w = Win32User::FindSDL(e.windowID);
    // Windows being destroyed take no window events.
    if (!w || w->destroying)
        return;
    HWND hwnd = w->handle;
    switch (e.event)
    {
    case SDL_WINDOWEVENT_CLOSE:
        // A disabled window (the owner of a dialog) takes no close, as it takes no other input.
        if (w->enabled)
            Win32User::Post(hwnd, WM_SYSCOMMAND, SC_CLOSE, 0);
        break;
    case SDL_WINDOWEVENT_EXPOSED:
        // A window GDI draws keeps its picture in the window surface: show it again. Others
        // (OpenGL) repaint through WM_PAINT and WM_ERASEBKGND.
        if (w->gdiSurface)
        {
            // A failed update clears shownSurface, as a resize does.
            if (SDL_UpdateWindowSurface(w->sdl) != 0)
                w->shownSurface = nullptr;
        }
        else
            InvalidateRect(hwnd, nullptr, TRUE);
        break;
    case SDL_WINDOWEVENT_MOVED:
    case SDL_WINDOWEVENT_SIZE_CHANGED:
    {
        RECT r = {};
        GetWindowRect(hwnd, &r);
        bool moved = e.event == SDL_WINDOWEVENT_MOVED;
        // Built from the current window rectangle, with SWP_NOSIZE for a move and SWP_NOMOVE for a
        // resize. DefWindowProcA therefore follows a move only with WM_MOVE and a resize only with
        // WM_SIZE.
        WINDOWPOS pos = {hwnd, nullptr, static_cast<int>(r.left), static_cast<int>(r.top),
                         static_cast<int>(r.right - r.left), static_cast<int>(r.bottom - r.top),
                         static_cast<UINT>(SWP_NOZORDER | SWP_NOACTIVATE | (moved ? SWP_NOSIZE : SWP_NOMOVE))};
        if (!moved)
        {
            // A resized window gets a new surface, which is sent whole.
            w->shownSurface = nullptr;
            Win32User::ApplyShape(w);
            InvalidateRect(hwnd, nullptr, TRUE);
        }
        Win32User::Call(w, WM_WINDOWPOSCHANGED, 0, reinterpret_cast<LPARAM>(&pos));
        break;
    }
    case SDL_WINDOWEVENT_MINIMIZED:
        // The minimized flag makes repeated SDL events send WM_SIZE only once per change.
        if (!w->minimized)
        {
            w->minimized = true;
            w->style |= WS_MINIMIZE;
            Win32User::Call(w, WM_SIZE, SIZE_MINIMIZED, 0);
        }
        break;
    case SDL_WINDOWEVENT_RESTORED:
        if (w->minimized)
        {
            w->minimized = false;
            w->style &= ~WS_MINIMIZE;
            int cw, ch;
            Win32User::ClientSize(w, &cw, &ch);
            // The restored client width and height go in the low and high words.
            Win32User::Call(w, WM_SIZE, SIZE_RESTORED, ScreenParam(cw, ch));
            InvalidateRect(hwnd, nullptr, TRUE);
        }
        break;
    case SDL_WINDOWEVENT_FOCUS_GAINED:
        Win32User::ActivateWindow(w);
        break;
    case SDL_WINDOWEVENT_FOCUS_LOST:
        // Deactivates the application only when the window losing focus is the active one.
        if (GetActiveWindow() == hwnd)
            Win32User::DeactivateApp();
        break;
    default:
        break;
    }
}

void Translate(const SDL_Event& e)
{
    switch (e.type)
    {
    case SDL_KEYDOWN:
    case SDL_KEYUP:
        TranslateKey(e.key);
        break;
    case SDL_MOUSEMOTION:
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP:
    case SDL_MOUSEWHEEL:
        TranslateMouse(e);
        break;
    case SDL_WINDOWEVENT:
        TranslateWindowEvent(e.window);
        break;
    default:
        // SDL_QUIT among them: closing goes through each window's WM_CLOSE.
        break;
    }
}

bool Matches(const MSG& m, HWND hWnd, UINT first, UINT last)
{
    // A hWnd of -1 takes only thread messages, which have no window. Null takes every message, and
    // any other handle takes only its own.
    if (hWnd == reinterpret_cast<HWND>(-1))
    {
        if (m.hwnd)
            return false;
    }
    else if (hWnd && m.hwnd != hWnd)
    {
        return false;
    }
    // A 0,0 range admits every message; otherwise the range is inclusive at both ends.
    return (first == 0 && last == 0) || (m.message >= first && m.message <= last);
}

// Gives US-layout characters, with 0 for a key that makes none. Letters are uppercase when exactly
// one of Shift and Caps Lock applies.
char CharOfKey(WPARAM vk, bool shift, bool caps, bool control)
{
    static const char kShiftedDigits[] = ")!@#$%^&*(";
    struct Oem
    {
        BYTE vk;
        char plain;
        char shifted;
    };
    static const Oem kOem[] = {{VK_OEM_1, ';', ':'},   {VK_OEM_PLUS, '=', '+'},  {VK_OEM_COMMA, ',', '<'},
                               {VK_OEM_MINUS, '-', '_'}, {VK_OEM_PERIOD, '.', '>'}, {VK_OEM_2, '/', '?'},
                               {VK_OEM_3, '`', '~'},   {VK_OEM_4, '[', '{'},     {VK_OEM_5, '\\', '|'},
                               {VK_OEM_6, ']', '}'},   {VK_OEM_7, '\'', '"'},    {VK_OEM_102, '\\', '|'}};
    if (vk >= 'A' && vk <= 'Z')
    {
        // Ctrl with a letter gives its control code, so Ctrl+C gives 3.
        if (control)
            return static_cast<char>(vk - 'A' + 1);
        return static_cast<char>((shift != caps) ? vk : vk + ('a' - 'A'));
    }
    // With Ctrl held, the only other keys that give characters are Return, Backspace and Escape.
    if (control)
    {
        if (vk == VK_RETURN)
            return '\n';
        if (vk == VK_BACK)
            return 0x7F;
        if (vk == VK_ESCAPE)
            return 0x1B;
        return 0;
    }
    if (vk >= '0' && vk <= '9')
        return shift ? kShiftedDigits[vk - '0'] : static_cast<char>(vk);
    // Keypad digits ignore Shift, since kKeys maps them to VK_NUMPAD0-9 in every case.
    if (vk >= VK_NUMPAD0 && vk <= VK_NUMPAD9)
        return static_cast<char>('0' + (vk - VK_NUMPAD0));
    switch (vk)
    {
    case VK_SPACE:
        return ' ';
    case VK_RETURN:
        return '\r';
    case VK_BACK:
        return '\b';
    case VK_TAB:
        return '\t';
    case VK_ESCAPE:
        return 0x1B;
    case VK_MULTIPLY:
        return '*';
    case VK_ADD:
        return '+';
    case VK_SUBTRACT:
        return '-';
    case VK_DECIMAL:
        return '.';
    case VK_DIVIDE:
        return '/';
    default:
        break;
    }
    // The plain and shifted punctuation pairs of the US layout.
    for (const Oem& o : kOem)
    {
        if (o.vk == vk)
            return shift ? o.shifted : o.plain;
    }
    return 0;
}

// The system's modal move loop: the window follows the mouse until the left button is released.
void MoveLoop(HWND hwnd)
{
    Win32User::Window* w = Win32User::Find(hwnd);
    // A drag that is already running is not started again.
    if (!w || g_Drag.active)
        return;
    POINT start;
    GetCursorPos(&start);
    RECT r = {};
    GetWindowRect(hwnd, &r);
    // When the button was held at the start, the loop also ends once the global state shows it up.
    // This covers a release that never arrives as an SDL event for this window.
    bool heldGlobally = (SDL_GetGlobalMouseState(nullptr, nullptr) & SDL_BUTTON_LMASK) != 0;
    // A release already queued (a quick click, or input handled in one pump) ends the move at
    // once; the loop takes it, as the system's move loop does.
    MSG pending;
    // A release taken here leaves the window where it is, and no WM_ENTERSIZEMOVE is sent.
    if (PeekMessageA(&pending, nullptr, WM_LBUTTONUP, WM_LBUTTONUP, PM_REMOVE) ||
        PeekMessageA(&pending, nullptr, WM_NCLBUTTONUP, WM_NCLBUTTONUP, PM_REMOVE))
        return;
    g_Drag.active = true;
    g_Drag.released = false;
    g_Drag.window = hwnd;
    Win32User::Call(w, WM_ENTERSIZEMOVE, 0, 0);
    POINT last = start;
    // The loop ends when a release sets released, when the window is destroyed, or on the global
    // release check below.
    while (!g_Drag.released && Win32User::Find(hwnd))
    {
        // Pumping here turns the left release into g_Drag.released through TranslateMouse, while
        // motion is dropped.
        Win32User::PumpEvents();
        int gx = 0, gy = 0;
        Uint32 buttons = SDL_GetGlobalMouseState(&gx, &gy);
        if (heldGlobally && !(buttons & SDL_BUTTON_LMASK))
            break;
        if (gx != last.x || gy != last.y)
        {
            last.x = gx;
            last.y = gy;
            // The window keeps its offset from the cursor at the start. With start (100,100), left
            // 40 and the cursor at (130,90), it moves to left 70 and 10 above its old top.
            SetWindowPos(hwnd, nullptr, r.left + gx - start.x, r.top + gy - start.y, 0, 0,
                         SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
            InvalidateRect(hwnd, nullptr, TRUE);
        }
        // No message loop runs during the drag, so invalid windows are painted here; a 5 ms delay
        // spaces the polls.
        Win32User::PaintPending();
        SDL_Delay(5);
    }
    g_Drag.active = false;
    g_Drag.window = nullptr;
    // WM_EXITSIZEMOVE goes only to a window that still exists.
    if ((w = Win32User::Find(hwnd)))
        Win32User::Call(w, WM_EXITSIZEMOVE, 0, 0);
}

// GetKeyState follows the messages as they are taken from the queue.
void TakeState(const MSG& m)
{
    // Mouse messages carry the held buttons in wParam; non-client mouse messages leave the key
    // state unchanged.
    switch (m.message)
    {
    case WM_KEYDOWN:
    case WM_SYSKEYDOWN:
    case WM_KEYUP:
    case WM_SYSKEYUP:
        SetKeyOf(g_KeyState, m.wParam, static_cast<DWORD>(m.lParam),
                 m.message == WM_KEYDOWN || m.message == WM_SYSKEYDOWN);
        break;
    case WM_LBUTTONDOWN:
    case WM_LBUTTONUP:
    case WM_RBUTTONDOWN:
    case WM_RBUTTONUP:
    case WM_MBUTTONDOWN:
    case WM_MBUTTONUP:
    case WM_MOUSEMOVE:
        SetKey(g_KeyState, VK_LBUTTON, (m.wParam & MK_LBUTTON) != 0);
        SetKey(g_KeyState, VK_RBUTTON, (m.wParam & MK_RBUTTON) != 0);
        SetKey(g_KeyState, VK_MBUTTON, (m.wParam & MK_MBUTTON) != 0);
        break;
    default:
        break;
    }
}

// The client rectangle is moved to screen coordinates first. Points inside it are HTCLIENT and
// points outside the window HTNOWHERE. On a window with the full caption style, points above the
// client area and within its width are HTCAPTION, and the rest of the frame is HTBORDER.
LRESULT HitTest(HWND hwnd, LPARAM lParam)
{
    POINT p = {GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
    RECT window = {}, client = {};
    GetWindowRect(hwnd, &window);
    GetClientRect(hwnd, &client);
    POINT origin = {0, 0};
    ClientToScreen(hwnd, &origin);
    OffsetRect(&client, origin.x, origin.y);
    if (PtInRect(&client, p))
        return HTCLIENT;
    if (!PtInRect(&window, p))
        return HTNOWHERE;
    Win32User::Window* w = Win32User::Find(hwnd);
    if (w && (w->style & WS_CAPTION) == WS_CAPTION && p.y < client.top && p.x >= client.left && p.x < client.right)
        return HTCAPTION;
    return HTBORDER;
}
}

namespace Win32User
{
// Posts without checking the window; PostMessageA makes that check.
void Post(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    Entry entry;
    entry.msg = {window, message, wParam, lParam, 0, {0, 0}};
    Stamp(&entry.msg);
    g_Queue.push_back(entry);
}

// erase returns the next position, so no entry is skipped.
void RemoveMessagesOf(HWND window)
{
    for (auto it = g_Queue.begin(); it != g_Queue.end();)
        it = it->msg.hwnd == window ? g_Queue.erase(it) : it + 1;
}

// Releasing capture sends WM_CAPTURECHANGED to the window that is going away, and a drag of it
// ends at the loop's next check.
void WindowDestroyed(HWND window)
{
    if (g_Capture == window)
        ReleaseCapture();
    if (g_PressWindow == window)
        g_PressWindow = nullptr;
    if (g_Drag.window == window)
        g_Drag.released = true;
}

void PumpEvents()
{
    // Without SDL video there are no events to translate.
    if (!SDL_WasInit(SDL_INIT_VIDEO))
        return;
    SDL_PumpEvents();
    SDL_Event e;
    // Drains every pending event and translates each in order, so the posts and direct calls of
    // one pump happen before the caller looks at the queue.
    while (SDL_PeepEvents(&e, 1, SDL_GETEVENT, SDL_FIRSTEVENT, SDL_LASTEVENT) > 0)
        Translate(e);
}

// Sends WM_PAINT straight to each visible invalid window; each is looked up again because painting
// one window may destroy another.
void PaintPending()
{
    for (HWND h : AllWindows())
    {
        Window* w = Find(h);
        if (w && w->invalid && (w->style & WS_VISIBLE))
            Call(w, WM_PAINT, 0, 0);
    }
}
}

// Queued messages come first, in order, then WM_QUIT, then a WM_PAINT made up for an invalid
// window, which is never removed.
BOOL WINAPI PeekMessageA(LPMSG lpMsg, HWND hWnd, UINT wMsgFilterMin, UINT wMsgFilterMax, UINT wRemoveMsg)
{
    if (!lpMsg)
        return FALSE;
    Win32User::FreeDestroyed();
    Win32User::PumpEvents();
    // The first matching entry wins; a mouse entry is hit-tested only once the scan reaches it.
    for (size_t i = 0; i < g_Queue.size(); ++i)
    {
        if (!Matches(g_Queue[i].msg, hWnd, wMsgFilterMin, wMsgFilterMax))
            continue;
        if (g_Queue[i].mouse)
        {
            // The hit test sends messages, which may change the queue: find the entry again.
            Entry entry = g_Queue[i];
            // The entry is copied out and erased before the hit test sends messages, since those
            // may add or remove queue entries.
            g_Queue.erase(g_Queue.begin() + static_cast<long>(i));
            if (!ResolveMouse(entry))
            {
                // A dropped message restarts the scan from the front, because the loop's increment
                // turns -1 into 0.
                i = static_cast<size_t>(-1);
                continue;
            }
            // A resolved entry goes to the front and is taken at once; with PM_NOREMOVE it stays
            // there, already resolved.
            g_Queue.push_front(entry);
            i = 0;
        }
        *lpMsg = g_Queue[i].msg;
        if (wRemoveMsg & PM_REMOVE)
        {
            g_Queue.erase(g_Queue.begin() + static_cast<long>(i));
            // Key and button state change only when a message is removed, which is what
            // GetKeyState reads.
            TakeState(*lpMsg);
        }
        return TRUE;
    }
    MSG quit = {nullptr, WM_QUIT, static_cast<WPARAM>(g_QuitCode), 0, 0, {0, 0}};
    // WM_QUIT goes only to a null or -1 window filter with a range that admits it, and PM_REMOVE
    // consumes the one pending quit.
    if (g_QuitPosted && (!hWnd || hWnd == reinterpret_cast<HWND>(-1)) &&
        ((wMsgFilterMin == 0 && wMsgFilterMax == 0) || (WM_QUIT >= wMsgFilterMin && WM_QUIT <= wMsgFilterMax)))
    {
        Stamp(&quit);
        *lpMsg = quit;
        if (wRemoveMsg & PM_REMOVE)
            g_QuitPosted = false;
        return TRUE;
    }
    // WM_PAINT stays until the window is validated.
    for (HWND h : Win32User::AllWindows())
    {
        Win32User::Window* w = Win32User::Find(h);
        MSG paint = {h, WM_PAINT, 0, 0, 0, {0, 0}};
        // Only the first invalid, visible, matching window in AllWindows's order is reported.
        if (w && w->invalid && (w->style & WS_VISIBLE) && Matches(paint, hWnd, wMsgFilterMin, wMsgFilterMax))
        {
            Stamp(&paint);
            *lpMsg = paint;
            return TRUE;
        }
    }
    return FALSE;
}

BOOL WINAPI GetMessageA(LPMSG lpMsg, HWND hWnd, UINT wMsgFilterMin, UINT wMsgFilterMax)
{
    if (!lpMsg)
        return -1;
    // Polls every 10 ms. SDL_WaitEventTimeout with a null event returns once an event is pending
    // or the time has passed, without taking the event.
    while (!PeekMessageA(lpMsg, hWnd, wMsgFilterMin, wMsgFilterMax, PM_REMOVE))
    {
        if (SDL_WasInit(SDL_INIT_VIDEO))
            SDL_WaitEventTimeout(nullptr, 10);
        else
            SDL_Delay(10);
    }
    // Returns FALSE for WM_QUIT, which ends the usual message loop; -1 is returned only for a null
    // lpMsg.
    return lpMsg->message != WM_QUIT;
}

BOOL WINAPI TranslateMessage(const MSG* lpMsg)
{
    if (!lpMsg)
        return FALSE;
    UINT m = lpMsg->message;
    // Key releases report TRUE and make no character; other messages report FALSE.
    if (m != WM_KEYDOWN && m != WM_SYSKEYDOWN)
        return m == WM_KEYUP || m == WM_SYSKEYUP;
    // Uses the state as of the messages taken, so the message must already have been removed from
    // the queue.
    bool shift = KeyDown(g_KeyState, VK_SHIFT);
    bool caps = (g_KeyState[VK_CAPITAL] & 0x01) != 0;
    // Ctrl counts only without Alt, so Ctrl+Alt combinations produce the plain or shifted
    // character.
    bool control = KeyDown(g_KeyState, VK_CONTROL) && !KeyDown(g_KeyState, VK_MENU);
    char c = CharOfKey(lpMsg->wParam, shift, caps, control);
    if (c)
    {
        // The character comes next, ahead of anything already queued.
        MSG ch = *lpMsg;
        ch.message = m == WM_KEYDOWN ? WM_CHAR : WM_SYSCHAR;
        ch.wParam = static_cast<BYTE>(c);
        Entry entry;
        entry.msg = ch;
        g_Queue.push_front(entry);
    }
    return TRUE;
}

LRESULT WINAPI DispatchMessageA(const MSG* lpMsg)
{
    if (!lpMsg)
        return 0;
    // Thread messages, and messages of windows gone since they were queued, are dropped and return
    // 0.
    Win32User::Window* w = Win32User::Find(lpMsg->hwnd);
    if (!w)
        return 0;
    return Win32User::Call(w, lpMsg->message, lpMsg->wParam, lpMsg->lParam);
}

LRESULT WINAPI SendMessageA(HWND hWnd, UINT Msg, WPARAM wParam, LPARAM lParam)
{
    // Calls the window procedure directly, not through the queue.
    return Win32User::Call(Win32User::Find(hWnd), Msg, wParam, lParam);
}

BOOL WINAPI PostMessageA(HWND hWnd, UINT Msg, WPARAM wParam, LPARAM lParam)
{
    // A null window posts a thread message, which Matches gives only to null or -1 filters.
    if (hWnd && !Win32User::Find(hWnd))
    {
        SetLastError(1400); // ERROR_INVALID_WINDOW_HANDLE
        return FALSE;
    }
    Win32User::Post(hWnd, Msg, wParam, lParam);
    return TRUE;
}

// Only sets the flag, so several calls still give one WM_QUIT, carrying the last code.
void WINAPI PostQuitMessage(int nExitCode)
{
    g_QuitPosted = true;
    g_QuitCode = nExitCode;
}

LRESULT WINAPI DefWindowProcA(HWND hWnd, UINT Msg, WPARAM wParam, LPARAM lParam)
{
    Win32User::Window* w = Win32User::Find(hWnd);
    if (!w)
        return 0;
    switch (Msg)
    {
    // TRUE lets creation go on; for WM_NCACTIVATE it lets the activation change.
    case WM_NCCREATE:
    case WM_NCACTIVATE:
        return TRUE;
    case WM_CLOSE:
        DestroyWindow(hWnd);
        return 0;
    case WM_SYSCOMMAND:
        // The low four bits of the command are masked off before comparing.
        switch (wParam & 0xFFF0)
        {
        case SC_CLOSE:
            SendMessageA(hWnd, WM_CLOSE, 0, 0);
            break;
        case SC_MINIMIZE:
            ShowWindow(hWnd, SW_MINIMIZE);
            break;
        case SC_RESTORE:
            ShowWindow(hWnd, SW_RESTORE);
            break;
        case SC_MOVE:
            MoveLoop(hWnd);
            break;
        default:
            break;
        }
        return 0;
    case WM_SYSKEYDOWN:
        // Bit 29 is the Alt context bit, so Alt+F4 posts a close.
        if (wParam == VK_F4 && (lParam & (1 << 29)))
            PostMessageA(hWnd, WM_SYSCOMMAND, SC_CLOSE, 0);
        return 0;
    case WM_NCHITTEST:
        return HitTest(hWnd, lParam);
    case WM_NCLBUTTONDOWN:
        if (wParam == HTCAPTION)
            MoveLoop(hWnd);
        return 0;
    case WM_MOUSEACTIVATE:
        return 1; // MA_ACTIVATE
    case WM_SETCURSOR:
        // In the client area the class cursor is set if the class has one, and otherwise the
        // current cursor stays; elsewhere the arrow is set.
        if (LOWORD(lParam) == HTCLIENT)
        {
            if (w->classCursor)
                SetCursor(w->classCursor);
        }
        else
        {
            SetCursor(LoadCursorA(nullptr, IDC_ARROW));
        }
        return FALSE;
    case WM_ERASEBKGND:
    {
        // Returns 1 when the background was filled, and 0 without a class brush or when the fill
        // fails.
        if (!w->background)
            return 0;
        RECT r = {};
        GetClientRect(hWnd, &r);
        return Win32User::FillWithBrush(reinterpret_cast<HDC>(wParam), r, w->background) ? 1 : 0;
    }
    case WM_PAINT:
    {
        PAINTSTRUCT ps;
        BeginPaint(hWnd, &ps);
        EndPaint(hWnd, &ps);
        return 0;
    }
    case WM_WINDOWPOSCHANGED:
    {
        const WINDOWPOS* pos = reinterpret_cast<const WINDOWPOS*>(lParam);
        UINT flags = pos ? pos->flags : 0;
        bool shown = (flags & SWP_SHOWWINDOW) != 0;
        // WM_SIZE follows a size change or a show, with the client width and height.
        if (!(flags & SWP_NOSIZE) || shown)
        {
            RECT r = {};
            GetClientRect(hWnd, &r);
            Win32User::Call(w, WM_SIZE, w->minimized ? SIZE_MINIMIZED : SIZE_RESTORED,
                            MAKELPARAM(r.right, r.bottom));
        }
        // WM_SIZE may destroy the window, so it is looked up again before WM_MOVE, which carries
        // the client origin in screen coordinates.
        if ((w = Win32User::Find(hWnd)) && (!(flags & SWP_NOMOVE) || shown))
        {
            POINT o = Win32User::ClientOrigin(w);
            Win32User::Call(w, WM_MOVE, 0, ScreenParam(o.x, o.y));
        }
        return 0;
    }
    case WM_GETTEXT:
        return GetWindowTextA(hWnd, reinterpret_cast<LPSTR>(lParam), static_cast<int>(wParam));
    case WM_SETTEXT:
        return SetWindowTextA(hWnd, reinterpret_cast<LPCSTR>(lParam));
    case WM_GETTEXTLENGTH:
        // The title's length in bytes, without a terminator.
        return static_cast<LRESULT>(w->title.size());
    default:
        return 0;
    }
}

// A down key sets the high bits, so the result is negative; the low bit is the toggle, and a down,
// toggled key gives 0xFF81.
SHORT WINAPI GetKeyState(int nVirtKey)
{
    BYTE s = g_KeyState[nVirtKey & 0xFF];
    return static_cast<SHORT>(((s & 0x80) ? 0xFF80 : 0) | (s & 0x01));
}

HWND WINAPI SetCapture(HWND hWnd)
{
    HWND previous = g_Capture;
    // An unknown window leaves capture unchanged and returns the current holder.
    if (!Win32User::Find(hWnd))
        return previous;
    // The window losing capture learns the new holder through lParam.
    if (previous && previous != hWnd)
        Win32User::Call(Win32User::Find(previous), WM_CAPTURECHANGED, 0, reinterpret_cast<LPARAM>(hWnd));
    g_Capture = hWnd;
    // SDL keeps sending mouse events while the pointer is outside the window.
    SDL_CaptureMouse(SDL_TRUE);
    return previous;
}

BOOL WINAPI ReleaseCapture(void)
{
    HWND previous = g_Capture;
    if (!previous)
        return TRUE;
    // Cleared before WM_CAPTURECHANGED, so a handler that calls ReleaseCapture again returns at
    // once.
    g_Capture = nullptr;
    SDL_CaptureMouse(SDL_FALSE);
    Win32User::Call(Win32User::Find(previous), WM_CAPTURECHANGED, 0, 0);
    return TRUE;
}

HWND WINAPI GetCapture(void)
{
    return g_Capture;
}
