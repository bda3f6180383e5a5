/*
 * Carries out the CVector members that need D3DX: the X helpers reinterpret engine pointers as
 * their D3DX types, so each call reads and writes the objects in place. Every member returns *this
 * for chaining, and the short forms pass this as both the output and the first input of the same
 * call.
 */
#include "CVector.h"

#include <d3dx8math.h>

#include "CMatrix.h"
#include "CVector4.h"

namespace Quendral
{
namespace Kernal
{
namespace
{
// The classes share the D3DX layouts, so the calls take them as they are.
D3DXVECTOR3* X(CVector* v) { return reinterpret_cast<D3DXVECTOR3*>(v); }
const D3DXVECTOR3* X(const CVector* v) { return reinterpret_cast<const D3DXVECTOR3*>(v); }
const D3DXMATRIX* X(const CMatrix* m) { return reinterpret_cast<const D3DXMATRIX*>(m); }
D3DXVECTOR4* X(CVector4* v) { return reinterpret_cast<D3DXVECTOR4*>(v); }
}

float CVector::Length() const
{
    // Square root of the sum of squares; (3, 4, 0) gives sqrt(25) = 5.
    return sqrtf(LengthSq());
}

CVector& CVector::Normalize(const CVector* v)
{
    D3DXVec3Normalize(X(this), X(v));
    return *this;
}

CVector& CVector::Normalize()
{
    return Normalize(this);
}

CVector& CVector::Hermite(const CVector* a, const CVector* ta, const CVector* b, const CVector* tb, float s)
{
    // At s = 0 the result is a and at s = 1 it is b, with ta and tb the tangents at those ends.
    D3DXVec3Hermite(X(this), X(a), X(ta), X(b), X(tb), s);
    return *this;
}

CVector& CVector::Hermite(const CVector* ta, const CVector* b, const CVector* tb, float s)
{
    return Hermite(this, ta, b, tb, s);
}

CVector& CVector::CatmullRom(const CVector* v0, const CVector* v1, const CVector* v2, const CVector* v3, float s)
{
    D3DXVec3CatmullRom(X(this), X(v0), X(v1), X(v2), X(v3), s);
    return *this;
}

CVector& CVector::CatmullRom(const CVector* v1, const CVector* v2, const CVector* v3, float s)
{
    return CatmullRom(this, v1, v2, v3, s);
}

CVector& CVector::BaryCentric(const CVector* v1, const CVector* v2, const CVector* v3, float f, float g)
{
    D3DXVec3BaryCentric(X(this), X(v1), X(v2), X(v3), f, g);
    return *this;
}

CVector& CVector::BaryCentric(const CVector* v2, const CVector* v3, float f, float g)
{
    return BaryCentric(this, v2, v3, f, g);
}

CVector& CVector::TransformCoord(const CVector* v, const CMatrix* m)
{
    // D3DX takes (x, y, z, 1) through m and divides the result by its w, so a perspective matrix
    // gives a projected point.
    D3DXVec3TransformCoord(X(this), X(v), X(m));
    return *this;
}

CVector& CVector::TransformCoord(const CMatrix* m)
{
    return TransformCoord(this, m);
}

CVector& CVector::TransformNormal(const CVector* v, const CMatrix* m)
{
    // Only the upper 3x3 part of m applies and translation is ignored, so directions are turned
    // and scaled but not moved.
    D3DXVec3TransformNormal(X(this), X(v), X(m));
    return *this;
}

CVector& CVector::TransformNormal(const CMatrix* m)
{
    return TransformNormal(this, m);
}

CVector4* CVector::Transform(CVector4* out, const CVector* v, const CMatrix* m)
{
    // Unlike TransformCoord, the w of the product is kept and nothing is divided.
    D3DXVec3Transform(X(out), X(v), X(m));
    return out;
}
}
}
