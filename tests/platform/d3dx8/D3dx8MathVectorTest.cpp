/*
 * Checks the D3DX vector helpers for two, three and four components against values worked out by
 * hand. The areas covered are normalising, Hermite and Catmull-Rom splines, barycentric
 * combinations, the point, normal and homogeneous transforms, and the cross products. Several
 * calls pass one vector as both input and output, which covers in-place use. Multi-component
 * results go through Floats from D3dx8MathExpect with a component count and a label.
 */
#include "D3dx8MathExpect.h"

using D3dx8MathExpect::Floats;

namespace
{
TEST(D3dx8MathVectorTest, NormalizeScalesToUnitLengthAndKeepsZero)
{
    D3DXVECTOR3 v(3, 0, -4);
    D3DXVec3Normalize(&v, &v);
    // (3, 0, -4) has length 5, giving (0.6, 0, -0.8).
    Floats(D3DXVECTOR3(0.6f, 0, -0.8f), v, 3, "3D");
    D3DXVECTOR2 v2(0, 5);
    D3DXVec2Normalize(&v2, &v2);
    Floats(D3DXVECTOR2(0, 1), v2, 2, "2D");
    D3DXVECTOR4 v4(1, 1, 1, 1);
    D3DXVec4Normalize(&v4, &v4);
    // (1, 1, 1, 1) has length 2.
    Floats(D3DXVECTOR4(0.5f, 0.5f, 0.5f, 0.5f), v4, 4, "4D");
    D3DXVECTOR3 zero(0, 0, 0);
    D3DXVECTOR3 out(9, 9, 9);
    // A zero vector has no direction, and the output is overwritten with zeros rather than keeping
    // its 9s.
    D3DXVec3Normalize(&out, &zero);
    Floats(zero, out, 3, "zero stays zero");
}

TEST(D3dx8MathVectorTest, SplinesAndBarycentricCombinations)
{
    const D3DXVECTOR3 v1(1, 2, 3), t1(1, 0, 0), v2(3, 2, 1), t2(0, 1, 0);
    struct HermiteCase
    {
        float s;
        D3DXVECTOR3 expected;
    };
    // Basis at 0.5: 0.5 v1 + 0.125 t1 + 0.5 v2 - 0.125 t2.
    const HermiteCase hermite[] = {{0.0f, v1}, {1.0f, v2}, {0.5f, D3DXVECTOR3(2.125f, 1.875f, 2.0f)}};
    // At s = 0 and s = 1 the curve passes through v1 and v2, whatever the tangents.
    for (const HermiteCase& c : hermite)
    {
        D3DXVECTOR3 out;
        D3DXVec3Hermite(&out, &v1, &t1, &v2, &t2, c.s);
        Floats(c.expected, out, 3, "Hermite");
    }

    // Catmull-Rom runs through v1 and v2 and reproduces the parabola through 0, 1, 4, 9.
    const D3DXVECTOR2 p0(0, 0), p1(1, 1), p2(2, 4), p3(3, 9);
    struct CatmullCase
    {
        float s;
        D3DXVECTOR2 expected;
    };
    // x is linear in s, so it is 1.5 at s = 0.5, and y lies on x squared, 2.25.
    const CatmullCase catmull[] = {{0.0f, p1}, {1.0f, p2}, {0.5f, D3DXVECTOR2(1.5f, 2.25f)}};
    for (const CatmullCase& c : catmull)
    {
        D3DXVECTOR2 out;
        D3DXVec2CatmullRom(&out, &p0, &p1, &p2, &p3, c.s);
        Floats(c.expected, out, 2, "CatmullRom");
    }
    // The y components 0, 1, 4, 9 form the same parabola, so y is again 2.25 at s = 0.5. x, z and
    // w are not checked.
    D3DXVECTOR4 q0(0, 0, 0, 0), q1(1, 1, 1, 1), q2(2, 4, 8, 0), q3(3, 9, 27, -1);
    D3DXVECTOR4 out4;
    D3DXVec4CatmullRom(&out4, &q0, &q1, &q2, &q3, 0.5f);
    EXPECT_NEAR(2.25f, out4.y, 1e-6f);
    // q0 serves as both zero tangents, and at s = 1 the result is the end point q2.
    D3DXVec4Hermite(&out4, &q1, &q0, &q2, &q0, 1.0f);
    Floats(q2, out4, 4, "Vec4Hermite end");

    const D3DXVECTOR3 a(0, 0, 0), b(4, 0, 0), c(0, 8, 0);
    D3DXVECTOR3 bary;
    // a + f (b - a) + g (c - a) = 0.25 (4,0,0) + 0.5 (0,8,0) = (1, 4, 0).
    D3DXVec3BaryCentric(&bary, &a, &b, &c, 0.25f, 0.5f);
    Floats(D3DXVECTOR3(1, 4, 0), bary, 3, "BaryCentric");
    D3DXVECTOR2 a2(1, 1), b2(3, 1), c2(1, 5), bary2;
    // (1,1) + 0.5 (2,0) + 0.25 (0,4) = (2, 2).
    D3DXVec2BaryCentric(&bary2, &a2, &b2, &c2, 0.5f, 0.25f);
    Floats(D3DXVECTOR2(2, 2), bary2, 2, "BaryCentric 2D");
}

TEST(D3dx8MathVectorTest, TransformsTreatPointsNormalsAndHomogeneousVectors)
{
    // Rotates 90 degrees about Z, moves by (10, 20, 30) and doubles w.
    const D3DXMATRIX m(0, 1, 0, 0, -1, 0, 0, 0, 0, 0, 1, 0, 10, 20, 30, 2);
    const D3DXVECTOR3 v(1, 2, 3);

    D3DXVECTOR4 h;
    D3DXVec3Transform(&h, &v, &m);
    // v is taken as the row (1, 2, 3, 1) times m: x = -2 + 10 = 8, y = 1 + 20 = 21, z = 3 + 30 =
    // 33 and w = 2.
    Floats(D3DXVECTOR4(8, 21, 33, 2), h, 4, "Vec3Transform");
    D3DXVECTOR3 p;
    D3DXVec3TransformCoord(&p, &v, &m);
    // The same result divided by w = 2.
    Floats(D3DXVECTOR3(4, 10.5f, 16.5f), p, 3, "Vec3TransformCoord divides by w");
    D3DXVECTOR3 n;
    D3DXVec3TransformNormal(&n, &v, &m);
    // w is taken as 0, so only the upper 3x3 part applies: (-2, 1, 3).
    Floats(D3DXVECTOR3(-2, 1, 3), n, 3, "Vec3TransformNormal leaves out the translation");

    const D3DXVECTOR2 v2(1, 2);
    D3DXVec2Transform(&h, &v2, &m);
    // A 2D vector is taken as (1, 2, 0, 1), so z is only the translation, 30.
    Floats(D3DXVECTOR4(8, 21, 30, 2), h, 4, "Vec2Transform");
    D3DXVECTOR2 p2;
    D3DXVec2TransformCoord(&p2, &v2, &m);
    Floats(D3DXVECTOR2(4, 10.5f), p2, 2, "Vec2TransformCoord");
    D3DXVec2TransformNormal(&p2, &v2, &m);
    Floats(D3DXVECTOR2(-2, 1), p2, 2, "Vec2TransformNormal");

    const D3DXVECTOR4 v4(1, 2, 3, 0.5f);
    D3DXVECTOR4 in4(v4);
    // For (1, 2, 3, 0.5): x = -2 + 0.5 * 10 = 3, y = 1 + 10 = 11, z = 3 + 15 = 18 and w = 0.5 * 2
    // = 1, written over the input.
    D3DXVec4Transform(&in4, &in4, &m);
    Floats(D3DXVECTOR4(3, 11, 18, 1), in4, 4, "Vec4Transform in place");
}

TEST(D3dx8MathVectorTest, CrossProducts)
{
    D3DXVECTOR3 a(1, 2, 3), b(4, 5, 6);
    D3DXVECTOR3 c;
    D3DXVec3Cross(&c, &a, &b);
    // (2*6 - 3*5, 3*4 - 1*6, 1*5 - 2*4) = (-3, 6, -3).
    Floats(D3DXVECTOR3(-3, 6, -3), c, 3, "Vec3Cross");
    D3DXVec3Cross(&a, &a, &b);
    Floats(c, a, 3, "Vec3Cross into its first operand");
    const D3DXVECTOR2 p(1, 2), q(3, 4);
    // This is the z part of the 2D cross product, 1*4 - 2*3 = -2. Swapping the operands flips the
    // sign.
    EXPECT_EQ(-2.0f, D3DXVec2CCW(&p, &q));
    EXPECT_EQ(2.0f, D3DXVec2CCW(&q, &p));

    const D3DXVECTOR4 e1(1, 0, 0, 0), e2(0, 1, 0, 0), e3(0, 0, 1, 0);
    D3DXVECTOR4 x;
    D3DXVec4Cross(&x, &e1, &e2, &e3);
    // These two cases pin down the sign convention of the 4D cross product.
    Floats(D3DXVECTOR4(0, 0, 0, -1), x, 4, "Vec4Cross of the first three axes");
    const D3DXVECTOR4 e4(0, 0, 0, 1);
    D3DXVec4Cross(&x, &e2, &e3, &e4);
    Floats(D3DXVECTOR4(1, 0, 0, 0), x, 4, "Vec4Cross of the last three axes");
    const D3DXVECTOR4 u(1, 2, 3, 4), v(-2, 0, 1, 5), w(3, -1, 2, 0);
    D3DXVec4Cross(&x, &u, &v, &w);
    // The result must be perpendicular to all three inputs, and 1e-4 allows for float rounding.
    for (const D3DXVECTOR4* o : {&u, &v, &w})
        EXPECT_NEAR(0.0f, D3DXVec4Dot(&x, o), 1e-4f) << "orthogonal to every operand";
}
}
