/*
 * Implements the material: envelope-driven colours and scalars, reference-counted textures for
 * eight stages, owned texture matrices, a render-state block and per-stage texture states. Eval
 * updates the holders. Enable then writes the device material, the render-state block, the texture
 * factor and the stages, in that order. InheritMaterial copies another material's look into this
 * one by sharing its envelopes and taking its textures and states.
 */
#include "CMaterial.h"

#include "CBaseTexture.h"
#include "CColor.h"
#include "CMatrix.h"
#include "CRenderDevice.h"

namespace Quendral
{
namespace Sylvarin
{
namespace
{
void SetColor(Kernal::CColorEnvelope& holder, float r, float g, float b, float a)
{
    holder.m_Value = Kernal::CColor(r, g, b, a);
}

// Colour times intensity, alpha included.
D3DCOLORVALUE Scaled(const Kernal::CColorEnvelope& color, const Kernal::CSingleEnvelope& intensity)
{
    // Unlike the light's colour, alpha is scaled too: colour (1, 1, 1, 1) with intensity 0.5 gives
    // alpha 0.5.
    Kernal::CColor c = color.m_Value * intensity.m_Value;
    D3DCOLORVALUE value = {c.r, c.g, c.b, c.a};
    return value;
}

// Shares the source's four channel envelopes and copies its constant colour.
void TakeColor(Kernal::CColorEnvelope& target, const Kernal::CColorEnvelope& source)
{
    for (int channel = 0; channel < 4; ++channel)
        target.SetEnvelope(channel, source.GetEnvelope(channel));
    target.m_Value = source.m_Value;
}
}

// White ambient, diffuse and specular, black emissive, all intensities 1, power 0 and reflection
// 0: a new material is plainly lit, untextured and not a mirror.
CMaterial::CMaterial()
{
    for (unsigned stage = 0; stage < StageCount; ++stage)
    {
        m_Textures[stage] = nullptr;
        m_TextureTransforms[stage] = nullptr;
    }
    SetColor(m_Ambient, 1, 1, 1, 1);
    SetColor(m_Diffuse, 1, 1, 1, 1);
    SetColor(m_Specular, 1, 1, 1, 1);
    SetColor(m_Emissive, 0, 0, 0, 1);
    m_AmbientIntensity.m_Value = 1;
    m_DiffuseIntensity.m_Value = 1;
    m_SpecularIntensity.m_Value = 1;
    m_SpecularPower.m_Value = 0;
    m_EmissiveIntensity.m_Value = 1;
    m_TextureFactor.m_Value = 1;
    m_Reflection.m_Value = 0;
}

CMaterial::~CMaterial()
{
    for (unsigned stage = 0; stage < StageCount; ++stage)
    {
        // delete on a null pointer does nothing, so stages without a matrix need no test.
        delete m_TextureTransforms[stage];
        if (m_Textures[stage])
            m_Textures[stage]->Release();
    }
}

void CMaterial::SetTexture(unsigned stage, Kernal::CBaseTexture* texture)
{
    // The new reference first, so storing the stage's own texture keeps it alive.
    if (texture)
        texture->AddRef();
    if (m_Textures[stage])
        m_Textures[stage]->Release();
    m_Textures[stage] = texture;
}

void CMaterial::SetTextureTransform(unsigned stage, const Kernal::CMatrix* matrix)
{
    // Copied before the old one goes, so the stage's own matrix may be passed.
    Kernal::CMatrix* copy = matrix ? new Kernal::CMatrix(*matrix) : nullptr;
    delete m_TextureTransforms[stage];
    m_TextureTransforms[stage] = copy;
}

void CMaterial::Eval(float time, float second)
{
    m_Ambient.Eval(time, second);
    m_AmbientIntensity.Eval(time, second);
    m_Diffuse.Eval(time, second);
    m_DiffuseIntensity.Eval(time, second);
    m_Specular.Eval(time, second);
    m_SpecularIntensity.Eval(time, second);
    m_SpecularPower.Eval(time, second);
    m_Emissive.Eval(time, second);
    m_EmissiveIntensity.Eval(time, second);
    m_TextureFactor.Eval(time, second);
    m_Reflection.Eval(time, second);
}

long CMaterial::InheritMaterial(CMaterial* source)
{
    // Copying from itself returns 0 and changes nothing.
    if (!source)
        return 1;
    if (source == this)
        return 0;
    TakeColor(m_Ambient, source->m_Ambient);
    TakeColor(m_Diffuse, source->m_Diffuse);
    TakeColor(m_Specular, source->m_Specular);
    TakeColor(m_Emissive, source->m_Emissive);
    m_AmbientIntensity.SetEnvelope(source->m_AmbientIntensity.GetEnvelope());
    m_DiffuseIntensity.SetEnvelope(source->m_DiffuseIntensity.GetEnvelope());
    m_SpecularIntensity.SetEnvelope(source->m_SpecularIntensity.GetEnvelope());
    m_EmissiveIntensity.SetEnvelope(source->m_EmissiveIntensity.GetEnvelope());
    m_SpecularPower.SetEnvelope(source->m_SpecularPower.GetEnvelope());
    for (unsigned stage = 0; stage < StageCount; ++stage)
    {
        // SetTexture takes its own reference and SetTextureTransform makes its own copy, so the
        // two materials can later differ per stage.
        SetTexture(stage, source->m_Textures[stage]);
        m_TextureStates[stage] = source->m_TextureStates[stage];
        SetTextureTransform(stage, source->m_TextureTransforms[stage]);
    }
    m_RenderState = source->m_RenderState;
    // The texture factor takes the source's constant as well as its envelope.
    m_TextureFactor.m_Value = source->m_TextureFactor.m_Value;
    m_TextureFactor.SetEnvelope(source->m_TextureFactor.GetEnvelope());
    return 0;
}

void CMaterial::Enable()
{
    IDirect3DDevice8* device = Kernal::CRenderDevice::GetDirect3DDevice();
    if (!device)
        return;

    // Every field of the material is set below.
    D3DMATERIAL8 material;
    material.Diffuse = Scaled(m_Diffuse, m_DiffuseIntensity);
    material.Ambient = Scaled(m_Ambient, m_AmbientIntensity);
    material.Specular = Scaled(m_Specular, m_SpecularIntensity);
    material.Emissive = Scaled(m_Emissive, m_EmissiveIntensity);
    material.Power = m_SpecularPower.m_Value;
    device->SetMaterial(&material);

    m_RenderState.Enable();

    // White with the factor as alpha, by the colour's byte rule.
    DWORD factor = Kernal::CColor(1, 1, 1, m_TextureFactor.m_Value);
    // This comes after the render-state block, so this value replaces any texture factor the block
    // sets.
    device->SetRenderState(D3DRS_TEXTUREFACTOR, factor);

    for (unsigned stage = 0; stage < StageCount; ++stage)
    {
        // The order is stage states, then the texture matrix, then the texture; the first empty
        // stage still gets its states and matrix before the loop ends.
        m_TextureStates[stage].Enable(stage);
        if (m_TextureTransforms[stage])
            device->SetTransform(static_cast<D3DTRANSFORMSTATETYPE>(D3DTS_TEXTURE0 + stage),
                                 reinterpret_cast<const D3DMATRIX*>(static_cast<const float*>(*m_TextureTransforms[stage])));
        if (!m_Textures[stage])
        {
            device->SetTexture(stage, nullptr);
            // Disabling the colour operation at a stage ends the fixed-function cascade there.
            // With textures at stages 0 and 1 only, stage 2 is disabled and stages 3 to 7 go
            // unused.
            device->SetTextureStageState(stage, D3DTSS_ALPHAOP, D3DTOP_DISABLE);
            device->SetTextureStageState(stage, D3DTSS_COLOROP, D3DTOP_DISABLE);
            return;
        }
        m_Textures[stage]->Bind(stage);
    }
}
}
}
