/*
 * Checks CRandomize against the C runtime generator. After Seed, the same draws follow as after
 * srand. Rnd maps one draw of 0..32767 linearly from its first argument to its second, so seeds
 * found by SeedFor reach both ends exactly.
 */
#include "CRandomize.h"

#include <windows.h>

#include <gtest/gtest.h>

using Quendral::Kernal::CRandomize;

namespace
{
// A seed whose first draw is the wanted value.
unsigned SeedFor(int wanted)
{
    for (unsigned seed = 0;; ++seed)
    {
        srand(seed);
        if (rand() == wanted)
            return seed;
    }
}
}

TEST(CRandomize, EndsAreReachable)
{
    CRandomize::Seed(SeedFor(0));
    EXPECT_EQ(CRandomize::Rnd(0, 1), 0.0f);
    CRandomize::Seed(SeedFor(32767));
    EXPECT_EQ(CRandomize::Rnd(0, 1), 1.0f);
    CRandomize::Seed(SeedFor(32767));
    // The top draw lands on the second argument even when it is the smaller.
    EXPECT_EQ(CRandomize::Rnd(2, -2), -2.0f);
    EXPECT_EQ(CRandomize::Rnd(5, 5), 5.0f);
}

TEST(CRandomize, FollowsTheSeededGenerator)
{
    CRandomize::Seed(1);
    EXPECT_FLOAT_EQ(CRandomize::Rnd(0, 32767), 41.0f);
    EXPECT_FLOAT_EQ(CRandomize::Rnd(0, 32767), 18467.0f);
    CRandomize::Seed();
    for (int i = 0; i < 2000; ++i)
    {
        float r = CRandomize::Rnd(0, 6);
        ASSERT_GE(r, 0.0f);
        ASSERT_LE(r, 6.0f);
        float any = CRandomize::Rnd();
        ASSERT_GE(any, 0.0f);
    }
}
