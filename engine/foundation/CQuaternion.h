/*
 * Declares a quaternion value type of four floats in x, y, z, w order, so a pointer to it can be
 * handed to D3DX as its quaternion type. Component arithmetic, comparison, length, dot product,
 * identity and conjugate are inline. The rotation operations come in pairs defined in
 * CQuaternion.cpp, and each writes into this object and returns it. CMatrix and CVector appear
 * only behind pointers, so forward declarations are enough.
 */
#ifndef QUENDRAL_CQUATERNION_H
#define QUENDRAL_CQUATERNION_H

#include "QuendralExport.h"

namespace Quendral
{
namespace Kernal
{
class CMatrix;
class CVector;

// Rotation quaternion; w is the scalar part and the identity is 0, 0, 0, 1. The layout of
// D3DXQUATERNION.
class QUENDRAL_API CQuaternion
{
public:
    // These are the only data members and they are public and in this order, so the object is four
    // contiguous floats; the reinterpret casts in CQuaternion.cpp and the float pointer
    // conversions depend on that.
    float x, y, z, w;

    // Leaves the components uninitialised.
    CQuaternion() {}
    // f must point to at least four floats, read as x, y, z, w.
    CQuaternion(const float* f) : x(f[0]), y(f[1]), z(f[2]), w(f[3]) {}
    CQuaternion(float x_, float y_, float z_, float w_) : x(x_), y(y_), z(z_), w(w_) {}

    // &x can be used as an array of four floats because the members are contiguous.
    operator float*() { return &x; }
    operator const float*() const { return &x; }

    CQuaternion& operator+=(const CQuaternion& q) { x += q.x; y += q.y; z += q.z; w += q.w; return *this; }
    CQuaternion& operator-=(const CQuaternion& q) { x -= q.x; y -= q.y; z -= q.z; w -= q.w; return *this; }
    CQuaternion& operator*=(float s) { x *= s; y *= s; z *= s; w *= s; return *this; }
    // Multiplies by 1/s, so dividing by 2 scales each component by 0.5.
    CQuaternion& operator/=(float s) { return *this *= 1.0f / s; }
    // The rotation this followed by q.
    CQuaternion& operator*=(const CQuaternion& q) { return Multiply(&q); }

    CQuaternion operator+() const { return *this; }
    // All four components flip, so for a unit quaternion -q describes the same rotation as q.
    CQuaternion operator-() const { return CQuaternion(-x, -y, -z, -w); }
    CQuaternion operator+(const CQuaternion& q) const { return CQuaternion(x + q.x, y + q.y, z + q.z, w + q.w); }
    CQuaternion operator-(const CQuaternion& q) const { return CQuaternion(x - q.x, y - q.y, z - q.z, w - q.w); }
    // Scaling changes the length, so the result is a rotation again only after Normalize.
    CQuaternion operator*(float s) const { return CQuaternion(x * s, y * s, z * s, w * s); }
    CQuaternion operator/(float s) const { return *this * (1.0f / s); }
    CQuaternion operator*(const CQuaternion& q) const;

    // This is an exact float comparison, and q and -q compare unequal even though they are the
    // same rotation.
    bool operator==(const CQuaternion& q) const { return x == q.x && y == q.y && z == q.z && w == q.w; }
    bool operator!=(const CQuaternion& q) const { return !(*this == q); }

    float Length() const;
    float LengthSq() const { return x * x + y * y + z * z + w * w; }
    // For two unit quaternions the result lies in [-1, 1]; a negative value means they lie in
    // opposite hemispheres.
    float Dot(const CQuaternion* q) const { return x * q->x + y * q->y + z * q->z + w * q->w; }

    CQuaternion& Identity()
    {
        x = y = z = 0.0f;
        w = 1.0f;
        return *this;
    }
    // This is an exact test, so a normalised result with rounding error can fail it.
    bool IsIdentity() const { return x == 0.0f && y == 0.0f && z == 0.0f && w == 1.0f; }
    // For a unit quaternion this equals the inverse and needs no division: (0, 0, 0.6, 0.8)
    // becomes (0, 0, -0.6, 0.8).
    CQuaternion& Conjugate()
    {
        x = -x;
        y = -y;
        z = -z;
        return *this;
    }
    // q may be this, because each component is read before it is written.
    CQuaternion& Conjugate(const CQuaternion* q)
    {
        x = -q->x;
        y = -q->y;
        z = -q->z;
        w = q->w;
        return *this;
    }

    // These call the D3DX function of the same name; the short forms take this as the first input.
    // The rotation a followed by b.
    CQuaternion& Multiply(const CQuaternion* a, const CQuaternion* b);
    CQuaternion& Multiply(const CQuaternion* b);
    CQuaternion& Normalize(const CQuaternion* q);
    CQuaternion& Normalize();
    CQuaternion& Inverse(const CQuaternion* q);
    CQuaternion& Inverse();
    CQuaternion& Ln(const CQuaternion* q);
    CQuaternion& Ln();
    CQuaternion& Exp(const CQuaternion* q);
    CQuaternion& Exp();
    CQuaternion& Slerp(const CQuaternion* a, const CQuaternion* b, float t);
    CQuaternion& Slerp(const CQuaternion* b, float t);
    CQuaternion& Squad(const CQuaternion* q1, const CQuaternion* a, const CQuaternion* b, const CQuaternion* c,
                       float t);
    CQuaternion& Squad(const CQuaternion* a, const CQuaternion* b, const CQuaternion* c, float t);
    CQuaternion& BaryCentric(const CQuaternion* q1, const CQuaternion* q2, const CQuaternion* q3, float f, float g);
    CQuaternion& BaryCentric(const CQuaternion* q2, const CQuaternion* q3, float f, float g);
    CQuaternion& RotationMatrix(const CMatrix* m);
    CQuaternion& RotationAxis(const CVector* axis, float angle);
    CQuaternion& RotationYawPitchRoll(float yaw, float pitch, float roll);
    // Either output may be null.
    void ToAxisAngle(CVector* axis, float* angle) const;
};
}
}

#endif
