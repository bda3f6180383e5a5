/*
 * Checks the D3DX quaternion helpers against hand-worked values and against the matching matrix
 * functions. AxisAngle wraps D3DXQuaternionRotationAxis so that each input reads as an axis and an
 * angle in radians. Results are compared with Floats or SameRotation, both from D3dx8MathExpect.
 * SameRotation is used where a quaternion and its negation describe the same rotation. Several
 * calls pass one quaternion as both input and output.
 */
#include "D3dx8MathExpect.h"

using D3dx8MathExpect::Floats;
using D3dx8MathExpect::SameRotation;

namespace
{
const float kHalfPi = D3DX_PI / 2.0f;
// The sine and cosine of a quarter turn's half angle, 45 degrees.
const float kRootHalf = 0.70710678f;

D3DXQUATERNION AxisAngle(float x, float y, float z, float angle)
{
    D3DXVECTOR3 axis(x, y, z);
    D3DXQUATERNION q;
    D3DXQuaternionRotationAxis(&q, &axis, angle);
    return q;
}

TEST(D3dx8MathQuaternionTest, AxisAngleAndBack)
{
    // The axis of length 5 is scaled to unit length, so a quarter turn puts sin(pi/4) = cos(pi/4)
    // in z and w.
    Floats(D3DXQUATERNION(0, 0, kRootHalf, kRootHalf), AxisAngle(0, 0, 5, kHalfPi), 4, "axis normalised");
    D3DXVECTOR3 axis;
    float angle = 0.0f;
    const D3DXQUATERNION q = AxisAngle(0, 2, 0, 1.0f);
    D3DXQuaternionToAxisAngle(&q, &axis, &angle);
    // The vector part comes back without rescaling: the unit y axis times sin(1 / 2). The angle is
    // recovered as 1.
    Floats(D3DXVECTOR3(0, sinf(0.5f), 0), axis, 3, "axis is the vector part");
    EXPECT_NEAR(1.0f, angle, 1e-5f);
}

TEST(D3dx8MathQuaternionTest, MultiplyIsTheFirstRotationFollowedByTheSecond)
{
    const D3DXQUATERNION a = AxisAngle(1, 0, 0, kHalfPi);
    const D3DXQUATERNION b = AxisAngle(0, 1, 0, kHalfPi);
    D3DXQUATERNION ab;
    D3DXQuaternionMultiply(&ab, &a, &b);
    // D3DX multiplies so that a's rotation applies first, the Hamilton product b a. With r =
    // kRootHalf, w = 0.5 - 0 and the vector part is 0.5 (1,0,0) + 0.5 (0,1,0) + (0,r,0) x (r,0,0)
    // = (0.5, 0.5, -0.5).
    Floats(D3DXQUATERNION(0.5f, 0.5f, -0.5f, 0.5f), ab, 4, "x then y");
    Floats(ab, a * b, 4, "operator");

    D3DXMATRIX ma, mb, mab;
    D3DXMatrixRotationQuaternion(&ma, &a);
    D3DXMatrixRotationQuaternion(&mb, &b);
    D3DXMatrixRotationQuaternion(&mab, &ab);
    // With D3DX's row vectors, ma * mb also applies ma first, so the two products must agree.
    D3dx8MathExpect::Matrix(ma * mb, mab, "matches the matrix product");

    D3DXQUATERNION inPlace(a);
    // Writing into the first operand must give the same product as a separate output.
    D3DXQuaternionMultiply(&inPlace, &inPlace, &b);
    Floats(ab, inPlace, 4, "out is the first operand");
}

TEST(D3dx8MathQuaternionTest, MatrixRoundTripsThroughEveryBranch)
{
    // Small angles take the trace branch; half turns take the x, y and z branches.
    const D3DXQUATERNION cases[] = {
        AxisAngle(1, 2, 3, 0.5f), AxisAngle(1, 0, 0, D3DX_PI), AxisAngle(0, 1, 0, D3DX_PI),
        AxisAngle(0, 0, 1, D3DX_PI), AxisAngle(1, 1, 0, 3.0f), AxisAngle(0, 1, 3, -2.9f),
        AxisAngle(3, 0, 1, 2.8f),
    };
    for (const D3DXQUATERNION& q : cases)
    {
        D3DXMATRIX m;
        D3DXMatrixRotationQuaternion(&m, &q);
        D3DXQUATERNION back;
        D3DXQuaternionRotationMatrix(&back, &m);
        // q and -q give the same matrix, so the converted quaternion may differ from q in sign.
        SameRotation(q, back, "round trip");
    }
}

TEST(D3dx8MathQuaternionTest, YawPitchRollMatchesTheMatrix)
{
    const float angles[][3] = {{kHalfPi, 0, 0}, {0.3f, -1.2f, 2.0f}, {-2.0f, 0.5f, -0.25f}};
    for (const float* a : angles)
    {
        D3DXQUATERNION q;
        D3DXQuaternionRotationYawPitchRoll(&q, a[0], a[1], a[2]);
        D3DXMATRIX fromQ, direct;
        D3DXMatrixRotationQuaternion(&fromQ, &q);
        D3DXMatrixRotationYawPitchRoll(&direct, a[0], a[1], a[2]);
        // The quaternion route and the direct matrix must compose yaw, pitch and roll in the same
        // order.
        D3dx8MathExpect::Matrix(direct, fromQ, "yaw pitch roll");
    }
}

TEST(D3dx8MathQuaternionTest, SlerpFollowsTheShorterArc)
{
    D3DXQUATERNION identity;
    D3DXQuaternionIdentity(&identity);
    const D3DXQUATERNION quarter = AxisAngle(0, 0, 1, kHalfPi);
    const D3DXQUATERNION eighth = AxisAngle(0, 0, 1, kHalfPi / 2.0f);
    // -quarter is the same rotation, but its dot with the identity is negative. Slerping straight
    // toward it would give a 135-degree turn the other way at t = 0.5, so eighth is reached only
    // along the shorter arc.
    const D3DXQUATERNION quarterFlipped = -quarter;
    struct Case
    {
        const D3DXQUATERNION* to;
        float t;
        D3DXQUATERNION expected;
    };
    // The last case has equal endpoints, with an angle of zero between them, and must still give
    // the identity.
    const Case cases[] = {
        {&quarter, 0.0f, identity}, {&quarter, 1.0f, quarter}, {&quarter, 0.5f, eighth},
        {&quarterFlipped, 0.5f, eighth}, {&identity, 0.5f, identity},
    };
    for (const Case& c : cases)
    {
        D3DXQUATERNION out;
        D3DXQuaternionSlerp(&out, &identity, c.to, c.t);
        SameRotation(c.expected, out, "Slerp");
    }
}

TEST(D3dx8MathQuaternionTest, InverseNormalizeLnAndExp)
{
    const D3DXQUATERNION q(1, 2, 3, 4);
    D3DXQUATERNION inv;
    D3DXQuaternionInverse(&inv, &q);
    // The inverse is the conjugate divided by the squared norm, 1 + 4 + 9 + 16 = 30.
    Floats(D3DXQUATERNION(-1.0f / 30, -2.0f / 30, -3.0f / 30, 4.0f / 30), inv, 4, "Inverse");
    D3DXQUATERNION product = q * inv;
    Floats(D3DXQUATERNION(0, 0, 0, 1), product, 4, "q times its inverse");

    D3DXQUATERNION n(0, 3, 0, 4);
    D3DXQuaternionNormalize(&n, &n);
    // The length of (0, 3, 0, 4) is 5.
    Floats(D3DXQUATERNION(0, 0.6f, 0, 0.8f), n, 4, "Normalize");

    D3DXQUATERNION ln;
    const D3DXQUATERNION quarter = AxisAngle(0, 0, 1, kHalfPi);
    D3DXQuaternionLn(&ln, &quarter);
    // For a unit quaternion, Ln gives the axis times the half angle, with w = 0. A quarter turn
    // about z has a half angle of pi / 4.
    Floats(D3DXQUATERNION(0, 0, D3DX_PI / 4.0f, 0), ln, 4, "Ln");
    const D3DXQUATERNION r = AxisAngle(1, 2, 2, 1.2f);
    D3DXQUATERNION back;
    D3DXQuaternionLn(&back, &r);
    // Exp undoes Ln for a unit quaternion, and the output overwrites the input.
    D3DXQuaternionExp(&back, &back);
    Floats(r, back, 4, "Exp of Ln");
    D3DXQUATERNION identity(0, 0, 0, 1);
    D3DXQuaternionLn(&back, &identity);
    // The identity has angle 0, so its logarithm is all zeros, and Exp of zero gives the identity
    // again.
    Floats(D3DXQUATERNION(0, 0, 0, 0), back, 4, "Ln of the identity");
    D3DXQuaternionExp(&back, &back);
    Floats(identity, back, 4, "Exp of zero");
}

TEST(D3dx8MathQuaternionTest, SquadAndBaryCentricEndpoints)
{
    const D3DXQUATERNION q1 = AxisAngle(1, 0, 0, 0.5f);
    const D3DXQUATERNION q2 = AxisAngle(0, 1, 0, 0.7f);
    const D3DXQUATERNION q3 = AxisAngle(0, 0, 1, -0.9f);
    const D3DXQUATERNION q4 = AxisAngle(1, 1, 0, 0.2f);
    D3DXQUATERNION out;
    // q2 and q3 are the inner control points. At t = 0 and t = 1, Squad reaches q1 and q4.
    D3DXQuaternionSquad(&out, &q1, &q2, &q3, &q4, 0.0f);
    SameRotation(q1, out, "Squad at 0");
    D3DXQuaternionSquad(&out, &q1, &q2, &q3, &q4, 1.0f);
    SameRotation(q4, out, "Squad at 1");

    const struct
    {
        float f, g;
        const D3DXQUATERNION* expected;
    } bary[] = {{0, 0, &q1}, {1, 0, &q2}, {0, 1, &q3}};
    for (const auto& c : bary)
    {
        D3DXQuaternionBaryCentric(&out, &q1, &q2, &q3, c.f, c.g);
        SameRotation(*c.expected, out, "BaryCentric corner");
    }
}
}
