// user32 window classes and the window table: every HWND is one SDL window.
#include "win32_user.h"
#include "win32_window.h"
#include "winbase.h"
#include "crt.h"

#include <SDL.h>
#include <algorithm>
#include <map>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <string>

namespace
{
// Record of one registered class, kept in Classes() and located by FindClass. CreateWindowExA
// copies the procedure, style, cursor, background and extra-byte count from it into each new
// window, so later changes to the class do not reach windows that already exist.
struct WindowClass
{
    // The class name in the caller's spelling. FindClass compares it case-insensitively, and
    // GetClassNameA reports it through the copy made into each window.
    std::string name;
    // A copy of the caller's WNDCLASSA with both string pointers cleared, so nothing here keeps
    // pointers into the caller's memory.
    WNDCLASSA data;
    // Taken from g_NextAtom. FindClass matches integer-resource class names against it instead of
    // against the name.
    ATOM atom;
};

// Process-wide tables of the window layer; the pumping thread owns them.
std::vector<WindowClass>& Classes()
{
    // Allocated with new and never deleted, so no destructor runs on the vector at process exit.
    static std::vector<WindowClass>* classes = new std::vector<WindowClass>;
    return *classes;
}

// Kept until the process ends, so windows still open at exit stay reachable.
std::map<HWND, Win32User::Window*>& Table()
{
    // Handles only grow (see g_NextHandle), so iterating this ordered map visits windows from
    // oldest to newest; NextToActivate relies on that order.
    static std::map<HWND, Win32User::Window*>* table = new std::map<HWND, Win32User::Window*>;
    return *table;
}

// Records of windows destroyed while a window procedure runs stay allocated until the next
// top-level pump, so code still holding them (the sender's own record included) reads a record
// that Find no longer returns instead of freed memory.
std::vector<Win32User::Window*>& Graveyard()
{
    static std::vector<Win32User::Window*>* graveyard = new std::vector<Win32User::Window*>;
    return *graveyard;
}
// Number of window procedure calls now on the stack. Call raises and lowers it; DestroyWindow and
// FreeDestroyed defer deleting records while it is above zero.
int g_CallDepth = 0;

// Handles start one step above kDesktop and advance by 4, so a window never gets the desktop's
// handle and handle order matches creation order.
uintptr_t g_NextHandle = 0x10004;
// Each RegisterClassA takes the next atom, counting upward from here.
ATOM g_NextAtom = 0xC000;
// Handle of the active window, which GetFocus also reports; null when no window is active. It is
// kept as a handle, not a record, so a destroyed window is detected through Find.
HWND g_Active = nullptr;
// True between the WM_ACTIVATEAPP TRUE that Activate sends and the FALSE that Deactivate or
// DeactivateApp sends, so the app-level message goes out once per change.
bool g_AppActive = false;
// Set after a successful start so later Win32Window_InitVideo calls return 0 at once; it stays
// false after a failure, so each call tries again.
bool g_VideoReady = false;
// Why the video subsystem did not start, for the program to tell.
char g_VideoError[256];

// The desktop is a handle of its own that stands for the screen.
HWND const kDesktop = reinterpret_cast<HWND>(static_cast<uintptr_t>(0x10000));

// Window metrics of the classic look: caption 19, fixed frame 3, sizing frame 4, border 1.
const int kCaption = 19;
const int kFixedFrame = 3;
const int kSizeFrame = 4;

// Ctrl+C and SIGTERM end the program as usual, whichever SDL subsystem starts first: SDL would
// otherwise turn them into an SDL_QUIT that no window procedure hears.
struct SignalHint
{
    // Set at default priority during static initialisation, before main, so an explicit setting of
    // the same hint, such as from the environment, still takes precedence.
    SignalHint() { SDL_SetHintWithPriority(SDL_HINT_NO_SIGNAL_HANDLERS, "1", SDL_HINT_DEFAULT); }
} g_SignalHint;

// Linear search; returns null for a null name or no match. Integer-resource names are compared as
// atoms and strings by case-insensitive name: for example MAKEINTATOM(0xC000) finds the first
// class ever registered, and "myclass" finds a class registered as "MyClass".
WindowClass* FindClass(LPCSTR name)
{
    if (!name)
        return nullptr;
    for (WindowClass& c : Classes())
    {
        if (IS_INTRESOURCE(name) ? c.atom == static_cast<ATOM>(reinterpret_cast<uintptr_t>(name))
                                 : _stricmp(c.name.c_str(), name) == 0)
            return &c;
    }
    return nullptr;
}

// Each coordinate is truncated to a signed 16-bit value before packing, so negatives keep their
// sign in the word. For example, x = -5 puts 0xFFFB in the low word, and 300 stays 300.
LPARAM PointParam(int x, int y)
{
    return MAKELPARAM(static_cast<WORD>(static_cast<SHORT>(x)), static_cast<WORD>(static_cast<SHORT>(y)));
}

// Reports the window's current outer rectangle, with no insert-after window. Show and hide use it
// together with SWP_NOMOVE | SWP_NOSIZE, since neither moves the window.
void SendPosChange(Win32User::Window* w, UINT message, UINT flags)
{
    RECT r = {};
    GetWindowRect(w->handle, &r);
    WINDOWPOS pos = {w->handle, nullptr, static_cast<int>(r.left), static_cast<int>(r.top),
                     static_cast<int>(r.right - r.left), static_cast<int>(r.bottom - r.top), flags};
    Win32User::Call(w, message, 0, reinterpret_cast<LPARAM>(&pos));
}

// The old window gets WM_NCACTIVATE, WM_ACTIVATE and WM_KILLFOCUS, then the new one gets
// WM_ACTIVATEAPP (only if the app was inactive), WM_NCACTIVATE, WM_ACTIVATE and WM_SETFOCUS. Each
// call looks its record up again by handle because any procedure may destroy either window; Call
// ignores a null record.
void Activate(Win32User::Window* w)
{
    // Activating the window that is already active sends nothing.
    if (!w || g_Active == w->handle)
        return;
    HWND coming = w->handle;
    HWND previous = g_Active;
    if (Win32User::Find(previous))
    {
        Win32User::Call(Win32User::Find(previous), WM_NCACTIVATE, FALSE, 0);
        Win32User::Call(Win32User::Find(previous), WM_ACTIVATE, WA_INACTIVE, reinterpret_cast<LPARAM>(coming));
        Win32User::Call(Win32User::Find(previous), WM_KILLFOCUS, reinterpret_cast<WPARAM>(coming), 0);
    }
    // The outgoing window's procedure destroyed the incoming one, so activation stops before
    // g_Active changes.
    if (!Win32User::Find(coming))
        return;
    // Set before any message to the new window, so GetActiveWindow and GetFocus inside its
    // handlers already name it.
    g_Active = coming;
    if (!g_AppActive)
    {
        g_AppActive = true;
        Win32User::Call(Win32User::Find(coming), WM_ACTIVATEAPP, TRUE, 0);
    }
    Win32User::Call(Win32User::Find(coming), WM_NCACTIVATE, TRUE, 0);
    Win32User::Call(Win32User::Find(coming), WM_ACTIVATE, WA_ACTIVE, reinterpret_cast<LPARAM>(previous));
    Win32User::Call(Win32User::Find(coming), WM_SETFOCUS, reinterpret_cast<WPARAM>(previous), 0);
}

// The most recently created visible window other than the one going away.
Win32User::Window* NextToActivate(HWND leaving)
{
    // Keeps the last qualifying entry. Because the table iterates in handle order, which is
    // creation order, that is the newest visible window; null if none qualifies.
    Win32User::Window* next = nullptr;
    for (auto& entry : Table())
    {
        // Skips windows already inside DestroyWindow (destroying is set there first) and hidden
        // windows.
        if (entry.first != leaving && !entry.second->destroying && (entry.second->style & WS_VISIBLE))
            next = entry.second;
    }
    return next;
}

// Handles, not records, across the calls: a procedure may destroy either window meanwhile.
void Deactivate(Win32User::Window* w)
{
    // Only the active window has anything to hand over; other windows return without messages.
    HWND leaving = w->handle;
    if (g_Active != leaving)
        return;
    // The successor is chosen before any message, so it can be named as the other window in
    // WM_ACTIVATE and WM_KILLFOCUS.
    Win32User::Window* nextWindow = NextToActivate(leaving);
    HWND next = nextWindow ? nextWindow->handle : nullptr;
    Win32User::Call(Win32User::Find(leaving), WM_NCACTIVATE, FALSE, 0);
    Win32User::Call(Win32User::Find(leaving), WM_ACTIVATE, WA_INACTIVE, reinterpret_cast<LPARAM>(next));
    // Cleared before Activate runs, so Activate sees no previous window and does not send the
    // leaving window a second round of deactivation messages.
    g_Active = nullptr;
    // Without a successor the application itself loses activation, and the next Activate sends
    // WM_ACTIVATEAPP TRUE again.
    if (!next)
    {
        g_AppActive = false;
        Win32User::Call(Win32User::Find(leaving), WM_ACTIVATEAPP, FALSE, 0);
    }
    Win32User::Call(Win32User::Find(leaving), WM_KILLFOCUS, reinterpret_cast<WPARAM>(next), 0);
    // Find(nullptr) finds nothing, so with no successor nothing is activated; the successor is
    // also looked up again in case a handler destroyed it.
    if (Win32User::Window* n = Win32User::Find(next))
        Activate(n);
}

// Makes a window visible with the messages Win32 sends for it.
void ShowInternal(Win32User::Window* w, bool activate)
{
    // Visible before any message, so IsWindowVisible is already true inside the handlers.
    w->style |= WS_VISIBLE;
    Win32User::Call(w, WM_SHOWWINDOW, TRUE, 0);
    SendPosChange(w, WM_WINDOWPOSCHANGING, SWP_SHOWWINDOW | SWP_NOMOVE | SWP_NOSIZE);
    SDL_ShowWindow(w->sdl);
    if (activate)
        Activate(w);
    // An activation handler may have destroyed the window; the painting steps below need the
    // record.
    if (!Win32User::Find(w->handle))
        return;
    // The frame and background are drawn at once through the window DC, then the window is left
    // invalid with the erase flag clear, so the later WM_PAINT through BeginPaint does not erase a
    // second time.
    Win32User::Call(w, WM_NCPAINT, 1, 0);
    HDC dc = Win32User::WindowDC(w);
    Win32User::Call(w, WM_ERASEBKGND, reinterpret_cast<WPARAM>(dc), 0);
    w->invalid = true;
    w->erase = false;
    SendPosChange(w, WM_WINDOWPOSCHANGED, SWP_SHOWWINDOW | SWP_NOMOVE | SWP_NOSIZE);
}

// Clears WS_VISIBLE between the CHANGING and CHANGED notifications. It sends no WM_SHOWWINDOW and
// does not touch activation; ShowWindow and DestroyWindow take care of those.
void HideInternal(Win32User::Window* w)
{
    SendPosChange(w, WM_WINDOWPOSCHANGING, SWP_HIDEWINDOW | SWP_NOMOVE | SWP_NOSIZE);
    w->style &= ~WS_VISIBLE;
    SDL_HideWindow(w->sdl);
    SendPosChange(w, WM_WINDOWPOSCHANGED, SWP_HIDEWINDOW | SWP_NOMOVE | SWP_NOSIZE);
}

// True when a 4-byte LONG at this byte offset fits within the class's extra bytes. With extraSize
// 8, offset 4 passes (4 + 4 <= 8) and offset 5 fails. Negative offsets always fail.
bool ExtraSlot(Win32User::Window* w, int index)
{
    return index >= 0 && index + static_cast<int>(sizeof(LONG)) <= w->extraSize;
}
}

namespace Win32User
{
// Returns null for any handle not in the table: null, kDesktop, never-created handles and
// destroyed windows, which DestroyWindow erases.
Window* Find(HWND window)
{
    auto it = Table().find(window);
    return it == Table().end() ? nullptr : it->second;
}

// Linear scan by SDL window id; records whose SDL window is already gone are skipped.
Window* FindSDL(unsigned int sdlWindowId)
{
    for (auto& entry : Table())
    {
        if (entry.second->sdl && SDL_GetWindowID(entry.second->sdl) == sdlWindowId)
            return entry.second;
    }
    return nullptr;
}

// A snapshot copy, so callers can destroy windows while walking it without invalidating a map
// iterator.
std::vector<HWND> AllWindows()
{
    std::vector<HWND> all;
    for (auto& entry : Table())
        all.push_back(entry.first);
    return all;
}

// Cheap once video has started, because Win32Window_InitVideo returns 0 immediately after a
// success.
bool EnsureVideo()
{
    return Win32Window_InitVideo() == 0;
}

// Returns frame thicknesses per side, not coordinates. Only one frame kind applies, with the
// sizing frame winning, and the caption is added only when both caption bits are set.
// WS_OVERLAPPEDWINDOW gives {4, 23, 4, 4}, and WS_POPUP alone gives all zeros.
RECT NonClient(DWORD style, DWORD exStyle)
{
    int frame = 0;
    if (style & WS_THICKFRAME)
        frame = kSizeFrame;
    else if ((style & WS_DLGFRAME) || (exStyle & WS_EX_DLGMODALFRAME))
        frame = kFixedFrame;
    else if (style & WS_BORDER)
        frame = 1;
    int caption = (style & WS_CAPTION) == WS_CAPTION ? kCaption : 0;
    RECT r = {frame, frame + caption, frame, frame};
    return r;
}

// SDL windows are placed at the client origin, since CreateWindowExA and SetWindowPos add the
// frame offsets before positioning, so SDL's position is the client area's top-left in screen
// coordinates.
POINT ClientOrigin(const Window* w)
{
    int x = 0, y = 0;
    SDL_GetWindowPosition(w->sdl, &x, &y);
    POINT p = {x, y};
    return p;
}

// Reports 0 x 0 once the SDL window has been destroyed.
void ClientSize(const Window* w, int* width, int* height)
{
    *width = 0;
    *height = 0;
    if (w->sdl)
        SDL_GetWindowSize(w->sdl, width, height);
}

// The only path to a window procedure in this file. It returns 0 without calling anything when the
// record is null, has no procedure, or is no longer the table's entry for its handle.
LRESULT Call(Window* w, UINT message, WPARAM wParam, LPARAM lParam)
{
    // A record in the graveyard has been erased from the table, so a stale pointer still held by a
    // caller is ignored here instead of being dispatched.
    if (!w || !w->proc || Find(w->handle) != w)
        return 0;
    ++g_CallDepth;
    LRESULT result = w->proc(w->handle, message, wParam, lParam);
    --g_CallDepth;
    return result;
}

// Deleting while any procedure is on the stack could free a record that some frame still uses, so
// nothing is freed until the depth is back to zero.
void FreeDestroyed()
{
    if (g_CallDepth > 0)
        return;
    for (Window* w : Graveyard())
        delete w;
    Graveyard().clear();
}

void ActivateWindow(Window* w)
{
    Activate(w);
}

// Drops activation with no successor. The state is cleared first, so handlers see no active
// window, and the next Activate sends WM_ACTIVATEAPP TRUE again.
void DeactivateApp()
{
    HWND active = g_Active;
    if (!Find(active))
        return;
    g_Active = nullptr;
    g_AppActive = false;
    // A procedure may destroy its window on any of these: look it up before each.
    const UINT messages[] = {WM_NCACTIVATE, WM_ACTIVATE, WM_ACTIVATEAPP, WM_KILLFOCUS};
    // wParam is WA_INACTIVE for WM_ACTIVATE and FALSE for the other three messages; lParam names
    // no other window.
    for (UINT message : messages)
        Call(Find(active), message, message == WM_ACTIVATE ? WA_INACTIVE : FALSE, 0);
}
}

namespace
{
// Starts SDL's video on the drivers of the displays the environment names, and only those:
// SDL's own order would probe Wayland (and print its complaints) where no compositor runs, and
// after a failed X connection fall back to drivers that show nothing. An X server refuses a
// connection now and then while many clients connect at once (its listen queue is full), so a
// failed start is tried again a few times, after 50, 100, 200, 400 and 800 ms.
bool StartVideoOnDisplays(const char* drivers)
{
    // One try plus five retries; the waits are 50 << (attempt - 1), so up to 1550 ms in total
    // before giving up.
    const int kAttempts = 6;
    // The override beats a driver list from the environment for these attempts, and the reset
    // afterwards keeps the forced list from staying in force for later SDL calls.
    SDL_SetHintWithPriority(SDL_HINT_VIDEODRIVER, drivers, SDL_HINT_OVERRIDE);
    bool started = false;
    for (int attempt = 0; attempt < kAttempts && !started; ++attempt)
    {
        if (attempt > 0)
            SDL_Delay(50u << (attempt - 1));
        started = SDL_InitSubSystem(SDL_INIT_VIDEO) == 0;
    }
    SDL_ResetHint(SDL_HINT_VIDEODRIVER);
    return started;
}

// A null driver name counts as one that shows something.
bool DriverShowsNothing(const char* driver)
{
    return driver && (strcmp(driver, "offscreen") == 0 || strcmp(driver, "dummy") == 0);
}
}

// Returns 0 when video runs on a usable driver and 1 otherwise, with the reason stored in
// g_VideoError. There are three paths: a driver named through the hint, no display variables at
// all (fail without touching SDL), or an automatic start limited to the displays found.
long Win32Window_InitVideo(void)
{
    if (g_VideoReady)
        return 0;
    // GDI windows present through X images, not a GL renderer.
    SDL_SetHintWithPriority(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0", SDL_HINT_DEFAULT);
    // A click that focuses a window is also delivered to it, and losing focus never minimizes a
    // window.
    SDL_SetHintWithPriority(SDL_HINT_MOUSE_FOCUS_CLICKTHROUGH, "1", SDL_HINT_DEFAULT);
    SDL_SetHintWithPriority(SDL_HINT_VIDEO_MINIMIZE_ON_FOCUS_LOSS, "0", SDL_HINT_DEFAULT);
    // A driver named on purpose (SDL_VIDEODRIVER) runs as it is, even one that shows nothing.
    const char* asked = SDL_GetHint(SDL_HINT_VIDEODRIVER);
    if (asked && *asked)
    {
        if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0)
        {
            snprintf(g_VideoError, sizeof(g_VideoError), "%s", SDL_GetError());
            return 1;
        }
        g_VideoError[0] = 0;
        g_VideoReady = true;
        return 0;
    }
    const char* x11 = getenv("DISPLAY");
    const char* wayland = getenv("WAYLAND_DISPLAY");
    const bool hasX11 = x11 && *x11;
    const bool hasWayland = wayland && *wayland;
    // Neither variable is set, or both are empty, so there is no display to try.
    if (!hasX11 && !hasWayland)
    {
        snprintf(g_VideoError, sizeof(g_VideoError),
                 "no display: neither DISPLAY nor WAYLAND_DISPLAY is set (SDL_VIDEODRIVER=offscreen runs "
                 "without one, unseen)");
        return 1;
    }
    // Video started before us (by SDL's own choice) on a driver that shows nothing is no display.
    const bool startedBefore = SDL_WasInit(SDL_INIT_VIDEO) != 0;
    // If video is already running, the call only counts one more user of it; the driver check
    // below decides whether it is usable. With both displays set, X is tried first.
    if (startedBefore ? SDL_InitSubSystem(SDL_INIT_VIDEO) != 0
                      : !StartVideoOnDisplays(hasX11 && hasWayland ? "x11,wayland" : hasX11 ? "x11" : "wayland"))
    {
        snprintf(g_VideoError, sizeof(g_VideoError),
                 "no display answers at DISPLAY \"%s\" or WAYLAND_DISPLAY \"%s\" (SDL_VIDEODRIVER=offscreen "
                 "runs without one, unseen)",
                 hasX11 ? x11 : "", hasWayland ? wayland : "");
        return 1;
    }
    const char* driver = SDL_GetCurrentVideoDriver();
    if (DriverShowsNothing(driver))
    {
        // Copied before quitting, so the message does not depend on SDL's string after the
        // subsystem shuts down.
        const std::string name = driver;
        // g_VideoReady stays false, so every later EnsureVideo call tries again.
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
        snprintf(g_VideoError, sizeof(g_VideoError),
                 "no display answers at DISPLAY \"%s\" or WAYLAND_DISPLAY \"%s\": video was started on the "
                 "\"%s\" driver, which shows nothing",
                 hasX11 ? x11 : "", hasWayland ? wayland : "", name.c_str());
        return 1;
    }
    g_VideoError[0] = 0;
    g_VideoReady = true;
    return 0;
}

const char* Win32Window_GetVideoError(void)
{
    // Null when no failure has been recorded; each success clears the buffer.
    return g_VideoError[0] ? g_VideoError : nullptr;
}

SDL_Window* Win32Window_GetSDLWindow(HWND window)
{
    Win32User::Window* w = Win32User::Find(window);
    return w ? w->sdl : nullptr;
}

// Maps back through the SDL window id; null for a null window or one not created here.
HWND Win32Window_FromSDLWindow(SDL_Window* window)
{
    if (!window)
        return nullptr;
    Win32User::Window* w = Win32User::FindSDL(SDL_GetWindowID(window));
    return w ? w->handle : nullptr;
}

ATOM WINAPI RegisterClassA(const WNDCLASSA* lpWndClass)
{
    // Names given as atoms are rejected along with missing pointers and negative byte counts,
    // since a class must have a string name to store.
    if (!lpWndClass || !lpWndClass->lpszClassName || IS_INTRESOURCE(lpWndClass->lpszClassName) ||
        !lpWndClass->lpfnWndProc || lpWndClass->cbWndExtra < 0 || lpWndClass->cbClsExtra < 0)
    {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    // Duplicate check is case-insensitive, so "Main" and "MAIN" collide.
    if (FindClass(lpWndClass->lpszClassName))
    {
        SetLastError(1410); // ERROR_CLASS_ALREADY_EXISTS
        return 0;
    }
    WindowClass c;
    c.name = lpWndClass->lpszClassName;
    c.data = *lpWndClass;
    // Both pointers point into the caller's memory; the name lives on in c.name.
    c.data.lpszClassName = nullptr;
    c.data.lpszMenuName = nullptr;
    c.atom = g_NextAtom++;
    Classes().push_back(c);
    return c.atom;
}

// Creates only top-level windows. The SDL window is made and entered in the table before any
// message, then the procedure gets WM_GETMINMAXINFO, WM_NCCREATE, WM_NCCALCSIZE and WM_CREATE.
// After that the window is shown, or sent WM_SIZE and WM_MOVE. Any handler may destroy the window,
// so the handle is checked again after each step.
HWND WINAPI CreateWindowExA(DWORD dwExStyle, LPCSTR lpClassName, LPCSTR lpWindowName, DWORD dwStyle, int X, int Y,
                            int nWidth, int nHeight, HWND hWndParent, HMENU hMenu, HINSTANCE hInstance,
                            LPVOID lpParam)
{
    WindowClass* c = FindClass(lpClassName);
    if (!c)
    {
        SetLastError(1407); // ERROR_CANNOT_FIND_WND_CLASS
        return nullptr;
    }
    // Child windows are refused, and so is every window when no display could be started.
    if ((dwStyle & WS_CHILD) || !Win32User::EnsureVideo())
    {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    // Y is ignored whenever X asks for the default; both become 100.
    if (X == CW_USEDEFAULT)
        X = Y = 100;
    if (nWidth == CW_USEDEFAULT)
    {
        nWidth = 640;
        nHeight = 480;
    }
    RECT nc = Win32User::NonClient(dwStyle, dwExStyle);
    // The sizes are outer sizes, and the client area is what remains inside the frame, at least 1
    // x 1. Defaults with WS_OVERLAPPEDWINDOW give a 632 x 453 client at (104, 123).
    int clientW = std::max(1, nWidth - static_cast<int>(nc.left + nc.right));
    int clientH = std::max(1, nHeight - static_cast<int>(nc.top + nc.bottom));
    int clientX = X + nc.left;
    int clientY = Y + nc.top;

    Win32User::Window* w = new Win32User::Window;
    w->handle = reinterpret_cast<HWND>(g_NextHandle);
    g_NextHandle += 4;
    w->className = c->name;
    w->proc = c->data.lpfnWndProc;
    w->classStyle = c->data.style;
    w->classCursor = c->data.hCursor;
    w->background = c->data.hbrBackground;
    w->instance = hInstance;
    // The window starts hidden whatever the style asks; ShowInternal adds WS_VISIBLE at the end if
    // it was requested.
    w->style = dwStyle & ~WS_VISIBLE;
    w->exStyle = dwExStyle;
    // The desktop as parent is stored as no parent.
    w->parent = hWndParent == kDesktop ? nullptr : hWndParent;
    w->title = lpWindowName ? lpWindowName : "";
    w->extraSize = c->data.cbWndExtra;
    // Zeroed, with sizeof(LONG_PTR) bytes beyond the class's count, so a pointer-sized access at
    // any offset ExtraSlot accepts stays inside the buffer.
    w->extra.assign(static_cast<size_t>(w->extraSize) + sizeof(LONG_PTR), 0);

    // Borderless popups are shaped windows, so a region can be given at any time.
    bool popup = (dwStyle & WS_POPUP) && (dwStyle & WS_CAPTION) != WS_CAPTION;
    Uint32 flags = SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN;
    // Windows without a full caption get no decorations from the window manager.
    if (popup || (dwStyle & WS_CAPTION) != WS_CAPTION)
        flags |= SDL_WINDOW_BORDERLESS;
    if (dwExStyle & WS_EX_TOPMOST)
        flags |= SDL_WINDOW_ALWAYS_ON_TOP;
    if (dwExStyle & WS_EX_TOOLWINDOW)
        flags |= SDL_WINDOW_SKIP_TASKBAR;
    // The shaped window is created at 0,0 and moved below. If shaped creation fails, a plain
    // window is tried and shaped stays false.
    if (popup)
    {
        w->sdl = SDL_CreateShapedWindow(w->title.c_str(), 0, 0, clientW, clientH, flags);
        w->shaped = w->sdl != nullptr;
    }
    if (!w->sdl)
        w->sdl = SDL_CreateWindow(w->title.c_str(), clientX, clientY, clientW, clientH, flags);
    if (!w->sdl)
    {
        delete w;
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return nullptr;
    }
    // Applies to both kinds of window; it is what places a shaped window at the client origin.
    SDL_SetWindowPosition(w->sdl, clientX, clientY);
    // Entered before the first message, so handlers can already pass hwnd to any function here.
    Table()[w->handle] = w;
    HWND hwnd = w->handle;

    // Carries the outer geometry after the defaults above, and the class name from the class
    // record, in CREATESTRUCTA field order.
    CREATESTRUCTA cs = {lpParam, hInstance, hMenu, hWndParent, nHeight, nWidth, Y, X,
                        static_cast<LONG>(dwStyle), lpWindowName, c->name.c_str(), dwExStyle};
    MINMAXINFO mmi = {};
    // The maximum size offered to the handler is the full screen.
    mmi.ptMaxSize.x = GetSystemMetrics(SM_CXSCREEN);
    mmi.ptMaxSize.y = GetSystemMetrics(SM_CYSCREEN);
    mmi.ptMaxTrackSize = mmi.ptMaxSize;
    Win32User::Call(w, WM_GETMINMAXINFO, 0, reinterpret_cast<LPARAM>(&mmi));
    if (!Win32User::Find(hwnd))
        return nullptr;
    // A WM_NCCREATE result of 0 aborts the creation; DestroyWindow just returns FALSE if a handler
    // already removed the window.
    if (!Win32User::Call(w, WM_NCCREATE, 0, reinterpret_cast<LPARAM>(&cs)))
    {
        DestroyWindow(hwnd);
        return nullptr;
    }
    RECT windowRect = {X, Y, X + nWidth, Y + nHeight};
    Win32User::Call(w, WM_NCCALCSIZE, FALSE, reinterpret_cast<LPARAM>(&windowRect));
    // A WM_CREATE result of -1 aborts the creation, as does a window destroyed during
    // WM_NCCALCSIZE.
    if (!Win32User::Find(hwnd) || Win32User::Call(w, WM_CREATE, 0, reinterpret_cast<LPARAM>(&cs)) == -1)
    {
        DestroyWindow(hwnd);
        return nullptr;
    }
    if (!Win32User::Find(hwnd))
        return nullptr;
    // WS_EX_NOACTIVATE shows the window without activating it.
    if (dwStyle & WS_VISIBLE)
    {
        ShowInternal(w, !(dwExStyle & WS_EX_NOACTIVATE));
    }
    else
    {
        // A hidden window still learns its client size and origin, packed as signed 16-bit pairs.
        Win32User::Call(w, WM_SIZE, SIZE_RESTORED, PointParam(clientW, clientH));
        Win32User::Call(w, WM_MOVE, 0, PointParam(clientX, clientY));
    }
    // A handler during show or sizing may have destroyed the window, and then creation reports
    // failure.
    return Win32User::Find(hwnd) ? hwnd : nullptr;
}

// The order matters. destroying is set first, so a second DestroyWindow returns FALSE and
// NextToActivate skips this window. Then the window is hidden and activation passes on, WM_DESTROY
// and WM_NCDESTROY go out while the record is still found, and only then are the SDL window and
// table entry removed.
BOOL WINAPI DestroyWindow(HWND hWnd)
{
    Win32User::Window* w = Win32User::Find(hWnd);
    if (!w || w->destroying)
        return FALSE;
    w->destroying = true;
    if (w->style & WS_VISIBLE)
        HideInternal(w);
    Deactivate(w);
    Win32User::WindowDestroyed(hWnd);
    Win32User::Call(w, WM_DESTROY, 0, 0);
    Win32User::Call(w, WM_NCDESTROY, 0, 0);
    Win32User::RemoveMessagesOf(hWnd);
    if (w->region)
        Win32User::DeleteRegion(w->region);
    if (w->dc)
        Win32User::DeleteWindowDC(w->dc);
    SDL_DestroyWindow(w->sdl);
    w->sdl = nullptr;
    // From here Find and Call no longer see the record.
    Table().erase(hWnd);
    // A procedure on the stack may still hold this record, including the caller's own, so it waits
    // in the graveyard for FreeDestroyed.
    if (g_CallDepth > 0)
        Graveyard().push_back(w);
    else
        delete w;
    return TRUE;
}

BOOL WINAPI IsWindow(HWND hWnd)
{
    return Win32User::Find(hWnd) != nullptr;
}

BOOL WINAPI IsWindowVisible(HWND hWnd)
{
    Win32User::Window* w = Win32User::Find(hWnd);
    return w && (w->style & WS_VISIBLE) ? TRUE : FALSE;
}

BOOL WINAPI IsIconic(HWND hWnd)
{
    Win32User::Window* w = Win32User::Find(hWnd);
    return w && w->minimized ? TRUE : FALSE;
}

// Returns whether the window was visible before the call, not whether it succeeded. Each branch
// checks the handle again after showing, because show handlers may destroy the window.
BOOL WINAPI ShowWindow(HWND hWnd, int nCmdShow)
{
    Win32User::Window* w = Win32User::Find(hWnd);
    if (!w)
        return FALSE;
    BOOL wasVisible = (w->style & WS_VISIBLE) ? TRUE : FALSE;
    switch (nCmdShow)
    {
    case SW_HIDE:
        // Hiding a window that is already hidden sends nothing.
        if (wasVisible)
        {
            Win32User::Call(w, WM_SHOWWINDOW, FALSE, 0);
            HideInternal(w);
            Deactivate(w);
        }
        break;
    case SW_SHOWMINIMIZED:
    case SW_MINIMIZE:
    case SW_SHOWMINNOACTIVE:
        if (!wasVisible)
            ShowInternal(w, false);
        // Repeated minimizing sends nothing more, and WM_SIZE reports SIZE_MINIMIZED with a zero
        // size.
        if (Win32User::Find(hWnd) && !w->minimized)
        {
            // Without a window manager this cannot iconify; the state is kept all the same.
            w->minimized = true;
            w->style |= WS_MINIMIZE;
            SDL_MinimizeWindow(w->sdl);
            Win32User::Call(w, WM_SIZE, SIZE_MINIMIZED, 0);
        }
        break;
    case SW_SHOWMAXIMIZED:
        if (!wasVisible)
            ShowInternal(w, true);
        // Only SDL is asked to maximize; no WM_SIZE is sent here and the minimized state is left
        // as it is.
        if (Win32User::Find(hWnd))
            SDL_MaximizeWindow(w->sdl);
        break;
    default:
        // Covers SW_SHOWNORMAL, SW_SHOW, SW_RESTORE, SW_SHOWNA, SW_SHOWNOACTIVATE and any other
        // value. Only SW_SHOWNOACTIVATE and SW_SHOWNA show without activating.
        if (!wasVisible)
            ShowInternal(w, nCmdShow != SW_SHOWNOACTIVATE && nCmdShow != SW_SHOWNA);
        // SW_SHOW and SW_SHOWNA leave a minimized window minimized. The others restore it and send
        // WM_SIZE with the current client size; for example, SW_RESTORE on a visible minimized
        // window does only this.
        if (Win32User::Find(hWnd) && w->minimized && nCmdShow != SW_SHOWNA && nCmdShow != SW_SHOW)
        {
            w->minimized = false;
            w->style &= ~WS_MINIMIZE;
            SDL_RestoreWindow(w->sdl);
            int cw, ch;
            Win32User::ClientSize(w, &cw, &ch);
            Win32User::Call(w, WM_SIZE, SIZE_RESTORED, PointParam(cw, ch));
        }
        break;
    }
    return wasVisible;
}

// WM_PAINT is sent directly, and only while the window is invalid; the handler's BeginPaint clears
// the flag.
BOOL WINAPI UpdateWindow(HWND hWnd)
{
    Win32User::Window* w = Win32User::Find(hWnd);
    if (!w)
        return FALSE;
    if (w->invalid)
        Win32User::Call(w, WM_PAINT, 0, 0);
    return TRUE;
}

// Invalidation is tracked per window as two flags, so any rectangle marks the whole window. A
// FALSE bErase never clears an erase already pending.
BOOL WINAPI InvalidateRect(HWND hWnd, const RECT* lpRect, BOOL bErase)
{
    Win32User::Window* w = Win32User::Find(hWnd);
    if (!w)
    {
        // A null window repaints every window.
        if (hWnd)
            return FALSE;
        // Each handle is invalidated through the snapshot; handles that disappear meanwhile just
        // return FALSE.
        for (HWND h : Win32User::AllWindows())
            InvalidateRect(h, lpRect, bErase);
        return TRUE;
    }
    w->invalid = true;
    if (bErase)
        w->erase = true;
    return TRUE;
}

BOOL WINAPI ValidateRect(HWND hWnd, const RECT* lpRect)
{
    Win32User::Window* w = Win32User::Find(hWnd);
    if (!w)
        return FALSE;
    w->invalid = false;
    w->erase = false;
    return TRUE;
}

// rcPaint is always the whole client area. WM_ERASEBKGND is sent only when an erase is pending,
// and fErase is TRUE when the handler returned 0, meaning the background is still unerased.
HDC WINAPI BeginPaint(HWND hWnd, LPPAINTSTRUCT lpPaint)
{
    Win32User::Window* w = Win32User::Find(hWnd);
    if (!w || !lpPaint)
        return nullptr;
    memset(lpPaint, 0, sizeof(*lpPaint));
    // Validate first: a handler that draws a frame from WM_ERASEBKGND may pump again.
    bool erase = w->erase;
    w->invalid = false;
    w->erase = false;
    HDC dc = Win32User::WindowDC(w);
    lpPaint->hdc = dc;
    GetClientRect(hWnd, &lpPaint->rcPaint);
    if (erase)
        lpPaint->fErase = Win32User::Call(w, WM_ERASEBKGND, reinterpret_cast<WPARAM>(dc), 0) ? FALSE : TRUE;
    return dc;
}

BOOL WINAPI EndPaint(HWND hWnd, const PAINTSTRUCT* lpPaint)
{
    return TRUE;
}

// The origin is always 0,0, and the size is 0 x 0 once the SDL window is gone.
BOOL WINAPI GetClientRect(HWND hWnd, LPRECT lpRect)
{
    Win32User::Window* w = Win32User::Find(hWnd);
    if (!w || !lpRect)
        return FALSE;
    int cw, ch;
    Win32User::ClientSize(w, &cw, &ch);
    lpRect->left = 0;
    lpRect->top = 0;
    lpRect->right = cw;
    lpRect->bottom = ch;
    return TRUE;
}

// Adds the style's frame around the client area. The 632 x 453 client at (104, 123) of
// WS_OVERLAPPEDWINDOW gives (100, 100, 740, 580), the rectangle CreateWindowExA was given. The
// desktop reports the screen size.
BOOL WINAPI GetWindowRect(HWND hWnd, LPRECT lpRect)
{
    if (!lpRect)
        return FALSE;
    if (hWnd == kDesktop)
        return SetRect(lpRect, 0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN));
    Win32User::Window* w = Win32User::Find(hWnd);
    if (!w)
        return FALSE;
    POINT o = Win32User::ClientOrigin(w);
    int cw, ch;
    Win32User::ClientSize(w, &cw, &ch);
    RECT nc = Win32User::NonClient(w->style, w->exStyle);
    lpRect->left = o.x - nc.left;
    lpRect->top = o.y - nc.top;
    lpRect->right = o.x + cw + nc.right;
    lpRect->bottom = o.y + ch + nc.bottom;
    return TRUE;
}

// Grows a client rectangle into an outer one with the same frames NonClient gives. {0, 0, 640,
// 480} with WS_OVERLAPPEDWINDOW and no menu becomes {-4, -23, 644, 484}; a menu lowers the top by
// another 19.
BOOL WINAPI AdjustWindowRectEx(LPRECT lpRect, DWORD dwStyle, BOOL bMenu, DWORD dwExStyle)
{
    if (!lpRect)
        return FALSE;
    RECT nc = Win32User::NonClient(dwStyle, dwExStyle);
    lpRect->left -= nc.left;
    lpRect->top -= nc.top + (bMenu ? GetSystemMetrics(SM_CYMENU) : 0);
    lpRect->right += nc.right;
    lpRect->bottom += nc.bottom;
    return TRUE;
}

BOOL WINAPI AdjustWindowRect(LPRECT lpRect, DWORD dwStyle, BOOL bMenu)
{
    return AdjustWindowRectEx(lpRect, dwStyle, bMenu, 0);
}

// Missing position or size comes from the current outer rectangle. WM_WINDOWPOSCHANGING may edit
// pos, and the edited values are the ones applied, converted from outer to client through the
// current style's frame. WM_WINDOWPOSCHANGED reports the rectangle read back afterwards.
BOOL WINAPI SetWindowPos(HWND hWnd, HWND hWndInsertAfter, int X, int Y, int cx, int cy, UINT uFlags)
{
    Win32User::Window* w = Win32User::Find(hWnd);
    if (!w)
        return FALSE;
    RECT before = {};
    GetWindowRect(hWnd, &before);
    if (uFlags & SWP_NOMOVE)
    {
        X = before.left;
        Y = before.top;
    }
    if (uFlags & SWP_NOSIZE)
    {
        cx = before.right - before.left;
        cy = before.bottom - before.top;
    }
    WINDOWPOS pos = {hWnd, hWndInsertAfter, X, Y, cx, cy, uFlags};
    Win32User::Call(w, WM_WINDOWPOSCHANGING, 0, reinterpret_cast<LPARAM>(&pos));
    if (!Win32User::Find(hWnd))
        return FALSE;
    // Uses the style as it is now, so a style set through SetWindowLongPtrA only reshapes the
    // frame arithmetic from this call on.
    RECT nc = Win32User::NonClient(w->style, w->exStyle);
    if (!(uFlags & SWP_NOSIZE))
        SDL_SetWindowSize(w->sdl, std::max(1, pos.cx - static_cast<int>(nc.left + nc.right)),
                          std::max(1, pos.cy - static_cast<int>(nc.top + nc.bottom)));
    if (!(uFlags & SWP_NOMOVE))
        SDL_SetWindowPosition(w->sdl, pos.x + nc.left, pos.y + nc.top);
    if (!(uFlags & SWP_NOSIZE))
        Win32User::ApplyShape(w);
    // Showing and hiding go through ShowWindow, which may destroy the window, hence the check
    // after them.
    if (uFlags & SWP_SHOWWINDOW)
        ShowWindow(hWnd, SW_SHOW);
    if (uFlags & SWP_HIDEWINDOW)
        ShowWindow(hWnd, SW_HIDE);
    if (!Win32User::Find(hWnd))
        return FALSE;
    if (hWndInsertAfter == HWND_TOP && !(uFlags & SWP_NOZORDER))
        SDL_RaiseWindow(w->sdl);
    RECT after;
    GetWindowRect(hWnd, &after);
    pos.x = after.left;
    pos.y = after.top;
    pos.cx = after.right - after.left;
    pos.cy = after.bottom - after.top;
    Win32User::Call(w, WM_WINDOWPOSCHANGED, 0, reinterpret_cast<LPARAM>(&pos));
    // Only a resize invalidates; a pure move leaves the window valid.
    if (Win32User::Find(hWnd) && !(uFlags & SWP_NOREDRAW) && !(uFlags & SWP_NOSIZE))
        InvalidateRect(hWnd, nullptr, TRUE);
    return TRUE;
}

BOOL WINAPI MoveWindow(HWND hWnd, int X, int Y, int nWidth, int nHeight, BOOL bRepaint)
{
    // Always keeps the z-order; bRepaint FALSE suppresses the invalidation a resize would cause.
    return SetWindowPos(hWnd, nullptr, X, Y, nWidth, nHeight,
                        SWP_NOZORDER | SWP_NOACTIVATE | (bRepaint ? 0 : SWP_NOREDRAW));
}

BOOL WINAPI ScreenToClient(HWND hWnd, LPPOINT lpPoint)
{
    Win32User::Window* w = Win32User::Find(hWnd);
    if (!w || !lpPoint)
        return FALSE;
    POINT o = Win32User::ClientOrigin(w);
    lpPoint->x -= o.x;
    lpPoint->y -= o.y;
    return TRUE;
}

BOOL WINAPI ClientToScreen(HWND hWnd, LPPOINT lpPoint)
{
    Win32User::Window* w = Win32User::Find(hWnd);
    if (!w || !lpPoint)
        return FALSE;
    POINT o = Win32User::ClientOrigin(w);
    lpPoint->x += o.x;
    lpPoint->y += o.y;
    return TRUE;
}

// This handle is never in the table, so Find fails for it and GetWindowRect treats it separately.
HWND WINAPI GetDesktopWindow(void)
{
    return kDesktop;
}

HWND WINAPI GetParent(HWND hWnd)
{
    Win32User::Window* w = Win32User::Find(hWnd);
    return w ? w->parent : nullptr;
}

HWND WINAPI GetActiveWindow(void)
{
    return g_Active;
}

// Focus and activation share one state, so this is the active window.
HWND WINAPI GetFocus(void)
{
    return g_Active;
}

// Returns the previously active window even when nothing changes; an unknown or null handle leaves
// activation as it is.
HWND WINAPI SetFocus(HWND hWnd)
{
    HWND previous = g_Active;
    if (Win32User::Window* w = Win32User::Find(hWnd))
        Activate(w);
    return previous;
}

BOOL WINAPI SetWindowTextA(HWND hWnd, LPCSTR lpString)
{
    Win32User::Window* w = Win32User::Find(hWnd);
    if (!w)
        return FALSE;
    // A null string sets an empty title.
    w->title = lpString ? lpString : "";
    SDL_SetWindowTitle(w->sdl, w->title.c_str());
    return TRUE;
}

int WINAPI GetWindowTextA(HWND hWnd, LPSTR lpString, int nMaxCount)
{
    Win32User::Window* w = Win32User::Find(hWnd);
    if (!w || !lpString || nMaxCount <= 0)
        return 0;
    // Copies at most nMaxCount - 1 characters and always terminates the string. Title "Hello" with
    // nMaxCount 4 gives "Hel" and returns 3.
    int n = std::min(static_cast<int>(w->title.size()), nMaxCount - 1);
    memcpy(lpString, w->title.data(), static_cast<size_t>(n));
    lpString[n] = 0;
    return n;
}

int WINAPI GetClassNameA(HWND hWnd, LPSTR lpClassName, int nMaxCount)
{
    Win32User::Window* w = Win32User::Find(hWnd);
    if (!w || !lpClassName || nMaxCount <= 0)
        return 0;
    int n = std::min(static_cast<int>(w->className.size()), nMaxCount - 1);
    memcpy(lpClassName, w->className.data(), static_cast<size_t>(n));
    lpClassName[n] = 0;
    return n;
}

// Screen sizes come from display 0's desktop mode, with the full and virtual variants reporting
// the same numbers, and 0 when video is unavailable. Frame and caption values match the constants
// NonClient uses, so AdjustWindowRect agrees with window creation; unknown indexes give 0.
int WINAPI GetSystemMetrics(int nIndex)
{
    switch (nIndex)
    {
    case SM_CXSCREEN:
    case SM_CYSCREEN:
    case SM_CXFULLSCREEN:
    case SM_CYFULLSCREEN:
    case SM_CXVIRTUALSCREEN:
    case SM_CYVIRTUALSCREEN:
    {
        SDL_DisplayMode mode;
        // The first screen query may start video here.
        if (!Win32User::EnsureVideo() || SDL_GetDesktopDisplayMode(0, &mode) != 0)
            return 0;
        bool x = nIndex == SM_CXSCREEN || nIndex == SM_CXFULLSCREEN || nIndex == SM_CXVIRTUALSCREEN;
        return x ? mode.w : mode.h;
    }
    case SM_CYCAPTION:
        return kCaption;
    case SM_CXBORDER:
    case SM_CYBORDER:
        return 1;
    case SM_CXDLGFRAME:
    case SM_CYDLGFRAME:
        return kFixedFrame;
    case SM_CXFRAME:
    case SM_CYFRAME:
        return kSizeFrame;
    case SM_CXICON:
    case SM_CYICON:
    case SM_CXCURSOR:
    case SM_CYCURSOR:
        return 32;
    case SM_CYMENU:
        return 19;
    case SM_CXVSCROLL:
    case SM_CYHSCROLL:
        return 16;
    case SM_CXDOUBLECLK:
    case SM_CYDOUBLECLK:
        return 4;
    case SM_MOUSEPRESENT:
        return 1;
    case SM_CMOUSEBUTTONS:
        return 3;
    case SM_CMONITORS:
        return Win32User::EnsureVideo() ? SDL_GetNumVideoDisplays() : 0;
    default:
        return 0;
    }
}

LONG WINAPI GetWindowLongA(HWND hWnd, int nIndex)
{
    Win32User::Window* w = Win32User::Find(hWnd);
    if (!w)
    {
        SetLastError(1400); // ERROR_INVALID_WINDOW_HANDLE
        return 0;
    }
    // Non-negative indexes are byte offsets into the extra bytes; negative ones name record fields
    // and go through the pointer-sized version, whose result is truncated to LONG.
    if (nIndex >= 0)
    {
        if (!ExtraSlot(w, nIndex))
        {
            SetLastError(1413); // ERROR_INVALID_INDEX
            return 0;
        }
        LONG value;
        // memcpy lets the offset be any byte position, aligned or not.
        memcpy(&value, &w->extra[static_cast<size_t>(nIndex)], sizeof(value));
        return value;
    }
    return static_cast<LONG>(GetWindowLongPtrA(hWnd, nIndex));
}

LONG WINAPI SetWindowLongA(HWND hWnd, int nIndex, LONG dwNewLong)
{
    Win32User::Window* w = Win32User::Find(hWnd);
    if (!w)
    {
        SetLastError(1400);
        return 0;
    }
    // Negative indexes other than the four SetWindowLongPtrA handles fail its bounds check with
    // index error 1413.
    if (nIndex >= 0)
    {
        if (!ExtraSlot(w, nIndex))
        {
            SetLastError(1413);
            return 0;
        }
        LONG previous;
        memcpy(&previous, &w->extra[static_cast<size_t>(nIndex)], sizeof(previous));
        memcpy(&w->extra[static_cast<size_t>(nIndex)], &dwNewLong, sizeof(dwNewLong));
        return previous;
    }
    return static_cast<LONG>(SetWindowLongPtrA(hWnd, nIndex, dwNewLong));
}

LONG_PTR WINAPI GetWindowLongPtrA(HWND hWnd, int nIndex)
{
    Win32User::Window* w = Win32User::Find(hWnd);
    if (!w)
    {
        SetLastError(1400);
        return 0;
    }
    // GWLP_ID always reads 0, since windows here keep no identifier.
    switch (nIndex)
    {
    case GWLP_WNDPROC:
        return reinterpret_cast<LONG_PTR>(w->proc);
    case GWLP_HINSTANCE:
        return reinterpret_cast<LONG_PTR>(w->instance);
    case GWLP_HWNDPARENT:
        return reinterpret_cast<LONG_PTR>(w->parent);
    case GWLP_ID:
        return 0;
    case GWL_STYLE:
        return static_cast<LONG>(w->style);
    case GWL_EXSTYLE:
        return static_cast<LONG>(w->exStyle);
    case GWLP_USERDATA:
        return w->userData;
    default:
        break;
    }
    // Reads sizeof(LONG_PTR) bytes after a 4-byte bounds check; the slack allocated in
    // CreateWindowExA keeps the read inside the buffer.
    if (!ExtraSlot(w, nIndex))
    {
        SetLastError(1413);
        return 0;
    }
    LONG_PTR value;
    memcpy(&value, &w->extra[static_cast<size_t>(nIndex)], sizeof(value));
    return value;
}

LONG_PTR WINAPI SetWindowLongPtrA(HWND hWnd, int nIndex, LONG_PTR dwNewLong)
{
    Win32User::Window* w = Win32User::Find(hWnd);
    if (!w)
    {
        SetLastError(1400);
        return 0;
    }
    LONG_PTR previous = 0;
    // Only the record changes. A new procedure takes effect on the next Call, and new styles do
    // not touch the SDL window until later calls such as SetWindowPos read them.
    switch (nIndex)
    {
    case GWLP_WNDPROC:
        previous = reinterpret_cast<LONG_PTR>(w->proc);
        w->proc = reinterpret_cast<WNDPROC>(dwNewLong);
        return previous;
    case GWLP_USERDATA:
        previous = w->userData;
        w->userData = dwNewLong;
        return previous;
    case GWL_STYLE:
        previous = static_cast<LONG>(w->style);
        w->style = static_cast<DWORD>(dwNewLong);
        return previous;
    case GWL_EXSTYLE:
        previous = static_cast<LONG>(w->exStyle);
        w->exStyle = static_cast<DWORD>(dwNewLong);
        return previous;
    default:
        break;
    }
    if (!ExtraSlot(w, nIndex))
    {
        SetLastError(1413);
        return 0;
    }
    memcpy(&previous, &w->extra[static_cast<size_t>(nIndex)], sizeof(previous));
    memcpy(&w->extra[static_cast<size_t>(nIndex)], &dwNewLong, sizeof(dwNewLong));
    return previous;
}

BOOL WINAPI SetRect(LPRECT lprc, int xLeft, int yTop, int xRight, int yBottom)
{
    if (!lprc)
        return FALSE;
    lprc->left = xLeft;
    lprc->top = yTop;
    lprc->right = xRight;
    lprc->bottom = yBottom;
    return TRUE;
}

BOOL WINAPI SetRectEmpty(LPRECT lprc)
{
    return SetRect(lprc, 0, 0, 0, 0);
}

BOOL WINAPI IsRectEmpty(const RECT* lprc)
{
    // A null pointer and zero or negative width or height all count as empty.
    return !lprc || lprc->right <= lprc->left || lprc->bottom <= lprc->top;
}

BOOL WINAPI PtInRect(const RECT* lprc, POINT pt)
{
    // Right and bottom edges are exclusive: in {0, 0, 10, 10}, (9, 9) is inside and (10, 5) is
    // not.
    return lprc && pt.x >= lprc->left && pt.x < lprc->right && pt.y >= lprc->top && pt.y < lprc->bottom;
}

BOOL WINAPI OffsetRect(LPRECT lprc, int dx, int dy)
{
    if (!lprc)
        return FALSE;
    lprc->left += dx;
    lprc->right += dx;
    lprc->top += dy;
    lprc->bottom += dy;
    return TRUE;
}
