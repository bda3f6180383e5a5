/*
 * Tests CTimeSegment's window test and the conversion between a parent's time and the segment's
 * local time, where local time is parent time minus the start.
 */
#include "CTimeSegment.h"

#include <gtest/gtest.h>

using Quendral::Kernal::CTimeSegment;

TEST(CTimeSegment, ValidateTimeCountsBothEndsAndRejectsReversedWindows)
{
    const struct
    {
        float start, end, time;
        bool inside;
    } cases[] = {
        {2.0f, 5.0f, 2.0f, true},     {2.0f, 5.0f, 5.0f, true},    {2.0f, 5.0f, 3.5f, true},
        {2.0f, 5.0f, 5.001f, false},  {2.0f, 5.0f, 1.999f, false}, {5.0f, 2.0f, 3.0f, false},
        {5.0f, 2.0f, 5.0f, false},    {0.0f, 0.0f, 0.0f, true},    {0.1f, 0.3f, 0.3f, true},
        {-1.0f, 1.0f, -0.5f, true},
    };
    for (const auto& c : cases)
    {
        CTimeSegment segment(c.start, c.end);
        EXPECT_EQ(segment.ValidateTime(c.time), c.inside) << c.start << ".." << c.end << " at " << c.time;
    }
}

TEST(CTimeSegment, ConvertsBetweenParentAndLocalTime)
{
    CTimeSegment segment;
    EXPECT_EQ(segment.GetStart(), 0.0f);
    EXPECT_EQ(segment.GetEnd(), 0.0f);
    segment.SetStart(10.0f);
    // The setters do not reorder start and end, so the duration here is 4-10=-6.
    segment.SetEnd(4.0f);
    EXPECT_EQ(segment.GetDuration(), -6.0f);
    // Localising subtracts the start, 12.5-10=2.5, whatever the end is; globalising adds it back.
    EXPECT_EQ(segment.LocalizeTime(12.5f), 2.5f);
    EXPECT_EQ(segment.GlobalizeTime(2.5f), 12.5f);

    CTimeSegment copy(segment);
    CTimeSegment assigned(1.0f, 2.0f);
    assigned = segment;
    EXPECT_EQ(copy.GetStart(), 10.0f);
    EXPECT_EQ(assigned.GetEnd(), 4.0f);
}
