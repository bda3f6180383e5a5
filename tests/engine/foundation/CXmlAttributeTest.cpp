/*
 * Tests CXmlAttribute's handling of its value. The raw string is kept as given and split at commas
 * into channels. Empty channels are skipped and spaces are kept. An index past the last channel
 * yields nullptr for strings and 0 for numbers. Copies split independently, and SetValue splits
 * again.
 */
#include "CXmlAttribute.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using Quendral::Kernal::CXmlAttribute;

TEST(CXmlAttribute, SplitsChannelsAtCommas)
{
    struct Case
    {
        const char* value;
        std::vector<std::string> channels;
    };
    const std::vector<Case> cases = {
        {"1,0.5,0.25,1", {"1", "0.5", "0.25", "1"}},
        {"", {}},
        {",", {}},
        {"1, 2,,3", {"1", " 2", "3"}},
        {",x,", {"x"}},
    };
    for (const Case& c : cases)
    {
        CXmlAttribute attribute("a", c.value);
        EXPECT_STREQ(attribute.GetValue(), c.value);
        // The count comes from non-empty pieces only, so "," has no channels and ",x," has one.
        ASSERT_EQ(attribute.GetChannelCount(), c.channels.size()) << c.value;
        for (unsigned i = 0; i < c.channels.size(); ++i)
            EXPECT_STREQ(attribute.GetValueAsString(i), c.channels[i].c_str());
        // One past the last channel returns nullptr rather than reading beyond the split.
        EXPECT_EQ(attribute.GetValueAsString(attribute.GetChannelCount()), nullptr);
    }

    CXmlAttribute colour("colour", "1,0.5,0.25,1");
    EXPECT_FLOAT_EQ(colour.GetValueAsFloat(1), 0.5f);
    // An out-of-range index gives 0 and 0.0f, the same values a real "0" channel would give.
    EXPECT_EQ(colour.GetValueAsFloat(4), 0.0f);
    EXPECT_EQ(colour.GetValueAsInt(0), 1);
    EXPECT_EQ(colour.GetValueAsInt(9), 0);

    // Copies are independent; SetValue splits again.
    CXmlAttribute copy(colour);
    // "7, 8" splits into "7" and " 8", and GetValueAsInt still reads 8 past the leading space.
    copy.SetValue("7, 8");
    EXPECT_EQ(copy.GetChannelCount(), 2u);
    EXPECT_EQ(copy.GetValueAsInt(1), 8);
    EXPECT_EQ(colour.GetChannelCount(), 4u);
    // Assignment replaces the two channels with the source's four.
    copy = colour;
    EXPECT_STREQ(copy.GetValueAsString(3), "1");
}
