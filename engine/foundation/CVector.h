#ifndef QUENDRAL_CVECTOR_H
#define QUENDRAL_CVECTOR_H

#include "QuendralExport.h"

namespace Quendral
{
namespace Kernal
{
class CMatrix;
class CVector4;

// 3D point or direction (a row vector); the layout of D3DXVECTOR3.
class QUENDRAL_API CVector
{
public:
    float x, y, z;

    // Leaves the components uninitialised.
    CVector() {}
    CVector(const float* f) : x(f[0]), y(f[1]), z(f[2]) {}
    CVector(float x_, float y_, float z_) : x(x_), y(y_), z(z_) {}

    operator float*() { return &x; }
    operator const float*() const { return &x; }

    CVector& operator+=(const CVector& v) { x += v.x; y += v.y; z += v.z; return *this; }
    CVector& operator-=(const CVector& v) { x -= v.x; y -= v.y; z -= v.z; return *this; }
    CVector& operator*=(float s) { x *= s; y *= s; z *= s; return *this; }
    CVector& operator/=(float s) { return *this *= 1.0f / s; }

    CVector operator+() const { return *this; }
    CVector operator-() const { return CVector(-x, -y, -z); }
    CVector operator+(const CVector& v) const { return CVector(x + v.x, y + v.y, z + v.z); }
    CVector operator-(const CVector& v) const { return CVector(x - v.x, y - v.y, z - v.z); }
    CVector operator*(float s) const { return CVector(x * s, y * s, z * s); }
    CVector operator/(float s) const { return *this * (1.0f / s); }

    bool operator==(const CVector& v) const { return x == v.x && y == v.y && z == v.z; }
    bool operator!=(const CVector& v) const { return !(*this == v); }

    float Length() const;
    float LengthSq() const { return x * x + y * y + z * z; }
    float Dot(const CVector* v) const { return x * v->x + y * v->y + z * v->z; }

    CVector& Add(const CVector* a, const CVector* b)
    {
        x = a->x + b->x;
        y = a->y + b->y;
        z = a->z + b->z;
        return *this;
    }
    CVector& Add(const CVector* a) { return *this += *a; }
    CVector& Sub(const CVector* a, const CVector* b)
    {
        x = a->x - b->x;
        y = a->y - b->y;
        z = a->z - b->z;
        return *this;
    }
    CVector& Sub(const CVector* a) { return *this -= *a; }
    CVector& Scale(const CVector* a, float s) { x = a->x * s; y = a->y * s; z = a->z * s; return *this; }
    CVector& Scale(float s) { return *this *= s; }
    // Per component, the first operand's value when it is less (greater), else the second's.
    CVector& Minimize(const CVector* a, const CVector* b)
    {
        x = a->x < b->x ? a->x : b->x;
        y = a->y < b->y ? a->y : b->y;
        z = a->z < b->z ? a->z : b->z;
        return *this;
    }
    CVector& Minimize(const CVector* a) { return Minimize(this, a); }
    CVector& Maximize(const CVector* a, const CVector* b)
    {
        x = a->x > b->x ? a->x : b->x;
        y = a->y > b->y ? a->y : b->y;
        z = a->z > b->z ? a->z : b->z;
        return *this;
    }
    CVector& Maximize(const CVector* a) { return Maximize(this, a); }
    // this = a + s (b - a); the short form moves this toward b.
    CVector& Lerp(const CVector* a, const CVector* b, float s)
    {
        x = a->x + s * (b->x - a->x);
        y = a->y + s * (b->y - a->y);
        z = a->z + s * (b->z - a->z);
        return *this;
    }
    CVector& Lerp(const CVector* b, float s) { return Lerp(this, b, s); }

    // this = a x b; both operands are read first, so this may be either of them.
    CVector& Cross(const CVector* a, const CVector* b)
    {
        float cx = a->y * b->z - a->z * b->y;
        float cy = a->z * b->x - a->x * b->z;
        float cz = a->x * b->y - a->y * b->x;
        x = cx;
        y = cy;
        z = cz;
        return *this;
    }
    CVector& Cross(const CVector* b) { return Cross(this, b); }

    // These call the D3DX function of the same name; the short forms take this as the first input.
    CVector& Normalize(const CVector* v);
    CVector& Normalize();
    CVector& Hermite(const CVector* a, const CVector* ta, const CVector* b, const CVector* tb, float s);
    CVector& Hermite(const CVector* ta, const CVector* b, const CVector* tb, float s);
    CVector& CatmullRom(const CVector* v0, const CVector* v1, const CVector* v2, const CVector* v3, float s);
    CVector& CatmullRom(const CVector* v1, const CVector* v2, const CVector* v3, float s);
    CVector& BaryCentric(const CVector* v1, const CVector* v2, const CVector* v3, float f, float g);
    CVector& BaryCentric(const CVector* v2, const CVector* v3, float f, float g);
    CVector& TransformCoord(const CVector* v, const CMatrix* m);
    CVector& TransformCoord(const CMatrix* m);
    CVector& TransformNormal(const CVector* v, const CMatrix* m);
    CVector& TransformNormal(const CMatrix* m);
    // (v.x, v.y, v.z, 1) x m into out; the object itself is not used.
    static CVector4* Transform(CVector4* out, const CVector* v, const CMatrix* m);
};
}
}

#endif
