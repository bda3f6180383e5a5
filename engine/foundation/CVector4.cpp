/*
 * Carries out the CVector4 members that need D3DX by reinterpreting the engine's vector and matrix
 * pointers as D3DX types. Each member writes into this and returns *this, and the short forms
 * forward to the full forms with this as the first input.
 */
#include "CVector4.h"

#include <d3dx8math.h>

#include "CMatrix.h"

namespace Quendral
{
namespace Kernal
{
namespace
{
// The classes share the D3DX layouts, so the calls take them as they are.
D3DXVECTOR4* X(CVector4* v) { return reinterpret_cast<D3DXVECTOR4*>(v); }
const D3DXVECTOR4* X(const CVector4* v) { return reinterpret_cast<const D3DXVECTOR4*>(v); }
const D3DXMATRIX* X(const CMatrix* m) { return reinterpret_cast<const D3DXMATRIX*>(m); }
}

float CVector4::Length() const
{
    // Square root of all four squared components; (1, 1, 1, 1) gives sqrt(4) = 2.
    return sqrtf(LengthSq());
}

CVector4& CVector4::Normalize(const CVector4* v)
{
    // Divides v by its length over all four components, w included, and stores the result here.
    D3DXVec4Normalize(X(this), X(v));
    return *this;
}

CVector4& CVector4::Normalize()
{
    return Normalize(this);
}

CVector4& CVector4::Hermite(const CVector4* a, const CVector4* ta, const CVector4* b, const CVector4* tb, float s)
{
    // Follows a cubic from a at s = 0 to b at s = 1, leaving along ta and arriving along tb.
    D3DXVec4Hermite(X(this), X(a), X(ta), X(b), X(tb), s);
    return *this;
}

CVector4& CVector4::Hermite(const CVector4* ta, const CVector4* b, const CVector4* tb, float s)
{
    return Hermite(this, ta, b, tb, s);
}

CVector4& CVector4::CatmullRom(const CVector4* v0, const CVector4* v1, const CVector4* v2, const CVector4* v3, float s)
{
    D3DXVec4CatmullRom(X(this), X(v0), X(v1), X(v2), X(v3), s);
    return *this;
}

CVector4& CVector4::CatmullRom(const CVector4* v1, const CVector4* v2, const CVector4* v3, float s)
{
    return CatmullRom(this, v1, v2, v3, s);
}

CVector4& CVector4::BaryCentric(const CVector4* v1, const CVector4* v2, const CVector4* v3, float f, float g)
{
    D3DXVec4BaryCentric(X(this), X(v1), X(v2), X(v3), f, g);
    return *this;
}

CVector4& CVector4::BaryCentric(const CVector4* v2, const CVector4* v3, float f, float g)
{
    return BaryCentric(this, v2, v3, f, g);
}

CVector4& CVector4::Cross(const CVector4* a, const CVector4* b, const CVector4* c)
{
    // Writes a vector orthogonal to all three inputs, the four-dimensional counterpart of the 3D
    // cross product.
    D3DXVec4Cross(X(this), X(a), X(b), X(c));
    return *this;
}

CVector4& CVector4::Cross(const CVector4* b, const CVector4* c)
{
    return Cross(this, b, c);
}

CVector4& CVector4::Transform(const CVector4* v, const CMatrix* m)
{
    // Row vector times the 4x4 matrix; all four components come from the product.
    D3DXVec4Transform(X(this), X(v), X(m));
    return *this;
}

CVector4& CVector4::Transform(const CMatrix* m)
{
    return Transform(this, m);
}
}
}
