#ifndef SYLVARIN_CBOUNDINGSPHERE_H
#define SYLVARIN_CBOUNDINGSPHERE_H

#include "CVector.h"
#include "SylvarinExport.h"

namespace Quendral
{
namespace Sylvarin
{
// The sphere the scene culls by. The radius starts at the largest float, so an object whose
// sphere is never computed passes every test.
class SYLVARIN_API CBoundingSphere
{
public:
    CBoundingSphere();
    CBoundingSphere(const CBoundingSphere& other);
    CBoundingSphere& operator=(const CBoundingSphere& other);
    virtual ~CBoundingSphere();

    // Writes the stored centre; nodes add their world translation.
    virtual void GetBoundingCenter(Kernal::CVector* center);
    // Empty here; meshes compute their sphere.
    virtual void UpdateBoundingSphere();

    float GetBoundingRadius() const { return m_Radius; }
    void SetBoundingRadius(float radius) { m_Radius = radius; }
    void SetBoundingCenter(const Kernal::CVector* center);

private:
    Kernal::CVector m_Center;
    float m_Radius;
};
}
}

#endif
