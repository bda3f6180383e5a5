/*
 * Exercises CProperty, a named value with a fixed number of channels. Its type word chooses how
 * the channels are stored (none, int, float or string, reported as 0, 2, 4 or 8) and whether it
 * can be keyframed. Values come from comma-separated text and convert between the stored type and
 * int, float or string on every read and write. Reads or writes at channels past the count are
 * ignored. Channel names, enums, resource types and file types are further lists parsed from text,
 * and DeepCopy copies only the name, type and values.
 */
#include "CProperty.h"
#include "CPropertyEnum.h"
#include "CPropertyFileType.h"

#include <gtest/gtest.h>

#include <limits>

using Quendral::Kernal::CProperty;
using Quendral::Kernal::CPropertyEnum;
using Quendral::Kernal::CPropertyFileType;
using Quendral::Kernal::CString;

TEST(CProperty, TypeWordDecidesDataTypeAndKeyframing)
{
    struct Case
    {
        unsigned type;
        unsigned dataType;
        bool keyframeable;
    };
    // Each row pins one type word: 0x002, 0x010 and 0x080 store ints, 0x004, 0x020 and 0x100
    // floats, 0x008, 0x040 and 0x200 strings, and bit 0x001 removes keyframing; the last three
    // rows fix which bit wins when two are set.
    const Case cases[] = {
        {0x000, 0, true},  {0x001, 0, false}, {0x002, 2, true},  {0x003, 2, false},
        {0x004, 4, true},  {0x008, 8, false}, {0x010, 2, false}, {0x020, 4, true},
        {0x040, 8, false}, {0x080, 2, true},  {0x100, 4, true},  {0x200, 8, false},
        {0x00C, 4, false}, {0x0C0, 8, false}, {0x102, 2, true},
    };
    for (const Case& c : cases)
    {
        CProperty p("p", 1, nullptr, nullptr, c.type);
        EXPECT_EQ(p.GetDataType(), c.dataType) << std::hex << c.type;
        EXPECT_EQ(p.IsKeyframeAble(), c.keyframeable) << std::hex << c.type;
        EXPECT_EQ(p.GetPropertyType(), c.type);
    }
    // Type 0 stores nothing, so the text "1,2" is dropped and every read gives null or 0.
    CProperty none("none", 2, nullptr, "1,2", 0);
    EXPECT_EQ(none.AsString(0), nullptr);
    EXPECT_EQ(none.AsInt(0), 0);
    EXPECT_EQ(none.AsFloat(1), 0.0f);
}

TEST(CProperty, SetFromCommaSeparatedText)
{
    struct Case
    {
        const char* values;
        float expected[4];
    };
    // Empty pieces are skipped rather than taking a channel, so "1,,2" fills channels 0 and 1, and
    // pieces past the fourth channel are dropped.
    const Case cases[] = {
        {"1,0.5,0.25", {1, 0.5f, 0.25f, 0}},
        {"1,,2", {1, 2, 0, 0}},
        {"1,2,3,4,5", {1, 2, 3, 4}},
        {",,,", {0, 0, 0, 0}},
    };
    for (const Case& c : cases)
    {
        CProperty p("colour", 4, "r,g,b,a", nullptr, 0x004);
        p.Set(c.values);
        for (unsigned i = 0; i < 4; ++i)
            EXPECT_FLOAT_EQ(p.AsFloat(i), c.expected[i]) << c.values << " channel " << i;
    }
    // Channels beyond the last piece keep their values; a null text sets nothing.
    CProperty p("v", 3, nullptr, "7,8,9", 0x002);
    p.Set("1");
    p.Set(static_cast<const char*>(nullptr));
    EXPECT_EQ(p.AsInt(0), 1);
    EXPECT_EQ(p.AsInt(2), 9);

    CProperty text("title", 2, nullptr, "a, b", 0x008);
    EXPECT_STREQ(text.AsString(0), "a");
    // String values keep the space after a comma.
    EXPECT_STREQ(text.AsString(1), " b");
    EXPECT_FLOAT_EQ(CProperty("n", 1, nullptr, "2.5", 0x008).AsFloat(0), 2.5f);
}

TEST(CProperty, ConversionsBetweenTypes)
{
    CProperty f("f", 1, nullptr, "0.5", 0x004);
    // Floats turn into text with six decimals.
    EXPECT_STREQ(f.AsString(0), "0.500000");
    f.Set(0, 3);
    EXPECT_FLOAT_EQ(f.AsFloat(0), 3.0f);
    f.Set(0, -2.75f);
    // Float to int truncates toward zero: -2.75 gives -2.
    EXPECT_EQ(f.AsInt(0), -2);

    CProperty i("i", 1, nullptr, nullptr, 0x002);
    const struct
    {
        float in;
        int out;
    } floats[] = {
        {2.9f, 2}, {-2.9f, -2}, {0.0f, 0}, {std::numeric_limits<float>::quiet_NaN(), 0},
        {1e20f, 2147483647}, {-1e20f, -2147483647 - 1},
    };
    // Conversion to int truncates toward zero, turns NaN into 0 and clamps values beyond the int
    // range to its ends.
    for (const auto& c : floats)
    {
        i.Set(0, c.in);
        EXPECT_EQ(i.AsInt(0), c.out) << c.in;
    }
    i.Set(0, "42");
    EXPECT_STREQ(i.AsString(0), "42");
    EXPECT_FLOAT_EQ(i.AsFloat(0), 42.0f);

    CProperty s("s", 1, nullptr, nullptr, 0x040);
    s.Set(0, 5);
    EXPECT_STREQ(s.AsString(0), "5");
    s.Set(0, 0.5f);
    EXPECT_STREQ(s.AsString(0), "0.500000");
}

TEST(CProperty, ChannelIndicesOutsideTheCountAreIgnored)
{
    const unsigned types[] = {0x002, 0x004, 0x008};
    for (unsigned type : types)
    {
        CProperty p("p", 3, "x", "1,2,3", type);
        // Indices at and past the count, including the largest unsigned value, are neither written
        // nor read.
        for (unsigned channel : {3u, 7u, 0xFFFFFFFFu})
        {
            p.Set(channel, "9");
            p.Set(channel, 9);
            p.Set(channel, 9.0f);
            EXPECT_EQ(p.AsString(channel), nullptr);
            EXPECT_EQ(p.AsInt(channel), 0);
            EXPECT_EQ(p.AsFloat(channel), 0.0f);
        }
        EXPECT_EQ(p.AsInt(2), 3);
        // Three channels but one name: the later channels have no name.
        EXPECT_STREQ(p.GetChannelName(0), "x");
        EXPECT_EQ(p.GetChannelName(1), nullptr);
    }
}

TEST(CProperty, ValueTextIsAppended)
{
    CProperty p("p", 3, nullptr, "1,2,3", 0x002);
    CString out("v=");
    p.GetValueAsCommaSeperatedString(out);
    // The text is appended after what out already holds, not written over it.
    EXPECT_STREQ(out, "v=1,2,3");

    CString floats;
    CProperty("f", 2, nullptr, "0.5,1", 0x004).GetValueAsCommaSeperatedString(floats);
    EXPECT_STREQ(floats, "0.500000,1.000000");

    CString none;
    CProperty("n", 3, nullptr, nullptr, 0).GetValueAsCommaSeperatedString(none);
    // A property of type 0 still writes a comma between each of its three empty channels.
    EXPECT_STREQ(none, ",,");
}

TEST(CProperty, DescriptiveLists)
{
    CProperty p("sound", 1, "a,,b", "0", 0x083);
    // The empty piece in "a,,b" is skipped, so b is channel 1.
    EXPECT_STREQ(p.GetChannelName(1), "b");
    // Each entry is name:value; leading colons are skipped and anything after the value is
    // ignored, an entry with no value gets "", empty entries are dropped, and each call adds to
    // the list.
    p.AddEnum("a:1,,b");
    p.AddEnum("::c:2:extra");
    p.AddEnum(nullptr);
    ASSERT_EQ(p.GetEnumCount(), 3u);
    EXPECT_STREQ(p.GetEnum(0)->GetName(), "a");
    EXPECT_STREQ(p.GetEnum(0)->AsString(), "1");
    EXPECT_EQ(p.GetEnum(0)->AsInt(), 1);
    EXPECT_STREQ(p.GetEnum(1)->GetName(), "b");
    EXPECT_STREQ(p.GetEnum(1)->AsString(), "");
    EXPECT_STREQ(p.GetEnum(2)->GetName(), "c");
    EXPECT_FLOAT_EQ(p.GetEnum(2)->AsFloat(), 2.0f);

    p.AddResourceType("texture,,mesh");
    ASSERT_EQ(p.GetResourceTypeCount(), 2u);
    EXPECT_STREQ(p.GetResourceType(1), "mesh");

    p.AddFileType("Wave files:*.wav,All:*.*");
    ASSERT_EQ(p.GetFileTypeCount(), 2u);
    EXPECT_STREQ(p.GetFileType(0)->GetName(), "Wave files");
    EXPECT_STREQ(p.GetFileType(1)->AsString(), "*.*");

    CPropertyEnum fromNull(nullptr, nullptr);
    EXPECT_STREQ(fromNull.GetName(), "");
    CPropertyFileType copy = *p.GetFileType(0);
    EXPECT_STREQ(copy.AsString(), "*.wav");
}

TEST(CProperty, DeepCopyTakesValuesOnly)
{
    CProperty source("speed", 2, "x,y", "1.5,2.5", 0x004);
    source.AddEnum("a:1");
    CProperty copy;
    copy.DeepCopy(&source);
    EXPECT_STREQ(copy.GetName(), "speed");
    EXPECT_EQ(copy.GetPropertyType(), 0x004u);
    EXPECT_FLOAT_EQ(copy.AsFloat(1), 2.5f);
    // Channel names and enums are not copied, and later changes to the source leave the copy
    // alone.
    EXPECT_EQ(copy.GetChannelName(0), nullptr);
    EXPECT_EQ(copy.GetEnumCount(), 0u);
    source.Set(1, 9.0f);
    EXPECT_FLOAT_EQ(copy.AsFloat(1), 2.5f);
}
