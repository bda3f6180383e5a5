/*
 * Wraps one Direct3D 8 cube texture made on the current device, with an optional depth surface
 * attached for rendering into it. As a render target it holds a reference to level 0 of one face.
 * That face is positive Z after Create, and SetRenderTargetFace can switch it. SetAsRenderTarget
 * binds the held face together with the attached depth surface. The depth surface is kept across
 * Create and is released only by the destructor or a later attach.
 */
#include "CCubeTexture.h"

#include "CDepthSurface.h"
#include "CRenderDevice.h"
#include <d3dx8.h>

namespace Quendral
{
namespace Kernal
{
CCubeTexture::CCubeTexture()
    : m_RenderTarget(false), m_Texture(nullptr), m_RenderTargetSurface(nullptr), m_DepthSurface(nullptr)
{
}

CCubeTexture::~CCubeTexture()
{
    // The depth surface is released first; ReleaseObjects then drops the face surface before the
    // texture it belongs to.
    if (m_DepthSurface != nullptr)
        m_DepthSurface->Release();
    ReleaseObjects();
}

void CCubeTexture::ReleaseObjects()
{
    if (m_RenderTargetSurface != nullptr)
        m_RenderTargetSurface->Release();
    m_RenderTargetSurface = nullptr;
    if (m_Texture != nullptr)
        m_Texture->Release();
    m_Texture = nullptr;
}

long CCubeTexture::Create(unsigned edge, unsigned levels, D3DFORMAT format, D3DPOOL pool, bool renderTarget)
{
    // The previous texture and face are dropped before the new ones are made. A failed Create
    // therefore returns 1 with no texture, while m_RenderTarget already reflects the new request.
    ReleaseObjects();
    m_RenderTarget = renderTarget;
    DWORD usage = renderTarget ? D3DUSAGE_RENDERTARGET : 0;
    IDirect3DCubeTexture8* texture = nullptr;
    HRESULT result =
        D3DXCreateCubeTexture(CRenderDevice::GetDirect3DDevice(), edge, levels, usage, format, pool, &texture);
    if (FAILED(result) || texture == nullptr)
        return 1;
    m_Texture = texture;
    // Without a render target no face surface is held, so SetAsRenderTarget does nothing.
    if (renderTarget)
        m_Texture->GetCubeMapSurface(D3DCUBEMAP_FACE_POSITIVE_Z, 0, &m_RenderTargetSurface);
    return 0;
}

void CCubeTexture::SetRenderTargetFace(D3DCUBEMAP_FACES face)
{
    // The old face is released first, so a failed GetCubeMapSurface leaves no face and
    // SetAsRenderTarget then does nothing.
    if (m_RenderTargetSurface != nullptr)
        m_RenderTargetSurface->Release();
    m_RenderTargetSurface = nullptr;
    if (m_Texture != nullptr)
        m_Texture->GetCubeMapSurface(face, 0, &m_RenderTargetSurface);
}

CBaseTexture::ETextureType CCubeTexture::GetTextureType()
{
    return TextureTypeCube;
}

void CCubeTexture::Bind(unsigned stage)
{
    CRenderDevice::GetDirect3DDevice()->SetTexture(stage, m_Texture);
}

void CCubeTexture::SetAsRenderTarget()
{
    if (m_RenderTargetSurface == nullptr)
        return;
    // With no depth surface attached, the device renders with no depth buffer.
    IDirect3DSurface8* depth = m_DepthSurface != nullptr ? m_DepthSurface->GetSurface() : nullptr;
    CRenderDevice::GetDirect3DDevice()->SetRenderTarget(m_RenderTargetSurface, depth);
}

bool CCubeTexture::IsRenderTarget()
{
    return m_RenderTarget;
}

const char* CCubeTexture::GetFileName()
{
    return m_FileName;
}

void CCubeTexture::SetFileName(const char* name)
{
    // A null name is stored as an empty one.
    m_FileName = CString(name != nullptr ? name : "");
}

IDirect3DBaseTexture8* CCubeTexture::GetTexture()
{
    return m_Texture;
}

CDepthSurface* CCubeTexture::GetDepthSurface()
{
    return m_DepthSurface;
}

IDirect3DSurface8* CCubeTexture::GetRenderTarget()
{
    return m_RenderTargetSurface;
}

long CCubeTexture::AttachDepthSurface(CDepthSurface* surface)
{
    // The new reference is taken before the old one is dropped, so attaching the surface already
    // held keeps it alive. Null detaches.
    if (surface != nullptr)
        surface->AddRef();
    if (m_DepthSurface != nullptr)
        m_DepthSurface->Release();
    m_DepthSurface = surface;
    return 0;
}
}
}
