// Plane and colour functions of the D3DX 8 math library.
#include "d3dx8math.h"

D3DXPLANE* WINAPI D3DXPlaneNormalize(D3DXPLANE* out, CONST D3DXPLANE* p)
{
    FLOAT sq = p->a * p->a + p->b * p->b + p->c * p->c;
    // A zero normal gives the all-zero plane instead of dividing by zero. Otherwise d is scaled by
    // the same factor, so distances come out in units of the normal's length.
    if (sq == 0.0f)
    {
        *out = D3DXPLANE(0.0f, 0.0f, 0.0f, 0.0f);
        return out;
    }
    FLOAT inv = 1.0f / sqrtf(sq);
    *out = D3DXPLANE(p->a * inv, p->b * inv, p->c * inv, p->d * inv);
    return out;
}

D3DXVECTOR3* WINAPI D3DXPlaneIntersectLine(D3DXVECTOR3* out, CONST D3DXPLANE* p, CONST D3DXVECTOR3* v1,
                                           CONST D3DXVECTOR3* v2)
{
    D3DXVECTOR3 dir = *v2 - *v1;
    FLOAT denom = D3DXPlaneDotNormal(p, &dir);
    // A line parallel to the plane gets NULL, and out is not written. t is not clamped, so the
    // point may lie beyond the v1 to v2 segment.
    if (denom == 0.0f)
        return NULL;
    // t solves dot(n, v1 + t dir) + d = 0. For example, plane y = 0 and the line from (0,1,0) to
    // (0,-1,0) give t = -1/-2 = 0.5, which is the origin.
    FLOAT t = -D3DXPlaneDotCoord(p, v1) / denom;
    *out = *v1 + dir * t;
    return out;
}

D3DXPLANE* WINAPI D3DXPlaneFromPointNormal(D3DXPLANE* out, CONST D3DXVECTOR3* point, CONST D3DXVECTOR3* normal)
{
    *out = D3DXPLANE(normal->x, normal->y, normal->z, -D3DXVec3Dot(point, normal));
    return out;
}

D3DXPLANE* WINAPI D3DXPlaneFromPoints(D3DXPLANE* out, CONST D3DXVECTOR3* v1, CONST D3DXVECTOR3* v2,
                                      CONST D3DXVECTOR3* v3)
{
    D3DXVECTOR3 e1 = *v2 - *v1;
    D3DXVECTOR3 e2 = *v3 - *v1;
    D3DXVECTOR3 n;
    // The normal follows e1 cross e2, so the winding order picks its direction. Collinear points
    // give a zero normal and, through d = -dot(v1, 0), the plane (0,0,0,0).
    D3DXVec3Cross(&n, &e1, &e2);
    D3DXVec3Normalize(&n, &n);
    return D3DXPlaneFromPointNormal(out, v1, &n);
}

D3DXPLANE* WINAPI D3DXPlaneTransform(D3DXPLANE* out, CONST D3DXPLANE* p, CONST D3DXMATRIX* m)
{
    D3DXPLANE r;
    // (a,b,c,d) is treated as a row vector times m and gathered in r, so out may alias p.
    r.a = p->a * m->_11 + p->b * m->_21 + p->c * m->_31 + p->d * m->_41;
    r.b = p->a * m->_12 + p->b * m->_22 + p->c * m->_32 + p->d * m->_42;
    r.c = p->a * m->_13 + p->b * m->_23 + p->c * m->_33 + p->d * m->_43;
    r.d = p->a * m->_14 + p->b * m->_24 + p->c * m->_34 + p->d * m->_44;
    *out = r;
    return out;
}

// s = 0 gives grey, s = 1 returns the input, and larger s pushes channels further from grey. Alpha
// is copied and nothing is clamped.
D3DXCOLOR* WINAPI D3DXColorAdjustSaturation(D3DXCOLOR* out, CONST D3DXCOLOR* c, FLOAT s)
{
    // Luminance weights of the grey the channels move to or from.
    FLOAT grey = c->r * 0.2125f + c->g * 0.7154f + c->b * 0.0721f;
    *out = D3DXCOLOR(grey + s * (c->r - grey), grey + s * (c->g - grey), grey + s * (c->b - grey), c->a);
    return out;
}

// Each channel moves away from or toward 0.5 by the factor s. For example, s = 2 takes 0.75 to
// 1.0. Alpha is unchanged and results are not clamped.
D3DXCOLOR* WINAPI D3DXColorAdjustContrast(D3DXCOLOR* out, CONST D3DXCOLOR* c, FLOAT s)
{
    *out = D3DXCOLOR(0.5f + s * (c->r - 0.5f), 0.5f + s * (c->g - 0.5f), 0.5f + s * (c->b - 0.5f), c->a);
    return out;
}
