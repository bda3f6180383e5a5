#ifndef SYLVARIN_CLIGHT_H
#define SYLVARIN_CLIGHT_H

#include <cstdint>

#include "CColor.h"
#include "CEnvelope.h"
#include "CNode.h"
#include "CVector.h"
#include "SylvarinExport.h"

namespace Quendral
{
namespace Sylvarin
{
class CFlare;

// Scene node that becomes one Direct3D light; it may carry a flare drawn in the unlit pass.
class SYLVARIN_API CLight : public CNode
{
public:
    // Any other stored value counts as directional.
    enum ELightType : uint32_t
    {
        LightPoint = 1,
        LightDirectional = 2,
        LightSpot = 4
    };

    CLight();
    // Releases the flare.
    ~CLight() override;

    ENodeType GetNodeType() override;
    // Draws the flare in pass 2, then the children.
    void Render(unsigned pass, float time, float second) override;
    void RenderReflection(unsigned pass) override;
    // The node, the light's holders, then the flare.
    void Eval(float time, float second) override;

    void SetLightType(ELightType type) { m_LightType = type; }
    ELightType GetLightType() const { return m_LightType; }

    Kernal::CColorEnvelope* Ambient() { return &m_Ambient; }
    Kernal::CSingleEnvelope* AmbientIntensity() { return &m_AmbientIntensity; }
    Kernal::CColorEnvelope* Diffuse() { return &m_Diffuse; }
    Kernal::CSingleEnvelope* DiffuseIntensity() { return &m_DiffuseIntensity; }
    Kernal::CColorEnvelope* Specular() { return &m_Specular; }
    Kernal::CSingleEnvelope* SpecularIntensity() { return &m_SpecularIntensity; }
    // 0 constant, 1 linear, 2 quadratic; not range-tested.
    Kernal::CSingleEnvelope* Attenuation(unsigned index) { return &m_Attenuation[index]; }
    Kernal::CSingleEnvelope* Falloff() { return &m_Falloff; }
    Kernal::CSingleEnvelope* Range() { return &m_Range; }
    // Radians.
    Kernal::CSingleEnvelope* InnerConeAngle() { return &m_InnerConeAngle; }
    Kernal::CSingleEnvelope* OuterConeAngle() { return &m_OuterConeAngle; }

    // Borrowed; no reference added.
    CFlare* GetFlare() const { return m_Flare; }
    // Takes a reference on the new flare and releases the old one; null clears.
    void SetFlare(CFlare* flare);

    // Sets Direct3D light number index from the current values and switches it on.
    void Enable(unsigned index);

    // A rough colour of this light at point: the diffuse colour fading out linearly within
    // 0.7 units of the light's own position. other is not used.
    void CalculateLight(Kernal::CColor* result, const Kernal::CVector* point, const Kernal::CVector* other);

private:
    // World transform, the flare's colour from the light, then the flare's own drawing.
    void RenderFlare(float time, float second);

    ELightType m_LightType;
    Kernal::CColorEnvelope m_Ambient;
    Kernal::CSingleEnvelope m_AmbientIntensity;
    Kernal::CColorEnvelope m_Diffuse;
    Kernal::CSingleEnvelope m_DiffuseIntensity;
    Kernal::CColorEnvelope m_Specular;
    Kernal::CSingleEnvelope m_SpecularIntensity;
    Kernal::CSingleEnvelope m_Attenuation[3];
    Kernal::CSingleEnvelope m_Falloff;
    Kernal::CSingleEnvelope m_Range;
    Kernal::CSingleEnvelope m_InnerConeAngle;
    Kernal::CSingleEnvelope m_OuterConeAngle;
    CFlare* m_Flare;
};
}
}

#endif
