/*
 * Supports the window tests with a recording procedure that appends every message to one
 * process-wide log before passing it to DefWindowProcA, helpers that filter that log, register
 * recording classes and pump the thread's messages, and a second connection to the X server. The X
 * helpers find an HWND's X window through Win32Window_GetSDLWindow and SDL's window-manager info,
 * so they return false when there is no SDL window or SDL is not on X11. The XTEST functions are
 * looked up once with dlopen, so tests check FakeInputAvailable before faking input.
 */
#include "WindowTestSupport.h"
#include "win32_window.h"

#include "TestSupport.h"

#include <SDL.h>
#include <SDL_syswm.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/shape.h>
#include <dlfcn.h>
#include <set>
#include <string>

namespace
{
// Logging before DefWindowProcA puts messages sent from inside the default handling after the
// message that caused them.
LRESULT CALLBACK RecordingProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    WindowTest::Log().push_back({hwnd, message, wParam, lParam});
    return DefWindowProcA(hwnd, message, wParam, lParam);
}

Display* OwnDisplay()
{
    // Opened on first use and kept for the process; null when no X server is reachable, which the
    // X helpers check.
    static Display* display = XOpenDisplay(nullptr);
    return display;
}

// The two XTEST calls used, as the extension's library exports them.
typedef int (*FakeMotionFunction)(Display*, int screen, int x, int y, unsigned long delay);
typedef int (*FakeButtonFunction)(Display*, unsigned int button, Bool press, unsigned long delay);

struct FakeInput
{
    FakeMotionFunction motion = nullptr;
    FakeButtonFunction button = nullptr;
    // Either pointer stays null when the library or its symbol is missing.
    FakeInput()
    {
        void* library = dlopen("libXtst.so.6", RTLD_NOW);
        if (!library)
            return;
        motion = reinterpret_cast<FakeMotionFunction>(dlsym(library, "XTestFakeMotionEvent"));
        button = reinterpret_cast<FakeButtonFunction>(dlsym(library, "XTestFakeButtonEvent"));
    }
};

FakeInput& Fake()
{
    static FakeInput fake;
    return fake;
}

Window XWindowOf(HWND window)
{
    SDL_Window* sdl = Win32Window_GetSDLWindow(window);
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    // Returns 0 when the HWND has no SDL window, SDL cannot report its info, or the subsystem is
    // not X11.
    if (!sdl || !SDL_GetWindowWMInfo(sdl, &info) || info.subsystem != SDL_SYSWM_X11)
        return 0;
    return info.info.x11.window;
}
}

namespace WindowTest
{
std::vector<Message>& Log()
{
    static std::vector<Message> log;
    return log;
}

void Clear()
{
    Log().clear();
}

// An id listed twice copies each of its matching messages twice.
std::vector<Message> Only(const std::vector<UINT>& ids)
{
    std::vector<Message> out;
    for (const Message& m : Log())
    {
        for (UINT id : ids)
        {
            if (m.message == id)
                out.push_back(m);
        }
    }
    return out;
}

std::vector<UINT> Ids(const std::vector<Message>& messages)
{
    std::vector<UINT> ids;
    for (const Message& m : messages)
        ids.push_back(m.message);
    return ids;
}

void RegisterRecorder(const char* name, UINT style, int extraBytes, HBRUSH background)
{
    // Names registered through this helper are skipped later; a failed RegisterClassA is not
    // recorded, so a later call tries again.
    static std::set<std::string> registered;
    if (registered.count(name))
        return;
    WNDCLASSA wc = {};
    wc.style = style;
    wc.lpfnWndProc = RecordingProc;
    wc.cbWndExtra = extraBytes;
    wc.hInstance = GetModuleHandleA(nullptr);
    wc.hCursor = LoadCursorA(nullptr, IDC_ARROW);
    wc.hbrBackground = background;
    wc.lpszClassName = name;
    if (RegisterClassA(&wc))
        registered.insert(name);
}

HWND CreatePopup(int x, int y, int w, int h)
{
    RegisterRecorder("TEST.POPUP");
    return CreateWindowExA(0, "TEST.POPUP", "popup", WS_POPUP | WS_VISIBLE, x, y, w, h, nullptr, nullptr,
                           GetModuleHandleA(nullptr), nullptr);
}

void Pump(int milliseconds)
{
    // Runs at least one pass even for 0 ms; each pass drains the queue, then sleeps 5 ms so SDL
    // events can arrive, and SDL_TICKS_PASSED allows the 32-bit tick counter to wrap.
    Uint32 end = SDL_GetTicks() + static_cast<Uint32>(milliseconds);
    do
    {
        MSG msg;
        while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE))
        {
            TranslateMessage(&msg);
            DispatchMessageA(&msg);
        }
        SDL_Delay(5);
    } while (!SDL_TICKS_PASSED(SDL_GetTicks(), end));
}

void PushToWindow(HWND window, SDL_Event event)
{
    // Only the union member matching the event type receives the window id; other types are pushed
    // unchanged.
    Uint32 id = SDL_GetWindowID(Win32Window_GetSDLWindow(window));
    switch (event.type)
    {
    case SDL_KEYDOWN:
    case SDL_KEYUP:
        event.key.windowID = id;
        break;
    case SDL_MOUSEMOTION:
        event.motion.windowID = id;
        break;
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP:
        event.button.windowID = id;
        break;
    case SDL_WINDOWEVENT:
        event.window.windowID = id;
        break;
    default:
        break;
    }
    SDL_PushEvent(&event);
}

bool XGeometry(HWND window, int* x, int* y, int* w, int* h)
{
    Display* d = OwnDisplay();
    Window xw = XWindowOf(window);
    if (!d || !xw)
        return false;
    XSync(d, False);
    XWindowAttributes attributes;
    if (!XGetWindowAttributes(d, xw, &attributes))
        return false;
    Window child;
    // Translating the window's (0, 0) to the root gives its top-left corner in root coordinates.
    if (!XTranslateCoordinates(d, xw, DefaultRootWindow(d), 0, 0, x, y, &child))
        return false;
    *w = attributes.width;
    *h = attributes.height;
    return true;
}

bool XShapeCovers(HWND window, int x, int y)
{
    Display* d = OwnDisplay();
    Window xw = XWindowOf(window);
    if (!d || !xw)
        return false;
    XSync(d, False);
    int count = 0, ordering = 0;
    // The rectangles are in window coordinates; the loop stops at the first one containing the
    // point.
    XRectangle* rects = XShapeGetRectangles(d, xw, ShapeBounding, &count, &ordering);
    bool covered = false;
    for (int i = 0; i < count && !covered; ++i)
        covered = x >= rects[i].x && x < rects[i].x + rects[i].width && y >= rects[i].y &&
                  y < rects[i].y + rects[i].height;
    if (rects)
        XFree(rects);
    return covered;
}

bool XPixel(HWND window, int x, int y, DWORD* rgb)
{
    Display* d = OwnDisplay();
    Window xw = XWindowOf(window);
    if (!d || !xw)
        return false;
    // Raised first so no other window covers the pixel read back; the mask keeps the low 24 bits.
    XRaiseWindow(d, xw);
    XSync(d, False);
    XImage* image = XGetImage(d, xw, x, y, 1, 1, AllPlanes, ZPixmap);
    if (!image)
        return false;
    unsigned long pixel = XGetPixel(image, 0, 0);
    XDestroyImage(image);
    *rgb = static_cast<DWORD>(pixel & 0xFFFFFF);
    return true;
}

void XWarpPointerTo(int x, int y)
{
    Display* d = OwnDisplay();
    if (!d)
        return;
    // The None source window applies no condition, so the pointer moves to absolute root
    // coordinates.
    XWarpPointer(d, None, DefaultRootWindow(d), 0, 0, 0, 0, x, y);
    XSync(d, False);
}
}

namespace WindowTest
{
bool FakeInputAvailable()
{
    return OwnDisplay() && Fake().motion && Fake().button;
}

void FakeMotion(int x, int y)
{
    TestSupport::HoldPointer();
    // Screen -1 selects the current screen; XSync makes the server process the event before
    // returning.
    Fake().motion(OwnDisplay(), -1, x, y, 0);
    XSync(OwnDisplay(), False);
}

void FakeButton(bool down)
{
    TestSupport::HoldPointer();
    // Presses or releases button 1 with no delay.
    Fake().button(OwnDisplay(), 1, down ? True : False, 0);
    XSync(OwnDisplay(), False);
}
}
