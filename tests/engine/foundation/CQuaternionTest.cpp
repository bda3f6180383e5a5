/*
 * Checks CQuaternion, laid out as x, y, z then w, against CMatrix: identity and conjugate tests,
 * product order, quaternion to matrix and back, interpolation, axis-angle conversion, Ln and Exp,
 * Squad and BaryCentric. AxisAngle and Matrix build values through methods that write into the
 * object and return it. ExpectNear compares the raw floats with a tolerance of 1e-5, which relies
 * on the layout fixed by the static_assert. Squad and BaryCentric are checked on rotations about
 * one axis, where they reduce to arithmetic on angles.
 */
#include "CMatrix.h"
#include "CQuaternion.h"
#include "CVector.h"

#include <gtest/gtest.h>
#include <math.h>
#include <stddef.h>

using Quendral::Kernal::CMatrix;
using Quendral::Kernal::CQuaternion;
using Quendral::Kernal::CVector;

static_assert(sizeof(CQuaternion) == 16 && offsetof(CQuaternion, w) == 12, "x, y, z, then the scalar w");

namespace
{
const float kHalfPi = 1.57079632679f;

CQuaternion AxisAngle(float x, float y, float z, float angle)
{
    const CVector axis(x, y, z);
    CQuaternion q;
    return q.RotationAxis(&axis, angle);
}

CMatrix Matrix(const CQuaternion& q)
{
    CMatrix m;
    return m.RotationQuaternion(&q);
}

void ExpectNear(const CQuaternion& expected, const CQuaternion& actual, const char* what)
{
    for (int i = 0; i < 4; ++i)
        EXPECT_NEAR(((const float*)expected)[i], ((const float*)actual)[i], 1e-5f) << what << " component " << i;
}

void ExpectNear(const CMatrix& expected, const CMatrix& actual, const char* what)
{
    for (int i = 0; i < 16; ++i)
        EXPECT_NEAR(((const float*)expected)[i], ((const float*)actual)[i], 1e-5f) << what << " element " << i;
}

TEST(CQuaternionTest, IdentityAndConjugate)
{
    CQuaternion q(1, 2, 3, 4);
    EXPECT_FALSE(q.IsIdentity());
    // Identity writes (0,0,0,1) into q and returns q, as the next line checks.
    EXPECT_TRUE(q.Identity().IsIdentity());
    EXPECT_TRUE(CQuaternion(0, 0, 0, 1) == q);
    // The test is exact on each component: signed zeros pass, but a w of -1 (the same rotation)
    // fails, and so does a y of 1e-30.
    EXPECT_TRUE(CQuaternion(-0.0f, 0.0f, -0.0f, 1.0f).IsIdentity());
    EXPECT_FALSE(CQuaternion(0, 0, 0, -1).IsIdentity());
    EXPECT_FALSE(CQuaternion(0, 1e-30f, 0, 1).IsIdentity());

    const CQuaternion p(1, -2, 3, 4);
    CQuaternion c;
    // With an argument, Conjugate writes the negated vector part into c; without one it conjugates
    // c in place, giving p back.
    EXPECT_TRUE(CQuaternion(-1, 2, -3, 4) == c.Conjugate(&p));
    EXPECT_TRUE(p == c.Conjugate());
    EXPECT_TRUE(CQuaternion(-1, 2, -3, -4) == -p);
    EXPECT_FLOAT_EQ(30.0f, p.LengthSq());
    EXPECT_FLOAT_EQ(sqrtf(30.0f), p.Length());
    EXPECT_FLOAT_EQ(1 + 4 + 9 + 16, p.Dot(&p));
    EXPECT_TRUE(p * (1.0f / 4.0f) == p / 4.0f);
}

TEST(CQuaternionTest, ProductIsThisRotationFollowedByTheOther)
{
    const CQuaternion a = AxisAngle(1, 0, 0, kHalfPi);
    const CQuaternion b = AxisAngle(0, 1, 0, kHalfPi);
    // For a = (s,0,0,s) and b = (0,s,0,s) with s = sqrt(1/2), the Hamilton product a·b has z =
    // +0.5; the expected -0.5 is b·a, so a * b applies a first and then b.
    ExpectNear(CQuaternion(0.5f, 0.5f, -0.5f, 0.5f), a * b, "x then y");
    ExpectNear(Matrix(a) * Matrix(b), Matrix(a * b), "same as the matrix product");
    CQuaternion c(a);
    c *= b;
    ExpectNear(a * b, c, "*=");
    CQuaternion d(a);
    d.Multiply(&b);
    ExpectNear(a * b, d, "short Multiply");
}

TEST(CQuaternionTest, MatrixRoundTrips)
{
    const CQuaternion cases[] = {AxisAngle(1, 2, 3, 0.5f), AxisAngle(1, 0, 0, 3.14159265f),
                                 AxisAngle(0, 1, 0, 3.0f), AxisAngle(0, 1, 1, -2.9f)};
    for (const CQuaternion& q : cases)
    {
        const CMatrix m = Matrix(q);
        CQuaternion back;
        back.RotationMatrix(&m);
        // q and -q are the same rotation, so back is moved to q's side before comparing.
        if (back.Dot(&q) < 0.0f)
            back = -back;
        ExpectNear(q, back, "round trip");
    }
    CQuaternion ypr;
    ypr.RotationYawPitchRoll(0.3f, -1.2f, 2.0f);
    CMatrix direct;
    direct.RotationYawPitchRoll(0.3f, -1.2f, 2.0f);
    ExpectNear(direct, Matrix(ypr), "yaw pitch roll");
}

TEST(CQuaternionTest, InterpolationAndAxisAngle)
{
    CQuaternion q;
    q.Identity();
    const CQuaternion quarter = AxisAngle(0, 0, 1, kHalfPi);
    q.Slerp(&quarter, 0.5f);
    ExpectNear(AxisAngle(0, 0, 1, kHalfPi / 2), q, "short Slerp goes from the object toward the target");

    CVector axis;
    float angle = 0.0f;
    AxisAngle(0, 3, 0, 1.0f).ToAxisAngle(&axis, &angle);
    EXPECT_NEAR(1.0f, angle, 1e-5f);
    // RotationAxis normalises (0,3,0), and the axis comes back as the vector part, sin(angle/2)
    // times the unit axis: sin(0.5) for an angle of 1.
    EXPECT_NEAR(sinf(0.5f), axis.y, 1e-5f);
    // A null axis pointer is accepted; only the angle is written.
    AxisAngle(0, 3, 0, 1.0f).ToAxisAngle(NULL, &angle);

    CQuaternion n(0, 3, 0, 4);
    ExpectNear(CQuaternion(0, 0.6f, 0, 0.8f), n.Normalize(), "Normalize");
    CQuaternion inv(1, 2, 3, 4);
    const CQuaternion orig(inv);
    inv.Inverse();
    // (1,2,3,4) is not unit length, so the inverse must also divide by the squared length 30 for
    // the product to come out as the identity.
    ExpectNear(CQuaternion(0, 0, 0, 1), orig * inv, "inverse");
    CQuaternion e(quarter);
    e.Ln().Exp();
    ExpectNear(quarter, e, "Exp of Ln");
}

TEST(CQuaternionTest, SquadAndBaryCentricBetweenTheirEnds)
{
    // Rotations about one axis interpolate as their angles: Squad blends the outer pair's
    // angle toward the inner pair's by 2t(1 - t), BaryCentric weighs the second and third
    // angles by f and g.
    const struct
    {
        float q1, a, b, c, t, angle;
    } squads[] = {
        {0.0f, 0.2f, 0.6f, 1.0f, 0.0f, 0.0f},       {0.0f, 0.2f, 0.6f, 1.0f, 1.0f, 1.0f},
        {0.0f, 0.2f, 0.6f, 1.0f, 0.25f, 0.26875f},  {0.0f, 0.2f, 0.6f, 1.0f, 0.5f, 0.45f},
        {-0.4f, 0.8f, 0.1f, 0.6f, 0.75f, 0.321875f},
    };
    // Tracing the row with t = 0.25: the outer Slerp gives 0.25, the inner one 0.2 + 0.25 * 0.4 =
    // 0.3, and the weight 2 * 0.25 * 0.75 = 0.375 gives 0.25 + 0.375 * 0.05 = 0.26875.
    for (const auto& c : squads)
    {
        SCOPED_TRACE(c.t);
        const CQuaternion q1 = AxisAngle(0, 0, 1, c.q1), a = AxisAngle(0, 0, 1, c.a);
        const CQuaternion b = AxisAngle(0, 0, 1, c.b), q4 = AxisAngle(0, 0, 1, c.c);
        CQuaternion full;
        full.Squad(&q1, &a, &b, &q4, c.t);
        ExpectNear(AxisAngle(0, 0, 1, c.angle), full, "Squad");
        CQuaternion self(q1);
        self.Squad(&a, &b, &q4, c.t);
        ExpectNear(full, self, "short Squad starts from the object");
    }
    // With the inner pair equal to the outer one Squad is the Slerp between them.
    const CQuaternion p = AxisAngle(1, 2, 0, 0.8f), r = AxisAngle(0, 1, 3, -1.1f);
    CQuaternion squad, slerp(p);
    squad.Squad(&p, &p, &r, &r, 0.3f);
    ExpectNear(slerp.Slerp(&r, 0.3f), squad, "Squad of equal pairs");

    const struct
    {
        float f, g, angle;
    } barys[] = {{0, 0, 0.1f}, {1, 0, 0.9f}, {0, 1, -0.5f}, {0.5f, 0.25f, 0.35f}, {0.3f, 0.3f, 0.16f}};
    const CQuaternion v1 = AxisAngle(0, 0, 1, 0.1f), v2 = AxisAngle(0, 0, 1, 0.9f), v3 = AxisAngle(0, 0, 1, -0.5f);
    // For f = 0.5 and g = 0.25: 0.1 + 0.5 * (0.9 - 0.1) + 0.25 * (-0.5 - 0.1) = 0.35.
    for (const auto& c : barys)
    {
        SCOPED_TRACE(c.f + 10 * c.g);
        CQuaternion full;
        full.BaryCentric(&v1, &v2, &v3, c.f, c.g);
        ExpectNear(AxisAngle(0, 0, 1, c.angle), full, "BaryCentric");
        CQuaternion self(v1);
        self.BaryCentric(&v2, &v3, c.f, c.g);
        ExpectNear(full, self, "short BaryCentric starts from the object");
    }
}
}
