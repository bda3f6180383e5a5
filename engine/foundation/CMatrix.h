#ifndef QUENDRAL_CMATRIX_H
#define QUENDRAL_CMATRIX_H

#include "QuendralExport.h"

namespace Quendral
{
namespace Kernal
{
class CPlane;
class CQuaternion;
class CVector;
class CVector4;

// 4 by 4 row-major matrix for row vectors (v' = v x M, translation in the fourth row);
// the layout of D3DXMATRIX. Element (row i, column j) is m[i][j], also _(i+1)(j+1).
class QUENDRAL_API CMatrix
{
public:
    union
    {
        struct
        {
            float _11, _12, _13, _14;
            float _21, _22, _23, _24;
            float _31, _32, _33, _34;
            float _41, _42, _43, _44;
        };
        float m[4][4];
    };

    // Leaves the elements uninitialised.
    CMatrix() {}
    // Sixteen floats, row by row.
    CMatrix(const float* f);
    CMatrix(float f11, float f12, float f13, float f14,
            float f21, float f22, float f23, float f24,
            float f31, float f32, float f33, float f34,
            float f41, float f42, float f43, float f44);

    operator float*() { return &_11; }
    operator const float*() const { return &_11; }

    // No range check.
    float& operator()(unsigned row, unsigned col) { return m[row][col]; }
    float operator()(unsigned row, unsigned col) const { return m[row][col]; }

    CMatrix& operator+=(const CMatrix& b);
    CMatrix& operator-=(const CMatrix& b);
    CMatrix& operator*=(float s);
    CMatrix& operator/=(float s) { return *this *= 1.0f / s; }
    // this = this x b.
    CMatrix& operator*=(const CMatrix& b) { return Multiply(&b); }

    CMatrix operator+() const { return *this; }
    CMatrix operator-() const;
    CMatrix operator+(const CMatrix& b) const;
    CMatrix operator-(const CMatrix& b) const;
    CMatrix operator*(float s) const;
    CMatrix operator/(float s) const { return *this * (1.0f / s); }
    // this x b: this applies first.
    CMatrix operator*(const CMatrix& b) const;

    // Compare the raw bits: +0 and -0 differ, equal NaN patterns match.
    bool operator==(const CMatrix& b) const;
    bool operator!=(const CMatrix& b) const { return !(*this == b); }

    CMatrix& Identity();
    // Exactly 1 on the diagonal and zero (of either sign) elsewhere.
    bool IsIdentity() const;
    // RotationX(x) x RotationY(y) x RotationZ(z): about X first, then Y, then Z.
    CMatrix& RotationAngles(float x, float y, float z);

    // These call the D3DX function of the same name; the short forms take this as the first input.
    CMatrix& Multiply(const CMatrix* a, const CMatrix* b);
    CMatrix& Multiply(const CMatrix* b);
    CMatrix& Transpose(const CMatrix* a);
    CMatrix& Transpose();
    // Stores the determinant when asked for it. A singular matrix leaves this unchanged.
    CMatrix& Inverse(float* determinant, const CMatrix* a);
    CMatrix& Inverse(float* determinant = 0);
    float Determinant() const;

    CMatrix& Scaling(float x, float y, float z);
    CMatrix& Translation(float x, float y, float z);
    CMatrix& RotationX(float angle);
    CMatrix& RotationY(float angle);
    CMatrix& RotationZ(float angle);
    CMatrix& RotationAxis(const CVector* axis, float angle);
    CMatrix& RotationQuaternion(const CQuaternion* q);
    // Roll about Z, then pitch about X, then yaw about Y.
    CMatrix& RotationYawPitchRoll(float yaw, float pitch, float roll);
    CMatrix& Transformation(const CVector* scalingCentre, const CQuaternion* scalingRotation, const CVector* scaling,
                            const CVector* rotationCentre, const CQuaternion* rotation, const CVector* translation);
    CMatrix& AffineTransformation(float scaling, const CVector* rotationCentre, const CQuaternion* rotation,
                                  const CVector* translation);
    CMatrix& LookAtRH(const CVector* eye, const CVector* at, const CVector* up);
    CMatrix& LookAtLH(const CVector* eye, const CVector* at, const CVector* up);
    CMatrix& PerspectiveRH(float w, float h, float zn, float zf);
    CMatrix& PerspectiveLH(float w, float h, float zn, float zf);
    CMatrix& PerspectiveFovRH(float fovY, float aspect, float zn, float zf);
    CMatrix& PerspectiveFovLH(float fovY, float aspect, float zn, float zf);
    CMatrix& PerspectiveOffCenterRH(float l, float r, float b, float t, float zn, float zf);
    CMatrix& PerspectiveOffCenterLH(float l, float r, float b, float t, float zn, float zf);
    CMatrix& OrthoRH(float w, float h, float zn, float zf);
    CMatrix& OrthoLH(float w, float h, float zn, float zf);
    CMatrix& OrthoOffCenterRH(float l, float r, float b, float t, float zn, float zf);
    CMatrix& OrthoOffCenterLH(float l, float r, float b, float t, float zn, float zf);
    CMatrix& Shadow(const CVector4* light, const CPlane* plane);
    CMatrix& Reflect(const CPlane* plane);
};
}
}

#endif
