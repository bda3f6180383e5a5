/*
 * Builds the six clipping planes of a view from the view and projection matrices and tests points,
 * spheres and boxes against them. Update reads the device transforms or takes matrices directly,
 * takes each plane from the combined matrix and normalises it, so a plane's value at a point is a
 * signed distance. Every test walks all six planes and rejects on the first plane that has the
 * shape wholly behind it.
 */
#include "CFrustum.h"

#include "CMatrix.h"
#include "CRenderDevice.h"
#include "CVector.h"

#include <math.h>

namespace Quendral
{
namespace Sylvarin
{
using Kernal::CMatrix;
using Kernal::CPlane;
using Kernal::CVector;

namespace
{
float Distance(const CPlane& p, float x, float y, float z)
{
    return p.a * x + p.b * y + p.c * z + p.d;
}

// True when one of the box's eight corners lies in front of the plane; corners in x, y, z
// order, low before high.
bool AnyCornerInFront(const CPlane& p, float x1, float y1, float z1, float x2, float y2, float z2)
{
    // Bit 0 of the corner number picks x, bit 1 picks y and bit 2 picks z; corner 5, binary 101,
    // is (x2, y1, z2).
    const float xs[2] = {x1, x2};
    const float ys[2] = {y1, y2};
    const float zs[2] = {z1, z2};
    for (int corner = 0; corner < 8; ++corner)
    {
        if (Distance(p, xs[corner & 1], ys[(corner >> 1) & 1], zs[(corner >> 2) & 1]) > 0.0f)
            return true;
    }
    return false;
}
}

CFrustum::CFrustum() {}

CFrustum::~CFrustum() {}

void CFrustum::Update()
{
    // Without a device the planes stay as they are.
    IDirect3DDevice8* device = Kernal::CRenderDevice::GetDirect3DDevice();
    if (!device)
        return;
    CMatrix projection;
    CMatrix view;
    // Identity first, so a matrix the device leaves unfilled is still defined.
    projection.Identity();
    view.Identity();
    device->GetTransform(D3DTS_PROJECTION, reinterpret_cast<D3DMATRIX*>(&projection));
    device->GetTransform(D3DTS_VIEW, reinterpret_cast<D3DMATRIX*>(&view));
    Update(&view, &projection);
}

void CFrustum::Update(const CMatrix* view, const CMatrix* projection)
{
    CMatrix c;
    for (int i = 0; i < 4; ++i)
    {
        for (int j = 0; j < 4; ++j)
        {
            float sum = 0.0f;
            for (int k = 0; k < 4; ++k)
                sum += view->m[i][k] * projection->m[k][j];
            c.m[i][j] = sum;
        }
    }
    // Column 4 combined with columns 1, 2 and 3: sign +1 adds, -1 subtracts.
    static const struct
    {
        int column;
        float sign;
    } Combinations[PlaneCount] = {{0, -1.0f}, {0, 1.0f}, {1, 1.0f}, {1, -1.0f}, {2, -1.0f}, {2, 1.0f}};
    for (int p = 0; p < PlaneCount; ++p)
    {
        float v[4];
        for (int row = 0; row < 4; ++row)
            v[row] = c.m[row][3] + Combinations[p].sign * c.m[row][Combinations[p].column];
        float length = sqrtf(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
        m_Planes[p] = CPlane(v[0] / length, v[1] / length, v[2] / length, v[3] / length);
    }
}

bool CFrustum::PointInFrustum(const CVector* point) const
{
    for (const CPlane& p : m_Planes)
    {
        // A point lying on a plane, at distance 0, counts as outside.
        if (Distance(p, point->x, point->y, point->z) <= 0.0f)
            return false;
    }
    return true;
}

bool CFrustum::SphereInFrustum(const CVector* centre, float radius) const
{
    return SphereInFrustum(centre->x, centre->y, centre->z, radius);
}

bool CFrustum::SphereInFrustum(float x, float y, float z, float radius) const
{
    for (const CPlane& p : m_Planes)
    {
        // With radius 2, a centre at distance -2 is out and one at -1.9 is in.
        if (Distance(p, x, y, z) <= -radius)
            return false;
    }
    return true;
}

float CFrustum::SphereInFrustumDistance(const CVector* centre, float radius) const
{
    float distance = 0.0f;
    for (const CPlane& p : m_Planes)
    {
        distance = Distance(p, centre->x, centre->y, centre->z);
        if (distance <= -radius)
            return 0.0f;
    }
    // distance holds the value from the last plane checked, index 5. When the sphere is inside,
    // that value exceeds -radius, so the result is always above 0: distance 3 with radius 1 gives
    // 4.
    return distance + radius;
}

bool CFrustum::CubeInFrustum(float x, float y, float z, float size) const
{
    // Size 2 around the origin gives the box from (-2, -2, -2) to (2, 2, 2).
    return BoxInFrustum(x - size, y - size, z - size, x + size, y + size, z + size);
}

bool CFrustum::BoxInFrustum(float x, float y, float z, float x2, float y2, float z2) const
{
    for (const CPlane& p : m_Planes)
    {
        if (!AnyCornerInFront(p, x, y, z, x2, y2, z2))
            return false;
    }
    return true;
}
}
}
