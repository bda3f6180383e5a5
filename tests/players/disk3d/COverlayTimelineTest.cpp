/*
 * Checks the overlay timeline and the alpha helpers. An item added with a start and a duration
 * gets its callback only while the time lies strictly between its start and its end, and it is
 * removed once the time reaches its end, wherever it stands in the list. Record keeps only the
 * local time it is given, in g_Calls, and each step clears that list before Update. The alpha
 * helpers turn times into bytes, and values outside 0 to 1 are clamped.
 */
#include "COverlayTimeline.h"

#include <gtest/gtest.h>

#include <vector>

namespace
{
std::vector<float> g_Calls;

void Record(float local, float delta, float duration)
{
    g_Calls.push_back(local);
}
}

TEST(COverlayTimelineTest, ItemIsSilentBeforeItsStartAndDroppedAtItsEnd)
{
    COverlayTimeline timeline;
    timeline.Add(10.0f, 4.0f, Record);
    struct
    {
        float now;
        unsigned count;
        std::vector<float> calls;
    } steps[] = {{8.0f, 1, {}}, {10.0f, 1, {}}, {10.5f, 1, {0.5f}}, {13.9f, 1, {3.9f}}, {14.0f, 0, {}}};
    for (const auto& step : steps)
    {
        g_Calls.clear();
        timeline.Update(step.now, 0.01f);
        EXPECT_EQ(timeline.GetCount(), step.count) << "at " << step.now;
        ASSERT_EQ(g_Calls.size(), step.calls.size()) << "at " << step.now;
        for (size_t i = 0; i < g_Calls.size(); ++i)
            EXPECT_FLOAT_EQ(g_Calls[i], step.calls[i]);
    }
}

TEST(COverlayTimelineTest, EndedItemsAreDroppedWhereverTheyStand)
{
    COverlayTimeline timeline;
    timeline.Add(0.0f, 1.0f, Record);
    timeline.Add(0.0f, 5.0f, Record);
    timeline.Add(0.0f, 2.0f, Record);
    timeline.Update(2.0f, 0.0f);
    ASSERT_EQ(timeline.GetCount(), 1u);
    EXPECT_FLOAT_EQ(timeline.GetItem(0)->duration, 5.0f);
    // After the update only one item is left, so index 1 is out of range and Remove reports false.
    EXPECT_FALSE(timeline.Remove(1));
    EXPECT_TRUE(timeline.Remove(0));
    EXPECT_EQ(timeline.GetCount(), 0u);
}

TEST(COverlayTimelineTest, OverlayAlphaBytes)
{
    struct
    {
        float (*alpha)(float);
        float t;
        unsigned byte;
    } cases[] = {
        {CreditsOverlayAlpha, 0.5f, 128}, {CreditsOverlayAlpha, 3.0f, 255}, {CreditsOverlayAlpha, 5.5f, 128},
        {CreditsOverlayAlpha, 6.0f, 0},   {CoverOverlayAlpha, 1.0f, 255},   {CoverOverlayAlpha, 2.5f, 128},
        {CoverOverlayAlpha, 3.5f, 0},
    };
    for (const auto& c : cases)
        EXPECT_EQ(OverlayAlphaByte(c.alpha(c.t)), c.byte) << "t = " << c.t;
    // Out-of-range alphas clamp: 1.5 gives 255 and -0.5 gives 0.
    EXPECT_EQ(OverlayAlphaByte(1.5f), 255u);
    EXPECT_EQ(OverlayAlphaByte(-0.5f), 0u);
}
