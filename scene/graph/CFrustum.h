#ifndef SYLVARIN_CFRUSTUM_H
#define SYLVARIN_CFRUSTUM_H

#include "CPlane.h"
#include "CRefCounter.h"
#include "SylvarinExport.h"

namespace Quendral
{
namespace Kernal
{
class CMatrix;
class CVector;
}

namespace Sylvarin
{
// The six clipping planes of a view: right, left, bottom, top, far, near. The inside is where
// every plane's distance is positive. The planes are undefined until the first Update.
class SYLVARIN_API CFrustum : public Kernal::CRefCounter
{
public:
    enum
    {
        PlaneCount = 6
    };

    CFrustum();
    ~CFrustum() override;

    // From the current device's PROJECTION and VIEW transforms; nothing without a device.
    void Update();
    // From view x projection; each plane normalised by the length of its normal.
    void Update(const Kernal::CMatrix* view, const Kernal::CMatrix* projection);

    bool PointInFrustum(const Kernal::CVector* point) const;
    // A sphere that only touches a plane from outside is out.
    bool SphereInFrustum(const Kernal::CVector* centre, float radius) const;
    bool SphereInFrustum(float x, float y, float z, float radius) const;
    // 0 when the sphere is out, else its centre's distance to the near plane plus the radius.
    float SphereInFrustumDistance(const Kernal::CVector* centre, float radius) const;
    // The cube of half-side size around (x, y, z); out when one plane has all corners behind it.
    bool CubeInFrustum(float x, float y, float z, float size) const;
    // The box with corners (x, y, z) and (x2, y2, z2); the same corner test.
    bool BoxInFrustum(float x, float y, float z, float x2, float y2, float z2) const;

    const Kernal::CPlane& GetPlane(unsigned index) const { return m_Planes[index]; }

private:
    Kernal::CPlane m_Planes[PlaneCount];
};
}
}

#endif
