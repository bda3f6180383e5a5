/*
 * Tests CRotationLimit: Truncate clamps each component of a vector into the range set through
 * SetMin and SetMax. A fresh limit has the enable flag off and zero bounds, so it clamps
 * everything to zero. Copy construction and assignment carry over the flag and both bounds.
 */
#include "CRotationLimit.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using Quendral::Kernal::CVector;
using Quendral::Sylvarin::CRotationLimit;

namespace
{
// A NaN component comes out as the minimum, as the cases below show.
const float NaN = std::numeric_limits<float>::quiet_NaN();

struct TruncateCase
{
    const char* what;
    CVector min, max, in, out;
};

TEST(CRotationLimitTest, TruncateClampsEachAxis)
{
    const TruncateCase cases[] = {
        {"default limits", CVector(0, 0, 0), CVector(0, 0, 0), CVector(1, -2, 3), CVector(0, 0, 0)},
        {"below and above", CVector(-1, -1, -1), CVector(1, 1, 1), CVector(-5, 0.5f, 5), CVector(-1, 0.5f, 1)},
        {"equal to the bounds", CVector(-1, 0, 2), CVector(1, 3, 4), CVector(-1, 3, 2), CVector(-1, 3, 2)},
        {"not a number", CVector(-1, -2, -3), CVector(1, 2, 3), CVector(NaN, NaN, NaN), CVector(-1, -2, -3)},
        // Minimum tested first: an empty range lands on the minimum.
        {"minimum above maximum", CVector(2, 2, 2), CVector(1, 1, 1), CVector(0, 1.5f, 3), CVector(2, 2, 1)},
    };
    for (const TruncateCase& c : cases)
    {
        // A fresh limit per case keeps one case's bounds from leaking into the next.
        CRotationLimit limit;
        limit.SetMin(&c.min);
        limit.SetMax(&c.max);
        CVector v = c.in;
        limit.Truncate(&v);
        EXPECT_EQ(v, c.out) << c.what;
    }
}

TEST(CRotationLimitTest, DefaultsAndCopies)
{
    CRotationLimit limit;
    EXPECT_FALSE(limit.UseRotationLimit());
    EXPECT_EQ(*limit.GetMin(), CVector(0, 0, 0));
    EXPECT_EQ(*limit.GetMax(), CVector(0, 0, 0));

    CVector min(-1, -2, -3), max(1, 2, 3);
    limit.UseRotationLimit(true);
    limit.SetMin(&min);
    limit.SetMax(&max);
    // Both the copy constructor and copy assignment are checked against the same source.
    CRotationLimit copy(limit);
    CRotationLimit assigned;
    assigned = limit;
    for (const CRotationLimit* l : {&copy, &assigned})
    {
        EXPECT_TRUE(l->UseRotationLimit());
        // GetMin and GetMax are called through a non-const pointer here, hence the const_cast.
        EXPECT_EQ(*const_cast<CRotationLimit*>(l)->GetMin(), min);
        EXPECT_EQ(*const_cast<CRotationLimit*>(l)->GetMax(), max);
    }
}
}
