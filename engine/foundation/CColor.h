#ifndef QUENDRAL_CCOLOR_H
#define QUENDRAL_CCOLOR_H

#include <windef.h>
#include <d3dx8math_types.h>

#include "QuendralExport.h"

namespace Quendral
{
namespace Kernal
{
// Colour channels r, g, b, a (alpha), nominally 0 to 1; the layout of D3DCOLORVALUE and
// D3DXCOLOR. Every operation includes alpha unless it says otherwise.
class QUENDRAL_API CColor
{
public:
    float r, g, b, a;

    // Leaves the channels uninitialised.
    CColor() {}
    // From an ARGB word: alpha in the top byte, then red, green, blue.
    CColor(DWORD argb);
    CColor(const float* f) : r(f[0]), g(f[1]), b(f[2]), a(f[3]) {}
    CColor(float r_, float g_, float b_, float a_) : r(r_), g(g_), b(b_), a(a_) {}

    // To an ARGB word: a channel of 1 or more gives 255, 0 or less (or not a number) 0,
    // anything between value x 255 + 0.5 truncated.
    operator DWORD() const;
    operator float*() { return &r; }
    operator const float*() const { return &r; }
    operator D3DCOLORVALUE*() { return reinterpret_cast<D3DCOLORVALUE*>(this); }
    operator const D3DCOLORVALUE*() const { return reinterpret_cast<const D3DCOLORVALUE*>(this); }
    operator D3DCOLORVALUE&() { return *reinterpret_cast<D3DCOLORVALUE*>(this); }
    operator const D3DCOLORVALUE&() const { return *reinterpret_cast<const D3DCOLORVALUE*>(this); }

    CColor& operator+=(const CColor& c) { r += c.r; g += c.g; b += c.b; a += c.a; return *this; }
    CColor& operator-=(const CColor& c) { r -= c.r; g -= c.g; b -= c.b; a -= c.a; return *this; }
    CColor& operator*=(float s) { r *= s; g *= s; b *= s; a *= s; return *this; }
    CColor& operator/=(float s) { return *this *= 1.0f / s; }

    CColor operator+() const { return *this; }
    CColor operator-() const { return CColor(-r, -g, -b, -a); }
    CColor operator+(const CColor& c) const { return CColor(r + c.r, g + c.g, b + c.b, a + c.a); }
    CColor operator-(const CColor& c) const { return CColor(r - c.r, g - c.g, b - c.b, a - c.a); }
    CColor operator*(float s) const { return CColor(r * s, g * s, b * s, a * s); }
    CColor operator/(float s) const { return *this * (1.0f / s); }

    bool operator==(const CColor& c) const { return r == c.r && g == c.g && b == c.b && a == c.a; }
    bool operator!=(const CColor& c) const { return !(*this == c); }

    CColor& Add(const CColor* x, const CColor* y)
    {
        r = x->r + y->r;
        g = x->g + y->g;
        b = x->b + y->b;
        a = x->a + y->a;
        return *this;
    }
    CColor& Add(const CColor* x) { return *this += *x; }
    CColor& Sub(const CColor* x, const CColor* y)
    {
        r = x->r - y->r;
        g = x->g - y->g;
        b = x->b - y->b;
        a = x->a - y->a;
        return *this;
    }
    CColor& Sub(const CColor* x) { return *this -= *x; }
    CColor& Scale(const CColor* x, float s)
    {
        r = x->r * s;
        g = x->g * s;
        b = x->b * s;
        a = x->a * s;
        return *this;
    }
    CColor& Scale(float s) { return *this *= s; }
    // this = x + s (y - x); the short form moves this toward y.
    CColor& Lerp(const CColor* x, const CColor* y, float s)
    {
        r = x->r + s * (y->r - x->r);
        g = x->g + s * (y->g - x->g);
        b = x->b + s * (y->b - x->b);
        a = x->a + s * (y->a - x->a);
        return *this;
    }
    CColor& Lerp(const CColor* y, float s) { return Lerp(this, y, s); }
    // 1 - r, 1 - g, 1 - b; alpha kept.
    CColor& Negative(const CColor* c)
    {
        r = 1.0f - c->r;
        g = 1.0f - c->g;
        b = 1.0f - c->b;
        a = c->a;
        return *this;
    }
    CColor& Negative() { return Negative(this); }
    CColor& Modulate(const CColor* x, const CColor* y)
    {
        r = x->r * y->r;
        g = x->g * y->g;
        b = x->b * y->b;
        a = x->a * y->a;
        return *this;
    }
    CColor& Modulate(const CColor* x) { return Modulate(this, x); }
};
}
}

#endif
