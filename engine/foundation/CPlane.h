#ifndef QUENDRAL_CPLANE_H
#define QUENDRAL_CPLANE_H

#include "QuendralExport.h"

namespace Quendral
{
namespace Kernal
{
class CMatrix;
class CVector;
class CVector4;

// The plane a x + b y + c z + d = 0; the layout of D3DXPLANE.
class QUENDRAL_API CPlane
{
public:
    float a, b, c, d;

    // Leaves the components uninitialised.
    CPlane() {}
    CPlane(const float* f) : a(f[0]), b(f[1]), c(f[2]), d(f[3]) {}
    CPlane(float a_, float b_, float c_, float d_) : a(a_), b(b_), c(c_), d(d_) {}

    operator float*() { return &a; }
    operator const float*() const { return &a; }

    CPlane operator+() const { return *this; }
    CPlane operator-() const { return CPlane(-a, -b, -c, -d); }

    bool operator==(const CPlane& p) const { return a == p.a && b == p.b && c == p.c && d == p.d; }
    bool operator!=(const CPlane& p) const { return !(*this == p); }

    // a v.x + b v.y + c v.z + d v.w.
    float Dot(const CVector4* v) const;
    // a p.x + b p.y + c p.z + d: the signed distance measure of a point.
    float DotCoord(const CVector* p) const;
    // a n.x + b n.y + c n.z.
    float DotNormal(const CVector* n) const;

    // These call the D3DX function of the same name; the short forms take this as the first input.
    CPlane& Normalize(const CPlane* p);
    CPlane& Normalize();
    // m must be the inverse transpose of the transformation of points.
    CPlane& Transform(const CPlane* p, const CMatrix* m);
    CPlane& Transform(const CMatrix* m);
    CPlane& FromPointNormal(const CVector* point, const CVector* normal);
    CPlane& FromPoints(const CVector* p1, const CVector* p2, const CVector* p3);
    // Where the line through p1 and p2 meets the plane. Returns out in every case; a line
    // parallel to the plane leaves out unchanged.
    CVector* IntersectLine(CVector* out, const CVector* p1, const CVector* p2) const;
};
}
}

#endif
