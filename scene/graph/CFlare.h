#ifndef SYLVARIN_CFLARE_H
#define SYLVARIN_CFLARE_H

#include "CEnvelope.h"
#include "COrientation.h"
#include "CRefCounter.h"
#include "SylvarinExport.h"

namespace Quendral
{
namespace Kernal
{
class CBaseTexture;
class CTexture;
}

namespace Sylvarin
{
class CMaterial;

// A camera-facing textured quad added onto the image in the unlit pass; a light carries it
// and sets its world transform and colour before it draws.
class SYLVARIN_API CFlare : public Kernal::CRefCounter, public COrientation
{
public:
    CFlare();
    // Releases the material.
    ~CFlare() override;

    // Pass 2 only: the quad of FlareRadius around Position, in the device's world transform.
    virtual void Render(unsigned pass, float time, float second);

    // The orientation, then the radius.
    void Eval(float time, float second) override;
    // The flare keeps no matrix of its own.
    void UpdateTransformationMatrix(Kernal::CMatrix* parent) override;

    // The flare's own additive material; borrowed.
    CMaterial* Material() { return m_Material; }
    // The material's stage-0 texture; borrowed.
    Kernal::CBaseTexture* GetTexture() const;
    void SetTexture(Kernal::CTexture* texture);
    // Full width of the quad.
    Kernal::CSingleEnvelope* FlareRadius() { return &m_FlareRadius; }

private:
    CFlare(const CFlare&);
    CFlare& operator=(const CFlare&);

    CMaterial* m_Material;
    Kernal::CSingleEnvelope m_FlareRadius;
};
}
}

#endif
