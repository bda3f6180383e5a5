/*
 * Checks that a new bounding sphere has its centre at the origin and a radius of FLT_MAX, and that
 * a centre and radius that are set survive UpdateBoundingSphere, copy construction and assignment.
 */
#include "CBoundingSphere.h"

#include <gtest/gtest.h>

#include <cfloat>

using Quendral::Kernal::CVector;
using Quendral::Sylvarin::CBoundingSphere;

namespace
{
TEST(CBoundingSphereTest, DefaultsSettersAndCopies)
{
    CBoundingSphere sphere;
    // The centre is filled with 9s first, so the check proves GetBoundingCenter really writes the
    // origin.
    CVector center(9, 9, 9);
    sphere.GetBoundingCenter(&center);
    EXPECT_EQ(center, CVector(0, 0, 0));
    EXPECT_EQ(sphere.GetBoundingRadius(), FLT_MAX);

    CVector stored(1.5f, -2.25f, 3);
    sphere.SetBoundingCenter(&stored);
    sphere.SetBoundingRadius(4);
    sphere.UpdateBoundingSphere();
    CBoundingSphere copy(sphere);
    CBoundingSphere assigned;
    assigned = sphere;
    for (CBoundingSphere* s : {&sphere, &copy, &assigned})
    {
        s->GetBoundingCenter(&center);
        EXPECT_EQ(center, stored);
        EXPECT_EQ(s->GetBoundingRadius(), 4);
    }
}
}
