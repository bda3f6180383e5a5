// Quaternion functions of the D3DX 8 math library.
#include "d3dx8math.h"

namespace
{
FLOAT Clamp1(FLOAT v)
{
    // Keeps acosf inside its domain when rounding pushes w just past 1 or -1.
    return v > 1.0f ? 1.0f : (v < -1.0f ? -1.0f : v);
}
}

void WINAPI D3DXQuaternionToAxisAngle(CONST D3DXQUATERNION* q, D3DXVECTOR3* axis, FLOAT* angle)
{
    // The axis is the raw vector part, not normalized, so for a unit q its length is sin(angle/2).
    // Either output pointer may be NULL, and w = 1 gives angle 0.
    if (axis)
        *axis = D3DXVECTOR3(q->x, q->y, q->z);
    if (angle)
        *angle = 2.0f * acosf(Clamp1(q->w));
}

D3DXQUATERNION* WINAPI D3DXQuaternionRotationMatrix(D3DXQUATERNION* out, CONST D3DXMATRIX* m)
{
    // Take the square root of the largest of w, x, y, z (four times its square is known
    // from the diagonal) and the others from the sums and differences of opposite elements.
    FLOAT trace = m->_11 + m->_22 + m->_33;
    D3DXQUATERNION r;
    // A positive trace makes w large enough that s = 4w stays clear of zero. For example, the
    // identity gives s = 2 sqrt(4) = 4, so w = 1 and x = y = z = 0.
    if (trace > 0.0f)
    {
        FLOAT s = 2.0f * sqrtf(trace + 1.0f);
        r.w = 0.25f * s;
        r.x = (m->_23 - m->_32) / s;
        r.y = (m->_31 - m->_13) / s;
        r.z = (m->_12 - m->_21) / s;
    }
    else if (m->_11 >= m->_22 && m->_11 >= m->_33)
    {
        // In this branch s = 4x, and the other components come from sums and differences divided
        // by it. On ties the earlier branch wins.
        FLOAT s = 2.0f * sqrtf(1.0f + m->_11 - m->_22 - m->_33);
        r.x = 0.25f * s;
        r.w = (m->_23 - m->_32) / s;
        r.y = (m->_12 + m->_21) / s;
        r.z = (m->_31 + m->_13) / s;
    }
    else if (m->_22 >= m->_33)
    {
        FLOAT s = 2.0f * sqrtf(1.0f + m->_22 - m->_11 - m->_33);
        r.y = 0.25f * s;
        r.w = (m->_31 - m->_13) / s;
        r.x = (m->_12 + m->_21) / s;
        r.z = (m->_23 + m->_32) / s;
    }
    else
    {
        FLOAT s = 2.0f * sqrtf(1.0f + m->_33 - m->_11 - m->_22);
        r.z = 0.25f * s;
        r.w = (m->_12 - m->_21) / s;
        r.x = (m->_31 + m->_13) / s;
        r.y = (m->_23 + m->_32) / s;
    }
    *out = r;
    return out;
}

D3DXQUATERNION* WINAPI D3DXQuaternionRotationAxis(D3DXQUATERNION* out, CONST D3DXVECTOR3* axis, FLOAT angle)
{
    D3DXVECTOR3 n;
    D3DXVec3Normalize(&n, axis);
    // Uses the sine and cosine of half the angle. A zero axis normalizes to zero and gives
    // (0,0,0,cos(angle/2)).
    FLOAT s = sinf(0.5f * angle);
    *out = D3DXQUATERNION(n.x * s, n.y * s, n.z * s, cosf(0.5f * angle));
    return out;
}

D3DXQUATERNION* WINAPI D3DXQuaternionRotationYawPitchRoll(D3DXQUATERNION* out, FLOAT yaw, FLOAT pitch, FLOAT roll)
{
    // Roll about Z, then pitch about X, then yaw about Y, as the matrix of the same name.
    D3DXQUATERNION r(0.0f, 0.0f, sinf(0.5f * roll), cosf(0.5f * roll));
    D3DXQUATERNION p(sinf(0.5f * pitch), 0.0f, 0.0f, cosf(0.5f * pitch));
    D3DXQUATERNION y(0.0f, sinf(0.5f * yaw), 0.0f, cosf(0.5f * yaw));
    // D3DXQuaternionMultiply(a, b) yields b a, which applies a first. So r, then p, then y follows
    // the matrix order, and writing into r while reading it is allowed.
    D3DXQuaternionMultiply(&r, &r, &p);
    D3DXQuaternionMultiply(out, &r, &y);
    return out;
}

// The product is built in r before out is written, so out may be a or b.
D3DXQUATERNION* WINAPI D3DXQuaternionMultiply(D3DXQUATERNION* out, CONST D3DXQUATERNION* a, CONST D3DXQUATERNION* b)
{
    // Hamilton product b a.
    D3DXQUATERNION r(b->w * a->x + a->w * b->x + (b->y * a->z - b->z * a->y),
                     b->w * a->y + a->w * b->y + (b->z * a->x - b->x * a->z),
                     b->w * a->z + a->w * b->z + (b->x * a->y - b->y * a->x),
                     b->w * a->w - (b->x * a->x + b->y * a->y + b->z * a->z));
    *out = r;
    return out;
}

D3DXQUATERNION* WINAPI D3DXQuaternionNormalize(D3DXQUATERNION* out, CONST D3DXQUATERNION* q)
{
    FLOAT sq = D3DXQuaternionLengthSq(q);
    // A zero quaternion is returned as zero instead of dividing by zero.
    if (sq == 0.0f)
    {
        *out = D3DXQUATERNION(0.0f, 0.0f, 0.0f, 0.0f);
        return out;
    }
    *out = *q * (1.0f / sqrtf(sq));
    return out;
}

D3DXQUATERNION* WINAPI D3DXQuaternionInverse(D3DXQUATERNION* out, CONST D3DXQUATERNION* q)
{
    // The conjugate over the squared length, so q times the result is (0,0,0,1) for any nonzero q.
    FLOAT inv = 1.0f / D3DXQuaternionLengthSq(q);
    *out = D3DXQUATERNION(-q->x * inv, -q->y * inv, -q->z * inv, q->w * inv);
    return out;
}

D3DXQUATERNION* WINAPI D3DXQuaternionLn(D3DXQUATERNION* out, CONST D3DXQUATERNION* q)
{
    // For a unit q = (v sin t, cos t) the log is (v t, 0), so the vector part is scaled by t / sin
    // t. When sin t is 0, scale 1 avoids 0/0.
    FLOAT t = acosf(Clamp1(q->w));
    FLOAT s = sinf(t);
    FLOAT scale = s == 0.0f ? 1.0f : t / s;
    *out = D3DXQUATERNION(q->x * scale, q->y * scale, q->z * scale, 0.0f);
    return out;
}

D3DXQUATERNION* WINAPI D3DXQuaternionExp(D3DXQUATERNION* out, CONST D3DXQUATERNION* q)
{
    FLOAT t = sqrtf(q->x * q->x + q->y * q->y + q->z * q->z);
    // Undoes Ln: a vector part of length t becomes (v sin t / t, cos t). A zero vector gives
    // (0,0,0,1).
    FLOAT scale = t == 0.0f ? 1.0f : sinf(t) / t;
    *out = D3DXQUATERNION(q->x * scale, q->y * scale, q->z * scale, cosf(t));
    return out;
}

D3DXQUATERNION* WINAPI D3DXQuaternionSlerp(D3DXQUATERNION* out, CONST D3DXQUATERNION* a, CONST D3DXQUATERNION* b,
                                           FLOAT t)
{
    FLOAT c = D3DXQuaternionDot(a, b);
    FLOAT sign = 1.0f;
    // q and -q are the same rotation. Negating b's weight when the dot is negative takes the
    // shorter arc.
    if (c < 0.0f)
    {
        c = -c;
        sign = -1.0f;
    }
    FLOAT wa = 1.0f - t;
    FLOAT wb = t;
    // Close quaternions interpolate linearly, where the sine would lose precision.
    if (c < 0.9999f)
    {
        // For example, c = 0 gives omega = pi/2, and t = 0.5 then gives both weights sin(pi/4) /
        // 1, about 0.707.
        FLOAT omega = acosf(c);
        FLOAT inv = 1.0f / sinf(omega);
        wa = sinf((1.0f - t) * omega) * inv;
        wb = sinf(t * omega) * inv;
    }
    wb *= sign;
    *out = D3DXQUATERNION(wa * a->x + wb * b->x, wa * a->y + wb * b->y, wa * a->z + wb * b->z, wa * a->w + wb * b->w);
    return out;
}

D3DXQUATERNION* WINAPI D3DXQuaternionSquad(D3DXQUATERNION* out, CONST D3DXQUATERNION* q1, CONST D3DXQUATERNION* a,
                                           CONST D3DXQUATERNION* b, CONST D3DXQUATERNION* c, FLOAT t)
{
    D3DXQUATERNION outer;
    D3DXQUATERNION inner;
    // The outer pair q1,c and the inner pair a,b are slerped at t, then blended by 2t(1-t). That
    // blend is 0 at both ends and 0.5 at t = 0.5, so t = 0 returns q1 and t = 1 returns the
    // rotation of c.
    D3DXQuaternionSlerp(&outer, q1, c, t);
    D3DXQuaternionSlerp(&inner, a, b, t);
    return D3DXQuaternionSlerp(out, &outer, &inner, 2.0f * t * (1.0f - t));
}

D3DXQUATERNION* WINAPI D3DXQuaternionBaryCentric(D3DXQUATERNION* out, CONST D3DXQUATERNION* q1,
                                                 CONST D3DXQUATERNION* q2, CONST D3DXQUATERNION* q3, FLOAT f, FLOAT g)
{
    FLOAT sum = f + g;
    // f + g = 0 would make g/sum divide by zero, so q1 is returned. Otherwise, f = 1 and g = 0
    // give a = q2, b = q3 and a result of q2.
    if (sum == 0.0f)
    {
        *out = *q1;
        return out;
    }
    D3DXQUATERNION a;
    D3DXQUATERNION b;
    D3DXQuaternionSlerp(&a, q1, q2, sum);
    D3DXQuaternionSlerp(&b, q1, q3, sum);
    return D3DXQuaternionSlerp(out, &a, &b, g / sum);
}
