#ifndef QUENDRAL_CTEXTURE_H
#define QUENDRAL_CTEXTURE_H

#include "CBaseTexture.h"
#include "CString.h"
#include "QuendralExport.h"

namespace Quendral
{
namespace Kernal
{
// A 2D texture, optionally a render target with an attached depth surface. Holds one
// reference to each Direct3D object it keeps.
class QUENDRAL_API CTexture : public CBaseTexture
{
public:
    CTexture();
    // Releases the depth surface, the render-target surface and the texture, in that order.
    ~CTexture() override;

    // Through D3DXCreateTexture on the current device, which may adjust size, levels and
    // format; a render target keeps level 0 as the surface it renders into. A second Create
    // replaces the earlier texture.
    long Create(unsigned width, unsigned height, unsigned levels, D3DFORMAT format, D3DPOOL pool,
                bool renderTarget);

    ETextureType GetTextureType() override;
    // Binds no texture when Create failed.
    void Bind(unsigned stage) override;
    // Renders into level 0 with the attached depth surface, or without depth; nothing when
    // this is no render target.
    void SetAsRenderTarget() override;
    bool IsRenderTarget() override;
    const char* GetFileName() override;
    void SetFileName(const char* name) override;
    IDirect3DBaseTexture8* GetTexture() override;
    CDepthSurface* GetDepthSurface() override;
    IDirect3DSurface8* GetRenderTarget() override;

    operator IDirect3DTexture8*() { return m_Texture; }
    // Releases the attached surface and takes a reference on the new one (null detaches).
    long AttachDepthSurface(CDepthSurface* surface);

private:
    void ReleaseObjects();

    CString m_FileName;
    bool m_RenderTarget;
    IDirect3DTexture8* m_Texture;
    IDirect3DSurface8* m_RenderTargetSurface;
    CDepthSurface* m_DepthSurface;
};
}
}

#endif
