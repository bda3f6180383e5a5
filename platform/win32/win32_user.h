#ifndef PLATFORM_WIN32_USER_H
#define PLATFORM_WIN32_USER_H

// Shared state of the user32 and gdi32 files. Windows belong to the thread that pumps SDL events
// (the main thread); nothing here is locked.
#include "windef.h"
#include "winuser.h"
#include "wingdi.h"

#include <string>
#include <vector>

struct SDL_Window;
struct SDL_Surface;
union SDL_Event;

namespace Win32User
{
struct Window
{
    HWND handle = nullptr;
    // Class data, copied at creation.
    std::string className;
    WNDPROC proc = nullptr;
    UINT classStyle = 0;
    HCURSOR classCursor = nullptr;
    HBRUSH background = nullptr;
    HINSTANCE instance = nullptr;
    // Window data.
    DWORD style = 0;
    DWORD exStyle = 0;
    HWND parent = nullptr;
    std::string title;
    std::vector<BYTE> extra; // cbWndExtra bytes plus padding for a pointer at the last slot
    int extraSize = 0;       // cbWndExtra
    LONG_PTR userData = 0;
    SDL_Window* sdl = nullptr;
    bool shaped = false;
    bool minimized = false;
    bool invalid = false; // WM_PAINT pending
    bool erase = false;   // WM_ERASEBKGND pending with the paint
    bool destroying = false;
    bool enabled = true;
    HRGN region = nullptr; // owned once SetWindowRgn took it
    HDC dc = nullptr;      // the window's own DC, made on first GetDC
    bool gdiSurface = false; // GDI drew into the SDL window surface, which then keeps the picture
    // The window surface whose whole picture X last received; null when it may show something else.
    SDL_Surface* shownSurface = nullptr;
};

// The window table.
Window* Find(HWND window);
Window* FindSDL(unsigned int sdlWindowId);
std::vector<HWND> AllWindows();
bool EnsureVideo();

// Non-client thicknesses of a style: left, top, right, bottom.
RECT NonClient(DWORD style, DWORD exStyle);
// Screen position of the client area's top-left corner.
POINT ClientOrigin(const Window* w);
void ClientSize(const Window* w, int* width, int* height);
// Calls a live window's procedure; nothing for a destroyed one.
LRESULT Call(Window* w, UINT message, WPARAM wParam, LPARAM lParam);
// Frees the records of windows destroyed inside window procedures; only outside all of them.
void FreeDestroyed();
// Activation as the system changes it: focus moved to one of our windows, or away from them all.
void ActivateWindow(Window* w);
void DeactivateApp();

// Message queue (user32_message.cpp).
void Post(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
void RemoveMessagesOf(HWND window);
void WindowDestroyed(HWND window);
// Pumps SDL events into messages without dispatching; used by modal loops.
void PumpEvents();
// Sends WM_PAINT to every window that needs it.
void PaintPending();

// Cursors (user32_cursor.cpp): brings the SDL cursor in line with SetCursor, ShowCursor and the device cursor.
void UpdateCursor();

// Regions (gdi32_region.cpp).
void ApplyShape(Window* w);
void DeleteRegion(HRGN region);
bool RegionContains(HRGN region, int x, int y);

// Device contexts (gdi32_bitmap.cpp).
HDC WindowDC(Window* w);
void DeleteWindowDC(HDC dc);
// Fills the client rectangle of a DC's window (or its bitmap) with a brush; false when there is no brush colour.
bool FillWithBrush(HDC dc, const RECT& rect, HBRUSH brush);
}

#endif
