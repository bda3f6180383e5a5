/*
 * Four-float vector type whose members are plain component-wise arithmetic written inline, while
 * the members declared without a body are carried out in CVector4.cpp through D3DX. Members that
 * take pointers write into this and return *this, so calls chain, and their one-operand forms use
 * this as the first input. The operators return new values instead.
 */
#ifndef QUENDRAL_CVECTOR4_H
#define QUENDRAL_CVECTOR4_H

#include "QuendralExport.h"

namespace Quendral
{
namespace Kernal
{
// Only pointers to CMatrix appear here, so a forward declaration is enough and the header need not
// include the matrix type.
class CMatrix;

// Homogeneous vector; the layout of D3DXVECTOR4.
class QUENDRAL_API CVector4
{
public:
    // The four floats must stay in this order with nothing between them: the float* conversions
    // hand out &x as a four-element array, and the D3DX calls read the object as a D3DXVECTOR4.
    float x, y, z, w;

    // Leaves the components uninitialised.
    CVector4() {}
    // Reads f[0] to f[3], so f must point at four or more floats.
    CVector4(const float* f) : x(f[0]), y(f[1]), z(f[2]), w(f[3]) {}
    CVector4(float x_, float y_, float z_, float w_) : x(x_), y(y_), z(z_), w(w_) {}

    operator float*() { return &x; }
    operator const float*() const { return &x; }

    CVector4& operator+=(const CVector4& v) { x += v.x; y += v.y; z += v.z; w += v.w; return *this; }
    CVector4& operator-=(const CVector4& v) { x -= v.x; y -= v.y; z -= v.z; w -= v.w; return *this; }
    CVector4& operator*=(float s) { x *= s; y *= s; z *= s; w *= s; return *this; }
    // Multiplies by the reciprocal, so dividing by 4 scales by 0.25; with IEEE floats an s of 0
    // gives infinities or NaN rather than an error.
    CVector4& operator/=(float s) { return *this *= 1.0f / s; }

    CVector4 operator+() const { return *this; }
    CVector4 operator-() const { return CVector4(-x, -y, -z, -w); }
    CVector4 operator+(const CVector4& v) const { return CVector4(x + v.x, y + v.y, z + v.z, w + v.w); }
    CVector4 operator-(const CVector4& v) const { return CVector4(x - v.x, y - v.y, z - v.z, w - v.w); }
    CVector4 operator*(float s) const { return CVector4(x * s, y * s, z * s, w * s); }
    CVector4 operator/(float s) const { return *this * (1.0f / s); }

    // Exact float comparison: values reached by different arithmetic may differ in the last bit
    // and compare unequal, and a NaN component makes the vectors unequal.
    bool operator==(const CVector4& v) const { return x == v.x && y == v.y && z == v.z && w == v.w; }
    bool operator!=(const CVector4& v) const { return !(*this == v); }

    float Length() const;
    // Avoids the square root, so comparing squared lengths orders vectors the same way Length
    // does, at less cost.
    float LengthSq() const { return x * x + y * y + z * z + w * w; }
    float Dot(const CVector4* v) const { return x * v->x + y * v->y + z * v->z + w * v->w; }

    CVector4& Add(const CVector4* a, const CVector4* b)
    {
        x = a->x + b->x;
        y = a->y + b->y;
        z = a->z + b->z;
        w = a->w + b->w;
        return *this;
    }
    // The one-argument arithmetic forms reuse the compound operators and change this in place.
    CVector4& Add(const CVector4* a) { return *this += *a; }
    CVector4& Sub(const CVector4* a, const CVector4* b)
    {
        x = a->x - b->x;
        y = a->y - b->y;
        z = a->z - b->z;
        w = a->w - b->w;
        return *this;
    }
    CVector4& Sub(const CVector4* a) { return *this -= *a; }
    CVector4& Scale(const CVector4* a, float s)
    {
        x = a->x * s;
        y = a->y * s;
        z = a->z * s;
        w = a->w * s;
        return *this;
    }
    CVector4& Scale(float s) { return *this *= s; }
    // Per component, the first operand's value when it is less (greater), else the second's.
    CVector4& Minimize(const CVector4* a, const CVector4* b)
    {
        x = a->x < b->x ? a->x : b->x;
        y = a->y < b->y ? a->y : b->y;
        z = a->z < b->z ? a->z : b->z;
        w = a->w < b->w ? a->w : b->w;
        return *this;
    }
    // Keeps the per-component minimum of this and a; applying it to many points leaves the low
    // corner of their bounding box. Example: this (1, 5, 2, 0) with a (3, 4, 2, -1) becomes (1, 4,
    // 2, -1).
    CVector4& Minimize(const CVector4* a) { return Minimize(this, a); }
    CVector4& Maximize(const CVector4* a, const CVector4* b)
    {
        x = a->x > b->x ? a->x : b->x;
        y = a->y > b->y ? a->y : b->y;
        z = a->z > b->z ? a->z : b->z;
        w = a->w > b->w ? a->w : b->w;
        return *this;
    }
    CVector4& Maximize(const CVector4* a) { return Maximize(this, a); }
    // this = a + s (b - a); the short form moves this toward b.
    CVector4& Lerp(const CVector4* a, const CVector4* b, float s)
    {
        // Example: a (0, 0, 0, 0), b (10, 20, 0, 4), s 0.25 gives (2.5, 5, 0, 1); s outside 0 to 1
        // extrapolates past a or b.
        x = a->x + s * (b->x - a->x);
        y = a->y + s * (b->y - a->y);
        z = a->z + s * (b->z - a->z);
        w = a->w + s * (b->w - a->w);
        return *this;
    }
    CVector4& Lerp(const CVector4* b, float s) { return Lerp(this, b, s); }

    // These call the D3DX function of the same name; the short forms take this as the first input.
    // The vector orthogonal to a, b and c.
    CVector4& Cross(const CVector4* a, const CVector4* b, const CVector4* c);
    // Uses this as the first of the three inputs and overwrites it with the result.
    CVector4& Cross(const CVector4* b, const CVector4* c);
    CVector4& Normalize(const CVector4* v);
    CVector4& Normalize();
    CVector4& Hermite(const CVector4* a, const CVector4* ta, const CVector4* b, const CVector4* tb, float s);
    CVector4& Hermite(const CVector4* ta, const CVector4* b, const CVector4* tb, float s);
    CVector4& CatmullRom(const CVector4* v0, const CVector4* v1, const CVector4* v2, const CVector4* v3, float s);
    CVector4& CatmullRom(const CVector4* v1, const CVector4* v2, const CVector4* v3, float s);
    CVector4& BaryCentric(const CVector4* v1, const CVector4* v2, const CVector4* v3, float f, float g);
    CVector4& BaryCentric(const CVector4* v2, const CVector4* v3, float f, float g);
    // Multiplies v as a row vector by the 4x4 matrix, keeping all four components; w is not
    // divided out.
    CVector4& Transform(const CVector4* v, const CMatrix* m);
    CVector4& Transform(const CMatrix* m);
};
}
}

#endif
