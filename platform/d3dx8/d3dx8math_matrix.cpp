// Matrix functions of the D3DX 8 math library.
#include "d3dx8math.h"

namespace
{
// Cofactor matrix of m in double precision; returns the determinant.
double Cofactors(CONST D3DXMATRIX* m, double c[4][4])
{
    // The input is copied to double so the minors and their sums are computed with less rounding
    // than FLOAT would give. c receives signed cofactors: c[i][j] is (-1)^(i+j) times the
    // determinant left after dropping row i and column j. Cofactors reads m only through this
    // copy, so a caller may write into the same matrix afterwards.
    double a[4][4];
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j)
            a[i][j] = m->m[i][j];

    // 2 by 2 minors of the upper two rows (s) and the lower two rows (t).
    double s0 = a[0][0] * a[1][1] - a[1][0] * a[0][1];
    double s1 = a[0][0] * a[1][2] - a[1][0] * a[0][2];
    double s2 = a[0][0] * a[1][3] - a[1][0] * a[0][3];
    double s3 = a[0][1] * a[1][2] - a[1][1] * a[0][2];
    double s4 = a[0][1] * a[1][3] - a[1][1] * a[0][3];
    double s5 = a[0][2] * a[1][3] - a[1][2] * a[0][3];
    double t5 = a[2][2] * a[3][3] - a[3][2] * a[2][3];
    double t4 = a[2][1] * a[3][3] - a[3][1] * a[2][3];
    double t3 = a[2][1] * a[3][2] - a[3][1] * a[2][2];
    double t2 = a[2][0] * a[3][3] - a[3][0] * a[2][3];
    double t1 = a[2][0] * a[3][2] - a[3][0] * a[2][2];
    double t0 = a[2][0] * a[3][1] - a[3][0] * a[2][1];

    // Each cofactor is a 3 by 3 determinant expanded along the one row its 2 by 2 minors leave
    // out. Result rows 0 and 1 expand row 1 or row 0 against the t minors; result rows 2 and 3
    // expand row 3 or row 2 against the s minors.
    c[0][0] = a[1][1] * t5 - a[1][2] * t4 + a[1][3] * t3;
    c[0][1] = -(a[1][0] * t5 - a[1][2] * t2 + a[1][3] * t1);
    c[0][2] = a[1][0] * t4 - a[1][1] * t2 + a[1][3] * t0;
    c[0][3] = -(a[1][0] * t3 - a[1][1] * t1 + a[1][2] * t0);
    c[1][0] = -(a[0][1] * t5 - a[0][2] * t4 + a[0][3] * t3);
    c[1][1] = a[0][0] * t5 - a[0][2] * t2 + a[0][3] * t1;
    c[1][2] = -(a[0][0] * t4 - a[0][1] * t2 + a[0][3] * t0);
    c[1][3] = a[0][0] * t3 - a[0][1] * t1 + a[0][2] * t0;
    c[2][0] = a[3][1] * s5 - a[3][2] * s4 + a[3][3] * s3;
    c[2][1] = -(a[3][0] * s5 - a[3][2] * s2 + a[3][3] * s1);
    c[2][2] = a[3][0] * s4 - a[3][1] * s2 + a[3][3] * s0;
    c[2][3] = -(a[3][0] * s3 - a[3][1] * s1 + a[3][2] * s0);
    c[3][0] = -(a[2][1] * s5 - a[2][2] * s4 + a[2][3] * s3);
    c[3][1] = a[2][0] * s5 - a[2][2] * s2 + a[2][3] * s1;
    c[3][2] = -(a[2][0] * s4 - a[2][1] * s2 + a[2][3] * s0);
    c[3][3] = a[2][0] * s3 - a[2][1] * s1 + a[2][2] * s0;

    // This is a Laplace expansion along row 0 that reuses the first row of cofactors. For example,
    // the identity gives c[0][0] = 1 and three zero terms, so the determinant is 1.
    return a[0][0] * c[0][0] + a[0][1] * c[0][1] + a[0][2] * c[0][2] + a[0][3] * c[0][3];
}

// The matrix is built in a temporary, assigned whole, and out is returned, so each builder below
// can end in return Set(...).
D3DXMATRIX* Set(D3DXMATRIX* out, FLOAT m11, FLOAT m12, FLOAT m13, FLOAT m14, FLOAT m21, FLOAT m22, FLOAT m23,
                FLOAT m24, FLOAT m31, FLOAT m32, FLOAT m33, FLOAT m34, FLOAT m41, FLOAT m42, FLOAT m43, FLOAT m44)
{
    *out = D3DXMATRIX(m11, m12, m13, m14, m21, m22, m23, m24, m31, m32, m33, m34, m41, m42, m43, m44);
    return out;
}

// The view matrix whose rows hold the camera axes; zaxis points into the view.
D3DXMATRIX* View(D3DXMATRIX* out, CONST D3DXVECTOR3* eye, D3DXVECTOR3 zaxis, CONST D3DXVECTOR3* up)
{
    D3DXVECTOR3 xaxis;
    D3DXVECTOR3 yaxis;
    // zaxis arrives by value, so normalizing it in place leaves the caller's vector alone. x = up
    // cross z, then y = z cross x gives three orthonormal axes. If up is parallel to z, the cross
    // product is zero and Normalize returns zero, which also makes y zero.
    D3DXVec3Normalize(&zaxis, &zaxis);
    D3DXVec3Cross(&xaxis, up, &zaxis);
    D3DXVec3Normalize(&xaxis, &xaxis);
    D3DXVec3Cross(&yaxis, &zaxis, &xaxis);
    // The axes go into columns, so a row vector times this matrix gives its coordinates along each
    // axis. The last row subtracts the eye: eye (0,0,-5) with axes along x, y and z gives the row
    // (0,0,5,1), which moves the eye to the origin.
    return Set(out, xaxis.x, yaxis.x, zaxis.x, 0.0f,
               xaxis.y, yaxis.y, zaxis.y, 0.0f,
               xaxis.z, yaxis.z, zaxis.z, 0.0f,
               -D3DXVec3Dot(&xaxis, eye), -D3DXVec3Dot(&yaxis, eye), -D3DXVec3Dot(&zaxis, eye), 1.0f);
}

// Computes m = m times by. With row vectors, by therefore acts after everything already in m. This
// is allowed because D3DXMatrixMultiply builds its result in a temporary, so out may be one of its
// inputs.
void MultiplyInPlace(D3DXMATRIX* m, CONST D3DXMATRIX* by)
{
    D3DXMatrixMultiply(m, m, by);
}

void Translate(D3DXMATRIX* m, FLOAT x, FLOAT y, FLOAT z)
{
    // Appends a translation after the transforms already held in m.
    D3DXMATRIX t;
    D3DXMatrixTranslation(&t, x, y, z);
    MultiplyInPlace(m, &t);
}
}

FLOAT WINAPI D3DXMatrixfDeterminant(CONST D3DXMATRIX* m)
{
    // The determinant is computed in double and rounded to FLOAT only on return. The cofactors are
    // discarded.
    double c[4][4];
    return (FLOAT)Cofactors(m, c);
}

D3DXMATRIX* WINAPI D3DXMatrixMultiply(D3DXMATRIX* out, CONST D3DXMATRIX* a, CONST D3DXMATRIX* b)
{
    // r is filled before anything is written, so out may alias a or b. r[i][j] is row i of a
    // dotted with column j of b, so v*a*b applies a first.
    D3DXMATRIX r;
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j)
            r.m[i][j] = a->m[i][0] * b->m[0][j] + a->m[i][1] * b->m[1][j] + a->m[i][2] * b->m[2][j] +
                        a->m[i][3] * b->m[3][j];
    *out = r;
    return out;
}

D3DXMATRIX* WINAPI D3DXMatrixTranspose(D3DXMATRIX* out, CONST D3DXMATRIX* m)
{
    // Going through r lets out and m be the same matrix without overwriting elements that are
    // still to be read.
    D3DXMATRIX r;
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j)
            r.m[i][j] = m->m[j][i];
    *out = r;
    return out;
}

D3DXMATRIX* WINAPI D3DXMatrixInverse(D3DXMATRIX* out, FLOAT* determinant, CONST D3DXMATRIX* m)
{
    double c[4][4];
    double det = Cofactors(m, c);
    // The determinant is written before the test below, so it is reported even when NULL comes
    // back.
    if (determinant)
        *determinant = (FLOAT)det;
    // A zero, infinite or NaN determinant has no usable reciprocal. The function then returns NULL
    // without writing out.
    if (det == 0.0 || !isfinite(det))
        return NULL;
    // The inverse is the transposed cofactor matrix over the determinant.
    double inv = 1.0 / det;
    // Reading c[j][i] transposes the cofactors into the adjugate. For example, diag(2,4,1,1) has
    // determinant 8 and c[0][0] = 4, so out[0][0] = 0.5. out may equal m because m was already
    // copied.
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j)
            out->m[i][j] = (FLOAT)(c[j][i] * inv);
    return out;
}

D3DXMATRIX* WINAPI D3DXMatrixScaling(D3DXMATRIX* out, FLOAT sx, FLOAT sy, FLOAT sz)
{
    return Set(out, sx, 0.0f, 0.0f, 0.0f, 0.0f, sy, 0.0f, 0.0f, 0.0f, 0.0f, sz, 0.0f, 0.0f, 0.0f, 0.0f, 1.0f);
}

D3DXMATRIX* WINAPI D3DXMatrixTranslation(D3DXMATRIX* out, FLOAT x, FLOAT y, FLOAT z)
{
    // The translation sits in the bottom row, where the implicit w = 1 of a row vector picks it
    // up.
    return Set(out, 1.0f, 0.0f, 0.0f, 0.0f, 0.0f, 1.0f, 0.0f, 0.0f, 0.0f, 0.0f, 1.0f, 0.0f, x, y, z, 1.0f);
}

D3DXMATRIX* WINAPI D3DXMatrixRotationX(D3DXMATRIX* out, FLOAT angle)
{
    FLOAT s = sinf(angle);
    FLOAT c = cosf(angle);
    // Row 1 is (0, c, s), so y turns toward z. For example, angle pi/2 maps (0,1,0) to (0,0,1).
    return Set(out, 1.0f, 0.0f, 0.0f, 0.0f, 0.0f, c, s, 0.0f, 0.0f, -s, c, 0.0f, 0.0f, 0.0f, 0.0f, 1.0f);
}

D3DXMATRIX* WINAPI D3DXMatrixRotationY(D3DXMATRIX* out, FLOAT angle)
{
    FLOAT s = sinf(angle);
    FLOAT c = cosf(angle);
    // Row 2 is (s, 0, c), so z turns toward x. At pi/2, (1,0,0) goes to (0,0,-1).
    return Set(out, c, 0.0f, -s, 0.0f, 0.0f, 1.0f, 0.0f, 0.0f, s, 0.0f, c, 0.0f, 0.0f, 0.0f, 0.0f, 1.0f);
}

D3DXMATRIX* WINAPI D3DXMatrixRotationZ(D3DXMATRIX* out, FLOAT angle)
{
    FLOAT s = sinf(angle);
    FLOAT c = cosf(angle);
    // Row 0 is (c, s, 0), so x turns toward y as the angle grows.
    return Set(out, c, s, 0.0f, 0.0f, -s, c, 0.0f, 0.0f, 0.0f, 0.0f, 1.0f, 0.0f, 0.0f, 0.0f, 0.0f, 1.0f);
}

D3DXMATRIX* WINAPI D3DXMatrixRotationAxis(D3DXMATRIX* out, CONST D3DXVECTOR3* axis, FLOAT angle)
{
    D3DXVECTOR3 n;
    // Normalizing the axis keeps the result a rotation for any nonzero axis length. A zero axis
    // gives n = 0, which leaves c times the identity in the upper 3 by 3.
    D3DXVec3Normalize(&n, axis);
    FLOAT s = sinf(angle);
    FLOAT c = cosf(angle);
    FLOAT t = 1.0f - c;
    return Set(out,
               t * n.x * n.x + c, t * n.x * n.y + s * n.z, t * n.x * n.z - s * n.y, 0.0f,
               t * n.x * n.y - s * n.z, t * n.y * n.y + c, t * n.y * n.z + s * n.x, 0.0f,
               t * n.x * n.z + s * n.y, t * n.y * n.z - s * n.x, t * n.z * n.z + c, 0.0f,
               0.0f, 0.0f, 0.0f, 1.0f);
}

D3DXMATRIX* WINAPI D3DXMatrixRotationQuaternion(D3DXMATRIX* out, CONST D3DXQUATERNION* q)
{
    // The 1 - 2(...) diagonal equals a rotation only for a unit quaternion. For example, (0,0,0,1)
    // gives the identity.
    FLOAT xx = q->x * q->x, yy = q->y * q->y, zz = q->z * q->z;
    FLOAT xy = q->x * q->y, xz = q->x * q->z, yz = q->y * q->z;
    FLOAT wx = q->w * q->x, wy = q->w * q->y, wz = q->w * q->z;
    return Set(out,
               1.0f - 2.0f * (yy + zz), 2.0f * (xy + wz), 2.0f * (xz - wy), 0.0f,
               2.0f * (xy - wz), 1.0f - 2.0f * (xx + zz), 2.0f * (yz + wx), 0.0f,
               2.0f * (xz + wy), 2.0f * (yz - wx), 1.0f - 2.0f * (xx + yy), 0.0f,
               0.0f, 0.0f, 0.0f, 1.0f);
}

D3DXMATRIX* WINAPI D3DXMatrixRotationYawPitchRoll(D3DXMATRIX* out, FLOAT yaw, FLOAT pitch, FLOAT roll)
{
    D3DXMATRIX r;
    // With row vectors the left factor acts first, so out = Rz * Rx * Ry applies roll, then pitch,
    // then yaw. r is rebuilt for each factor before it is multiplied in.
    D3DXMatrixRotationZ(out, roll);
    MultiplyInPlace(out, D3DXMatrixRotationX(&r, pitch));
    MultiplyInPlace(out, D3DXMatrixRotationY(&r, yaw));
    return out;
}

D3DXMATRIX* WINAPI D3DXMatrixTransformation(D3DXMATRIX* out, CONST D3DXVECTOR3* scalingCenter,
                                            CONST D3DXQUATERNION* scalingRotation, CONST D3DXVECTOR3* scaling,
                                            CONST D3DXVECTOR3* rotationCenter, CONST D3DXQUATERNION* rotation,
                                            CONST D3DXVECTOR3* translation)
{
    // For row vectors the product is built in this order: move the scaling centre to the origin,
    // undo the scaling rotation, scale, redo that rotation, move back, then rotate about
    // rotationCenter, then translate. A NULL pointer leaves out that factor.
    D3DXMATRIX r;
    D3DXMATRIX sr;
    D3DXMATRIX srInv;
    D3DXMatrixIdentity(&r);
    // sr and srInv are built only here and read only under the same test below.
    if (scalingRotation)
    {
        D3DXMatrixRotationQuaternion(&sr, scalingRotation);
        // The transpose serves as the inverse. That holds when sr comes from a unit quaternion,
        // whose matrix is orthonormal.
        D3DXMatrixTranspose(&srInv, &sr);
    }
    if (scalingCenter)
        Translate(&r, -scalingCenter->x, -scalingCenter->y, -scalingCenter->z);
    if (scalingRotation)
        MultiplyInPlace(&r, &srInv);
    if (scaling)
    {
        D3DXMATRIX s;
        MultiplyInPlace(&r, D3DXMatrixScaling(&s, scaling->x, scaling->y, scaling->z));
    }
    if (scalingRotation)
        MultiplyInPlace(&r, &sr);
    if (scalingCenter)
        Translate(&r, scalingCenter->x, scalingCenter->y, scalingCenter->z);
    if (rotationCenter)
        Translate(&r, -rotationCenter->x, -rotationCenter->y, -rotationCenter->z);
    if (rotation)
    {
        D3DXMATRIX q;
        MultiplyInPlace(&r, D3DXMatrixRotationQuaternion(&q, rotation));
    }
    if (rotationCenter)
        Translate(&r, rotationCenter->x, rotationCenter->y, rotationCenter->z);
    if (translation)
        Translate(&r, translation->x, translation->y, translation->z);
    *out = r;
    return out;
}

D3DXMATRIX* WINAPI D3DXMatrixAffineTransformation(D3DXMATRIX* out, FLOAT scaling, CONST D3DXVECTOR3* rotationCenter,
                                                  CONST D3DXQUATERNION* rotation, CONST D3DXVECTOR3* translation)
{
    // A uniform scale about the origin comes first, then rotation about rotationCenter, then
    // translation. Unlike D3DXMatrixTransformation, this scale has no centre.
    D3DXMATRIX r;
    D3DXMatrixScaling(&r, scaling, scaling, scaling);
    if (rotationCenter)
        Translate(&r, -rotationCenter->x, -rotationCenter->y, -rotationCenter->z);
    if (rotation)
    {
        D3DXMATRIX q;
        MultiplyInPlace(&r, D3DXMatrixRotationQuaternion(&q, rotation));
    }
    if (rotationCenter)
        Translate(&r, rotationCenter->x, rotationCenter->y, rotationCenter->z);
    if (translation)
        Translate(&r, translation->x, translation->y, translation->z);
    *out = r;
    return out;
}

D3DXMATRIX* WINAPI D3DXMatrixLookAtRH(D3DXMATRIX* out, CONST D3DXVECTOR3* eye, CONST D3DXVECTOR3* at,
                                      CONST D3DXVECTOR3* up)
{
    // z points from at back to the eye, so the camera looks down -z.
    return View(out, eye, *eye - *at, up);
}

D3DXMATRIX* WINAPI D3DXMatrixLookAtLH(D3DXMATRIX* out, CONST D3DXVECTOR3* eye, CONST D3DXVECTOR3* at,
                                      CONST D3DXVECTOR3* up)
{
    // z points from the eye toward at, so the camera looks down +z.
    return View(out, eye, *at - *eye, up);
}

D3DXMATRIX* WINAPI D3DXMatrixPerspectiveRH(D3DXMATRIX* out, FLOAT w, FLOAT h, FLOAT zn, FLOAT zf)
{
    // q maps view depth to 0 at zn and 1 at zf after the divide. For example, with zn = 1 and zf =
    // 10, q = -10/9: z = -1 gives (10/9 - 10/9)/1 = 0, and z = -10 gives (100/9 - 10/9)/10 = 1.
    FLOAT q = zf / (zn - zf);
    // _34 = -1 copies -z into w for the perspective divide. x and y are scaled by 2 zn over the
    // view width and height at the near plane.
    return Set(out, 2.0f * zn / w, 0.0f, 0.0f, 0.0f, 0.0f, 2.0f * zn / h, 0.0f, 0.0f, 0.0f, 0.0f, q, -1.0f, 0.0f,
               0.0f, zn * q, 0.0f);
}

D3DXMATRIX* WINAPI D3DXMatrixPerspectiveLH(D3DXMATRIX* out, FLOAT w, FLOAT h, FLOAT zn, FLOAT zf)
{
    // Here w = +z. With q = zf/(zf - zn) and _43 = -zn q, z = zn gives 0 and z = zf gives zf after
    // scaling, which is 1 after the divide.
    FLOAT q = zf / (zf - zn);
    return Set(out, 2.0f * zn / w, 0.0f, 0.0f, 0.0f, 0.0f, 2.0f * zn / h, 0.0f, 0.0f, 0.0f, 0.0f, q, 1.0f, 0.0f,
               0.0f, -zn * q, 0.0f);
}

D3DXMATRIX* WINAPI D3DXMatrixPerspectiveFovRH(D3DXMATRIX* out, FLOAT fovy, FLOAT aspect, FLOAT zn, FLOAT zf)
{
    // ys is the cotangent of half the vertical field of view. fovy = pi/2 gives ys = 1, and aspect
    // = 2 halves the x scale.
    FLOAT ys = 1.0f / tanf(fovy * 0.5f);
    FLOAT q = zf / (zn - zf);
    return Set(out, ys / aspect, 0.0f, 0.0f, 0.0f, 0.0f, ys, 0.0f, 0.0f, 0.0f, 0.0f, q, -1.0f, 0.0f, 0.0f, zn * q,
               0.0f);
}

D3DXMATRIX* WINAPI D3DXMatrixPerspectiveFovLH(D3DXMATRIX* out, FLOAT fovy, FLOAT aspect, FLOAT zn, FLOAT zf)
{
    FLOAT ys = 1.0f / tanf(fovy * 0.5f);
    FLOAT q = zf / (zf - zn);
    return Set(out, ys / aspect, 0.0f, 0.0f, 0.0f, 0.0f, ys, 0.0f, 0.0f, 0.0f, 0.0f, q, 1.0f, 0.0f, 0.0f, -zn * q,
               0.0f);
}

D3DXMATRIX* WINAPI D3DXMatrixPerspectiveOffCenterRH(D3DXMATRIX* out, FLOAT l, FLOAT r, FLOAT b, FLOAT t, FLOAT zn,
                                                    FLOAT zf)
{
    // (l+r)/(r-l) in row 2 shifts x by the view depth so the window centre lands on clip 0. At z =
    // -zn, x = (l+r)/2 gives zn(l+r)/(r-l) - zn(l+r)/(r-l) = 0.
    FLOAT q = zf / (zn - zf);
    return Set(out, 2.0f * zn / (r - l), 0.0f, 0.0f, 0.0f, 0.0f, 2.0f * zn / (t - b), 0.0f, 0.0f,
               (l + r) / (r - l), (t + b) / (t - b), q, -1.0f, 0.0f, 0.0f, zn * q, 0.0f);
}

D3DXMATRIX* WINAPI D3DXMatrixPerspectiveOffCenterLH(D3DXMATRIX* out, FLOAT l, FLOAT r, FLOAT b, FLOAT t, FLOAT zn,
                                                    FLOAT zf)
{
    FLOAT q = zf / (zf - zn);
    // The shift terms change sign against the RH form because w is +z here, not -z.
    return Set(out, 2.0f * zn / (r - l), 0.0f, 0.0f, 0.0f, 0.0f, 2.0f * zn / (t - b), 0.0f, 0.0f,
               (l + r) / (l - r), (t + b) / (b - t), q, 1.0f, 0.0f, 0.0f, -zn * q, 0.0f);
}

D3DXMATRIX* WINAPI D3DXMatrixOrthoRH(D3DXMATRIX* out, FLOAT w, FLOAT h, FLOAT zn, FLOAT zf)
{
    // There is no divide (w stays 1), so depth maps linearly: z = -zn gives 0 and z = -zf gives
    // (zn - zf)/(zn - zf) = 1.
    return Set(out, 2.0f / w, 0.0f, 0.0f, 0.0f, 0.0f, 2.0f / h, 0.0f, 0.0f, 0.0f, 0.0f, 1.0f / (zn - zf), 0.0f, 0.0f,
               0.0f, zn / (zn - zf), 1.0f);
}

D3DXMATRIX* WINAPI D3DXMatrixOrthoLH(D3DXMATRIX* out, FLOAT w, FLOAT h, FLOAT zn, FLOAT zf)
{
    // Depth is z/(zf - zn) - zn/(zf - zn), so z = zn gives 0 and z = zf gives 1.
    return Set(out, 2.0f / w, 0.0f, 0.0f, 0.0f, 0.0f, 2.0f / h, 0.0f, 0.0f, 0.0f, 0.0f, 1.0f / (zf - zn), 0.0f, 0.0f,
               0.0f, zn / (zn - zf), 1.0f);
}

D3DXMATRIX* WINAPI D3DXMatrixOrthoOffCenterRH(D3DXMATRIX* out, FLOAT l, FLOAT r, FLOAT b, FLOAT t, FLOAT zn, FLOAT zf)
{
    // The bottom row moves the window centre to 0. x = (l+r)/2 gives (l+r)/(r-l) + (l+r)/(l-r) =
    // 0, and y works the same way.
    return Set(out, 2.0f / (r - l), 0.0f, 0.0f, 0.0f, 0.0f, 2.0f / (t - b), 0.0f, 0.0f, 0.0f, 0.0f,
               1.0f / (zn - zf), 0.0f, (l + r) / (l - r), (t + b) / (b - t), zn / (zn - zf), 1.0f);
}

D3DXMATRIX* WINAPI D3DXMatrixOrthoOffCenterLH(D3DXMATRIX* out, FLOAT l, FLOAT r, FLOAT b, FLOAT t, FLOAT zn, FLOAT zf)
{
    return Set(out, 2.0f / (r - l), 0.0f, 0.0f, 0.0f, 0.0f, 2.0f / (t - b), 0.0f, 0.0f, 0.0f, 0.0f,
               1.0f / (zf - zn), 0.0f, (l + r) / (l - r), (t + b) / (b - t), zn / (zn - zf), 1.0f);
}

D3DXMATRIX* WINAPI D3DXMatrixShadow(D3DXMATRIX* out, CONST D3DXVECTOR4* light, CONST D3DXPLANE* plane)
{
    // v x M = (P.L) v - (v.P) L: every point lands on the plane, and points between the
    // light and the plane keep a positive w.
    D3DXPLANE p;
    // Normalizing the plane keeps d, and so the scale of the output, independent of how the plane
    // equation was scaled.
    D3DXPlaneNormalize(&p, plane);
    FLOAT d = D3DXPlaneDot(&p, light);
    CONST FLOAT pv[4] = {p.a, p.b, p.c, p.d};
    CONST FLOAT lv[4] = {light->x, light->y, light->z, light->w};
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j)
            out->m[i][j] = (i == j ? d : 0.0f) - pv[i] * lv[j];
    return out;
}

D3DXMATRIX* WINAPI D3DXMatrixReflect(D3DXMATRIX* out, CONST D3DXPLANE* plane)
{
    D3DXPLANE p;
    D3DXPlaneNormalize(&p, plane);
    // The upper 3 by 3 is I - 2nn^T and the bottom row is -2dn, so a point's signed distance
    // flips. For example, plane (0,1,0,-1) maps y = 3 to -3 + 2 = -1.
    return Set(out,
               1.0f - 2.0f * p.a * p.a, -2.0f * p.b * p.a, -2.0f * p.c * p.a, 0.0f,
               -2.0f * p.a * p.b, 1.0f - 2.0f * p.b * p.b, -2.0f * p.c * p.b, 0.0f,
               -2.0f * p.a * p.c, -2.0f * p.b * p.c, 1.0f - 2.0f * p.c * p.c, 0.0f,
               -2.0f * p.a * p.d, -2.0f * p.b * p.d, -2.0f * p.c * p.d, 1.0f);
}
