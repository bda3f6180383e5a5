#include "PlayerEffects.h"

#include "EffectFixtures.h"
#include "WireEffect.h"
#include "GridEffects.h"

#include <gtest/gtest.h>

using namespace EffectFixtures;

TEST(PlayerEffects, RandomValuesPickEffects)
{
    const struct
    {
        float value;
        int effect;
    } cases[] = {{0.0f, EffectWire}, {0.999f, EffectWire}, {1.0f, EffectRotball}, {2.5f, EffectReflection},
                 {3.0f, EffectWarpGrid}, {4.2f, EffectSwirlGrid}, {5.999f, EffectBlobb}, {6.0f, EffectWire}};
    for (const auto& c : cases)
        EXPECT_EQ(EffectFromRandom(c.value), c.effect) << c.value;
}

TEST(PlayerEffects, WireFirstThenAnEffectEveryEightSeconds)
{
    {
        // InitEffects starts the manager on the wire at effect time 0; its scenes need a real
        // device.
        CEffectWindow window(32, 24);
        ASSERT_TRUE(window.IsOpen());
    }
    CFakeEffectDevice fake;
    // The scene effects need a real device; the fake one takes the player's own effects.
    ASSERT_TRUE(InitWireEffect() && InitGridEffects());
    EXPECT_EQ(GetCurrentEffect(), EffectWire);
    // Frames of an eighth of a second add up exactly.
    for (int frame = 0; frame < 63; ++frame)
        RenderEffects(frame * 0.125f, 0.125f);
    EXPECT_EQ(GetCurrentEffect(), EffectWire);
    EXPECT_EQ(GetEffectTime(), 7.875f);
    RenderEffects(7.875f, 0.125f);
    EXPECT_EQ(GetEffectTime(), 0.0f);
    EXPECT_GE(GetCurrentEffect(), 0);
    EXPECT_LT(GetCurrentEffect(), EffectCount);

    // Each switch shows every effect sooner or later.
    bool seen[EffectCount] = {};
    for (int i = 0; i < 200; ++i)
    {
        RenderEffects(0.0f, 8.0f);
        EXPECT_EQ(GetEffectTime(), 0.0f);
        seen[GetCurrentEffect()] = true;
    }
    for (int e = 0; e < EffectCount; ++e)
        EXPECT_TRUE(seen[e]) << e;
}

TEST(PlayerEffects, EachEffectStartsUnderAWhiteFade)
{
    CEffectWindow window(96, 72);
    ASSERT_TRUE(window.IsOpen());
    // The corner stays clear of the wire, so there only the fade shows.
    const struct
    {
        float delta;
        int low, high;
    } steps[] = {{0.0f, 255, 255}, {0.5f, 120, 136}, {0.25f, 56, 72}, {0.3f, 0, 0}, {2.0f, 0, 0}};
    for (const auto& s : steps)
    {
        window.Clear(0xFF000000u);
        RenderEffects(0.0f, s.delta);
        std::vector<uint32_t> pixels = window.Pixels();
        ASSERT_FALSE(pixels.empty());
        int red = static_cast<int>((pixels[0] >> 16) & 0xFF);
        int blue = static_cast<int>(pixels[0] & 0xFF);
        EXPECT_GE(red, s.low) << "at effect time " << GetEffectTime();
        EXPECT_LE(red, s.high) << "at effect time " << GetEffectTime();
        EXPECT_EQ(red, blue);
        if (s.low == 255)
        {
            EXPECT_EQ(window.LitPixels(254), 96 * 72);
        }
    }
}
