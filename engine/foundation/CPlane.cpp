/*
 * Computes CPlane's three dot products directly and hands normalising, transforming, building from
 * a point or three points, and line intersection to the D3DX plane functions. Each class pointer
 * is reinterpreted as its D3DX counterpart. The short Normalize and Transform forms pass this as
 * both the input and the output.
 */
#include "CPlane.h"

#include <d3dx8math.h>

#include "CMatrix.h"
#include "CVector.h"
#include "CVector4.h"

namespace Quendral
{
namespace Kernal
{
namespace
{
// The classes share the D3DX layouts, so the calls take them as they are.
D3DXPLANE* X(CPlane* p) { return reinterpret_cast<D3DXPLANE*>(p); }
// The const overloads wrap inputs, and the non-const ones wrap the plane or vector the call
// writes.
const D3DXPLANE* X(const CPlane* p) { return reinterpret_cast<const D3DXPLANE*>(p); }
const D3DXMATRIX* X(const CMatrix* m) { return reinterpret_cast<const D3DXMATRIX*>(m); }
D3DXVECTOR3* X(CVector* v) { return reinterpret_cast<D3DXVECTOR3*>(v); }
const D3DXVECTOR3* X(const CVector* v) { return reinterpret_cast<const D3DXVECTOR3*>(v); }
}

float CPlane::Dot(const CVector4* v) const
{
    // Treats the plane as a 4-vector: with v.w = 1 it equals DotCoord, and with v.w = 0 it equals
    // DotNormal.
    return a * v->x + b * v->y + c * v->z + d * v->w;
}

float CPlane::DotCoord(const CVector* p) const
{
    // Example: for plane (0, 0, 1, -5) and point (0, 0, 7) this gives 7 - 5 = 2, so the point is
    // on the side the normal points to.
    return a * p->x + b * p->y + c * p->z + d;
}

float CPlane::DotNormal(const CVector* n) const
{
    return a * n->x + b * n->y + c * n->z;
}

CPlane& CPlane::Normalize(const CPlane* p)
{
    D3DXPlaneNormalize(X(this), X(p));
    return *this;
}

CPlane& CPlane::Normalize()
{
    // The plane is both the source and the destination of the D3DX call.
    return Normalize(this);
}

CPlane& CPlane::Transform(const CPlane* p, const CMatrix* m)
{
    D3DXPlaneTransform(X(this), X(p), X(m));
    return *this;
}

CPlane& CPlane::Transform(const CMatrix* m)
{
    // The plane is transformed in place by m, with the same inverse-transpose rule as the
    // two-argument form.
    return Transform(this, m);
}

CPlane& CPlane::FromPointNormal(const CVector* point, const CVector* normal)
{
    D3DXPlaneFromPointNormal(X(this), X(point), X(normal));
    return *this;
}

CPlane& CPlane::FromPoints(const CVector* p1, const CVector* p2, const CVector* p3)
{
    D3DXPlaneFromPoints(X(this), X(p1), X(p2), X(p3));
    return *this;
}

CVector* CPlane::IntersectLine(CVector* out, const CVector* p1, const CVector* p2) const
{
    D3DXPlaneIntersectLine(X(out), X(this), X(p1), X(p2));
    return out;
}
}
}
