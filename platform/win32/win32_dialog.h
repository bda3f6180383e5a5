#ifndef PLATFORM_WIN32_DIALOG_H
#define PLATFORM_WIN32_DIALOG_H

// Hooks that answer the modal dialogs without a person, for tests. A hook set here replaces the
// dialog entirely; null restores the real one. Each setter returns the previous hook.
#include "windef.h"

struct tagOFNA;

typedef int (*Win32MessageBoxHook)(HWND owner, const char* text, const char* caption, UINT type);
// Receives the record as GetOpenFileNameA got it; fills it and returns TRUE, or returns FALSE.
typedef BOOL (*Win32OpenFileHook)(struct tagOFNA* ofn);

PLATFORM_API Win32MessageBoxHook Win32Dialog_SetMessageBoxHook(Win32MessageBoxHook hook);
PLATFORM_API Win32OpenFileHook Win32Dialog_SetOpenFileHook(Win32OpenFileHook hook);
// While a message box is on the screen: its window rectangle (frame included, screen pixels) and
// the id of its SDL window, for tests on another thread; FALSE while none is.
PLATFORM_API BOOL Win32Dialog_GetOpenMessageBox(RECT* windowRect, unsigned* sdlWindowId);

struct SDL_Surface;
// How the message box draws a glyph: blends a bitmap as FreeType hands it over (buffer, pitch,
// width and rows as stored, FT_PIXEL_MODE_* pixel mode, gray levels of an 8-bit one) into the
// 32-bit ARGB surface in the colour rgb, its top-left pixel at (left, top).
PLATFORM_API void Win32Dialog_BlendGlyph(struct SDL_Surface* target, const unsigned char* buffer, int pitch,
                                         unsigned width, unsigned rows, int pixelMode, unsigned grays, int left,
                                         int top, unsigned rgb);

#endif
