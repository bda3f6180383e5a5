#ifndef QUENDRAL_CVECTOR2_H
#define QUENDRAL_CVECTOR2_H

#include "QuendralExport.h"

namespace Quendral
{
namespace Kernal
{
class CMatrix;
class CVector4;

// 2D vector or texture coordinate; the layout of D3DXVECTOR2.
class QUENDRAL_API CVector2
{
public:
    float x, y;

    // Leaves the components uninitialised.
    CVector2() {}
    CVector2(const float* f) : x(f[0]), y(f[1]) {}
    CVector2(float x_, float y_) : x(x_), y(y_) {}

    operator float*() { return &x; }
    operator const float*() const { return &x; }

    CVector2& operator+=(const CVector2& v) { x += v.x; y += v.y; return *this; }
    CVector2& operator-=(const CVector2& v) { x -= v.x; y -= v.y; return *this; }
    CVector2& operator*=(float s) { x *= s; y *= s; return *this; }
    CVector2& operator/=(float s) { return *this *= 1.0f / s; }

    CVector2 operator+() const { return *this; }
    CVector2 operator-() const { return CVector2(-x, -y); }
    CVector2 operator+(const CVector2& v) const { return CVector2(x + v.x, y + v.y); }
    CVector2 operator-(const CVector2& v) const { return CVector2(x - v.x, y - v.y); }
    CVector2 operator*(float s) const { return CVector2(x * s, y * s); }
    CVector2 operator/(float s) const { return *this * (1.0f / s); }

    bool operator==(const CVector2& v) const { return x == v.x && y == v.y; }
    bool operator!=(const CVector2& v) const { return !(*this == v); }

    float Length() const;
    float LengthSq() const { return x * x + y * y; }
    float Dot(const CVector2* v) const { return x * v->x + y * v->y; }

    CVector2& Add(const CVector2* a, const CVector2* b) { x = a->x + b->x; y = a->y + b->y; return *this; }
    CVector2& Add(const CVector2* a) { return *this += *a; }
    CVector2& Sub(const CVector2* a, const CVector2* b) { x = a->x - b->x; y = a->y - b->y; return *this; }
    CVector2& Sub(const CVector2* a) { return *this -= *a; }
    CVector2& Scale(const CVector2* a, float s) { x = a->x * s; y = a->y * s; return *this; }
    CVector2& Scale(float s) { return *this *= s; }
    // Per component, the first operand's value when it is less (greater), else the second's.
    CVector2& Minimize(const CVector2* a, const CVector2* b)
    {
        x = a->x < b->x ? a->x : b->x;
        y = a->y < b->y ? a->y : b->y;
        return *this;
    }
    CVector2& Minimize(const CVector2* a) { return Minimize(this, a); }
    CVector2& Maximize(const CVector2* a, const CVector2* b)
    {
        x = a->x > b->x ? a->x : b->x;
        y = a->y > b->y ? a->y : b->y;
        return *this;
    }
    CVector2& Maximize(const CVector2* a) { return Maximize(this, a); }
    // this = a + s (b - a); the short form moves this toward b.
    CVector2& Lerp(const CVector2* a, const CVector2* b, float s)
    {
        x = a->x + s * (b->x - a->x);
        y = a->y + s * (b->y - a->y);
        return *this;
    }
    CVector2& Lerp(const CVector2* b, float s) { return Lerp(this, b, s); }

    // z of the 3D cross product of this and v.
    float CCW(const CVector2* v) const { return x * v->y - y * v->x; }

    // These call the D3DX function of the same name; the short forms take this as the first input.
    CVector2& Normalize(const CVector2* v);
    CVector2& Normalize();
    CVector2& Hermite(const CVector2* a, const CVector2* ta, const CVector2* b, const CVector2* tb, float s);
    CVector2& Hermite(const CVector2* ta, const CVector2* b, const CVector2* tb, float s);
    CVector2& CatmullRom(const CVector2* v0, const CVector2* v1, const CVector2* v2, const CVector2* v3, float s);
    CVector2& CatmullRom(const CVector2* v1, const CVector2* v2, const CVector2* v3, float s);
    CVector2& BaryCentric(const CVector2* v1, const CVector2* v2, const CVector2* v3, float f, float g);
    CVector2& BaryCentric(const CVector2* v2, const CVector2* v3, float f, float g);
    CVector2& TransformCoord(const CVector2* v, const CMatrix* m);
    CVector2& TransformCoord(const CMatrix* m);
    CVector2& TransformNormal(const CVector2* v, const CMatrix* m);
    CVector2& TransformNormal(const CMatrix* m);
    // (v.x, v.y, 0, 1) x m into out; the object itself is not used.
    static CVector4* Transform(CVector4* out, const CVector2* v, const CMatrix* m);
};
}
}

#endif
