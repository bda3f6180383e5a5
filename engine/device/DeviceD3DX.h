#ifndef QUENDRAL_DEVICED3DX_H
#define QUENDRAL_DEVICED3DX_H

// The D3DX 8 texture and vertex-format calls the device classes make. They come from the D3DX
// layer's header; until that header declares them, their documented forms are declared here.
#include <d3d8.h>
#include <d3dx8.h>

#ifndef D3DX_FILTER_NONE
#define D3DX_DEFAULT ((UINT)-1)
#define D3DX_FILTER_NONE (1 << 0)
#define D3DX_FILTER_POINT (2 << 0)
#define D3DX_FILTER_LINEAR (3 << 0)
#define D3DX_FILTER_TRIANGLE (4 << 0)
#define D3DX_FILTER_BOX (5 << 0)

PLATFORM_EXTERN_C PLATFORM_API HRESULT WINAPI D3DXCreateTexture(IDirect3DDevice8* pDevice, UINT Width, UINT Height,
    UINT MipLevels, DWORD Usage, D3DFORMAT Format, D3DPOOL Pool, IDirect3DTexture8** ppTexture);
PLATFORM_EXTERN_C PLATFORM_API HRESULT WINAPI D3DXCreateCubeTexture(IDirect3DDevice8* pDevice, UINT Size,
    UINT MipLevels, DWORD Usage, D3DFORMAT Format, D3DPOOL Pool, IDirect3DCubeTexture8** ppCubeTexture);
PLATFORM_EXTERN_C PLATFORM_API HRESULT WINAPI D3DXLoadSurfaceFromMemory(IDirect3DSurface8* pDestSurface,
    const tagPALETTEENTRY* pDestPalette, const RECT* pDestRect, const void* pSrcMemory, D3DFORMAT SrcFormat,
    UINT SrcPitch, const tagPALETTEENTRY* pSrcPalette, const RECT* pSrcRect, DWORD Filter, D3DCOLOR ColorKey);
PLATFORM_EXTERN_C PLATFORM_API HRESULT WINAPI D3DXFilterTexture(IDirect3DBaseTexture8* pBaseTexture,
    const tagPALETTEENTRY* pPalette, UINT SrcLevel, DWORD Filter);
PLATFORM_EXTERN_C PLATFORM_API UINT WINAPI D3DXGetFVFVertexSize(DWORD FVF);
#endif

#endif
