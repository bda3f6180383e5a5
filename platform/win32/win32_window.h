#ifndef PLATFORM_WIN32_WINDOW_H
#define PLATFORM_WIN32_WINDOW_H

// What the other platform layers use of the window layer. Every HWND is one SDL window, created
// with SDL_WINDOW_OPENGL so a GL context can be made on it; windows drawn through GDI present
// through the SDL window surface instead.
#include "windef.h"

struct SDL_Window;

// The SDL window of an HWND, or null for a stale or foreign handle.
PLATFORM_API SDL_Window* Win32Window_GetSDLWindow(HWND window);
// The HWND of an SDL window, or null.
PLATFORM_API HWND Win32Window_FromSDLWindow(SDL_Window* window);
// Starts SDL's video subsystem (once per process); 0 on success, 1 on failure.
// Without a display it fails, unless SDL_VIDEODRIVER names a driver on purpose.
PLATFORM_API long Win32Window_InitVideo(void);
// Why the last start of the video subsystem failed, as a sentence for the user; null when it
// did not fail.
PLATFORM_API const char* Win32Window_GetVideoError(void);

// A colour cursor from 32-bit ARGB pixels, rows top first, pitch in bytes; DestroyCursor frees it.
PLATFORM_API HCURSOR Win32Cursor_CreateFromARGB(const DWORD* pixels, int width, int height, int pitch, int hotX,
                                               int hotY);
// The device cursor (IDirect3DDevice8::SetCursorProperties / ShowCursor). While it is set and
// shown it replaces the window cursor, whatever SetCursor and ShowCursor say. The caller keeps
// ownership; clear it (null) before destroying it.
PLATFORM_API void Win32Cursor_SetDeviceCursor(HCURSOR cursor);
// Shows or hides the device cursor; returns the previous visibility.
PLATFORM_API BOOL Win32Cursor_ShowDeviceCursor(BOOL show);

#endif
