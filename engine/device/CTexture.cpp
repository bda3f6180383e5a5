/*
 * Wraps a Direct3D 2D texture created on the current device, with an optional render-target
 * surface taken from level 0 and a depth surface attached by reference. Create and the destructor
 * share ReleaseObjects, which drops the texture and its surface but not the depth surface, so an
 * attached depth surface stays attached across a second Create.
 */
#include "CTexture.h"

#include "CDepthSurface.h"
#include "CRenderDevice.h"
#include <d3dx8.h>

namespace Quendral
{
namespace Kernal
{
CTexture::CTexture()
    : m_RenderTarget(false), m_Texture(nullptr), m_RenderTargetSurface(nullptr), m_DepthSurface(nullptr)
{
}

CTexture::~CTexture()
{
    if (m_DepthSurface != nullptr)
        m_DepthSurface->Release();
    ReleaseObjects();
}

void CTexture::ReleaseObjects()
{
    if (m_RenderTargetSurface != nullptr)
        m_RenderTargetSurface->Release();
    m_RenderTargetSurface = nullptr;
    if (m_Texture != nullptr)
        m_Texture->Release();
    m_Texture = nullptr;
}

long CTexture::Create(unsigned width, unsigned height, unsigned levels, D3DFORMAT format, D3DPOOL pool,
                      bool renderTarget)
{
    ReleaseObjects();
    m_RenderTarget = renderTarget;
    DWORD usage = renderTarget ? D3DUSAGE_RENDERTARGET : 0;
    IDirect3DTexture8* texture = nullptr;
    HRESULT result = D3DXCreateTexture(CRenderDevice::GetDirect3DDevice(), width, height, levels, usage, format,
                                       pool, &texture);
    // After a failure both pointers stay null from ReleaseObjects, so Bind then clears the stage
    // and SetAsRenderTarget does nothing.
    if (FAILED(result) || texture == nullptr)
        return 1;
    m_Texture = texture;
    if (renderTarget)
        m_Texture->GetSurfaceLevel(0, &m_RenderTargetSurface);
    return 0;
}

CBaseTexture::ETextureType CTexture::GetTextureType()
{
    return TextureType2D;
}

void CTexture::Bind(unsigned stage)
{
    CRenderDevice::GetDirect3DDevice()->SetTexture(stage, m_Texture);
}

void CTexture::SetAsRenderTarget()
{
    if (m_RenderTargetSurface == nullptr)
        return;
    IDirect3DSurface8* depth = m_DepthSurface != nullptr ? m_DepthSurface->GetSurface() : nullptr;
    CRenderDevice::GetDirect3DDevice()->SetRenderTarget(m_RenderTargetSurface, depth);
}

bool CTexture::IsRenderTarget()
{
    return m_RenderTarget;
}

const char* CTexture::GetFileName()
{
    return m_FileName;
}

void CTexture::SetFileName(const char* name)
{
    // A null name is stored as an empty one.
    m_FileName = CString(name != nullptr ? name : "");
}

IDirect3DBaseTexture8* CTexture::GetTexture()
{
    return m_Texture;
}

CDepthSurface* CTexture::GetDepthSurface()
{
    return m_DepthSurface;
}

IDirect3DSurface8* CTexture::GetRenderTarget()
{
    return m_RenderTargetSurface;
}

long CTexture::AttachDepthSurface(CDepthSurface* surface)
{
    // AddRef comes before Release, so reattaching the surface already attached never lets its
    // count reach zero in between.
    if (surface != nullptr)
        surface->AddRef();
    if (m_DepthSurface != nullptr)
        m_DepthSurface->Release();
    m_DepthSurface = surface;
    return 0;
}
}
}
