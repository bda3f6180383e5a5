#ifndef SYLVARIN_CSKYBOX_H
#define SYLVARIN_CSKYBOX_H

#include <cstdint>

#include "CAnimated.h"
#include "CEnvelope.h"
#include "CRefCounter.h"
#include "CRenderState.h"
#include "CTextureState.h"
#include "SylvarinExport.h"

namespace Quendral
{
namespace Kernal
{
class CIndexBuffer;
class CTexture;
class CVertexBuffer;
}

namespace Sylvarin
{
// Six textured faces of a cube drawn around the camera, behind everything, with a projection
// of their own.
class SYLVARIN_API CSkyBox : public Kernal::CRefCounter, public CAnimated
{
public:
    // Texture slots by the side of the world they show; the index must be 0 to 5.
    enum ESkyPlane : uint32_t
    {
        SkyPlanePosX = 0,
        SkyPlaneNegX = 1,
        SkyPlanePosY = 2,
        SkyPlaneNegY = 3,
        SkyPlaneNegZ = 4,
        SkyPlanePosZ = 5
    };

    // Builds the cube in static buffers of the current device.
    CSkyBox();
    // Releases the buffers and the textures.
    ~CSkyBox() override;

    // Borrowed; no reference added.
    Kernal::CTexture* GetTexturePlane(ESkyPlane plane) const { return m_Textures[plane]; }
    // Takes a reference on the new texture and releases the old one; null clears.
    void SetTexturePlane(ESkyPlane plane, Kernal::CTexture* texture);

    // Applied when the box is drawn.
    Kernal::CRenderState* RenderState() { return &m_RenderState; }
    Kernal::CTextureState* TextureState() { return &m_TextureState; }
    // Vertical, in radians.
    Kernal::CSingleEnvelope* FieldOfView() { return &m_FieldOfView; }
    Kernal::CSingleEnvelope* AspectRatio() { return &m_AspectRatio; }

    // The values are used as they stand.
    void Eval(float time, float second) override;
    // Any pass: the faces that have a texture, centred on the camera; the device's states,
    // view and projection are as before afterwards.
    virtual void Render(unsigned pass, float time, float second);

private:
    CSkyBox(const CSkyBox&);
    CSkyBox& operator=(const CSkyBox&);

    Kernal::CTexture* m_Textures[6];
    Kernal::CVertexBuffer* m_VertexBuffer;
    Kernal::CIndexBuffer* m_IndexBuffer;
    Kernal::CSingleEnvelope m_AspectRatio;
    Kernal::CSingleEnvelope m_FieldOfView;
    Kernal::CRenderState m_RenderState;
    Kernal::CTextureState m_TextureState;
};
}
}

#endif
