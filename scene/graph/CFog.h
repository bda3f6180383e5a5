#ifndef SYLVARIN_CFOG_H
#define SYLVARIN_CFOG_H

#include "CAnimated.h"
#include "CEnvelope.h"
#include "CRefCounter.h"
#include "SylvarinExport.h"

namespace Quendral
{
namespace Sylvarin
{
// The scene's linear range fog between NearDistance and FarDistance.
class SYLVARIN_API CFog : public Kernal::CRefCounter, public CAnimated
{
public:
    CFog();
    ~CFog() override;

    Kernal::CSingleEnvelope* NearDistance() { return &m_NearDistance; }
    Kernal::CSingleEnvelope* FarDistance() { return &m_FarDistance; }
    Kernal::CColorEnvelope* Color() { return &m_Color; }
    // Factor on Color.
    Kernal::CSingleEnvelope* Intensity() { return &m_Intensity; }
    // Evaluated and kept; the device does not use it.
    Kernal::CSingleEnvelope* Density() { return &m_Density; }

    void Eval(float time, float second) override;
    // Linear vertex range fog from the current values; Eval first.
    void Enable();

private:
    CFog(const CFog&);
    CFog& operator=(const CFog&);

    Kernal::CSingleEnvelope m_NearDistance;
    Kernal::CSingleEnvelope m_FarDistance;
    Kernal::CColorEnvelope m_Color;
    Kernal::CSingleEnvelope m_Intensity;
    Kernal::CSingleEnvelope m_Density;
};
}
}

#endif
