/*
 * Implements a 4x4 float matrix. Its element-wise arithmetic, identity checks and Euler rotation
 * are done in plain loops and formulas, while products, transposes, inverses, determinants and the
 * view, projection and geometric builders call the matching D3DX functions. Those calls receive
 * the class pointers reinterpreted as D3DX types through the X overloads, so the classes must keep
 * the D3DX memory layout. Each builder replaces the whole matrix and returns *this so calls can be
 * chained. Each in-place variant passes this as its own source.
 */
#include "CMatrix.h"

#include <d3dx8math.h>
#include <math.h>
#include <string.h>

#include "CPlane.h"
#include "CQuaternion.h"
#include "CVector.h"
#include "CVector4.h"

namespace Quendral
{
namespace Kernal
{
namespace
{
// The classes share the D3DX layouts, so the calls take them as they are.
D3DXMATRIX* X(CMatrix* m) { return reinterpret_cast<D3DXMATRIX*>(m); }
const D3DXMATRIX* X(const CMatrix* m) { return reinterpret_cast<const D3DXMATRIX*>(m); }
const D3DXVECTOR3* X(const CVector* v) { return reinterpret_cast<const D3DXVECTOR3*>(v); }
const D3DXVECTOR4* X(const CVector4* v) { return reinterpret_cast<const D3DXVECTOR4*>(v); }
const D3DXQUATERNION* X(const CQuaternion* q) { return reinterpret_cast<const D3DXQUATERNION*>(q); }
const D3DXPLANE* X(const CPlane* p) { return reinterpret_cast<const D3DXPLANE*>(p); }
}

CMatrix::CMatrix(const float* f)
{
    // Copies 16 floats in row order: f[0] to f[3] become the first row and f[12] to f[15] the
    // last.
    memcpy(m, f, sizeof(m));
}

CMatrix::CMatrix(float f11, float f12, float f13, float f14, float f21, float f22, float f23, float f24, float f31,
                 float f32, float f33, float f34, float f41, float f42, float f43, float f44)
{
    _11 = f11; _12 = f12; _13 = f13; _14 = f14;
    _21 = f21; _22 = f22; _23 = f23; _24 = f24;
    _31 = f31; _32 = f32; _33 = f33; _34 = f34;
    _41 = f41; _42 = f42; _43 = f43; _44 = f44;
}

CMatrix& CMatrix::operator+=(const CMatrix& o)
{
    // Index i walks the 16 elements by row: i = 6 is row 1, column 2.
    for (int i = 0; i < 16; ++i)
        m[i / 4][i % 4] += o.m[i / 4][i % 4];
    return *this;
}

CMatrix& CMatrix::operator-=(const CMatrix& o)
{
    for (int i = 0; i < 16; ++i)
        m[i / 4][i % 4] -= o.m[i / 4][i % 4];
    return *this;
}

CMatrix& CMatrix::operator*=(float s)
{
    for (int i = 0; i < 16; ++i)
        m[i / 4][i % 4] *= s;
    return *this;
}

CMatrix CMatrix::operator-() const
{
    // Works on a copy so the operand is left unchanged.
    CMatrix r(*this);
    for (int i = 0; i < 16; ++i)
        r.m[i / 4][i % 4] = -r.m[i / 4][i % 4];
    return r;
}

CMatrix CMatrix::operator+(const CMatrix& o) const
{
    CMatrix r(*this);
    // Adds into the copy and returns it by value.
    return r += o;
}

CMatrix CMatrix::operator-(const CMatrix& o) const
{
    CMatrix r(*this);
    return r -= o;
}

CMatrix CMatrix::operator*(float s) const
{
    CMatrix r(*this);
    return r *= s;
}

CMatrix CMatrix::operator*(const CMatrix& o) const
{
    CMatrix r;
    // Product this·o: with row vectors the transform of this applies first, then o.
    return r.Multiply(this, &o);
}

bool CMatrix::operator==(const CMatrix& o) const
{
    // Compares bit patterns, so 0.0f and -0.0f differ, and a NaN equals an identical NaN.
    return memcmp(m, o.m, sizeof(m)) == 0;
}

CMatrix& CMatrix::Identity()
{
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j)
            m[i][j] = i == j ? 1.0f : 0.0f;
    return *this;
}

bool CMatrix::IsIdentity() const
{
    // An exact comparison: a value merely within rounding of 1 or 0 fails the test.
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j)
            if (m[i][j] != (i == j ? 1.0f : 0.0f))
                return false;
    return true;
}

CMatrix& CMatrix::RotationAngles(float x, float y, float z)
{
    // The result equals RotationX(x)·RotationY(y)·RotationZ(z), so row vectors turn about X, then
    // Y, then Z. With x and y zero it reduces to RotationZ(z): _11 = cos z, _12 = sin z, _21 =
    // -sin z.
    float sx = sinf(x), cx = cosf(x);
    float sy = sinf(y), cy = cosf(y);
    float sz = sinf(z), cz = cosf(z);
    _11 = cy * cz;
    _12 = cy * sz;
    _13 = -sy;
    _14 = 0.0f;
    _21 = sx * sy * cz - cx * sz;
    _22 = sx * sy * sz + cx * cz;
    _23 = sx * cy;
    _24 = 0.0f;
    _31 = cx * sy * cz + sx * sz;
    _32 = cx * sy * sz - sx * cz;
    _33 = cx * cy;
    _34 = 0.0f;
    // No translation: the last row is 0 0 0 1.
    _41 = 0.0f;
    _42 = 0.0f;
    _43 = 0.0f;
    _44 = 1.0f;
    return *this;
}

CMatrix& CMatrix::Multiply(const CMatrix* a, const CMatrix* b)
{
    D3DXMatrixMultiply(X(this), X(a), X(b));
    return *this;
}

CMatrix& CMatrix::Multiply(const CMatrix* b)
{
    // In-place form: this becomes this·b.
    return Multiply(this, b);
}

CMatrix& CMatrix::Transpose(const CMatrix* a)
{
    D3DXMatrixTranspose(X(this), X(a));
    return *this;
}

CMatrix& CMatrix::Transpose()
{
    // Transposes in place.
    return Transpose(this);
}

CMatrix& CMatrix::Inverse(float* determinant, const CMatrix* a)
{
    // The determinant of a is also written through determinant.
    D3DXMatrixInverse(X(this), determinant, X(a));
    return *this;
}

CMatrix& CMatrix::Inverse(float* determinant)
{
    // Inverts this in place.
    return Inverse(determinant, this);
}

float CMatrix::Determinant() const
{
    return D3DXMatrixfDeterminant(X(this));
}

CMatrix& CMatrix::Scaling(float x, float y, float z)
{
    // Replaces the whole matrix, discarding any earlier transform; use Multiply to combine
    // transforms.
    D3DXMatrixScaling(X(this), x, y, z);
    return *this;
}

CMatrix& CMatrix::Translation(float x, float y, float z)
{
    D3DXMatrixTranslation(X(this), x, y, z);
    return *this;
}

CMatrix& CMatrix::RotationX(float angle)
{
    // Angles are in radians.
    D3DXMatrixRotationX(X(this), angle);
    return *this;
}

CMatrix& CMatrix::RotationY(float angle)
{
    D3DXMatrixRotationY(X(this), angle);
    return *this;
}

CMatrix& CMatrix::RotationZ(float angle)
{
    D3DXMatrixRotationZ(X(this), angle);
    return *this;
}

CMatrix& CMatrix::RotationAxis(const CVector* axis, float angle)
{
    D3DXMatrixRotationAxis(X(this), X(axis), angle);
    return *this;
}

CMatrix& CMatrix::RotationQuaternion(const CQuaternion* q)
{
    D3DXMatrixRotationQuaternion(X(this), X(q));
    return *this;
}

CMatrix& CMatrix::RotationYawPitchRoll(float yaw, float pitch, float roll)
{
    // Yaw turns about Y, pitch about X and roll about Z.
    D3DXMatrixRotationYawPitchRoll(X(this), yaw, pitch, roll);
    return *this;
}

CMatrix& CMatrix::Transformation(const CVector* scalingCentre, const CQuaternion* scalingRotation,
                                 const CVector* scaling, const CVector* rotationCentre, const CQuaternion* rotation,
                                 const CVector* translation)
{
    // Combines scaling about scalingCentre along the axes of scalingRotation, then rotation about
    // rotationCentre, then translation.
    D3DXMatrixTransformation(X(this), X(scalingCentre), X(scalingRotation), X(scaling), X(rotationCentre),
                             X(rotation), X(translation));
    return *this;
}

CMatrix& CMatrix::AffineTransformation(float scaling, const CVector* rotationCentre, const CQuaternion* rotation,
                                       const CVector* translation)
{
    // A uniform scale, then rotation about rotationCentre, then translation.
    D3DXMatrixAffineTransformation(X(this), scaling, X(rotationCentre), X(rotation), X(translation));
    return *this;
}

CMatrix& CMatrix::LookAtRH(const CVector* eye, const CVector* at, const CVector* up)
{
    // A right-handed view matrix looking from eye toward at; LookAtLH is the left-handed form.
    D3DXMatrixLookAtRH(X(this), X(eye), X(at), X(up));
    return *this;
}

CMatrix& CMatrix::LookAtLH(const CVector* eye, const CVector* at, const CVector* up)
{
    D3DXMatrixLookAtLH(X(this), X(eye), X(at), X(up));
    return *this;
}

CMatrix& CMatrix::PerspectiveRH(float w, float h, float zn, float zf)
{
    // w and h are the size of the view volume at the near plane zn.
    D3DXMatrixPerspectiveRH(X(this), w, h, zn, zf);
    return *this;
}

CMatrix& CMatrix::PerspectiveLH(float w, float h, float zn, float zf)
{
    D3DXMatrixPerspectiveLH(X(this), w, h, zn, zf);
    return *this;
}

CMatrix& CMatrix::PerspectiveFovRH(float fovY, float aspect, float zn, float zf)
{
    // fovY is the vertical field of view in radians; aspect is width over height.
    D3DXMatrixPerspectiveFovRH(X(this), fovY, aspect, zn, zf);
    return *this;
}

CMatrix& CMatrix::PerspectiveFovLH(float fovY, float aspect, float zn, float zf)
{
    D3DXMatrixPerspectiveFovLH(X(this), fovY, aspect, zn, zf);
    return *this;
}

CMatrix& CMatrix::PerspectiveOffCenterRH(float l, float r, float b, float t, float zn, float zf)
{
    // l, r, b and t bound the view volume at the near plane.
    D3DXMatrixPerspectiveOffCenterRH(X(this), l, r, b, t, zn, zf);
    return *this;
}

CMatrix& CMatrix::PerspectiveOffCenterLH(float l, float r, float b, float t, float zn, float zf)
{
    D3DXMatrixPerspectiveOffCenterLH(X(this), l, r, b, t, zn, zf);
    return *this;
}

CMatrix& CMatrix::OrthoRH(float w, float h, float zn, float zf)
{
    // w and h give the width and height of the orthographic view volume.
    D3DXMatrixOrthoRH(X(this), w, h, zn, zf);
    return *this;
}

CMatrix& CMatrix::OrthoLH(float w, float h, float zn, float zf)
{
    D3DXMatrixOrthoLH(X(this), w, h, zn, zf);
    return *this;
}

CMatrix& CMatrix::OrthoOffCenterRH(float l, float r, float b, float t, float zn, float zf)
{
    D3DXMatrixOrthoOffCenterRH(X(this), l, r, b, t, zn, zf);
    return *this;
}

CMatrix& CMatrix::OrthoOffCenterLH(float l, float r, float b, float t, float zn, float zf)
{
    D3DXMatrixOrthoOffCenterLH(X(this), l, r, b, t, zn, zf);
    return *this;
}

CMatrix& CMatrix::Shadow(const CVector4* light, const CPlane* plane)
{
    // Flattens geometry onto plane as cast from light.
    D3DXMatrixShadow(X(this), X(light), X(plane));
    return *this;
}

CMatrix& CMatrix::Reflect(const CPlane* plane)
{
    // Mirrors geometry through plane.
    D3DXMatrixReflect(X(this), X(plane));
    return *this;
}
}
}
