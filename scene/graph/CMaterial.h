#ifndef SYLVARIN_CMATERIAL_H
#define SYLVARIN_CMATERIAL_H

#include "CAnimated.h"
#include "CEnvelope.h"
#include "CRefCounter.h"
#include "CRenderState.h"
#include "CString.h"
#include "CTextureState.h"
#include "SylvarinExport.h"

namespace Quendral
{
namespace Kernal
{
class CBaseTexture;
class CMatrix;
}

namespace Sylvarin
{
// A named surface: the fixed-function material, up to eight texture stages with their states
// and texture matrices, a render-state block, the texture factor and the reflection value.
// Every colour and scalar is an envelope holder that Eval brings to the scene time.
// Stage accessors take stages 0 to 7 and do no bounds test.
class SYLVARIN_API CMaterial : public Kernal::CRefCounter, public CAnimated
{
public:
    enum
    {
        StageCount = 8
    };

    CMaterial();
    // Frees the texture matrices and releases the textures.
    ~CMaterial() override;

    const char* GetName() const { return m_Name; }
    void SetName(const char* name) { m_Name = name; }

    // Borrowed; no reference added.
    Kernal::CBaseTexture* GetTexture(unsigned stage) const { return m_Textures[stage]; }
    // Takes a reference on the new texture and releases the old one; null clears.
    void SetTexture(unsigned stage, Kernal::CBaseTexture* texture);

    Kernal::CTextureState* TextureState(unsigned stage) { return &m_TextureStates[stage]; }

    // The material's own copy, or null.
    const Kernal::CMatrix* GetTextureTransform(unsigned stage) const { return m_TextureTransforms[stage]; }
    // Stores a copy of the matrix; null clears.
    void SetTextureTransform(unsigned stage, const Kernal::CMatrix* matrix);

    Kernal::CRenderState* RenderState() { return &m_RenderState; }

    Kernal::CColorEnvelope* Ambient() { return &m_Ambient; }
    Kernal::CSingleEnvelope* AmbientIntensity() { return &m_AmbientIntensity; }
    Kernal::CColorEnvelope* Diffuse() { return &m_Diffuse; }
    Kernal::CSingleEnvelope* DiffuseIntensity() { return &m_DiffuseIntensity; }
    Kernal::CColorEnvelope* Specular() { return &m_Specular; }
    Kernal::CSingleEnvelope* SpecularIntensity() { return &m_SpecularIntensity; }
    Kernal::CSingleEnvelope* SpecularPower() { return &m_SpecularPower; }
    Kernal::CColorEnvelope* Emissive() { return &m_Emissive; }
    Kernal::CSingleEnvelope* EmissiveIntensity() { return &m_EmissiveIntensity; }
    // Alpha of the texture-factor colour that Enable sets.
    Kernal::CSingleEnvelope* TextureFactor() { return &m_TextureFactor; }
    // Nonzero makes the material a mirror.
    Kernal::CSingleEnvelope* Reflection() { return &m_Reflection; }

    void Eval(float time, float second) override;

    // Shares the source's envelopes and takes over its colours, textures, stage states,
    // texture matrices, render states and texture factor; the name, the reflection and the
    // constants of the intensities and the power stay. 1 for a null source.
    long InheritMaterial(CMaterial* source);

    // Puts the material on the current device. Stages are set from 0 up to the first one
    // without a texture, which is disabled; the stages after it are left alone. Nothing
    // without a current device.
    void Enable();

private:
    CMaterial(const CMaterial&);
    CMaterial& operator=(const CMaterial&);

    Kernal::CString m_Name;
    Kernal::CBaseTexture* m_Textures[StageCount];
    Kernal::CTextureState m_TextureStates[StageCount];
    Kernal::CMatrix* m_TextureTransforms[StageCount];
    Kernal::CRenderState m_RenderState;
    Kernal::CColorEnvelope m_Ambient;
    Kernal::CSingleEnvelope m_AmbientIntensity;
    Kernal::CColorEnvelope m_Diffuse;
    Kernal::CSingleEnvelope m_DiffuseIntensity;
    Kernal::CColorEnvelope m_Specular;
    Kernal::CSingleEnvelope m_SpecularIntensity;
    Kernal::CSingleEnvelope m_SpecularPower;
    Kernal::CColorEnvelope m_Emissive;
    Kernal::CSingleEnvelope m_EmissiveIntensity;
    Kernal::CSingleEnvelope m_TextureFactor;
    Kernal::CSingleEnvelope m_Reflection;
};
}
}

#endif
