/*
 * Checks the property container and the player's action tables: property lookup ignores case, Set
 * fills channels from a comma-separated value, the data type follows from the flag bits, and
 * ActionFromKey and ActionFromName map virtual-key codes and action names to EAction values.
 */
#include "CLiteProperty.h"
#include "PlayerActions.h"

#include <gtest/gtest.h>
#include <string>

TEST(CLiteProperty, SetSplitsAtCommaRuns)
{
    CLitePropertyContainer container;
    container.AddProperty("pair", 2, "x,y", "7,8", 2);
    container.AddProperty("ratio", 1, "r", "0.5", 4);
    container.AddProperty("albumdir", 1, "dir", "albums/skorvel01/", 8);

    CLiteProperty* pair = container.Property("PAIR");
    ASSERT_NE(pair, nullptr);
    EXPECT_EQ(pair->AsInt(0), 7);
    EXPECT_EQ(pair->AsInt(1), 8);
    EXPECT_STREQ(pair->GetChannelName(1), "y");
    // A run of commas counts as one separator, so "1,,2" sets 1 and 2; values past the channel
    // count are dropped, and "9" sets only channel 0, which leaves channel 1 at 4.
    pair->Set("1,,2");
    EXPECT_EQ(pair->AsInt(0), 1);
    EXPECT_EQ(pair->AsInt(1), 2);
    pair->Set("3,4,5");
    EXPECT_EQ(pair->AsInt(1), 4);
    pair->Set("9");
    EXPECT_EQ(pair->AsInt(0), 9);
    EXPECT_EQ(pair->AsInt(1), 4);
    EXPECT_STREQ(pair->AsString(1), "4");
    // A two-channel property has no channel 2, so it reads as a null string and as 0.
    EXPECT_EQ(pair->AsString(2), nullptr);
    EXPECT_EQ(pair->AsInt(2), 0);

    CLiteProperty* ratio = container.Property("ratio");
    // With flag 4, the value 0.5 reads as the string "0.500000" and as the int 0.
    EXPECT_STREQ(ratio->AsString(0), "0.500000");
    EXPECT_EQ(ratio->AsInt(0), 0);
    EXPECT_STREQ(container.Property("AlbumDir")->AsString(0), "albums/skorvel01/");
    EXPECT_EQ(container.Property("missing"), nullptr);
}

TEST(CLiteProperty, DataTypeFollowsTheFlagOrder)
{
    struct Case
    {
        unsigned flags;
        unsigned type;
    } cases[] = {{0, 0}, {1, 0}, {2, 2}, {4, 4}, {8, 8}, {0x10, 2}, {0x20, 4}, {0x40, 8},
                 {0x80, 2}, {0x100, 4}, {0x200, 8}, {0x8 | 0x4, 4}, {0x200 | 0x10, 2}};
    for (const Case& c : cases)
    {
        CLiteProperty property;
        property.Create("p", 1, "p", nullptr, c.flags);
        EXPECT_EQ(property.GetDataType(), c.type) << c.flags;
        // A property of type 0 has no string form.
        if (c.type == 0)
        {
            EXPECT_EQ(property.AsString(0), nullptr);
        }
    }
}

TEST(PlayerActions, KeysAndButtonNames)
{
    struct Key
    {
        unsigned key;
        EAction action;
    } keys[] = {{27, QUIT},       {38, VOLUMEUP},       {40, VOLUMEDOWN}, {66, PREV},
                {67, PAUSE},      {69, TOGGLEEFFECTS},  {73, TOGGLESONGINFO}, {76, OPENFILE},
                {78, NEXT},       {82, RANDOMPLAY},     {83, TOGGLESCROLLER}, {88, PLAY},
                {112, INFO},      {0x61, ACTION_NONE},  {0x68, ACTION_NONE}, {65, ACTION_NONE}};
    // Only the uppercase letter codes map to actions; 0x61 and 0x68, the lowercase a and h codes,
    // map to none, as does 65.
    for (const Key& k : keys)
        EXPECT_EQ(ActionFromKey(k.key), k.action) << k.key;

    struct Name
    {
        const char* name;
        EAction action;
    } names[] = {{"PLAY", PLAY},           {"next", NEXT},          {"Prev", PREV},
                 {"randomplay", RANDOMPLAY}, {"TOGGLELOOP", TOGGLELOOP}, {"togglerandomplay", TOGGLERANDOMPLAY},
                 {"VOLUMEUP", ACTION_NONE}, {"", ACTION_NONE},        {nullptr, ACTION_NONE}};
    // Names match regardless of case; VOLUMEUP is not a name, and the empty string or null give
    // ACTION_NONE.
    for (const Name& n : names)
        EXPECT_EQ(ActionFromName(n.name), n.action) << (n.name ? n.name : "null");
}
