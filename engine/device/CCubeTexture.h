#ifndef QUENDRAL_CCUBETEXTURE_H
#define QUENDRAL_CCUBETEXTURE_H

#include "CBaseTexture.h"
#include "CString.h"
#include "QuendralExport.h"

namespace Quendral
{
namespace Kernal
{
// A cube texture, optionally a render target that renders into one face at a time.
class QUENDRAL_API CCubeTexture : public CBaseTexture
{
public:
    CCubeTexture();
    // Releases the depth surface, the render-target surface and the texture, in that order.
    ~CCubeTexture() override;

    // Through D3DXCreateCubeTexture on the current device; a render target starts on the
    // positive-Z face. A second Create replaces the earlier texture.
    long Create(unsigned edge, unsigned levels, D3DFORMAT format, D3DPOOL pool, bool renderTarget);
    // Level 0 of face becomes the surface SetAsRenderTarget renders into.
    void SetRenderTargetFace(D3DCUBEMAP_FACES face);

    ETextureType GetTextureType() override;
    void Bind(unsigned stage) override;
    void SetAsRenderTarget() override;
    bool IsRenderTarget() override;
    const char* GetFileName() override;
    void SetFileName(const char* name) override;
    IDirect3DBaseTexture8* GetTexture() override;
    CDepthSurface* GetDepthSurface() override;
    IDirect3DSurface8* GetRenderTarget() override;

    operator IDirect3DCubeTexture8*() { return m_Texture; }
    long AttachDepthSurface(CDepthSurface* surface);

private:
    void ReleaseObjects();

    CString m_FileName;
    bool m_RenderTarget;
    IDirect3DCubeTexture8* m_Texture;
    IDirect3DSurface8* m_RenderTargetSurface;
    CDepthSurface* m_DepthSurface;
};
}
}

#endif
