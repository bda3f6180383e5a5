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

// The widest vector code the texture paths may use: 0 none beyond SSE2, 1 up to SSSE3, 2 up to
// AVX2 (the default); what the processor lacks is never used. Returns the limit it replaces.
// Every limit gives the same texels; tests run each.
PLATFORM_API unsigned LimitVectorCode(unsigned widest);
PLATFORM_API unsigned VectorCodeLimit();

// Whether D3DXFilterTexture, given `filter`, makes a level of the lower size from one of the
// upper size by exact halving in integers (sides that halve, or stay 1).
PLATFORM_API bool MipLevelHalves(UINT upperWidth, UINT upperHeight, UINT lowerWidth, UINT lowerHeight,
    D3DFORMAT format, DWORD filter);
// That halving for rows [0, height) of the lower level, from rows [0, 2 * height) of the upper
// (rows [0, height) when the upper's height is 1): the texels D3DXFilterTexture writes there.
PLATFORM_API void HalveMipRows(const BYTE* src, UINT srcPitch, UINT srcWidth, UINT srcHeight, BYTE* dst,
    UINT dstPitch, UINT width, UINT height, D3DFORMAT format, DWORD filter);
}

#endif
