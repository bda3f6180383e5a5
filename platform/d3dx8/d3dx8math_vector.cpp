// Vector functions of the D3DX 8 math library.
#include "d3dx8math.h"

namespace
{
// Weights of the Hermite basis at s for v1, t1, v2 and t2.
void HermiteWeights(FLOAT s, FLOAT w[4])
{
    // At s = 0 the weights are (1,0,0,0) and at s = 1 they are (0,0,1,0). The curve passes through
    // v1 and v2, and t1, t2 enter only its slope.
    FLOAT s2 = s * s;
    FLOAT s3 = s2 * s;
    w[0] = 2.0f * s3 - 3.0f * s2 + 1.0f;
    w[1] = s3 - 2.0f * s2 + s;
    w[2] = -2.0f * s3 + 3.0f * s2;
    w[3] = s3 - s2;
}

// Weights of the Catmull-Rom basis at s for v0 to v3 (the factor one half included).
void CatmullRomWeights(FLOAT s, FLOAT w[4])
{
    // At s = 0 the weights are (0,1,0,0) and at s = 1 they are (0,0,1,0). The curve runs from v1
    // to v2, with v0 and v3 shaping only its tangents.
    FLOAT s2 = s * s;
    FLOAT s3 = s2 * s;
    w[0] = 0.5f * (-s3 + 2.0f * s2 - s);
    w[1] = 0.5f * (3.0f * s3 - 5.0f * s2 + 2.0f);
    w[2] = 0.5f * (-3.0f * s3 + 4.0f * s2 + s);
    w[3] = 0.5f * (s3 - s2);
}

// out[i] = sum of w[k] * in[k][i] over the four inputs, for n components.
void Combine(FLOAT* out, CONST FLOAT* a, CONST FLOAT* b, CONST FLOAT* c, CONST FLOAT* d, CONST FLOAT w[4], int n)
{
    // The sums go into r first, so out may be one of the inputs. n must be at most 4, the size of
    // r.
    FLOAT r[4];
    for (int i = 0; i < n; ++i)
        r[i] = w[0] * a[i] + w[1] * b[i] + w[2] * c[i] + w[3] * d[i];
    for (int i = 0; i < n; ++i)
        out[i] = r[i];
}

void BaryCentric(FLOAT* out, CONST FLOAT* v1, CONST FLOAT* v2, CONST FLOAT* v3, FLOAT f, FLOAT g, int n)
{
    // f weights v2 and g weights v3. f = g = 0 gives v1, and f = 1, g = 0 gives v2. r lets out
    // alias an input.
    FLOAT r[4];
    for (int i = 0; i < n; ++i)
        r[i] = v1[i] + f * (v2[i] - v1[i]) + g * (v3[i] - v1[i]);
    for (int i = 0; i < n; ++i)
        out[i] = r[i];
}

// Scales n components to unit length; a zero vector becomes zero.
void Normalize(FLOAT* out, CONST FLOAT* v, int n)
{
    FLOAT sq = 0.0f;
    for (int i = 0; i < n; ++i)
        sq += v[i] * v[i];
    // The zero case avoids 1/0. Because sq is summed before any write, and each out[i] reads only
    // v[i], out may alias v.
    if (sq == 0.0f)
    {
        for (int i = 0; i < n; ++i)
            out[i] = 0.0f;
        return;
    }
    FLOAT inv = 1.0f / sqrtf(sq);
    for (int i = 0; i < n; ++i)
        out[i] = v[i] * inv;
}

// The row vector (v[0..n-1], then 0 or 1 up to four components) times m.
void TransformRow(FLOAT out[4], CONST FLOAT* v, int n, FLOAT zw2, FLOAT w3, CONST D3DXMATRIX* m)
{
    // With n = 2, z takes zw2 and w takes w3. With n = 3 only w3 is used, and n = 4 ignores both.
    // m is read by rows as in D3DXMatrixMultiply, so this is v times m.
    FLOAT in[4] = {0.0f, 0.0f, zw2, w3};
    for (int i = 0; i < n; ++i)
        in[i] = v[i];
    for (int j = 0; j < 4; ++j)
        out[j] = in[0] * m->m[0][j] + in[1] * m->m[1][j] + in[2] * m->m[2][j] + in[3] * m->m[3][j];
}
}

// ---- 2D ----

D3DXVECTOR2* WINAPI D3DXVec2Normalize(D3DXVECTOR2* out, CONST D3DXVECTOR2* v)
{
    Normalize(&out->x, &v->x, 2);
    return out;
}

D3DXVECTOR2* WINAPI D3DXVec2Hermite(D3DXVECTOR2* out, CONST D3DXVECTOR2* v1, CONST D3DXVECTOR2* t1,
                                    CONST D3DXVECTOR2* v2, CONST D3DXVECTOR2* t2, FLOAT s)
{
    FLOAT w[4];
    HermiteWeights(s, w);
    Combine(&out->x, &v1->x, &t1->x, &v2->x, &t2->x, w, 2);
    return out;
}

D3DXVECTOR2* WINAPI D3DXVec2CatmullRom(D3DXVECTOR2* out, CONST D3DXVECTOR2* v0, CONST D3DXVECTOR2* v1,
                                       CONST D3DXVECTOR2* v2, CONST D3DXVECTOR2* v3, FLOAT s)
{
    FLOAT w[4];
    CatmullRomWeights(s, w);
    Combine(&out->x, &v0->x, &v1->x, &v2->x, &v3->x, w, 2);
    return out;
}

D3DXVECTOR2* WINAPI D3DXVec2BaryCentric(D3DXVECTOR2* out, CONST D3DXVECTOR2* v1, CONST D3DXVECTOR2* v2,
                                        CONST D3DXVECTOR2* v3, FLOAT f, FLOAT g)
{
    BaryCentric(&out->x, &v1->x, &v2->x, &v3->x, f, g, 2);
    return out;
}

D3DXVECTOR4* WINAPI D3DXVec2Transform(D3DXVECTOR4* out, CONST D3DXVECTOR2* v, CONST D3DXMATRIX* m)
{
    FLOAT r[4];
    // z = 0 and w = 1 pad the point so the translation row applies. All four results are kept,
    // unprojected.
    TransformRow(r, &v->x, 2, 0.0f, 1.0f, m);
    *out = D3DXVECTOR4(r);
    return out;
}

D3DXVECTOR2* WINAPI D3DXVec2TransformCoord(D3DXVECTOR2* out, CONST D3DXVECTOR2* v, CONST D3DXMATRIX* m)
{
    FLOAT r[4];
    TransformRow(r, &v->x, 2, 0.0f, 1.0f, m);
    // Projects back by 1/w. For example, under a perspective matrix w carries the depth, so x and
    // y are divided by it.
    FLOAT inv = 1.0f / r[3];
    out->x = r[0] * inv;
    out->y = r[1] * inv;
    return out;
}

D3DXVECTOR2* WINAPI D3DXVec2TransformNormal(D3DXVECTOR2* out, CONST D3DXVECTOR2* v, CONST D3DXMATRIX* m)
{
    FLOAT r[4];
    // w = 0 drops the bottom row, so translation does not move a direction. The result is not
    // renormalized.
    TransformRow(r, &v->x, 2, 0.0f, 0.0f, m);
    out->x = r[0];
    out->y = r[1];
    return out;
}

// ---- 3D ----

D3DXVECTOR3* WINAPI D3DXVec3Normalize(D3DXVECTOR3* out, CONST D3DXVECTOR3* v)
{
    Normalize(&out->x, &v->x, 3);
    return out;
}

D3DXVECTOR3* WINAPI D3DXVec3Hermite(D3DXVECTOR3* out, CONST D3DXVECTOR3* v1, CONST D3DXVECTOR3* t1,
                                    CONST D3DXVECTOR3* v2, CONST D3DXVECTOR3* t2, FLOAT s)
{
    FLOAT w[4];
    HermiteWeights(s, w);
    Combine(&out->x, &v1->x, &t1->x, &v2->x, &t2->x, w, 3);
    return out;
}

D3DXVECTOR3* WINAPI D3DXVec3CatmullRom(D3DXVECTOR3* out, CONST D3DXVECTOR3* v0, CONST D3DXVECTOR3* v1,
                                       CONST D3DXVECTOR3* v2, CONST D3DXVECTOR3* v3, FLOAT s)
{
    FLOAT w[4];
    CatmullRomWeights(s, w);
    Combine(&out->x, &v0->x, &v1->x, &v2->x, &v3->x, w, 3);
    return out;
}

D3DXVECTOR3* WINAPI D3DXVec3BaryCentric(D3DXVECTOR3* out, CONST D3DXVECTOR3* v1, CONST D3DXVECTOR3* v2,
                                        CONST D3DXVECTOR3* v3, FLOAT f, FLOAT g)
{
    BaryCentric(&out->x, &v1->x, &v2->x, &v3->x, f, g, 3);
    return out;
}

D3DXVECTOR4* WINAPI D3DXVec3Transform(D3DXVECTOR4* out, CONST D3DXVECTOR3* v, CONST D3DXMATRIX* m)
{
    FLOAT r[4];
    TransformRow(r, &v->x, 3, 0.0f, 1.0f, m);
    *out = D3DXVECTOR4(r);
    return out;
}

D3DXVECTOR3* WINAPI D3DXVec3TransformCoord(D3DXVECTOR3* out, CONST D3DXVECTOR3* v, CONST D3DXMATRIX* m)
{
    FLOAT r[4];
    // Pads with w = 1, as the 2D form does, then divides x, y and z by the resulting w.
    TransformRow(r, &v->x, 3, 0.0f, 1.0f, m);
    FLOAT inv = 1.0f / r[3];
    out->x = r[0] * inv;
    out->y = r[1] * inv;
    out->z = r[2] * inv;
    return out;
}

D3DXVECTOR3* WINAPI D3DXVec3TransformNormal(D3DXVECTOR3* out, CONST D3DXVECTOR3* v, CONST D3DXMATRIX* m)
{
    FLOAT r[4];
    // w = 0 ignores translation, so only the upper 3 by 3 acts on the direction.
    TransformRow(r, &v->x, 3, 0.0f, 0.0f, m);
    out->x = r[0];
    out->y = r[1];
    out->z = r[2];
    return out;
}

// ---- 4D ----

D3DXVECTOR4* WINAPI D3DXVec4Cross(D3DXVECTOR4* out, CONST D3DXVECTOR4* v1, CONST D3DXVECTOR4* v2,
                                  CONST D3DXVECTOR4* v3)
{
    // 2 by 2 minors of the last two rows.
    FLOAT xy = v2->x * v3->y - v2->y * v3->x;
    FLOAT xz = v2->x * v3->z - v2->z * v3->x;
    FLOAT xw = v2->x * v3->w - v2->w * v3->x;
    FLOAT yz = v2->y * v3->z - v2->z * v3->y;
    FLOAT yw = v2->y * v3->w - v2->w * v3->y;
    FLOAT zw = v2->z * v3->w - v2->w * v3->z;
    // Each component is a signed 3 by 3 determinant of v1, v2 and v3 with that column removed,
    // expanded along v1. The dot of the result with any of the three is then a determinant with a
    // repeated row, which is zero.
    D3DXVECTOR4 r(v1->y * zw - v1->z * yw + v1->w * yz,
                  -(v1->x * zw - v1->z * xw + v1->w * xz),
                  v1->x * yw - v1->y * xw + v1->w * xy,
                  -(v1->x * yz - v1->y * xz + v1->z * xy));
    *out = r;
    return out;
}

D3DXVECTOR4* WINAPI D3DXVec4Normalize(D3DXVECTOR4* out, CONST D3DXVECTOR4* v)
{
    Normalize(&out->x, &v->x, 4);
    return out;
}

D3DXVECTOR4* WINAPI D3DXVec4Hermite(D3DXVECTOR4* out, CONST D3DXVECTOR4* v1, CONST D3DXVECTOR4* t1,
                                    CONST D3DXVECTOR4* v2, CONST D3DXVECTOR4* t2, FLOAT s)
{
    FLOAT w[4];
    HermiteWeights(s, w);
    Combine(&out->x, &v1->x, &t1->x, &v2->x, &t2->x, w, 4);
    return out;
}

D3DXVECTOR4* WINAPI D3DXVec4CatmullRom(D3DXVECTOR4* out, CONST D3DXVECTOR4* v0, CONST D3DXVECTOR4* v1,
                                       CONST D3DXVECTOR4* v2, CONST D3DXVECTOR4* v3, FLOAT s)
{
    FLOAT w[4];
    CatmullRomWeights(s, w);
    Combine(&out->x, &v0->x, &v1->x, &v2->x, &v3->x, w, 4);
    return out;
}

D3DXVECTOR4* WINAPI D3DXVec4BaryCentric(D3DXVECTOR4* out, CONST D3DXVECTOR4* v1, CONST D3DXVECTOR4* v2,
                                        CONST D3DXVECTOR4* v3, FLOAT f, FLOAT g)
{
    BaryCentric(&out->x, &v1->x, &v2->x, &v3->x, f, g, 4);
    return out;
}

D3DXVECTOR4* WINAPI D3DXVec4Transform(D3DXVECTOR4* out, CONST D3DXVECTOR4* v, CONST D3DXMATRIX* m)
{
    FLOAT r[4];
    // All four components come from v, so the 0.0f padding arguments go unused.
    TransformRow(r, &v->x, 4, 0.0f, 0.0f, m);
    *out = D3DXVECTOR4(r);
    return out;
}
