/*
 * Checks the CColor value type, four floats r, g, b, a, against a packed 32-bit word that holds
 * alpha in its top byte and then red, green and blue. The static asserts fix the layout, which the
 * pointer conversions tested at the end rely on. The word tests go both ways: bytes to floats must
 * equal, bit for bit, a multiplication by a float reciprocal; floats to bytes must clamp and
 * round; and every byte must survive a round trip. The channel arithmetic tests compare operators
 * and named methods against hand-worked results.
 */
#include "CColor.h"

#include <gtest/gtest.h>
#include <math.h>
#include <stddef.h>
#include <string.h>

using Quendral::Kernal::CColor;

static_assert(sizeof(CColor) == 16, "CColor is four floats");
static_assert(offsetof(CColor, r) == 0 && offsetof(CColor, g) == 4 && offsetof(CColor, b) == 8 &&
                  offsetof(CColor, a) == 12,
              "CColor has the D3DCOLORVALUE order r, g, b, a");

namespace
{
// Compares through the raw bits, so a test demands the exact float rather than one within
// EXPECT_FLOAT_EQ's tolerance.
DWORD Bits(float f)
{
    DWORD d;
    memcpy(&d, &f, sizeof(d));
    return d;
}

TEST(CColorTest, FromWordScalesEachByteByTheFloatOneOver255)
{
    // 0x80FF4000 unpacks as alpha 0x80, red 0xFF, green 0x40 and blue 0x00, so green is 64/255,
    // about 0.2509804.
    const CColor c(0x80FF4000u);
    EXPECT_EQ(1.0f, c.r);
    EXPECT_FLOAT_EQ(0.2509804f, c.g);
    EXPECT_EQ(0.0f, c.b);
    EXPECT_FLOAT_EQ(0.5019608f, c.a);
    // Each channel is its byte times the float 1/255, which for some bytes (3 is one) differs
    // from dividing by 255.
    float oneOver255;
    const DWORD pattern = 0x3B808081u;
    memcpy(&oneOver255, &pattern, sizeof(oneOver255));
    for (DWORD byte : {1u, 3u, 200u})
    {
        // The expected bits come from the same multiplication the constructor must do. Each shift
        // then places the byte in one channel: 24 for alpha, 16 for red, 8 for green and 0 for
        // blue.
        const DWORD expected = Bits((float)byte * oneOver255);
        EXPECT_EQ(expected, Bits(CColor(byte << 24).a)) << byte;
        EXPECT_EQ(expected, Bits(CColor(byte << 16).r)) << byte;
        EXPECT_EQ(expected, Bits(CColor(byte << 8).g)) << byte;
        EXPECT_EQ(expected, Bits(CColor(byte).b)) << byte;
    }
}

TEST(CColorTest, ToWordClampsAndRoundsEachChannel)
{
    // Rounding is to nearest: 0.25 × 255 = 63.75 gives 64, 0.998 × 255 = 254.49 gives 254, and
    // 0.999 × 255 = 254.745 gives 255. Values below 0, and NaN of either sign, give 0, while
    // anything above 1, infinity included, gives 255.
    const struct
    {
        float value;
        DWORD byte;
    } cases[] = {
        {-1.0f, 0},       {-0.0f, 0},        {0.0f, 0},          {1e-9f, 0},        {0.25f, 64},
        {0.5f, 128},      {0.998f, 254},     {0.999f, 255},      {1.0f, 255},       {1.5f, 255},
        {INFINITY, 255},  {-INFINITY, 0},    {NAN, 0},           {-NAN, 0},
    };
    for (const auto& c : cases)
    {
        // The same value in each channel position, with the others at distinct bytes.
        EXPECT_EQ((c.byte << 24) | 0x000000u, (DWORD)CColor(0.0f, 0.0f, 0.0f, c.value)) << c.value;
        EXPECT_EQ((c.byte << 16) | 0xFF000000u, (DWORD)CColor(c.value, 0.0f, 0.0f, 1.0f)) << c.value;
        EXPECT_EQ((c.byte << 8) | 0xFF000000u, (DWORD)CColor(0.0f, c.value, 0.0f, 1.0f)) << c.value;
        EXPECT_EQ(c.byte | 0xFF000000u, (DWORD)CColor(0.0f, 0.0f, c.value, 1.0f)) << c.value;
    }
    // Red 1.5 clamps to FF, green −0.2 clamps to 00, blue 0.5 rounds to 0x80 and alpha 1 gives FF,
    // which makes 0xFFFF0080.
    EXPECT_EQ(0xFFFF0080u, (DWORD)CColor(1.5f, -0.2f, 0.5f, 1.0f));
}

TEST(CColorTest, EveryByteSurvivesTheRoundTripInEveryChannel)
{
    for (DWORD v = 0; v < 256; ++v)
    {
        // The last word gives each channel a different byte, with blue at v ^ 0xA5, so a round
        // trip that swapped two channels would fail.
        const DWORD words[] = {v << 24, v << 16, v << 8, v, (v << 24) | ((255 - v) << 16) | (v << 8) | (v ^ 0xA5)};
        for (DWORD w : words)
            EXPECT_EQ(w, (DWORD)CColor(w)) << std::hex << w;
    }
}

TEST(CColorTest, ChannelArithmeticIncludesAlphaUnlessNegated)
{
    const CColor c(1.0f, 0.0f, 0.5f, 0.25f);
    const CColor d(0.5f, 0.5f, 0.25f, 1.0f);
    // Each case stores its result by value, so reusing out for every method call does not change
    // the results already stored.
    CColor out;
    const struct
    {
        const char* name;
        CColor result;
        CColor expected;
    } cases[] = {
        {"unary minus", -c, CColor(-1.0f, -0.0f, -0.5f, -0.25f)},
        {"sum", c + d, CColor(1.5f, 0.5f, 0.75f, 1.25f)},
        {"difference", c - d, CColor(0.5f, -0.5f, 0.25f, -0.75f)},
        {"scaled", c * 2.0f, CColor(2.0f, 0.0f, 1.0f, 0.5f)},
        {"Negative keeps alpha", out.Negative(&c), CColor(0.0f, 1.0f, 0.5f, 0.25f)},
        {"Modulate", out.Modulate(&c, &d), CColor(0.5f, 0.0f, 0.125f, 0.25f)},
        {"Lerp", out.Lerp(&c, &d, 0.5f), CColor(0.75f, 0.25f, 0.375f, 0.625f)},
        {"Scale", out.Scale(&d, 4.0f), CColor(2.0f, 2.0f, 1.0f, 4.0f)},
        {"Add", out.Add(&c, &d), CColor(1.5f, 0.5f, 0.75f, 1.25f)},
        {"Sub", out.Sub(&c, &d), CColor(0.5f, -0.5f, 0.25f, -0.75f)},
    };
    for (const auto& k : cases)
        EXPECT_TRUE(k.expected == k.result) << k.name;

    CColor in(c);
    // Lerp halfway from c to d gives (0.75, 0.25, 0.375, 0.625), and Negative turns that into 1 −
    // x on r, g and b while alpha stays at 0.625.
    in.Lerp(&d, 0.5f).Negative();
    EXPECT_TRUE(CColor(0.25f, 0.75f, 0.625f, 0.625f) == in) << "short forms work on the object";
    // Division multiplies by the reciprocal.
    EXPECT_TRUE(c * (1.0f / 3.0f) == c / 3.0f);
    // Since division multiplies by the reciprocal, dividing by 0 multiplies by infinity, so r = 1
    // becomes infinite.
    EXPECT_TRUE(isinf((c / 0.0f).r));
}

TEST(CColorTest, PassesAsAColourValue)
{
    CColor c(0.1f, 0.2f, 0.3f, 0.4f);
    // The value conversion copies the channels. The pointer conversions return the object's own
    // address, and the layout asserts make index 3 of the float array alpha.
    D3DCOLORVALUE v = c;
    EXPECT_EQ(0.3f, v.b);
    const D3DCOLORVALUE* p = c;
    EXPECT_EQ(static_cast<const void*>(&c), static_cast<const void*>(p));
    float* f = c;
    f[3] = 1.0f;
    EXPECT_EQ(1.0f, c.a);
}
}
