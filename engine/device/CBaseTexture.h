#ifndef QUENDRAL_CBASETEXTURE_H
#define QUENDRAL_CBASETEXTURE_H

#include "CRefCounter.h"
#include "QuendralExport.h"

#include <d3d8.h>

namespace Quendral
{
namespace Kernal
{
class CDepthSurface;

// What holders of a 2D or cube texture bind and render into.
class QUENDRAL_API CBaseTexture : public CRefCounter
{
public:
    enum ETextureType
    {
        TextureType2D = 1,
        TextureTypeCube = 2
    };

    CBaseTexture();
    ~CBaseTexture() override;

    virtual ETextureType GetTextureType() = 0;
    virtual void Bind(unsigned stage) = 0;
    virtual void SetAsRenderTarget() = 0;
    virtual bool IsRenderTarget() = 0;
    virtual const char* GetFileName() = 0;
    virtual void SetFileName(const char* name) = 0;
    // No reference is added by the three getters.
    virtual IDirect3DBaseTexture8* GetTexture() = 0;
    virtual CDepthSurface* GetDepthSurface() = 0;
    virtual IDirect3DSurface8* GetRenderTarget() = 0;
};
}
}

#endif
