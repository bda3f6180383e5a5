/*
 * Carries out the CVector2 members that need D3DX. The X helpers reinterpret the engine's vector
 * and matrix pointers as D3DX types so the calls work on the objects directly. Each member returns
 * *this, and each short form hands this to the full form as the first input, so it is read and
 * overwritten by one call.
 */
#include "CVector2.h"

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
D3DXVECTOR2* X(CVector2* v) { return reinterpret_cast<D3DXVECTOR2*>(v); }
const D3DXVECTOR2* X(const CVector2* v) { return reinterpret_cast<const D3DXVECTOR2*>(v); }
const D3DXMATRIX* X(const CMatrix* m) { return reinterpret_cast<const D3DXMATRIX*>(m); }
D3DXVECTOR4* X(CVector4* v) { return reinterpret_cast<D3DXVECTOR4*>(v); }
}

float CVector2::Length() const
{
    // Square root of x*x + y*y; (6, 8) gives sqrt(100) = 10.
    return sqrtf(LengthSq());
}

CVector2& CVector2::Normalize(const CVector2* v)
{
    // Scales v to length one and stores it here; (3, 4) becomes (0.6, 0.8).
    D3DXVec2Normalize(X(this), X(v));
    return *this;
}

CVector2& CVector2::Normalize()
{
    return Normalize(this);
}

CVector2& CVector2::Hermite(const CVector2* a, const CVector2* ta, const CVector2* b, const CVector2* tb, float s)
{
    D3DXVec2Hermite(X(this), X(a), X(ta), X(b), X(tb), s);
    return *this;
}

CVector2& CVector2::Hermite(const CVector2* ta, const CVector2* b, const CVector2* tb, float s)
{
    return Hermite(this, ta, b, tb, s);
}

CVector2& CVector2::CatmullRom(const CVector2* v0, const CVector2* v1, const CVector2* v2, const CVector2* v3, float s)
{
    // The curve passes through v1 at s = 0 and v2 at s = 1, while v0 and v3 only bend it.
    D3DXVec2CatmullRom(X(this), X(v0), X(v1), X(v2), X(v3), s);
    return *this;
}

CVector2& CVector2::CatmullRom(const CVector2* v1, const CVector2* v2, const CVector2* v3, float s)
{
    return CatmullRom(this, v1, v2, v3, s);
}

CVector2& CVector2::BaryCentric(const CVector2* v1, const CVector2* v2, const CVector2* v3, float f, float g)
{
    // Computes v1 + f(v2 - v1) + g(v3 - v1); f = g = 0 gives v1, f = 1 with g = 0 gives v2.
    D3DXVec2BaryCentric(X(this), X(v1), X(v2), X(v3), f, g);
    return *this;
}

CVector2& CVector2::BaryCentric(const CVector2* v2, const CVector2* v3, float f, float g)
{
    return BaryCentric(this, v2, v3, f, g);
}

CVector2& CVector2::TransformCoord(const CVector2* v, const CMatrix* m)
{
    // (x, y, 0, 1) goes through m, then x and y are divided by the resulting w.
    D3DXVec2TransformCoord(X(this), X(v), X(m));
    return *this;
}

CVector2& CVector2::TransformCoord(const CMatrix* m)
{
    return TransformCoord(this, m);
}

CVector2& CVector2::TransformNormal(const CVector2* v, const CMatrix* m)
{
    // Translation in m is ignored, so only its rotation and scale reach the vector.
    D3DXVec2TransformNormal(X(this), X(v), X(m));
    return *this;
}

CVector2& CVector2::TransformNormal(const CMatrix* m)
{
    return TransformNormal(this, m);
}

CVector4* CVector2::Transform(CVector4* out, const CVector2* v, const CMatrix* m)
{
    // The full four-component product is written to out, with no division by w.
    D3DXVec2Transform(X(out), X(v), X(m));
    return out;
}
}
}
