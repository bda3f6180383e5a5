/*
 * Holds one reference to a Direct3D 8 depth-stencil surface. The surface is either created on the
 * current device without multisampling or wrapped from one the caller already has. Either Create
 * replaces what was held and returns 0 on success or 1 on failure, and the destructor releases it.
 */
#include "CDepthSurface.h"

#include "CRenderDevice.h"

namespace Quendral
{
namespace Kernal
{
CDepthSurface::CDepthSurface() : m_Surface(nullptr)
{
}

CDepthSurface::~CDepthSurface()
{
    if (m_Surface != nullptr)
        m_Surface->Release();
}

long CDepthSurface::Create(unsigned width, unsigned height, D3DFORMAT format)
{
    // The old surface goes first, so a failed create leaves none held.
    if (m_Surface != nullptr)
    {
        m_Surface->Release();
        m_Surface = nullptr;
    }
    IDirect3DSurface8* surface = nullptr;
    HRESULT result = CRenderDevice::GetDirect3DDevice()->CreateDepthStencilSurface(width, height, format,
                                                                                  D3DMULTISAMPLE_NONE, &surface);
    if (FAILED(result) || surface == nullptr)
        return 1;
    m_Surface = surface;
    return 0;
}

long CDepthSurface::Create(IDirect3DSurface8* surface)
{
    if (surface == nullptr)
        return 1;
    // The reference is added before the old one is released, so wrapping the surface already held
    // keeps it alive.
    surface->AddRef();
    if (m_Surface != nullptr)
        m_Surface->Release();
    m_Surface = surface;
    return 0;
}
}
}
