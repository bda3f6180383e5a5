#ifndef PLAYER_SKINREGION_H
#define PLAYER_SKINREGION_H

#include <windows.h>
#include <d3d8.h>

// The bitmap as top-down 24-bit pixels (blue, green, red) with its width rounded down to a
// multiple of 4; null when no row could be read. The caller deletes the buffer with delete[].
BYTE* GetBitmapBits24(HBITMAP bitmap, WORD* width, WORD* height);
// The region of every pixel that is not of the key colour; null on failure.
HRGN CreateRegionFromBitmap(HBITMAP bitmap, BYTE red, BYTE green, BYTE blue);
// A 32-bit GDI bitmap of the surface's pixels; null when it cannot be read.
HBITMAP CreateBitmapFromSurface(IDirect3DSurface8* surface, int* width, int* height);

#endif
