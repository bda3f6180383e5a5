#ifndef SYLVARIN_CORIENTATION_H
#define SYLVARIN_CORIENTATION_H

#include "CAnimated.h"
#include "CEnvelope.h"
#include "CRotationLimit.h"
#include "SylvarinExport.h"

namespace Quendral
{
namespace Kernal
{
class CMatrix;
}

namespace Sylvarin
{
// Animated transform source: position, rotation (radians about x, y, z), scale and two
// pivots, each constant or driven by envelopes. The deriving class turns them into a matrix.
class SYLVARIN_API COrientation : public CRotationLimit, public CAnimated
{
public:
    COrientation();
    COrientation(const COrientation& other);
    COrientation& operator=(const COrientation& other);

    // Evaluates the five vectors in order, then clamps the rotation while the limit is in use.
    void Eval(float time, float second) override;
    virtual ~COrientation();
    virtual void UpdateTransformationMatrix(Kernal::CMatrix* parent) = 0;

    // The fields themselves; callers set constants or attach envelopes through them.
    Kernal::CVectorEnvelope* Position() { return &m_Position; }
    Kernal::CVectorEnvelope* Rotation() { return &m_Rotation; }
    Kernal::CVectorEnvelope* Scale() { return &m_Scale; }
    Kernal::CVectorEnvelope* PivotPosition() { return &m_PivotPosition; }
    // Evaluated with the others; no transform reads it.
    Kernal::CVectorEnvelope* PivotRotation() { return &m_PivotRotation; }

private:
    Kernal::CVectorEnvelope m_Position;
    Kernal::CVectorEnvelope m_Rotation;
    Kernal::CVectorEnvelope m_Scale;
    Kernal::CVectorEnvelope m_PivotPosition;
    Kernal::CVectorEnvelope m_PivotRotation;
};
}
}

#endif
