/*
 * Checks CMatrix as sixteen floats stored row by row: element access, the identity and equality
 * rules, rotation builders, the order of products, the inverse and determinant, view and
 * projection builders, reflection and shadow matrices from a CPlane, and the component operators.
 * Points are transformed through Apply, that is TransformCoord, which treats a point as a row
 * vector on the left and divides by the resulting w. That is why in t * s, t acts first.
 */
#include "CMatrix.h"
#include "CPlane.h"
#include "CVector.h"
#include "CVector4.h"

#include <gtest/gtest.h>
#include <math.h>
#include <stddef.h>
#include <string.h>

using Quendral::Kernal::CMatrix;
using Quendral::Kernal::CPlane;
using Quendral::Kernal::CVector;
using Quendral::Kernal::CVector4;

static_assert(sizeof(CMatrix) == 64, "CMatrix is sixteen floats");
// _12 at byte 4 puts row 1 column 2 right after _11, and _21 at byte 16 starts the second row.
static_assert(offsetof(CMatrix, _12) == 4 && offsetof(CMatrix, _21) == 16 && offsetof(CMatrix, _41) == 48,
              "CMatrix is row-major");

namespace
{
const float kHalfPi = 1.57079632679f;

CMatrix Identity()
{
    CMatrix m;
    return m.Identity();
}

// Compares the raw floats in storage order, so element i is row i / 4, column i % 4.
void ExpectNear(const CMatrix& expected, const CMatrix& actual, const char* what, float tolerance = 1e-5f)
{
    for (int i = 0; i < 16; ++i)
        EXPECT_NEAR(((const float*)expected)[i], ((const float*)actual)[i], tolerance) << what << " element " << i;
}

CVector Apply(const CMatrix& m, CVector v)
{
    return v.TransformCoord(&m);
}

void ExpectNear(const CVector& expected, const CVector& actual, const char* what)
{
    EXPECT_NEAR(expected.x, actual.x, 1e-5f) << what;
    EXPECT_NEAR(expected.y, actual.y, 1e-5f) << what;
    EXPECT_NEAR(expected.z, actual.z, 1e-5f) << what;
}

TEST(CMatrixTest, ElementsLieRowByRow)
{
    float f[16];
    for (int i = 0; i < 16; ++i)
        f[i] = (float)i;
    CMatrix m(f);
    for (unsigned row = 0; row < 4; ++row)
        for (unsigned col = 0; col < 4; ++col)
        {
            // Call syntax, the m array and the flat index all agree on 4 * row + col; for example
            // _41 is float 12.
            EXPECT_EQ((float)(4 * row + col), m(row, col));
            EXPECT_EQ((float)(4 * row + col), m.m[row][col]);
        }
    EXPECT_EQ(12.0f, m._41);
    // (3, 2) is flat index 4 * 3 + 2 = 14.
    m(3, 2) = 99.0f;
    EXPECT_EQ(99.0f, ((float*)m)[14]);
    CMatrix listed(0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 99);
    m(3, 2) = 14.0f;
    m(3, 3) = 99.0f;
    EXPECT_TRUE(listed == m);
}

TEST(CMatrixTest, IdentityTestIgnoresZeroSignWhileEqualityComparesBits)
{
    CMatrix negativeZero(Identity());
    negativeZero._23 = -0.0f;
    // IsIdentity compares values, where -0.0f equals 0.0f, while == compares bits and so tells
    // them apart.
    EXPECT_TRUE(negativeZero.IsIdentity());
    EXPECT_FALSE(negativeZero == Identity());
    EXPECT_TRUE(negativeZero != Identity());

    CMatrix nearly(Identity());
    // No tolerance applies: one float step away from 1 already fails.
    nearly._44 = 1.0000001f;
    EXPECT_FALSE(nearly.IsIdentity());
    CMatrix offDiagonal(Identity());
    offDiagonal._41 = 1e-30f;
    EXPECT_FALSE(offDiagonal.IsIdentity());

    CMatrix nanA(Identity());
    nanA._32 = NAN;
    CMatrix nanB(nanA);
    // A bitwise comparison treats identical NaN bits as equal, which a value comparison never
    // would.
    EXPECT_TRUE(nanA == nanB) << "the same NaN bits compare equal";
    EXPECT_FALSE(nanA.IsIdentity());
}

TEST(CMatrixTest, RotationAnglesRotatesAboutXThenYThenZ)
{
    CMatrix m;
    EXPECT_TRUE(m.RotationAngles(0, 0, 0).IsIdentity());
    ExpectNear(CVector(0, 1, 0), Apply(m.RotationAngles(0, 0, kHalfPi), CVector(1, 0, 0)), "quarter turn about z");
    ExpectNear(CVector(0, 0, 1), Apply(m.RotationAngles(kHalfPi, 0, 0), CVector(0, 1, 0)), "quarter turn about x");
    ExpectNear(CVector(0, 0, -1), Apply(m.RotationAngles(0, kHalfPi, 0), CVector(1, 0, 0)), "quarter turn about y");
    // x first: (0, 1, 0) turns to (0, 0, 1) about x, then to (1, 0, 0) about y.
    ExpectNear(CVector(1, 0, 0), Apply(m.RotationAngles(kHalfPi, kHalfPi, 0), CVector(0, 1, 0)), "x then y");

    const float angles[][3] = {{0.3f, -1.2f, 2.1f}, {-2.5f, 0.4f, 0.9f}, {1.0f, 1.0f, 1.0f}};
    for (const float* a : angles)
    {
        CMatrix rx, ry, rz;
        rx.RotationX(a[0]);
        ry.RotationY(a[1]);
        rz.RotationZ(a[2]);
        // With row vectors, rx * ry * rz applies the x turn first, then y, then z.
        ExpectNear(rx * ry * rz, m.RotationAngles(a[0], a[1], a[2]), "product of the axis rotations");
        // m still holds the RotationAngles result, so this checks that its last column stays (0,
        // 0, 0, 1).
        EXPECT_EQ(0.0f, m._14);
        EXPECT_EQ(1.0f, m._44);
    }
}

TEST(CMatrixTest, ProductAppliesTheLeftOperandFirst)
{
    CMatrix t, s;
    t.Translation(1, 2, 3);
    s.Scaling(2, 2, 2);
    // The origin moves to (1, 2, 3) and is then doubled to (2, 4, 6); in the other order it is
    // scaled at 0 and then moved to (1, 2, 3).
    ExpectNear(CVector(2, 4, 6), Apply(t * s, CVector(0, 0, 0)), "translate, then scale");
    ExpectNear(CVector(1, 2, 3), Apply(s * t, CVector(0, 0, 0)), "scale, then translate");
    CMatrix m(t);
    m *= s;
    EXPECT_TRUE(m == t * s);
    CMatrix n(t);
    n.Multiply(&s);
    EXPECT_TRUE(n == t * s);
}

TEST(CMatrixTest, InverseAndDeterminant)
{
    const CMatrix m(1, 2, 3, 4, 5, 6, 7, 8, 2, 6, 4, 8, 3, 1, 1, 2);
    const CMatrix expected(-1.0f / 6, 1.0f / 18, -1.0f / 18, 1.0f / 3, -5.0f / 6, 5.0f / 18, 2.0f / 9, -1.0f / 3,
                           1.0f / 6, 5.0f / 18, -5.0f / 18, -1.0f / 3, 7.0f / 12, -13.0f / 36, 1.0f / 9, 1.0f / 3);
    EXPECT_NEAR(72.0f, m.Determinant(), 1e-4f);
    CMatrix inv;
    float det = 0.0f;
    // Inverse returns *this; the first argument receives the determinant and the second names the
    // source matrix.
    EXPECT_EQ(&inv, &inv.Inverse(&det, &m));
    EXPECT_NEAR(72.0f, det, 1e-4f);
    ExpectNear(expected, inv, "inverse");
    ExpectNear(Identity(), m * inv, "m times its inverse");
    CMatrix inPlace(m);
    inPlace.Inverse();
    ExpectNear(expected, inPlace, "in place, no determinant wanted");

    // A world matrix of rotation and translation: its inverse takes the moved point back.
    CMatrix world, move;
    world.RotationAngles(0.2f, 0.7f, -1.1f);
    move.Translation(4, -5, 6);
    world *= move;
    CMatrix back(world);
    back.Inverse();
    ExpectNear(CVector(1, 2, 3), Apply(back, Apply(world, CVector(1, 2, 3))), "round trip of a point");
}

TEST(CMatrixTest, SingularInverseLeavesTheMatrixAlone)
{
    // Row 2 is twice row 1, so the determinant is 0.
    const CMatrix singular(1, 2, 3, 0, 2, 4, 6, 0, 0, 0, 1, 0, 5, 5, 5, 1);
    CMatrix m(singular);
    float det = 7.0f;
    // The determinant is written as 0 over the 7, and the matrix keeps its elements.
    EXPECT_EQ(&m, &m.Inverse(&det));
    EXPECT_EQ(0.0f, det);
    EXPECT_TRUE(m == singular);
    CMatrix out(Identity());
    // A singular source leaves the target as it was, even when no determinant is asked for.
    out.Inverse(NULL, &singular);
    EXPECT_TRUE(out == Identity());
}

TEST(CMatrixTest, ViewAndProjectionBuilders)
{
    // The wire ribbon's and the camera's set-up: eye 4 units before the origin, 90 degrees, aspect 2.
    const CVector eye(1, 2, -4), at(1, 2, 10), up(0, 1, 0);
    CMatrix view;
    view.LookAtLH(&eye, &at, &up);
    ExpectNear(CVector(0, 0, 0), Apply(view, eye), "the eye goes to the origin");
    // The target lies 10 - (-4) = 14 units straight ahead of the eye.
    ExpectNear(CVector(0, 0, 14), Apply(view, at), "the target lies on +z");
    ExpectNear(CVector(1, 0, 0), Apply(view, CVector(2, 2, -4)), "x stays right");

    CMatrix proj;
    proj.PerspectiveFovLH(kHalfPi, 2.0f, 1.0f, 11.0f);
    // With a 90 degree field, y scale = cot(45°) = 1 and x scale = 1 / aspect = 0.5; z scale = 11
    // / (11 - 1) = 1.1 and the offset = -1 * 11 / 10 = -1.1.
    ExpectNear(CMatrix(0.5f, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1.1f, 1, 0, 0, -1.1f, 0), proj, "PerspectiveFovLH");
    ExpectNear(CVector(0, 0, 0), Apply(proj, CVector(0, 0, 1)), "near plane at depth 0");
    ExpectNear(CVector(0, 0, 1), Apply(proj, CVector(0, 0, 11)), "far plane at depth 1");
    // (4, 2, 2, 1) gives x = 2, y = 2, z = 2 * 1.1 - 1.1 = 1.1 and w = 2; dividing by w gives (1,
    // 1, 0.55).
    ExpectNear(CVector(1, 1, 0.55f), Apply(proj, CVector(4, 2, 2)), "corner of the field of view");

    proj.PerspectiveOffCenterLH(0, 2, 0, 4, 1, 2);
    // 2n / (r - l) = 1, 2n / (t - b) = 0.5, (l + r) / (l - r) = -1, (t + b) / (b - t) = -1, f / (f
    // - n) = 2 and nf / (n - f) = -2.
    ExpectNear(CMatrix(1, 0, 0, 0, 0, 0.5f, 0, 0, -1, -1, 2, 1, 0, 0, -2, 0), proj, "PerspectiveOffCenterLH");
    proj.OrthoOffCenterLH(0, 4, 0, 2, 0, 1);
    // 2 / 4 = 0.5, 2 / 2 = 1, 1 / (1 - 0) = 1, the centring terms are -1, and n / (n - f) = 0.
    ExpectNear(CMatrix(0.5f, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, -1, -1, 0, 1), proj, "OrthoOffCenterLH");
}

TEST(CMatrixTest, ReflectionAndShadowAboutPlanes)
{
    // The floor mirror of the scene's reflections: the plane y = 0 through the origin.
    CPlane floor;
    const CVector origin(0, 0, 0), normal(0, 1, 0);
    floor.FromPointNormal(&origin, &normal);
    CMatrix mirror;
    mirror.Reflect(&floor);
    ExpectNear(CVector(1, -2, 3), Apply(mirror, CVector(1, 2, 3)), "mirrored in y = 0");
    const CPlane raised(0, 2, 0, -2); // y = 1, not normalised
    mirror.Reflect(&raised);
    // The unnormalised plane gives the same mirror as y = 1 would: y = 2 reflects to 0.
    ExpectNear(CVector(1, 0, 3), Apply(mirror, CVector(1, 2, 3)), "mirrored in y = 1");

    const CVector4 light(0, 10, 0, 1);
    CMatrix shadow;
    shadow.Shadow(&light, &floor);
    // The ray from the light at (0, 10, 0) through (1, 5, 0) drops 5 for each 1 across, so it
    // reaches y = 0 at x = 2.
    ExpectNear(CVector(2, 0, 0), Apply(shadow, CVector(1, 5, 0)), "shadow of a point light");
}

TEST(CMatrixTest, ComponentOperators)
{
    const CMatrix a(1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16);
    EXPECT_TRUE(a + a == a * 2.0f);
    EXPECT_TRUE((a - a) * 1.0f == a * 0.0f);
    EXPECT_TRUE(a / 4.0f == a * 0.25f);
    EXPECT_TRUE(-a == a * -1.0f);
    CMatrix b(a);
    b += a;
    b -= a;
    b *= 3.0f;
    b /= 3.0f;
    ExpectNear(a, b, "compound operators");
    CMatrix t(a);
    // Transpose swaps rows and columns in place and returns the matrix, so its result can be
    // compared directly.
    ExpectNear(CMatrix(1, 5, 9, 13, 2, 6, 10, 14, 3, 7, 11, 15, 4, 8, 12, 16), t.Transpose(), "Transpose");
}
}
