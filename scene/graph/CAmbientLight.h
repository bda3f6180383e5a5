#ifndef SYLVARIN_CAMBIENTLIGHT_H
#define SYLVARIN_CAMBIENTLIGHT_H

#include "CAnimated.h"
#include "CEnvelope.h"
#include "CRefCounter.h"
#include "SylvarinExport.h"

namespace Quendral
{
namespace Sylvarin
{
// The scene's ambient colour: Intensity x Color goes to the AMBIENT render state.
class SYLVARIN_API CAmbientLight : public Kernal::CRefCounter, public CAnimated
{
public:
    CAmbientLight();
    ~CAmbientLight() override;

    Kernal::CColorEnvelope* Color() { return &m_Color; }
    Kernal::CSingleEnvelope* Intensity() { return &m_Intensity; }

    void Eval(float time, float second) override;
    // Uses the current values; Eval first.
    void Enable();

private:
    CAmbientLight(const CAmbientLight&);
    CAmbientLight& operator=(const CAmbientLight&);

    Kernal::CColorEnvelope m_Color;
    Kernal::CSingleEnvelope m_Intensity;
};
}
}

#endif
