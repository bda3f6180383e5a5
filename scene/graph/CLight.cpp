/*
 * Turns a scene node into a fixed-function Direct3D light with an optional flare. Each colour,
 * intensity, attenuation, range and cone angle is an envelope holder that Eval brings to the scene
 * time. Enable then copies their current values into one device light slot, taking position and
 * direction from the node's world matrix. The flare is held by reference and drawn at the light's
 * transform in the unlit pass, tinted with the light's diffuse colour.
 */
#include "CLight.h"

#include <cfloat>

#include "CFlare.h"
#include "CMaterial.h"
#include "CMatrix.h"
#include "CRenderDevice.h"

namespace Quendral
{
namespace Sylvarin
{
namespace
{
// Colour times intensity for red, green and blue; alpha 0.
D3DCOLORVALUE LightColor(const Kernal::CColorEnvelope& color, const Kernal::CSingleEnvelope& intensity)
{
    const Kernal::CColor& c = color.m_Value;
    float s = intensity.m_Value;
    D3DCOLORVALUE value = {c.r * s, c.g * s, c.b * s, 0.0f};
    return value;
}
}

// Directional with no flare; FLT_MAX as the range puts no distance limit on the light.
CLight::CLight() : m_LightType(LightDirectional), m_Flare(nullptr)
{
    m_Ambient.m_Value = Kernal::CColor(0, 0, 0, 0);
    m_AmbientIntensity.m_Value = 1;
    m_Diffuse.m_Value = Kernal::CColor(1, 1, 1, 1);
    m_DiffuseIntensity.m_Value = 1;
    m_Specular.m_Value = Kernal::CColor(1, 1, 1, 1);
    m_SpecularIntensity.m_Value = 1;
    m_Attenuation[0].m_Value = 1;
    m_Attenuation[1].m_Value = 0.5f;
    m_Attenuation[2].m_Value = 0;
    m_Falloff.m_Value = 0.5f;
    m_Range.m_Value = FLT_MAX;
    m_InnerConeAngle.m_Value = 0.6108652f;
    m_OuterConeAngle.m_Value = 1.0471976f;
}

CLight::~CLight()
{
    SetFlare(nullptr);
}

ENodeType CLight::GetNodeType()
{
    return NodeTypeLight;
}

void CLight::SetFlare(CFlare* flare)
{
    // The new reference first, so setting the current flare keeps it alive.
    if (flare)
        flare->AddRef();
    CFlare* old = m_Flare;
    m_Flare = flare;
    if (old)
        old->Release();
}

void CLight::Eval(float time, float second)
{
    CNode::Eval(time, second);
    m_Ambient.Eval(time, second);
    m_AmbientIntensity.Eval(time, second);
    m_Diffuse.Eval(time, second);
    m_DiffuseIntensity.Eval(time, second);
    m_Specular.Eval(time, second);
    m_SpecularIntensity.Eval(time, second);
    for (int i = 0; i < 3; ++i)
        m_Attenuation[i].Eval(time, second);
    m_Falloff.Eval(time, second);
    m_Range.Eval(time, second);
    m_InnerConeAngle.Eval(time, second);
    m_OuterConeAngle.Eval(time, second);
    if (m_Flare)
        m_Flare->Eval(time, second);
}

void CLight::Enable(unsigned index)
{
    if (!Kernal::CRenderDevice::GetRenderDevice())
        return;
    IDirect3DDevice8* device = Kernal::CRenderDevice::GetDirect3DDevice();
    D3DLIGHT8 light = {};
    light.Diffuse = LightColor(m_Diffuse, m_DiffuseIntensity);
    light.Specular = LightColor(m_Specular, m_SpecularIntensity);
    light.Ambient = LightColor(m_Ambient, m_AmbientIntensity);

    // Row 4 of the row-major world matrix is its translation, which gives the position.
    const Kernal::CMatrix& world = *GetTransformationMatrix();
    light.Position.x = world._41;
    light.Position.y = world._42;
    light.Position.z = world._43;

    // A targeted light's matrix is already a look-at; otherwise look through the inverse.
    Kernal::CMatrix m = world;
    if (!GetTarget())
        m.Inverse();
    light.Direction.x = m._32;
    light.Direction.y = m._31;
    light.Direction.z = m._33;

    light.Range = m_Range.m_Value;
    light.Falloff = m_Falloff.m_Value;
    light.Attenuation0 = m_Attenuation[0].m_Value;
    light.Attenuation1 = m_Attenuation[1].m_Value;
    light.Attenuation2 = m_Attenuation[2].m_Value;
    light.Theta = m_InnerConeAngle.m_Value;
    light.Phi = m_OuterConeAngle.m_Value;

    // LightDirectional has no case of its own and reaches the default.
    switch (m_LightType)
    {
    case LightPoint:
        light.Type = D3DLIGHT_POINT;
        break;
    case LightSpot:
        light.Type = D3DLIGHT_SPOT;
        break;
    default:
        light.Type = D3DLIGHT_DIRECTIONAL;
        break;
    }

    // index is the device's light slot; enabling another light with the same index replaces this
    // one.
    device->SetLight(index, &light);
    device->LightEnable(index, TRUE);
}

void CLight::RenderFlare(float time, float second)
{
    if (!Kernal::CRenderDevice::GetRenderDevice())
        return;
    IDirect3DDevice8* device = Kernal::CRenderDevice::GetDirect3DDevice();
    // m_Flare must be set; both callers test it before calling.
    device->SetTransform(D3DTS_WORLD, reinterpret_cast<const D3DMATRIX*>(static_cast<const float*>(*GetTransformationMatrix())));
    // This is written on every draw, so the flare follows the light's animated diffuse colour. Any
    // diffuse colour set on the flare's own material is overwritten.
    m_Flare->Material()->Diffuse()->m_Value = m_Diffuse.m_Value * m_DiffuseIntensity.m_Value;
    m_Flare->Render(ScenePassUnlit, time, second);
}

void CLight::Render(unsigned pass, float time, float second)
{
    if (m_Flare && pass == ScenePassUnlit)
        RenderFlare(time, second);
    CNode::Render(pass, time, second);
}

void CLight::RenderReflection(unsigned pass)
{
    // Reflections draw the flare at time 0.
    if (m_Flare && pass == ScenePassUnlit)
        RenderFlare(0, 0);
    CNode::RenderReflection(pass);
}

void CLight::CalculateLight(Kernal::CColor* result, const Kernal::CVector* point, const Kernal::CVector*)
{
    *result = Kernal::CColor(0, 0, 0, 0);
    Kernal::CVector d = *point - Position()->m_Value;
    float distance = d.Length();
    if (distance < 0.7f)
    {
        // 1.4285715 is 1 / 0.7, so f falls from 1 at the light to 0 at 0.7 units. At 0.35 units f
        // is 0.5 and the result is half the diffuse colour.
        float f = 1.0f - distance * 1.4285715f;
        const Kernal::CColor& c = m_Diffuse.m_Value;
        result->r = f * c.r;
        result->g = f * c.g;
        result->b = f * c.b;
    }
    // Only the top of the range is clamped; alpha stays 0.
    if (result->r > 1)
        result->r = 1;
    if (result->g > 1)
        result->g = 1;
    if (result->b > 1)
        result->b = 1;
}
}
}
