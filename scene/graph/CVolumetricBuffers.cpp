/*
 * Owns two render-target textures with their top-level surfaces and a depth-stencil surface for
 * each. Create makes them, Begin redirects the device's output to one pair, and End puts back the
 * target, depth surface and viewport that Begin saved. The saved surfaces are references from the
 * device's Get calls. They are released by End, by the next Begin, or by the destructor. Create
 * can be called again after a failure, because each object is made only while its pointer is still
 * null.
 */
#include "CVolumetricBuffers.h"

#include "CRenderDevice.h"

#include <d3dx8.h>

namespace Quendral
{
namespace Sylvarin
{
namespace
{
// Nulls the pointer after releasing, so repeated calls and later null checks see an empty slot.
template <class T>
void ReleaseInterface(T*& p)
{
    if (p)
        p->Release();
    p = nullptr;
}
}

CVolumetricBuffers::CVolumetricBuffers()
    : m_Width(0), m_Height(0), m_FrontBuffer(nullptr), m_FrontDepthBuffer(nullptr), m_BackBuffer(nullptr),
      m_BackDepthBuffer(nullptr), m_Viewport(), m_SavedRenderTarget(nullptr), m_SavedDepthStencil(nullptr),
      m_SavedViewport(), m_FrontTexture(nullptr), m_BackTexture(nullptr)
{
}

CVolumetricBuffers::~CVolumetricBuffers()
{
    // Releases a pair that Begin saved and no End restored.
    ReleaseInterface(m_SavedRenderTarget);
    ReleaseInterface(m_SavedDepthStencil);
    ReleaseInterface(m_FrontBuffer);
    ReleaseInterface(m_FrontDepthBuffer);
    ReleaseInterface(m_BackBuffer);
    ReleaseInterface(m_BackDepthBuffer);
    ReleaseInterface(m_FrontTexture);
    ReleaseInterface(m_BackTexture);
}

long CVolumetricBuffers::Create(unsigned width, unsigned height)
{
    // The requested size is stored even when no device exists.
    m_Width = width;
    m_Height = height;
    IDirect3DDevice8* device = Kernal::CRenderDevice::GetDirect3DDevice();
    if (!device)
        return 1;
    if (!m_FrontTexture && FAILED(D3DXCreateTexture(device, width, height, 1, D3DUSAGE_RENDERTARGET,
                                                    D3DFMT_A8R8G8B8, D3DPOOL_DEFAULT, &m_FrontTexture)))
        return 1;
    if (!m_BackTexture && FAILED(D3DXCreateTexture(device, width, height, 1, D3DUSAGE_RENDERTARGET,
                                                   D3DFMT_A8R8G8B8, D3DPOOL_DEFAULT, &m_BackTexture)))
        return 1;
    // GetSurfaceLevel adds a reference to the surface, which this object then holds beside its
    // reference to the texture.
    if (!m_FrontBuffer && (FAILED(m_FrontTexture->GetSurfaceLevel(0, &m_FrontBuffer)) || !m_FrontBuffer))
        return 1;
    if (!m_BackBuffer && (FAILED(m_BackTexture->GetSurfaceLevel(0, &m_BackBuffer)) || !m_BackBuffer))
        return 1;
    D3DSURFACE_DESC desc;
    // The size is read back from the surface, because D3DX may adjust it. Where the device needs
    // powers of two, a request for 600 becomes 1024. The depth surfaces and the viewport follow
    // the real size.
    if (FAILED(m_FrontBuffer->GetDesc(&desc)))
        return 1;
    m_Width = desc.Width;
    m_Height = desc.Height;
    if (!m_FrontDepthBuffer && FAILED(device->CreateDepthStencilSurface(m_Width, m_Height, D3DFMT_D24S8,
                                                                        D3DMULTISAMPLE_NONE, &m_FrontDepthBuffer)))
        return 1;
    if (!m_BackDepthBuffer && FAILED(device->CreateDepthStencilSurface(m_Width, m_Height, D3DFMT_D24S8,
                                                                       D3DMULTISAMPLE_NONE, &m_BackDepthBuffer)))
        return 1;
    // The viewport covers the whole target over the full depth range.
    m_Viewport.X = 0;
    m_Viewport.Y = 0;
    m_Viewport.Width = m_Width;
    m_Viewport.Height = m_Height;
    m_Viewport.MinZ = 0;
    m_Viewport.MaxZ = 1;
    return 0;
}

void CVolumetricBuffers::Clear()
{
    IDirect3DDevice8* device = Kernal::CRenderDevice::GetDirect3DDevice();
    // Clears whatever target is current, so it is called after Begin to clear an off-screen pair.
    if (device)
        device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER | D3DCLEAR_STENCIL, D3DCOLOR_ARGB(0, 255, 0, 0),
                      1.0f, 0);
}

void CVolumetricBuffers::Begin(unsigned back)
{
    IDirect3DDevice8* device = Kernal::CRenderDevice::GetDirect3DDevice();
    if (!device)
        return;
    // A Begin without its End lets go of the older saved pair first.
    ReleaseInterface(m_SavedRenderTarget);
    ReleaseInterface(m_SavedDepthStencil);
    // The viewport is saved before anything is switched.
    device->GetViewport(&m_SavedViewport);
    device->GetRenderTarget(&m_SavedRenderTarget);
    device->GetDepthStencilSurface(&m_SavedDepthStencil);
    IDirect3DSurface8* target = back ? m_BackBuffer : m_FrontBuffer;
    IDirect3DSurface8* depth = back ? m_BackDepthBuffer : m_FrontDepthBuffer;
    // With an incomplete pair the device keeps its target, but the state is still saved, so End
    // restores it unchanged.
    if (target && depth)
    {
        device->SetRenderTarget(target, depth);
        device->SetViewport(&m_Viewport);
    }
}

void CVolumetricBuffers::End()
{
    IDirect3DDevice8* device = Kernal::CRenderDevice::GetDirect3DDevice();
    // Without a saved target, as in an End with no Begin, nothing is restored.
    if (device && m_SavedRenderTarget)
    {
        device->SetRenderTarget(m_SavedRenderTarget, m_SavedDepthStencil);
        device->SetViewport(&m_SavedViewport);
    }
    ReleaseInterface(m_SavedRenderTarget);
    ReleaseInterface(m_SavedDepthStencil);
}
}
}
