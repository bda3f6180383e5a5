/*
 * Checks CPlane, the plane ax + by + cz + d = 0: distances by dot product, construction from a
 * point and normal or from three points, normalisation, line intersection, transformation by a
 * matrix, and frustum planes taken from the columns of view × projection. The frustum test reuses
 * CMatrix's LookAtLH and PerspectiveFovLH, so it depends on those builders as well.
 */
#include "CMatrix.h"
#include "CPlane.h"
#include "CVector.h"
#include "CVector4.h"

#include <gtest/gtest.h>
#include <math.h>

using Quendral::Kernal::CMatrix;
using Quendral::Kernal::CPlane;
using Quendral::Kernal::CVector;
using Quendral::Kernal::CVector4;

static_assert(sizeof(CPlane) == 16, "a, b, c, d");

namespace
{
void ExpectNear(const CPlane& expected, const CPlane& actual, const char* what)
{
    EXPECT_NEAR(expected.a, actual.a, 1e-5f) << what;
    EXPECT_NEAR(expected.b, actual.b, 1e-5f) << what;
    EXPECT_NEAR(expected.c, actual.c, 1e-5f) << what;
    EXPECT_NEAR(expected.d, actual.d, 1e-5f) << what;
}

TEST(CPlaneTest, DistancesAndConstruction)
{
    const CPlane p(0, 0.6f, 0.8f, 2);
    const CVector v(1, 2, 3);
    const CVector4 h(1, 2, 3, 2);
    // DotCoord adds d: 0.6 * 2 + 0.8 * 3 + 2; DotNormal leaves out d; Dot multiplies d by w, here
    // 2 * 2 = 4.
    EXPECT_FLOAT_EQ(1.2f + 2.4f + 2.0f, p.DotCoord(&v));
    EXPECT_FLOAT_EQ(1.2f + 2.4f, p.DotNormal(&v));
    EXPECT_FLOAT_EQ(1.2f + 2.4f + 4.0f, p.Dot(&h));
    EXPECT_TRUE(CPlane(-0.0f, -0.6f, -0.8f, -2) == -p);

    CPlane q;
    const CVector point(0, 2, 0), normal(0, 1, 0);
    // d = -(normal · point) = -2.
    ExpectNear(CPlane(0, 1, 0, -2), q.FromPointNormal(&point, &normal), "FromPointNormal");
    const CVector a(0, 0, 1), b(2, 0, 1), c(0, 3, 1);
    ExpectNear(CPlane(0, 0, 1, -1), q.FromPoints(&a, &b, &c), "FromPoints, counter-clockwise from +z");
    CPlane raw(0, 3, 4, 10);
    // The normal (0, 3, 4) has length 5, so every part is divided by 5, and d becomes 10 / 5 = 2.
    ExpectNear(CPlane(0, 0.6f, 0.8f, 2), raw.Normalize(), "Normalize");
}

TEST(CPlaneTest, IntersectLineReturnsTheOutputInEveryCase)
{
    const CPlane yIsOne(0, 1, 0, -1);
    const CVector from(0, 0, 0), to(0, 2, 2), beside(5, 0, 0);
    CVector out(7, 7, 7);
    EXPECT_EQ(&out, yIsOne.IntersectLine(&out, &from, &to));
    // The segment crosses y = 1 halfway along, at (0, 1, 1).
    EXPECT_NEAR(1.0f, out.y, 1e-6f);
    EXPECT_NEAR(1.0f, out.z, 1e-6f);
    out = CVector(7, 7, 7);
    EXPECT_EQ(&out, yIsOne.IntersectLine(&out, &from, &beside)) << "also when parallel";
    EXPECT_TRUE(CVector(7, 7, 7) == out) << "a parallel line leaves the output alone";
}

TEST(CPlaneTest, TransformTakesTheInverseTranspose)
{
    CMatrix move;
    move.Translation(0, 5, 0);
    CMatrix it(move);
    it.Inverse().Transpose();
    CPlane floor(0, 1, 0, 0);
    // The caller builds the inverse transpose and hands it to Transform; moving y = 0 up by 5
    // gives y - 5 = 0.
    ExpectNear(CPlane(0, 1, 0, -5), floor.Transform(&it), "moved up by 5");
}

// The view frustum is built from sums and differences of the columns of view x projection,
// each normalised; points inside have positive distances to all of them.
TEST(CPlaneTest, PlanesFromProjectionColumnsBoundTheFieldOfView)
{
    const CVector eye(0, 0, -5), at(0, 0, 0), up(0, 1, 0);
    CMatrix view, proj;
    view.LookAtLH(&eye, &at, &up);
    proj.PerspectiveFovLH(1.57079632679f, 1.0f, 1.0f, 100.0f);
    const CMatrix c = view * proj;
    // Right: column 4 - column 1; left: column 4 + column 1; far: column 4 - column 3.
    CPlane right(c(0, 3) - c(0, 0), c(1, 3) - c(1, 0), c(2, 3) - c(2, 0), c(3, 3) - c(3, 0));
    CPlane left(c(0, 3) + c(0, 0), c(1, 3) + c(1, 0), c(2, 3) + c(2, 0), c(3, 3) + c(3, 0));
    CPlane farPlane(c(0, 3) - c(0, 2), c(1, 3) - c(1, 2), c(2, 3) - c(2, 2), c(3, 3) - c(3, 2));
    right.Normalize();
    left.Normalize();
    farPlane.Normalize();
    const float r = 1.0f / sqrtf(2.0f);
    // The eye at z = -5 with a 90 degree field bounds x by z + 5, so inside means -x + z + 5 > 0;
    // normalising divides by √2.
    ExpectNear(CPlane(-r, 0, r, 5 * r), right, "right plane at 45 degrees");
    const struct
    {
        CVector point;
        bool insideRight, insideLeft, insideFar;
    } cases[] = {
        {CVector(0, 0, 0), true, true, true},
        {CVector(6, 0, 0), false, true, true},
        {CVector(-6, 0, 0), true, false, true},
        {CVector(4, 0, 0), true, true, true},
        {CVector(0, 0, 96), true, true, false},
    };
    for (const auto& k : cases)
    {
        EXPECT_EQ(k.insideRight, right.DotCoord(&k.point) > 0) << k.point.x << " " << k.point.z;
        EXPECT_EQ(k.insideLeft, left.DotCoord(&k.point) > 0) << k.point.x << " " << k.point.z;
        EXPECT_EQ(k.insideFar, farPlane.DotCoord(&k.point) > 0) << k.point.x << " " << k.point.z;
    }
}
}
