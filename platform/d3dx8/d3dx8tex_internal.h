#ifndef D3DX8TEX_INTERNAL_H
#define D3DX8TEX_INTERNAL_H

// The resampling path of the surface loader on its own.
#include "d3dx8tex.h"

#include <platform_export.h>

namespace D3dx8Surface
{
// Loads like D3DXLoadSurfaceFromMemory but takes every texel through floats and the filter's
// sampling whatever the sizes. The loader itself takes this path only when source and
// destination sizes differ; the same-size and halving paths are checked against it.
PLATFORM_API HRESULT LoadSurfaceResampled(IDirect3DSurface8* dest, const RECT* destRect, const void* src,
    D3DFORMAT srcFormat, UINT srcPitch, const RECT* srcRect, DWORD filter, D3DCOLOR colorKey);
}

#endif
