/*
 * Defines value types for 2D, 3D and 4D vectors, 4 by 4 matrices, quaternions, planes and colours.
 * Each type is laid out as consecutive FLOATs and converts to a FLOAT pointer, so it can be handed
 * to code that expects a float array. The small component-wise helpers are inline and share one
 * pattern: they write into out and return out, so calls can be nested. The heavier routines are
 * only declared here and linked from elsewhere. The matrix and quaternion products are declared
 * inside their structs but defined at the end, after D3DXMatrixMultiply and
 * D3DXQuaternionMultiply, because they forward to those functions; colours pack to and from ARGB
 * words through a clamping byte conversion.
 */
#ifndef D3DX8MATH_H
#define D3DX8MATH_H

// D3DX 8 math: vectors, matrices, quaternions, planes and colours with the Direct3D
// memory layouts. Row vectors and row-major matrices: a point is transformed as v x M,
// the translation sits in the fourth row, and A x B applies A first.

#include <windows.h>
#include <math.h>
#include "d3dx8math_types.h"

// Float pi, used by the two angle conversion macros below.
#define D3DX_PI ((FLOAT)3.141592654f)
#define D3DX_1BYPI ((FLOAT)0.318309886f)
// Multiplies by pi / 180, so 180 gives D3DX_PI and 90 gives half of it. The argument appears once
// in the expansion, so any side effect in it runs once.
#define D3DXToRadian(degree) ((degree) * (D3DX_PI / 180.0f))
// The inverse of D3DXToRadian: D3DX_PI gives 180 and D3DX_PI / 2 gives 90, up to float rounding.
#define D3DXToDegree(radian) ((radian) * (180.0f / D3DX_PI))

struct D3DXMATRIX;

// Two consecutive FLOATs with value semantics. Each operator either builds a new vector or updates
// this one in place, and none of them checks for overflow or NaN.
struct D3DXVECTOR2
{
    FLOAT x, y;

    // Leaves x and y uninitialised, so a vector declared without arguments holds indeterminate
    // values until it is assigned.
    D3DXVECTOR2() {}
    // Reads f[0] and f[1], so f must point at two or more FLOATs.
    D3DXVECTOR2(CONST FLOAT* f) : x(f[0]), y(f[1]) {}
    D3DXVECTOR2(FLOAT fx, FLOAT fy) : x(fx), y(fy) {}

    // Returns &x so the vector can be passed as a FLOAT array of two; this relies on y directly
    // following x.
    operator FLOAT*() { return &x; }
    operator CONST FLOAT*() const { return &x; }

    D3DXVECTOR2& operator+=(CONST D3DXVECTOR2& v) { x += v.x; y += v.y; return *this; }
    D3DXVECTOR2& operator-=(CONST D3DXVECTOR2& v) { x -= v.x; y -= v.y; return *this; }
    D3DXVECTOR2& operator*=(FLOAT s) { x *= s; y *= s; return *this; }
    // Multiplies by the reciprocal instead of dividing, so a component can differ from x / s in
    // the last bit. An s of 0 gives infinite components, or NaN where the component is 0.
    D3DXVECTOR2& operator/=(FLOAT s) { return *this *= 1.0f / s; }

    D3DXVECTOR2 operator+() const { return *this; }
    D3DXVECTOR2 operator-() const { return D3DXVECTOR2(-x, -y); }

    D3DXVECTOR2 operator+(CONST D3DXVECTOR2& v) const { return D3DXVECTOR2(x + v.x, y + v.y); }
    D3DXVECTOR2 operator-(CONST D3DXVECTOR2& v) const { return D3DXVECTOR2(x - v.x, y - v.y); }
    D3DXVECTOR2 operator*(FLOAT s) const { return D3DXVECTOR2(x * s, y * s); }
    D3DXVECTOR2 operator/(FLOAT s) const { FLOAT r = 1.0f / s; return D3DXVECTOR2(x * r, y * r); }
    // Lets the scalar come first, as in 2 * v, and forwards to the member form so both orders give
    // identical bits.
    friend D3DXVECTOR2 operator*(FLOAT s, CONST D3DXVECTOR2& v) { return v * s; }

    // Exact float comparison: 0 and -0 compare equal, a NaN component makes a vector unequal even
    // to itself, and nearly equal results of different calculations compare unequal.
    BOOL operator==(CONST D3DXVECTOR2& v) const { return x == v.x && y == v.y; }
    BOOL operator!=(CONST D3DXVECTOR2& v) const { return !(*this == v); }
};

// Takes x, y and z from D3DVECTOR and adds only member functions, so a D3DXVECTOR3 can be passed
// by pointer or reference wherever a D3DVECTOR is expected.
struct D3DXVECTOR3 : public D3DVECTOR
{
    D3DXVECTOR3() {}
    // Assigns in the body because x, y and z belong to the base class and cannot be named in this
    // constructor's member initialiser list.
    D3DXVECTOR3(CONST FLOAT* f) { x = f[0]; y = f[1]; z = f[2]; }
    D3DXVECTOR3(CONST D3DVECTOR& v) { x = v.x; y = v.y; z = v.z; }
    D3DXVECTOR3(FLOAT fx, FLOAT fy, FLOAT fz) { x = fx; y = fy; z = fz; }

    operator FLOAT*() { return &x; }
    operator CONST FLOAT*() const { return &x; }

    D3DXVECTOR3& operator+=(CONST D3DXVECTOR3& v) { x += v.x; y += v.y; z += v.z; return *this; }
    D3DXVECTOR3& operator-=(CONST D3DXVECTOR3& v) { x -= v.x; y -= v.y; z -= v.z; return *this; }
    D3DXVECTOR3& operator*=(FLOAT s) { x *= s; y *= s; z *= s; return *this; }
    // Uses the same reciprocal multiply as the 2D form, so an s of 0 produces infinite or NaN
    // components.
    D3DXVECTOR3& operator/=(FLOAT s) { return *this *= 1.0f / s; }

    D3DXVECTOR3 operator+() const { return *this; }
    D3DXVECTOR3 operator-() const { return D3DXVECTOR3(-x, -y, -z); }

    D3DXVECTOR3 operator+(CONST D3DXVECTOR3& v) const { return D3DXVECTOR3(x + v.x, y + v.y, z + v.z); }
    D3DXVECTOR3 operator-(CONST D3DXVECTOR3& v) const { return D3DXVECTOR3(x - v.x, y - v.y, z - v.z); }
    D3DXVECTOR3 operator*(FLOAT s) const { return D3DXVECTOR3(x * s, y * s, z * s); }
    D3DXVECTOR3 operator/(FLOAT s) const { FLOAT r = 1.0f / s; return D3DXVECTOR3(x * r, y * r, z * r); }
    friend D3DXVECTOR3 operator*(FLOAT s, CONST D3DXVECTOR3& v) { return v * s; }

    BOOL operator==(CONST D3DXVECTOR3& v) const { return x == v.x && y == v.y && z == v.z; }
    BOOL operator!=(CONST D3DXVECTOR3& v) const { return !(*this == v); }
};

// Four-component homogeneous vector. The Vec2 and Vec3 Transform functions write into this type
// when the w of v x M is wanted without dividing by it.
struct D3DXVECTOR4
{
    FLOAT x, y, z, w;

    D3DXVECTOR4() {}
    D3DXVECTOR4(CONST FLOAT* f) : x(f[0]), y(f[1]), z(f[2]), w(f[3]) {}
    D3DXVECTOR4(FLOAT fx, FLOAT fy, FLOAT fz, FLOAT fw) : x(fx), y(fy), z(fz), w(fw) {}

    operator FLOAT*() { return &x; }
    operator CONST FLOAT*() const { return &x; }

    D3DXVECTOR4& operator+=(CONST D3DXVECTOR4& v) { x += v.x; y += v.y; z += v.z; w += v.w; return *this; }
    D3DXVECTOR4& operator-=(CONST D3DXVECTOR4& v) { x -= v.x; y -= v.y; z -= v.z; w -= v.w; return *this; }
    D3DXVECTOR4& operator*=(FLOAT s) { x *= s; y *= s; z *= s; w *= s; return *this; }
    D3DXVECTOR4& operator/=(FLOAT s) { return *this *= 1.0f / s; }

    D3DXVECTOR4 operator+() const { return *this; }
    D3DXVECTOR4 operator-() const { return D3DXVECTOR4(-x, -y, -z, -w); }

    D3DXVECTOR4 operator+(CONST D3DXVECTOR4& v) const { return D3DXVECTOR4(x + v.x, y + v.y, z + v.z, w + v.w); }
    D3DXVECTOR4 operator-(CONST D3DXVECTOR4& v) const { return D3DXVECTOR4(x - v.x, y - v.y, z - v.z, w - v.w); }
    D3DXVECTOR4 operator*(FLOAT s) const { return D3DXVECTOR4(x * s, y * s, z * s, w * s); }
    // Computes the reciprocal once and reuses it for all four components.
    D3DXVECTOR4 operator/(FLOAT s) const { FLOAT r = 1.0f / s; return D3DXVECTOR4(x * r, y * r, z * r, w * r); }
    friend D3DXVECTOR4 operator*(FLOAT s, CONST D3DXVECTOR4& v) { return v * s; }

    BOOL operator==(CONST D3DXVECTOR4& v) const { return x == v.x && y == v.y && z == v.z && w == v.w; }
    BOOL operator!=(CONST D3DXVECTOR4& v) const { return !(*this == v); }
};

// Adds constructors and operators to D3DMATRIX. Its _11 to _44 fields and its m array are treated
// here as the same sixteen row-major FLOATs, and the loops walk them as one array starting at
// &_11.
struct D3DXMATRIX : public D3DMATRIX
{
    // Leaves all sixteen elements uninitialised; call D3DXMatrixIdentity or assign the matrix
    // before reading it.
    D3DXMATRIX() {}
    // Copies sixteen floats in row order: f[0] to f[3] become the first row, and f[12] to f[14]
    // become the translation.
    D3DXMATRIX(CONST FLOAT* f)
    {
        for (int i = 0; i < 16; ++i)
            (&_11)[i] = f[i];
    }
    D3DXMATRIX(CONST D3DMATRIX& mat) : D3DMATRIX(mat) {}
    // The arguments are given row by row, so under the row-vector convention the last line of
    // arguments (f41, f42, f43) carries the translation.
    D3DXMATRIX(FLOAT f11, FLOAT f12, FLOAT f13, FLOAT f14,
               FLOAT f21, FLOAT f22, FLOAT f23, FLOAT f24,
               FLOAT f31, FLOAT f32, FLOAT f33, FLOAT f34,
               FLOAT f41, FLOAT f42, FLOAT f43, FLOAT f44)
    {
        _11 = f11; _12 = f12; _13 = f13; _14 = f14;
        _21 = f21; _22 = f22; _23 = f23; _24 = f24;
        _31 = f31; _32 = f32; _33 = f33; _34 = f34;
        _41 = f41; _42 = f42; _43 = f43; _44 = f44;
    }

    // Indexes m with no range check, so row and col must each be 0 to 3. The non-const form
    // returns a reference that can be assigned through.
    FLOAT& operator()(UINT row, UINT col) { return m[row][col]; }
    FLOAT operator()(UINT row, UINT col) const { return m[row][col]; }

    // &_11 is the first of sixteen consecutive floats, so the matrix can be passed as a FLOAT
    // array of sixteen in row order.
    operator FLOAT*() { return &_11; }
    operator CONST FLOAT*() const { return &_11; }

    // Defined at the end of the header, after D3DXMatrixMultiply is declared. m *= n sets m to m x
    // n, so n's transformation is applied after m's.
    inline D3DXMATRIX& operator*=(CONST D3DXMATRIX& mat);
    D3DXMATRIX& operator+=(CONST D3DXMATRIX& mat)
    {
        // Works element by element over all sixteen entries, including the fourth column and the
        // translation row.
        for (int i = 0; i < 16; ++i)
            (&_11)[i] += (&mat._11)[i];
        return *this;
    }
    D3DXMATRIX& operator-=(CONST D3DXMATRIX& mat)
    {
        for (int i = 0; i < 16; ++i)
            (&_11)[i] -= (&mat._11)[i];
        return *this;
    }
    D3DXMATRIX& operator*=(FLOAT s)
    {
        for (int i = 0; i < 16; ++i)
            (&_11)[i] *= s;
        return *this;
    }
    // Scales by the reciprocal, so an s of 0 fills the matrix with infinities and NaNs.
    D3DXMATRIX& operator/=(FLOAT s) { return *this *= 1.0f / s; }

    D3DXMATRIX operator+() const { return *this; }
    // Negates by scaling with -1, which also flips the sign of zero entries to -0.
    D3DXMATRIX operator-() const { D3DXMATRIX r(*this); r *= -1.0f; return r; }

    // Also defined at the end. a * b is the transformation a followed by b, following the
    // row-vector order of this header.
    inline D3DXMATRIX operator*(CONST D3DXMATRIX& mat) const;
    D3DXMATRIX operator+(CONST D3DXMATRIX& mat) const { D3DXMATRIX r(*this); r += mat; return r; }
    D3DXMATRIX operator-(CONST D3DXMATRIX& mat) const { D3DXMATRIX r(*this); r -= mat; return r; }
    D3DXMATRIX operator*(FLOAT s) const { D3DXMATRIX r(*this); r *= s; return r; }
    D3DXMATRIX operator/(FLOAT s) const { D3DXMATRIX r(*this); r *= 1.0f / s; return r; }
    friend D3DXMATRIX operator*(FLOAT s, CONST D3DXMATRIX& mat) { return mat * s; }

    // Compares all sixteen entries exactly, in memory order, and returns at the first mismatch;
    // any NaN entry makes the result FALSE.
    BOOL operator==(CONST D3DXMATRIX& mat) const
    {
        for (int i = 0; i < 16; ++i)
            if ((&_11)[i] != (&mat._11)[i])
                return FALSE;
        return TRUE;
    }
    BOOL operator!=(CONST D3DXMATRIX& mat) const { return !(*this == mat); }
};

// w is the scalar part; the identity is 0, 0, 0, 1.
struct D3DXQUATERNION
{
    FLOAT x, y, z, w;

    // Leaves all four components uninitialised; D3DXQuaternionIdentity sets the no-rotation value.
    D3DXQUATERNION() {}
    D3DXQUATERNION(CONST FLOAT* f) : x(f[0]), y(f[1]), z(f[2]), w(f[3]) {}
    D3DXQUATERNION(FLOAT fx, FLOAT fy, FLOAT fz, FLOAT fw) : x(fx), y(fy), z(fz), w(fw) {}

    operator FLOAT*() { return &x; }
    operator CONST FLOAT*() const { return &x; }

    D3DXQUATERNION& operator+=(CONST D3DXQUATERNION& q) { x += q.x; y += q.y; z += q.z; w += q.w; return *this; }
    D3DXQUATERNION& operator-=(CONST D3DXQUATERNION& q) { x -= q.x; y -= q.y; z -= q.z; w -= q.w; return *this; }
    // Defined at the end through D3DXQuaternionMultiply, with this passed as both out and a, which
    // that function permits. q1 *= q2 leaves the rotation q1 followed by q2.
    inline D3DXQUATERNION& operator*=(CONST D3DXQUATERNION& q);
    D3DXQUATERNION& operator*=(FLOAT s) { x *= s; y *= s; z *= s; w *= s; return *this; }
    // The scalar forms treat the quaternion as a plain 4-vector, so they change its length; a unit
    // quaternion stays unit length only for s of 1 or -1.
    D3DXQUATERNION& operator/=(FLOAT s) { return *this *= 1.0f / s; }

    D3DXQUATERNION operator+() const { return *this; }
    // Negating all four components gives a quaternion that describes the same rotation.
    D3DXQUATERNION operator-() const { return D3DXQUATERNION(-x, -y, -z, -w); }

    D3DXQUATERNION operator+(CONST D3DXQUATERNION& q) const { return D3DXQUATERNION(x + q.x, y + q.y, z + q.z, w + q.w); }
    D3DXQUATERNION operator-(CONST D3DXQUATERNION& q) const { return D3DXQUATERNION(x - q.x, y - q.y, z - q.z, w - q.w); }
    inline D3DXQUATERNION operator*(CONST D3DXQUATERNION& q) const;
    D3DXQUATERNION operator*(FLOAT s) const { return D3DXQUATERNION(x * s, y * s, z * s, w * s); }
    D3DXQUATERNION operator/(FLOAT s) const { FLOAT r = 1.0f / s; return D3DXQUATERNION(x * r, y * r, z * r, w * r); }
    friend D3DXQUATERNION operator*(FLOAT s, CONST D3DXQUATERNION& q) { return q * s; }

    // Compares components exactly, so q and -q compare unequal even though they describe the same
    // rotation.
    BOOL operator==(CONST D3DXQUATERNION& q) const { return x == q.x && y == q.y && z == q.z && w == q.w; }
    BOOL operator!=(CONST D3DXQUATERNION& q) const { return !(*this == q); }
};

// The plane a x + b y + c z + d = 0.
struct D3DXPLANE
{
    FLOAT a, b, c, d;

    D3DXPLANE() {}
    D3DXPLANE(CONST FLOAT* f) : a(f[0]), b(f[1]), c(f[2]), d(f[3]) {}
    D3DXPLANE(FLOAT fa, FLOAT fb, FLOAT fc, FLOAT fd) : a(fa), b(fb), c(fc), d(fd) {}

    // Returns &a so the plane can be handed over as a FLOAT array of four in a, b, c, d order, the
    // same order in which D3DXPlaneDot pairs it with x, y, z, w.
    operator FLOAT*() { return &a; }
    operator CONST FLOAT*() const { return &a; }

    D3DXPLANE operator+() const { return *this; }
    // Keeps the same set of points, but swaps which side gives positive D3DXPlaneDotCoord values.
    D3DXPLANE operator-() const { return D3DXPLANE(-a, -b, -c, -d); }

    // Exact comparison, so (0, 1, 0, -2) and (0, 2, 0, -4) describe the same plane but compare
    // unequal.
    BOOL operator==(CONST D3DXPLANE& p) const { return a == p.a && b == p.b && c == p.c && d == p.d; }
    BOOL operator!=(CONST D3DXPLANE& p) const { return !(*this == p); }
};

// Colour channels, nominally 0 to 1. The DWORD forms are ARGB words (alpha in the top byte).
struct D3DXCOLOR
{
    FLOAT r, g, b, a;

    D3DXCOLOR() {}
    // Defined at the end; it unpacks each byte of the ARGB word into the range 0 to 1.
    inline D3DXCOLOR(DWORD argb);
    D3DXCOLOR(CONST FLOAT* f) : r(f[0]), g(f[1]), b(f[2]), a(f[3]) {}
    D3DXCOLOR(CONST D3DCOLORVALUE& c) : r(c.r), g(c.g), b(c.b), a(c.a) {}
    D3DXCOLOR(FLOAT fr, FLOAT fg, FLOAT fb, FLOAT fa) : r(fr), g(fg), b(fb), a(fa) {}

    // Defined at the end; it clamps each channel to 0 to 1 before packing, so out-of-range results
    // saturate instead of wrapping into a neighbouring byte.
    inline operator DWORD() const;
    operator FLOAT*() { return &r; }
    operator CONST FLOAT*() const { return &r; }
    // These casts read the four FLOATs starting at r as a D3DCOLORVALUE, which requires that type
    // to hold r, g, b and a in the same order with no padding. Writes through the non-const forms
    // change this colour.
    operator D3DCOLORVALUE*() { return reinterpret_cast<D3DCOLORVALUE*>(&r); }
    operator CONST D3DCOLORVALUE*() const { return reinterpret_cast<CONST D3DCOLORVALUE*>(&r); }
    operator D3DCOLORVALUE&() { return *reinterpret_cast<D3DCOLORVALUE*>(&r); }
    operator CONST D3DCOLORVALUE&() const { return *reinterpret_cast<CONST D3DCOLORVALUE*>(&r); }

    // The arithmetic never clamps, so sums and scales can leave the 0 to 1 range; only the DWORD
    // conversion clamps.
    D3DXCOLOR& operator+=(CONST D3DXCOLOR& c) { r += c.r; g += c.g; b += c.b; a += c.a; return *this; }
    D3DXCOLOR& operator-=(CONST D3DXCOLOR& c) { r -= c.r; g -= c.g; b -= c.b; a -= c.a; return *this; }
    D3DXCOLOR& operator*=(FLOAT s) { r *= s; g *= s; b *= s; a *= s; return *this; }
    D3DXCOLOR& operator/=(FLOAT s) { return *this *= 1.0f / s; }

    D3DXCOLOR operator+() const { return *this; }
    D3DXCOLOR operator-() const { return D3DXCOLOR(-r, -g, -b, -a); }

    D3DXCOLOR operator+(CONST D3DXCOLOR& c) const { return D3DXCOLOR(r + c.r, g + c.g, b + c.b, a + c.a); }
    D3DXCOLOR operator-(CONST D3DXCOLOR& c) const { return D3DXCOLOR(r - c.r, g - c.g, b - c.b, a - c.a); }
    D3DXCOLOR operator*(FLOAT s) const { return D3DXCOLOR(r * s, g * s, b * s, a * s); }
    D3DXCOLOR operator/(FLOAT s) const { FLOAT q = 1.0f / s; return D3DXCOLOR(r * q, g * q, b * q, a * q); }
    friend D3DXCOLOR operator*(FLOAT s, CONST D3DXCOLOR& c) { return c * s; }

    // Exact channel comparison, so two colours that pack to the same DWORD can still compare
    // unequal.
    BOOL operator==(CONST D3DXCOLOR& c) const { return r == c.r && g == c.g && b == c.b && a == c.a; }
    BOOL operator!=(CONST D3DXCOLOR& c) const { return !(*this == c); }
};

// ---- 2D vectors ----

inline FLOAT D3DXVec2Length(CONST D3DXVECTOR2* v) { return sqrtf(v->x * v->x + v->y * v->y); }
// Skips the square root. Compare the result with a squared threshold instead: a length below 2
// means a LengthSq below 4.
inline FLOAT D3DXVec2LengthSq(CONST D3DXVECTOR2* v) { return v->x * v->x + v->y * v->y; }
// Positive when the angle between a and b is under 90 degrees, zero when they are perpendicular,
// and negative beyond that.
inline FLOAT D3DXVec2Dot(CONST D3DXVECTOR2* a, CONST D3DXVECTOR2* b) { return a->x * b->x + a->y * b->y; }
// z of the 3D cross product of a and b.
inline FLOAT D3DXVec2CCW(CONST D3DXVECTOR2* a, CONST D3DXVECTOR2* b) { return a->x * b->y - a->y * b->x; }
// Works component by component, and each output component reads only the matching components of a
// and b before it is written, so out may be a or b.
inline D3DXVECTOR2* D3DXVec2Add(D3DXVECTOR2* out, CONST D3DXVECTOR2* a, CONST D3DXVECTOR2* b)
{
    out->x = a->x + b->x; out->y = a->y + b->y; return out;
}
inline D3DXVECTOR2* D3DXVec2Subtract(D3DXVECTOR2* out, CONST D3DXVECTOR2* a, CONST D3DXVECTOR2* b)
{
    out->x = a->x - b->x; out->y = a->y - b->y; return out;
}
// Takes b's component unless a's is strictly smaller, so ties and NaN comparisons take b: a = (1,
// NaN) and b = (2, 5) give (1, 5).
inline D3DXVECTOR2* D3DXVec2Minimize(D3DXVECTOR2* out, CONST D3DXVECTOR2* a, CONST D3DXVECTOR2* b)
{
    out->x = a->x < b->x ? a->x : b->x; out->y = a->y < b->y ? a->y : b->y; return out;
}
// Follows the same tie and NaN rule as Minimize: b's component wins unless a's is strictly
// greater.
inline D3DXVECTOR2* D3DXVec2Maximize(D3DXVECTOR2* out, CONST D3DXVECTOR2* a, CONST D3DXVECTOR2* b)
{
    out->x = a->x > b->x ? a->x : b->x; out->y = a->y > b->y ? a->y : b->y; return out;
}
inline D3DXVECTOR2* D3DXVec2Scale(D3DXVECTOR2* out, CONST D3DXVECTOR2* v, FLOAT s)
{
    out->x = v->x * s; out->y = v->y * s; return out;
}
// Computes a + s (b - a): s of 0 gives a, and a = (0, 10), b = (4, 20), s = 0.25 give (1, 12.5).
// An s outside 0 to 1 extrapolates, and an s of 1 may differ from b by rounding.
inline D3DXVECTOR2* D3DXVec2Lerp(D3DXVECTOR2* out, CONST D3DXVECTOR2* a, CONST D3DXVECTOR2* b, FLOAT s)
{
    out->x = a->x + s * (b->x - a->x); out->y = a->y + s * (b->y - a->y); return out;
}

// A zero vector normalises to zero.
WINBASEAPI D3DXVECTOR2* WINAPI D3DXVec2Normalize(D3DXVECTOR2* out, CONST D3DXVECTOR2* v);
// Hermite spline from v1 (tangent t1) to v2 (tangent t2) at s in 0 to 1.
WINBASEAPI D3DXVECTOR2* WINAPI D3DXVec2Hermite(D3DXVECTOR2* out, CONST D3DXVECTOR2* v1, CONST D3DXVECTOR2* t1,
                                               CONST D3DXVECTOR2* v2, CONST D3DXVECTOR2* t2, FLOAT s);
// Catmull-Rom spline between v1 and v2 at s, with v0 and v3 as the outer control points.
WINBASEAPI D3DXVECTOR2* WINAPI D3DXVec2CatmullRom(D3DXVECTOR2* out, CONST D3DXVECTOR2* v0, CONST D3DXVECTOR2* v1,
                                                  CONST D3DXVECTOR2* v2, CONST D3DXVECTOR2* v3, FLOAT s);
// v1 + f (v2 - v1) + g (v3 - v1).
WINBASEAPI D3DXVECTOR2* WINAPI D3DXVec2BaryCentric(D3DXVECTOR2* out, CONST D3DXVECTOR2* v1, CONST D3DXVECTOR2* v2,
                                                   CONST D3DXVECTOR2* v3, FLOAT f, FLOAT g);
// (x, y, 0, 1) x m.
WINBASEAPI D3DXVECTOR4* WINAPI D3DXVec2Transform(D3DXVECTOR4* out, CONST D3DXVECTOR2* v, CONST D3DXMATRIX* m);
// (x, y, 0, 1) x m, divided by the resulting w.
WINBASEAPI D3DXVECTOR2* WINAPI D3DXVec2TransformCoord(D3DXVECTOR2* out, CONST D3DXVECTOR2* v, CONST D3DXMATRIX* m);
// (x, y, 0, 0) x m: the translation row is left out.
WINBASEAPI D3DXVECTOR2* WINAPI D3DXVec2TransformNormal(D3DXVECTOR2* out, CONST D3DXVECTOR2* v, CONST D3DXMATRIX* m);

// ---- 3D vectors ----

inline FLOAT D3DXVec3Length(CONST D3DXVECTOR3* v) { return sqrtf(v->x * v->x + v->y * v->y + v->z * v->z); }
inline FLOAT D3DXVec3LengthSq(CONST D3DXVECTOR3* v) { return v->x * v->x + v->y * v->y + v->z * v->z; }
// For unit vectors this is the cosine of the angle between them: (1, 0, 0) and (0, 1, 0) give 0.
inline FLOAT D3DXVec3Dot(CONST D3DXVECTOR3* a, CONST D3DXVECTOR3* b) { return a->x * b->x + a->y * b->y + a->z * b->z; }
// Reads both operands before writing, so out may be a or b.
inline D3DXVECTOR3* D3DXVec3Cross(D3DXVECTOR3* out, CONST D3DXVECTOR3* a, CONST D3DXVECTOR3* b)
{
    // Example: a = (1, 0, 0) and b = (0, 1, 0) give (0, 0, 1). Swapping a and b negates the
    // result.
    FLOAT x = a->y * b->z - a->z * b->y;
    FLOAT y = a->z * b->x - a->x * b->z;
    FLOAT z = a->x * b->y - a->y * b->x;
    out->x = x; out->y = y; out->z = z;
    return out;
}
inline D3DXVECTOR3* D3DXVec3Add(D3DXVECTOR3* out, CONST D3DXVECTOR3* a, CONST D3DXVECTOR3* b)
{
    out->x = a->x + b->x; out->y = a->y + b->y; out->z = a->z + b->z; return out;
}
inline D3DXVECTOR3* D3DXVec3Subtract(D3DXVECTOR3* out, CONST D3DXVECTOR3* a, CONST D3DXVECTOR3* b)
{
    out->x = a->x - b->x; out->y = a->y - b->y; out->z = a->z - b->z; return out;
}
// Applied pairwise over a set of points, this yields the smallest corner of their axis-aligned
// bounds; it keeps the same tie and NaN rule as the 2D form.
inline D3DXVECTOR3* D3DXVec3Minimize(D3DXVECTOR3* out, CONST D3DXVECTOR3* a, CONST D3DXVECTOR3* b)
{
    out->x = a->x < b->x ? a->x : b->x;
    out->y = a->y < b->y ? a->y : b->y;
    out->z = a->z < b->z ? a->z : b->z;
    return out;
}
inline D3DXVECTOR3* D3DXVec3Maximize(D3DXVECTOR3* out, CONST D3DXVECTOR3* a, CONST D3DXVECTOR3* b)
{
    out->x = a->x > b->x ? a->x : b->x;
    out->y = a->y > b->y ? a->y : b->y;
    out->z = a->z > b->z ? a->z : b->z;
    return out;
}
inline D3DXVECTOR3* D3DXVec3Scale(D3DXVECTOR3* out, CONST D3DXVECTOR3* v, FLOAT s)
{
    out->x = v->x * s; out->y = v->y * s; out->z = v->z * s; return out;
}
// Interpolates each component independently with the same a + s (b - a) formula and the same
// extrapolation outside 0 to 1.
inline D3DXVECTOR3* D3DXVec3Lerp(D3DXVECTOR3* out, CONST D3DXVECTOR3* a, CONST D3DXVECTOR3* b, FLOAT s)
{
    out->x = a->x + s * (b->x - a->x);
    out->y = a->y + s * (b->y - a->y);
    out->z = a->z + s * (b->z - a->z);
    return out;
}

WINBASEAPI D3DXVECTOR3* WINAPI D3DXVec3Normalize(D3DXVECTOR3* out, CONST D3DXVECTOR3* v);
WINBASEAPI D3DXVECTOR3* WINAPI D3DXVec3Hermite(D3DXVECTOR3* out, CONST D3DXVECTOR3* v1, CONST D3DXVECTOR3* t1,
                                               CONST D3DXVECTOR3* v2, CONST D3DXVECTOR3* t2, FLOAT s);
WINBASEAPI D3DXVECTOR3* WINAPI D3DXVec3CatmullRom(D3DXVECTOR3* out, CONST D3DXVECTOR3* v0, CONST D3DXVECTOR3* v1,
                                                  CONST D3DXVECTOR3* v2, CONST D3DXVECTOR3* v3, FLOAT s);
WINBASEAPI D3DXVECTOR3* WINAPI D3DXVec3BaryCentric(D3DXVECTOR3* out, CONST D3DXVECTOR3* v1, CONST D3DXVECTOR3* v2,
                                                   CONST D3DXVECTOR3* v3, FLOAT f, FLOAT g);
// (x, y, z, 1) x m.
WINBASEAPI D3DXVECTOR4* WINAPI D3DXVec3Transform(D3DXVECTOR4* out, CONST D3DXVECTOR3* v, CONST D3DXMATRIX* m);
// (x, y, z, 1) x m, divided by the resulting w.
WINBASEAPI D3DXVECTOR3* WINAPI D3DXVec3TransformCoord(D3DXVECTOR3* out, CONST D3DXVECTOR3* v, CONST D3DXMATRIX* m);
// (x, y, z, 0) x m.
WINBASEAPI D3DXVECTOR3* WINAPI D3DXVec3TransformNormal(D3DXVECTOR3* out, CONST D3DXVECTOR3* v, CONST D3DXMATRIX* m);

// ---- 4D vectors ----

inline FLOAT D3DXVec4Length(CONST D3DXVECTOR4* v) { return sqrtf(v->x * v->x + v->y * v->y + v->z * v->z + v->w * v->w); }
inline FLOAT D3DXVec4LengthSq(CONST D3DXVECTOR4* v) { return v->x * v->x + v->y * v->y + v->z * v->z + v->w * v->w; }
// Includes w, so two points that both carry w of 1 give their 3D dot product plus 1.
inline FLOAT D3DXVec4Dot(CONST D3DXVECTOR4* a, CONST D3DXVECTOR4* b)
{
    return a->x * b->x + a->y * b->y + a->z * b->z + a->w * b->w;
}
inline D3DXVECTOR4* D3DXVec4Add(D3DXVECTOR4* out, CONST D3DXVECTOR4* a, CONST D3DXVECTOR4* b)
{
    out->x = a->x + b->x; out->y = a->y + b->y; out->z = a->z + b->z; out->w = a->w + b->w; return out;
}
inline D3DXVECTOR4* D3DXVec4Subtract(D3DXVECTOR4* out, CONST D3DXVECTOR4* a, CONST D3DXVECTOR4* b)
{
    out->x = a->x - b->x; out->y = a->y - b->y; out->z = a->z - b->z; out->w = a->w - b->w; return out;
}
// Includes w in the comparison, unlike the 3D form; ties and NaN again take b.
inline D3DXVECTOR4* D3DXVec4Minimize(D3DXVECTOR4* out, CONST D3DXVECTOR4* a, CONST D3DXVECTOR4* b)
{
    out->x = a->x < b->x ? a->x : b->x;
    out->y = a->y < b->y ? a->y : b->y;
    out->z = a->z < b->z ? a->z : b->z;
    out->w = a->w < b->w ? a->w : b->w;
    return out;
}
inline D3DXVECTOR4* D3DXVec4Maximize(D3DXVECTOR4* out, CONST D3DXVECTOR4* a, CONST D3DXVECTOR4* b)
{
    out->x = a->x > b->x ? a->x : b->x;
    out->y = a->y > b->y ? a->y : b->y;
    out->z = a->z > b->z ? a->z : b->z;
    out->w = a->w > b->w ? a->w : b->w;
    return out;
}
inline D3DXVECTOR4* D3DXVec4Scale(D3DXVECTOR4* out, CONST D3DXVECTOR4* v, FLOAT s)
{
    out->x = v->x * s; out->y = v->y * s; out->z = v->z * s; out->w = v->w * s; return out;
}
// Interpolates w as well, so lerping between a point (w 1) and a direction (w 0) gives an
// intermediate w.
inline D3DXVECTOR4* D3DXVec4Lerp(D3DXVECTOR4* out, CONST D3DXVECTOR4* a, CONST D3DXVECTOR4* b, FLOAT s)
{
    out->x = a->x + s * (b->x - a->x);
    out->y = a->y + s * (b->y - a->y);
    out->z = a->z + s * (b->z - a->z);
    out->w = a->w + s * (b->w - a->w);
    return out;
}

// The vector orthogonal to v1, v2 and v3 (the cofactor expansion of the 4 by 4 determinant
// whose first row is the basis); out may be any of the operands.
WINBASEAPI D3DXVECTOR4* WINAPI D3DXVec4Cross(D3DXVECTOR4* out, CONST D3DXVECTOR4* v1, CONST D3DXVECTOR4* v2,
                                             CONST D3DXVECTOR4* v3);
WINBASEAPI D3DXVECTOR4* WINAPI D3DXVec4Normalize(D3DXVECTOR4* out, CONST D3DXVECTOR4* v);
WINBASEAPI D3DXVECTOR4* WINAPI D3DXVec4Hermite(D3DXVECTOR4* out, CONST D3DXVECTOR4* v1, CONST D3DXVECTOR4* t1,
                                               CONST D3DXVECTOR4* v2, CONST D3DXVECTOR4* t2, FLOAT s);
WINBASEAPI D3DXVECTOR4* WINAPI D3DXVec4CatmullRom(D3DXVECTOR4* out, CONST D3DXVECTOR4* v0, CONST D3DXVECTOR4* v1,
                                                  CONST D3DXVECTOR4* v2, CONST D3DXVECTOR4* v3, FLOAT s);
WINBASEAPI D3DXVECTOR4* WINAPI D3DXVec4BaryCentric(D3DXVECTOR4* out, CONST D3DXVECTOR4* v1, CONST D3DXVECTOR4* v2,
                                                   CONST D3DXVECTOR4* v3, FLOAT f, FLOAT g);
WINBASEAPI D3DXVECTOR4* WINAPI D3DXVec4Transform(D3DXVECTOR4* out, CONST D3DXVECTOR4* v, CONST D3DXMATRIX* m);

// ---- Matrices ----

inline D3DXMATRIX* D3DXMatrixIdentity(D3DXMATRIX* out)
{
    // Writes all sixteen entries, so out need not be initialised first; the result has 1 on the
    // diagonal and 0 everywhere else.
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j)
            out->m[i][j] = i == j ? 1.0f : 0.0f;
    return out;
}
inline BOOL D3DXMatrixIsIdentity(CONST D3DXMATRIX* m)
{
    // Exact test: a matrix that carries rounding error, such as 0.99999994 on the diagonal,
    // returns FALSE. The loop returns at the first entry that differs.
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j)
            if (m->m[i][j] != (i == j ? 1.0f : 0.0f))
                return FALSE;
    return TRUE;
}

WINBASEAPI FLOAT WINAPI D3DXMatrixfDeterminant(CONST D3DXMATRIX* m);
// out = a x b; out may be a or b.
WINBASEAPI D3DXMATRIX* WINAPI D3DXMatrixMultiply(D3DXMATRIX* out, CONST D3DXMATRIX* a, CONST D3DXMATRIX* b);
WINBASEAPI D3DXMATRIX* WINAPI D3DXMatrixTranspose(D3DXMATRIX* out, CONST D3DXMATRIX* m);
// Stores the determinant when asked for it. A singular matrix (determinant 0 or not finite)
// leaves out unchanged and returns null.
WINBASEAPI D3DXMATRIX* WINAPI D3DXMatrixInverse(D3DXMATRIX* out, FLOAT* determinant, CONST D3DXMATRIX* m);
WINBASEAPI D3DXMATRIX* WINAPI D3DXMatrixScaling(D3DXMATRIX* out, FLOAT sx, FLOAT sy, FLOAT sz);
WINBASEAPI D3DXMATRIX* WINAPI D3DXMatrixTranslation(D3DXMATRIX* out, FLOAT x, FLOAT y, FLOAT z);
// Rotations are clockwise when looking along the axis toward the origin.
WINBASEAPI D3DXMATRIX* WINAPI D3DXMatrixRotationX(D3DXMATRIX* out, FLOAT angle);
WINBASEAPI D3DXMATRIX* WINAPI D3DXMatrixRotationY(D3DXMATRIX* out, FLOAT angle);
WINBASEAPI D3DXMATRIX* WINAPI D3DXMatrixRotationZ(D3DXMATRIX* out, FLOAT angle);
// The axis need not be unit length.
WINBASEAPI D3DXMATRIX* WINAPI D3DXMatrixRotationAxis(D3DXMATRIX* out, CONST D3DXVECTOR3* axis, FLOAT angle);
WINBASEAPI D3DXMATRIX* WINAPI D3DXMatrixRotationQuaternion(D3DXMATRIX* out, CONST D3DXQUATERNION* q);
// Roll about Z, then pitch about X, then yaw about Y.
WINBASEAPI D3DXMATRIX* WINAPI D3DXMatrixRotationYawPitchRoll(D3DXMATRIX* out, FLOAT yaw, FLOAT pitch, FLOAT roll);
// Msc^-1 Msr^-1 Ms Msr Msc Mrc^-1 Mr Mrc Mt; a null argument stands for no transformation.
WINBASEAPI D3DXMATRIX* WINAPI D3DXMatrixTransformation(D3DXMATRIX* out, CONST D3DXVECTOR3* scalingCenter,
                                                       CONST D3DXQUATERNION* scalingRotation,
                                                       CONST D3DXVECTOR3* scaling, CONST D3DXVECTOR3* rotationCenter,
                                                       CONST D3DXQUATERNION* rotation,
                                                       CONST D3DXVECTOR3* translation);
// Ms Mrc^-1 Mr Mrc Mt with a uniform scaling; a null argument stands for no transformation.
WINBASEAPI D3DXMATRIX* WINAPI D3DXMatrixAffineTransformation(D3DXMATRIX* out, FLOAT scaling,
                                                             CONST D3DXVECTOR3* rotationCenter,
                                                             CONST D3DXQUATERNION* rotation,
                                                             CONST D3DXVECTOR3* translation);
WINBASEAPI D3DXMATRIX* WINAPI D3DXMatrixLookAtRH(D3DXMATRIX* out, CONST D3DXVECTOR3* eye, CONST D3DXVECTOR3* at,
                                                 CONST D3DXVECTOR3* up);
WINBASEAPI D3DXMATRIX* WINAPI D3DXMatrixLookAtLH(D3DXMATRIX* out, CONST D3DXVECTOR3* eye, CONST D3DXVECTOR3* at,
                                                 CONST D3DXVECTOR3* up);
// Projections map view depth zn to 0 and zf to 1.
WINBASEAPI D3DXMATRIX* WINAPI D3DXMatrixPerspectiveRH(D3DXMATRIX* out, FLOAT w, FLOAT h, FLOAT zn, FLOAT zf);
WINBASEAPI D3DXMATRIX* WINAPI D3DXMatrixPerspectiveLH(D3DXMATRIX* out, FLOAT w, FLOAT h, FLOAT zn, FLOAT zf);
WINBASEAPI D3DXMATRIX* WINAPI D3DXMatrixPerspectiveFovRH(D3DXMATRIX* out, FLOAT fovy, FLOAT aspect, FLOAT zn, FLOAT zf);
WINBASEAPI D3DXMATRIX* WINAPI D3DXMatrixPerspectiveFovLH(D3DXMATRIX* out, FLOAT fovy, FLOAT aspect, FLOAT zn, FLOAT zf);
WINBASEAPI D3DXMATRIX* WINAPI D3DXMatrixPerspectiveOffCenterRH(D3DXMATRIX* out, FLOAT l, FLOAT r, FLOAT b, FLOAT t,
                                                               FLOAT zn, FLOAT zf);
WINBASEAPI D3DXMATRIX* WINAPI D3DXMatrixPerspectiveOffCenterLH(D3DXMATRIX* out, FLOAT l, FLOAT r, FLOAT b, FLOAT t,
                                                               FLOAT zn, FLOAT zf);
WINBASEAPI D3DXMATRIX* WINAPI D3DXMatrixOrthoRH(D3DXMATRIX* out, FLOAT w, FLOAT h, FLOAT zn, FLOAT zf);
WINBASEAPI D3DXMATRIX* WINAPI D3DXMatrixOrthoLH(D3DXMATRIX* out, FLOAT w, FLOAT h, FLOAT zn, FLOAT zf);
WINBASEAPI D3DXMATRIX* WINAPI D3DXMatrixOrthoOffCenterRH(D3DXMATRIX* out, FLOAT l, FLOAT r, FLOAT b, FLOAT t, FLOAT zn,
                                                         FLOAT zf);
WINBASEAPI D3DXMATRIX* WINAPI D3DXMatrixOrthoOffCenterLH(D3DXMATRIX* out, FLOAT l, FLOAT r, FLOAT b, FLOAT t, FLOAT zn,
                                                         FLOAT zf);
// Flattens geometry onto the plane as seen from the light (w 0: directional, w 1: point).
WINBASEAPI D3DXMATRIX* WINAPI D3DXMatrixShadow(D3DXMATRIX* out, CONST D3DXVECTOR4* light, CONST D3DXPLANE* plane);
// Mirrors about the plane (normalised first).
WINBASEAPI D3DXMATRIX* WINAPI D3DXMatrixReflect(D3DXMATRIX* out, CONST D3DXPLANE* plane);

// ---- Quaternions ----

inline FLOAT D3DXQuaternionLength(CONST D3DXQUATERNION* q)
{
    // Treats the quaternion as a 4-vector; a quaternion that describes a pure rotation has length
    // 1.
    return sqrtf(q->x * q->x + q->y * q->y + q->z * q->z + q->w * q->w);
}
inline FLOAT D3DXQuaternionLengthSq(CONST D3DXQUATERNION* q)
{
    return q->x * q->x + q->y * q->y + q->z * q->z + q->w * q->w;
}
// The 4-vector dot product. A negative value means a and -b are the closer pair, even though b and
// -b describe the same rotation.
inline FLOAT D3DXQuaternionDot(CONST D3DXQUATERNION* a, CONST D3DXQUATERNION* b)
{
    return a->x * b->x + a->y * b->y + a->z * b->z + a->w * b->w;
}
// Sets (0, 0, 0, 1), the no-rotation value; multiplying by it leaves a quaternion unchanged.
inline D3DXQUATERNION* D3DXQuaternionIdentity(D3DXQUATERNION* out)
{
    out->x = out->y = out->z = 0.0f; out->w = 1.0f; return out;
}
// Exact test, so (0, 0, 0, -1) describes the same rotation but returns FALSE.
inline BOOL D3DXQuaternionIsIdentity(CONST D3DXQUATERNION* q)
{
    return q->x == 0.0f && q->y == 0.0f && q->z == 0.0f && q->w == 1.0f;
}
// Negates the vector part and keeps w; for a unit quaternion this is the inverse rotation, so (0,
// 0, 0.7071, 0.7071) becomes (0, 0, -0.7071, 0.7071). Each component is read before it is written,
// so out may be q.
inline D3DXQUATERNION* D3DXQuaternionConjugate(D3DXQUATERNION* out, CONST D3DXQUATERNION* q)
{
    out->x = -q->x; out->y = -q->y; out->z = -q->z; out->w = q->w; return out;
}

// The vector part as the axis (not normalised) and 2 acos(w) as the angle; either output may be null.
WINBASEAPI void WINAPI D3DXQuaternionToAxisAngle(CONST D3DXQUATERNION* q, D3DXVECTOR3* axis, FLOAT* angle);
// The rotation part of m, which must be orthonormal.
WINBASEAPI D3DXQUATERNION* WINAPI D3DXQuaternionRotationMatrix(D3DXQUATERNION* out, CONST D3DXMATRIX* m);
WINBASEAPI D3DXQUATERNION* WINAPI D3DXQuaternionRotationAxis(D3DXQUATERNION* out, CONST D3DXVECTOR3* axis, FLOAT angle);
WINBASEAPI D3DXQUATERNION* WINAPI D3DXQuaternionRotationYawPitchRoll(D3DXQUATERNION* out, FLOAT yaw, FLOAT pitch,
                                                                     FLOAT roll);
// The rotation a followed by the rotation b (the Hamilton product b a); out may be a or b.
WINBASEAPI D3DXQUATERNION* WINAPI D3DXQuaternionMultiply(D3DXQUATERNION* out, CONST D3DXQUATERNION* a,
                                                         CONST D3DXQUATERNION* b);
WINBASEAPI D3DXQUATERNION* WINAPI D3DXQuaternionNormalize(D3DXQUATERNION* out, CONST D3DXQUATERNION* q);
// Conjugate divided by the squared length.
WINBASEAPI D3DXQUATERNION* WINAPI D3DXQuaternionInverse(D3DXQUATERNION* out, CONST D3DXQUATERNION* q);
// For a unit quaternion (cos t, sin t v): (0, t v).
WINBASEAPI D3DXQUATERNION* WINAPI D3DXQuaternionLn(D3DXQUATERNION* out, CONST D3DXQUATERNION* q);
// For a pure quaternion (0, t v) with v unit length: (cos t, sin t v); w is ignored.
WINBASEAPI D3DXQUATERNION* WINAPI D3DXQuaternionExp(D3DXQUATERNION* out, CONST D3DXQUATERNION* q);
// Spherical interpolation along the shorter arc.
WINBASEAPI D3DXQUATERNION* WINAPI D3DXQuaternionSlerp(D3DXQUATERNION* out, CONST D3DXQUATERNION* a,
                                                      CONST D3DXQUATERNION* b, FLOAT t);
// Slerp(Slerp(q1, c, t), Slerp(a, b, t), 2 t (1 - t)).
WINBASEAPI D3DXQUATERNION* WINAPI D3DXQuaternionSquad(D3DXQUATERNION* out, CONST D3DXQUATERNION* q1,
                                                      CONST D3DXQUATERNION* a, CONST D3DXQUATERNION* b,
                                                      CONST D3DXQUATERNION* c, FLOAT t);
// Slerp(Slerp(q1, q2, f + g), Slerp(q1, q3, f + g), g / (f + g)); q1 when f + g is 0.
WINBASEAPI D3DXQUATERNION* WINAPI D3DXQuaternionBaryCentric(D3DXQUATERNION* out, CONST D3DXQUATERNION* q1,
                                                            CONST D3DXQUATERNION* q2, CONST D3DXQUATERNION* q3,
                                                            FLOAT f, FLOAT g);

// ---- Planes ----

inline FLOAT D3DXPlaneDot(CONST D3DXPLANE* p, CONST D3DXVECTOR4* v)
{
    // The full 4D dot product: pass a point with w 1 and a direction with w 0.
    return p->a * v->x + p->b * v->y + p->c * v->z + p->d * v->w;
}
inline FLOAT D3DXPlaneDotCoord(CONST D3DXPLANE* p, CONST D3DXVECTOR3* v)
{
    // Treats the point's w as 1. For the plane y = 2 stored as (0, 1, 0, -2), the point (5, 3, 0)
    // gives 1, so it lies on the side the normal points to; with a unit normal this value is the
    // signed distance.
    return p->a * v->x + p->b * v->y + p->c * v->z + p->d;
}
inline FLOAT D3DXPlaneDotNormal(CONST D3DXPLANE* p, CONST D3DXVECTOR3* v)
{
    // Treats w as 0, so d is left out and only the direction of v is measured against the normal;
    // a vector parallel to the plane gives 0.
    return p->a * v->x + p->b * v->y + p->c * v->z;
}

// Scales the plane so that its normal has unit length; a zero normal gives the zero plane.
WINBASEAPI D3DXPLANE* WINAPI D3DXPlaneNormalize(D3DXPLANE* out, CONST D3DXPLANE* p);
// Where the line through v1 and v2 meets the plane; null (out unchanged) when they are parallel.
WINBASEAPI D3DXVECTOR3* WINAPI D3DXPlaneIntersectLine(D3DXVECTOR3* out, CONST D3DXPLANE* p, CONST D3DXVECTOR3* v1,
                                                      CONST D3DXVECTOR3* v2);
WINBASEAPI D3DXPLANE* WINAPI D3DXPlaneFromPointNormal(D3DXPLANE* out, CONST D3DXVECTOR3* point,
                                                      CONST D3DXVECTOR3* normal);
// The plane through three points, normal (v2 - v1) x (v3 - v1) normalised.
WINBASEAPI D3DXPLANE* WINAPI D3DXPlaneFromPoints(D3DXPLANE* out, CONST D3DXVECTOR3* v1, CONST D3DXVECTOR3* v2,
                                                 CONST D3DXVECTOR3* v3);
// (a, b, c, d) x m; m must be the inverse transpose of the transformation of points.
WINBASEAPI D3DXPLANE* WINAPI D3DXPlaneTransform(D3DXPLANE* out, CONST D3DXPLANE* p, CONST D3DXMATRIX* m);

// ---- Colours ----

inline D3DXCOLOR* D3DXColorNegative(D3DXCOLOR* out, CONST D3DXCOLOR* c)
{
    // Inverts red, green and blue around 1 and keeps alpha: (0.2, 0.5, 1, 0.8) becomes (0.8, 0.5,
    // 0, 0.8).
    out->r = 1.0f - c->r; out->g = 1.0f - c->g; out->b = 1.0f - c->b; out->a = c->a; return out;
}
inline D3DXCOLOR* D3DXColorAdd(D3DXCOLOR* out, CONST D3DXCOLOR* a, CONST D3DXCOLOR* b)
{
    // Adds alpha as well and never clamps, so adding two bright colours gives channels above 1
    // until the DWORD conversion saturates them.
    out->r = a->r + b->r; out->g = a->g + b->g; out->b = a->b + b->b; out->a = a->a + b->a; return out;
}
inline D3DXCOLOR* D3DXColorSubtract(D3DXCOLOR* out, CONST D3DXCOLOR* a, CONST D3DXCOLOR* b)
{
    out->r = a->r - b->r; out->g = a->g - b->g; out->b = a->b - b->b; out->a = a->a - b->a; return out;
}
inline D3DXCOLOR* D3DXColorScale(D3DXCOLOR* out, CONST D3DXCOLOR* c, FLOAT s)
{
    // Scales alpha along with the colour channels, so halving a colour also halves its opacity.
    out->r = c->r * s; out->g = c->g * s; out->b = c->b * s; out->a = c->a * s; return out;
}
inline D3DXCOLOR* D3DXColorModulate(D3DXCOLOR* out, CONST D3DXCOLOR* a, CONST D3DXCOLOR* b)
{
    // Multiplies channel by channel, alpha included: white leaves b unchanged, and (0.5, 1, 1, 1)
    // halves b's red.
    out->r = a->r * b->r; out->g = a->g * b->g; out->b = a->b * b->b; out->a = a->a * b->a; return out;
}
inline D3DXCOLOR* D3DXColorLerp(D3DXCOLOR* out, CONST D3DXCOLOR* a, CONST D3DXCOLOR* b, FLOAT s)
{
    // Interpolates all four channels, alpha included, with the same a + s (b - a) formula as the
    // vector forms.
    out->r = a->r + s * (b->r - a->r);
    out->g = a->g + s * (b->g - a->g);
    out->b = a->b + s * (b->b - a->b);
    out->a = a->a + s * (b->a - a->a);
    return out;
}

// Moves each channel away from (s above 1) or toward (s below 1) the grey of the same
// luminance; alpha is kept.
WINBASEAPI D3DXCOLOR* WINAPI D3DXColorAdjustSaturation(D3DXCOLOR* out, CONST D3DXCOLOR* c, FLOAT s);
// Moves each channel away from or toward 0.5; alpha is kept.
WINBASEAPI D3DXCOLOR* WINAPI D3DXColorAdjustContrast(D3DXCOLOR* out, CONST D3DXCOLOR* c, FLOAT s);

// ---- Operators that need the functions above ----

inline D3DXMATRIX& D3DXMATRIX::operator*=(CONST D3DXMATRIX& mat)
{
    // Passes this as both out and a, which D3DXMatrixMultiply allows, so no temporary copy is
    // needed.
    D3DXMatrixMultiply(this, this, &mat);
    return *this;
}

inline D3DXMATRIX D3DXMATRIX::operator*(CONST D3DXMATRIX& mat) const
{
    // r starts uninitialised and is filled by D3DXMatrixMultiply with this x mat before it is
    // returned.
    D3DXMATRIX r;
    D3DXMatrixMultiply(&r, this, &mat);
    return r;
}

inline D3DXQUATERNION& D3DXQUATERNION::operator*=(CONST D3DXQUATERNION& q)
{
    // Passes this as both out and a, which D3DXQuaternionMultiply allows, so the result is the
    // rotation this followed by q.
    D3DXQuaternionMultiply(this, this, &q);
    return *this;
}

inline D3DXQUATERNION D3DXQUATERNION::operator*(CONST D3DXQUATERNION& q) const
{
    // r starts uninitialised and receives the rotation this followed by q.
    D3DXQUATERNION r;
    D3DXQuaternionMultiply(&r, this, &q);
    return r;
}

namespace D3DXColorDetail
{
// 1.0 or more gives 255, 0.0 or less (or not a number) gives 0, else rounds to nearest.
inline DWORD ToByte(FLOAT v)
{
    // The tests run in this order so that NaN, which fails both comparisons, reaches the second
    // test and gives 0, while positive infinity gives 0xFF.
    if (v >= 1.0f)
        return 0xFF;
    if (!(v > 0.0f))
        return 0;
    // Adding 0.5 before truncating rounds to the nearest byte: 0.5 gives 127.5 + 0.5 = 128, and
    // 0.999 gives 255.245, which becomes 255.
    return (DWORD)(v * 255.0f + 0.5f);
}
}

inline D3DXCOLOR::D3DXCOLOR(DWORD argb)
{
    // Scales each byte by 1/255, so 0 maps to 0 and 255 maps to 1.
    CONST FLOAT f = 1.0f / 255.0f;
    // Each BYTE cast keeps only the low eight bits after the shift: 0x80FF4000 gives r 1, g
    // 64/255, b 0 and a 128/255.
    r = f * (FLOAT)(BYTE)(argb >> 16);
    g = f * (FLOAT)(BYTE)(argb >> 8);
    b = f * (FLOAT)(BYTE)argb;
    // Alpha comes from the top byte even though it is the last field of the struct.
    a = f * (FLOAT)(BYTE)(argb >> 24);
}

inline D3DXCOLOR::operator DWORD() const
{
    // Packs alpha, red, green and blue from the high byte to the low. Because ToByte rounds to the
    // nearest byte, a colour built from a DWORD converts back to the same DWORD.
    return (D3DXColorDetail::ToByte(a) << 24) | (D3DXColorDetail::ToByte(r) << 16) |
           (D3DXColorDetail::ToByte(g) << 8) | D3DXColorDetail::ToByte(b);
}

#endif
