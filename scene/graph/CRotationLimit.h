#ifndef SYLVARIN_CROTATIONLIMIT_H
#define SYLVARIN_CROTATIONLIMIT_H

#include "CVector.h"
#include "SylvarinExport.h"

namespace Quendral
{
namespace Sylvarin
{
// Per-axis clamp of a rotation (radians), applied by COrientation::Eval while in use.
class SYLVARIN_API CRotationLimit
{
public:
    CRotationLimit();
    CRotationLimit(const CRotationLimit& other);
    CRotationLimit& operator=(const CRotationLimit& other);

    bool UseRotationLimit() const { return m_UseRotationLimit; }
    void UseRotationLimit(bool use) { m_UseRotationLimit = use; }

    Kernal::CVector* GetMin() { return &m_Min; }
    Kernal::CVector* GetMax() { return &m_Max; }
    void SetMin(const Kernal::CVector* min);
    void SetMax(const Kernal::CVector* max);

    // Clamps v in place per component; a component that is not a number becomes the minimum.
    void Truncate(Kernal::CVector* v) const;

private:
    bool m_UseRotationLimit;
    Kernal::CVector m_Min;
    Kernal::CVector m_Max;
};
}
}

#endif
