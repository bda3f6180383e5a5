#include "CFrustum.h"

#include "CMatrix.h"
#include "CVector.h"

#include <gtest/gtest.h>

using Quendral::Kernal::CMatrix;
using Quendral::Kernal::CPlane;
using Quendral::Kernal::CVector;
using Quendral::Sylvarin::CFrustum;

namespace
{
// A frustum over identity view and projection: inside is -1 < x, y, z < 1.
CFrustum* UnitFrustum()
{
    CFrustum* frustum = new CFrustum();
    CMatrix identity;
    identity.Identity();
    frustum->Update(&identity, &identity);
    return frustum;
}
}

TEST(CFrustum, IdentityTransformsGiveTheUnitCube)
{
    CFrustum* frustum = UnitFrustum();
    const CPlane expected[6] = {{-1, 0, 0, 1}, {1, 0, 0, 1}, {0, 1, 0, 1},
                                {0, -1, 0, 1}, {0, 0, -1, 1}, {0, 0, 1, 1}};
    for (unsigned i = 0; i < 6; ++i)
    {
        const CPlane& p = frustum->GetPlane(i);
        EXPECT_FLOAT_EQ(p.a, expected[i].a) << i;
        EXPECT_FLOAT_EQ(p.b, expected[i].b) << i;
        EXPECT_FLOAT_EQ(p.c, expected[i].c) << i;
        EXPECT_FLOAT_EQ(p.d, expected[i].d) << i;
    }
    frustum->Release();
}

TEST(CFrustum, PlanesAreNormalisedAndFollowViewTimesProjection)
{
    // A view that moves the world 5 along z and a projection that halves x: the right plane
    // becomes x < 2, normalised, and the far plane z < -4 in world space.
    CMatrix view;
    view.Translation(0, 0, 5);
    CMatrix projection;
    projection.Scaling(0.5f, 1, 1);
    CFrustum frustum;
    frustum.Update(&view, &projection);
    const CPlane& right = frustum.GetPlane(0);
    EXPECT_FLOAT_EQ(right.a, -1.0f);
    EXPECT_NEAR(right.d, 2.0f, 1e-6f);
    const CPlane& far = frustum.GetPlane(4);
    EXPECT_FLOAT_EQ(far.c, -1.0f);
    EXPECT_NEAR(far.d, -4.0f, 1e-6f);
    CVector inside(1.9f, 0, -4.5f);
    CVector outside(2.1f, 0, -4.5f);
    EXPECT_TRUE(frustum.PointInFrustum(&inside));
    EXPECT_FALSE(frustum.PointInFrustum(&outside));
}

TEST(CFrustum, ContainmentTestsRejectOnTheBoundary)
{
    CFrustum* frustum = UnitFrustum();
    struct Case
    {
        CVector point;
        float radius;
        bool pointInside;
        bool sphereInside;
    } cases[] = {
        {{0, 0, 0}, 0.5f, true, true},
        {{1, 0, 0}, 0.5f, false, true},      // on the right plane
        {{0, -1.5f, 0}, 0.5f, false, false}, // one radius outside the bottom plane
        {{0, -1.4f, 0}, 0.5f, false, true},
        {{0, 0, 3}, 1.0f, false, false},
    };
    for (const Case& c : cases)
    {
        EXPECT_EQ(frustum->PointInFrustum(&c.point), c.pointInside) << c.point.x << " " << c.point.y;
        EXPECT_EQ(frustum->SphereInFrustum(&c.point, c.radius), c.sphereInside) << c.point.y;
        EXPECT_EQ(frustum->SphereInFrustum(c.point.x, c.point.y, c.point.z, c.radius), c.sphereInside);
    }
    frustum->Release();
}

TEST(CFrustum, SphereDistanceGrowsAwayFromTheNearPlane)
{
    CFrustum* frustum = UnitFrustum();
    CVector out(0, 0, 5);
    EXPECT_EQ(frustum->SphereInFrustumDistance(&out, 1.0f), 0.0f);
    CVector nearer(0, 0, -0.5f);
    CVector farther(0, 0, 0.5f);
    // Distance to the near plane z = -1 plus the radius.
    EXPECT_FLOAT_EQ(frustum->SphereInFrustumDistance(&nearer, 0.25f), 0.75f);
    EXPECT_FLOAT_EQ(frustum->SphereInFrustumDistance(&farther, 0.25f), 1.75f);
    frustum->Release();
}

TEST(CFrustum, CubesAndBoxesStraddlingPlanesAreInside)
{
    CFrustum* frustum = UnitFrustum();
    EXPECT_TRUE(frustum->CubeInFrustum(0, 0, 0, 0.1f));
    EXPECT_TRUE(frustum->CubeInFrustum(1.2f, 0, 0, 0.5f));   // straddles the right plane
    EXPECT_TRUE(frustum->CubeInFrustum(0, 0, 0, 10.0f));     // holds the whole frustum
    EXPECT_FALSE(frustum->CubeInFrustum(2.0f, 0, 0, 0.5f));  // wholly right of it
    EXPECT_FALSE(frustum->CubeInFrustum(0, 0, -1.5f, 0.5f)); // touches the near plane from behind
    EXPECT_TRUE(frustum->BoxInFrustum(0.5f, 0.5f, 0.5f, 3, 3, 3));
    EXPECT_TRUE(frustum->BoxInFrustum(3, 3, 3, 0.5f, 0.5f, 0.5f));
    EXPECT_FALSE(frustum->BoxInFrustum(-3, 1.5f, -3, 3, 2, 3));
    frustum->Release();
}
