/*
 * Implements the out-of-line CQuaternion operations by passing each one to the matching D3DX
 * quaternion routine. The anonymous X overloads reinterpret CQuaternion, CMatrix and CVector
 * pointers as the D3DX types. Each full form writes its result into this object and returns it, so
 * calls can be chained. Each short form passes this as the first input, so its result replaces the
 * object's own value.
 */
#include "CQuaternion.h"

#include <d3dx8math.h>

#include "CMatrix.h"
#include "CVector.h"

namespace Quendral
{
namespace Kernal
{
namespace
{
// The classes share the D3DX layouts, so the calls take them as they are.
D3DXQUATERNION* X(CQuaternion* q) { return reinterpret_cast<D3DXQUATERNION*>(q); }
// The const overloads carry inputs and the non-const ones carry outputs; a CVector maps to the
// three-float D3DX vector.
const D3DXQUATERNION* X(const CQuaternion* q) { return reinterpret_cast<const D3DXQUATERNION*>(q); }
const D3DXMATRIX* X(const CMatrix* m) { return reinterpret_cast<const D3DXMATRIX*>(m); }
D3DXVECTOR3* X(CVector* v) { return reinterpret_cast<D3DXVECTOR3*>(v); }
const D3DXVECTOR3* X(const CVector* v) { return reinterpret_cast<const D3DXVECTOR3*>(v); }
}

// r starts uninitialised, which is fine because Multiply writes all four of its components before
// anything reads them.
CQuaternion CQuaternion::operator*(const CQuaternion& q) const
{
    CQuaternion r;
    return r.Multiply(this, &q);
}

// For example, (0, 0, 3, 4) has LengthSq 25 and Length 5.
float CQuaternion::Length() const
{
    return sqrtf(LengthSq());
}

CQuaternion& CQuaternion::Multiply(const CQuaternion* a, const CQuaternion* b)
{
    D3DXQuaternionMultiply(X(this), X(a), X(b));
    return *this;
}

// q.Multiply(&b) leaves q holding the rotation q followed by b.
CQuaternion& CQuaternion::Multiply(const CQuaternion* b)
{
    return Multiply(this, b);
}

CQuaternion& CQuaternion::Normalize(const CQuaternion* q)
{
    D3DXQuaternionNormalize(X(this), X(q));
    return *this;
}

// In place, (0, 0, 3, 4) becomes (0, 0, 0.6, 0.8).
CQuaternion& CQuaternion::Normalize()
{
    return Normalize(this);
}

CQuaternion& CQuaternion::Inverse(const CQuaternion* q)
{
    D3DXQuaternionInverse(X(this), X(q));
    return *this;
}

CQuaternion& CQuaternion::Inverse()
{
    return Inverse(this);
}

CQuaternion& CQuaternion::Ln(const CQuaternion* q)
{
    D3DXQuaternionLn(X(this), X(q));
    return *this;
}

CQuaternion& CQuaternion::Ln()
{
    return Ln(this);
}

CQuaternion& CQuaternion::Exp(const CQuaternion* q)
{
    D3DXQuaternionExp(X(this), X(q));
    return *this;
}

CQuaternion& CQuaternion::Exp()
{
    return Exp(this);
}

// At t = 0 the result is a, and at t = 1 it is b.
CQuaternion& CQuaternion::Slerp(const CQuaternion* a, const CQuaternion* b, float t)
{
    D3DXQuaternionSlerp(X(this), X(a), X(b), t);
    return *this;
}

// Interpolates from this object's current value towards b.
CQuaternion& CQuaternion::Slerp(const CQuaternion* b, float t)
{
    return Slerp(this, b, t);
}

// Spherical quadrangle interpolation from q1 to c, with a and b as the inner control points.
CQuaternion& CQuaternion::Squad(const CQuaternion* q1, const CQuaternion* a, const CQuaternion* b,
                                const CQuaternion* c, float t)
{
    D3DXQuaternionSquad(X(this), X(q1), X(a), X(b), X(c), t);
    return *this;
}

CQuaternion& CQuaternion::Squad(const CQuaternion* a, const CQuaternion* b, const CQuaternion* c, float t)
{
    return Squad(this, a, b, c, t);
}

// f weights q2 and g weights q3: f = g = 0 gives q1, and f = 1, g = 0 gives q2.
CQuaternion& CQuaternion::BaryCentric(const CQuaternion* q1, const CQuaternion* q2, const CQuaternion* q3, float f,
                                      float g)
{
    D3DXQuaternionBaryCentric(X(this), X(q1), X(q2), X(q3), f, g);
    return *this;
}

CQuaternion& CQuaternion::BaryCentric(const CQuaternion* q2, const CQuaternion* q3, float f, float g)
{
    return BaryCentric(this, q2, q3, f, g);
}

CQuaternion& CQuaternion::RotationMatrix(const CMatrix* m)
{
    D3DXQuaternionRotationMatrix(X(this), X(m));
    return *this;
}

// The angle is in radians.
CQuaternion& CQuaternion::RotationAxis(const CVector* axis, float angle)
{
    D3DXQuaternionRotationAxis(X(this), X(axis), angle);
    return *this;
}

// The angles are in radians, about the y, x and z axes respectively.
CQuaternion& CQuaternion::RotationYawPitchRoll(float yaw, float pitch, float roll)
{
    D3DXQuaternionRotationYawPitchRoll(X(this), yaw, pitch, roll);
    return *this;
}

void CQuaternion::ToAxisAngle(CVector* axis, float* angle) const
{
    D3DXQuaternionToAxisAngle(X(this), X(axis), angle);
}
}
}
