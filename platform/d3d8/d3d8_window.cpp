// The SDL window behind a device window handle, and the device cursor, through the window layer.
#include "d3d8_internal.h"

#include <win32_window.h>

// The window layer may be absent from a build of this layer alone; the calls then fall back to SDL.
PLATFORM_API SDL_Window* Win32Window_GetSDLWindow(HWND window) __attribute__((weak));
PLATFORM_API HCURSOR Win32Cursor_CreateFromARGB(const DWORD* pixels, int width, int height, int pitch, int hotX,
    int hotY) __attribute__((weak));
PLATFORM_API void Win32Cursor_SetDeviceCursor(HCURSOR cursor) __attribute__((weak));
PLATFORM_API BOOL Win32Cursor_ShowDeviceCursor(BOOL show) __attribute__((weak));
extern "C" BOOL DestroyCursor(HCURSOR hCursor) __attribute__((weak));

namespace D3D8GL
{

SDL_Window* WindowFromHandle(HWND hwnd)
{
    if (!hwnd)
    {
        return nullptr;
    }
    if (Win32Window_GetSDLWindow)
    {
        if (SDL_Window* window = Win32Window_GetSDLWindow(hwnd))
        {
            return window;
        }
    }
    // A handle may also name an SDL window directly; only live windows are accepted.
    for (Uint32 id = 1; id < 4096; ++id)
    {
        SDL_Window* window = SDL_GetWindowFromID(id);
        if (window && window == reinterpret_cast<SDL_Window*>(hwnd))
        {
            return window;
        }
    }
    return nullptr;
}

bool SetDeviceCursor(const DWORD* pixels, int width, int height, int hotX, int hotY, void*& cursor)
{
    if (Win32Cursor_CreateFromARGB && Win32Cursor_SetDeviceCursor)
    {
        HCURSOR created = Win32Cursor_CreateFromARGB(pixels, width, height, width * 4, hotX, hotY);
        if (!created)
        {
            return false;
        }
        Win32Cursor_SetDeviceCursor(created);
        cursor = created;
        return true;
    }
    SDL_Surface* surface = SDL_CreateRGBSurfaceWithFormatFrom(const_cast<DWORD*>(pixels), width, height, 32,
        width * 4, SDL_PIXELFORMAT_ARGB8888);
    if (!surface)
    {
        return false;
    }
    SDL_Cursor* created = SDL_CreateColorCursor(surface, hotX, hotY);
    SDL_FreeSurface(surface);
    if (!created)
    {
        return false;
    }
    SDL_SetCursor(created);
    cursor = created;
    return true;
}

void FreeDeviceCursor(void* cursor)
{
    if (!cursor)
    {
        return;
    }
    if (Win32Cursor_SetDeviceCursor)
    {
        Win32Cursor_SetDeviceCursor(nullptr);
        if (DestroyCursor)
        {
            DestroyCursor(static_cast<HCURSOR>(cursor));
        }
        return;
    }
    SDL_FreeCursor(static_cast<SDL_Cursor*>(cursor));
}

BOOL ShowDeviceCursor(BOOL show, BOOL previous)
{
    if (Win32Cursor_ShowDeviceCursor)
    {
        return Win32Cursor_ShowDeviceCursor(show);
    }
    SDL_ShowCursor(show ? SDL_ENABLE : SDL_DISABLE);
    return previous;
}

} // namespace D3D8GL
