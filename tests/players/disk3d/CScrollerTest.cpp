/*
 * Checks the text scroller and the skin font against a skin parsed from an XML string. The tests
 * cover where the slots sit after Reset, how Render moves them and refills one slot, how slot
 * counts are clamped, how odd texts behave, and how font entries from the XML end up in the glyph
 * table. Every test depends on SetUp having loaded that skin into a fresh application before it
 * builds its own CScroller.
 */
#include "CScroller.h"

#include "CPlayerApp.h"
#include "CSkin.h"
#include "CSkinFont.h"
#include "CXmlDocument.h"
#include "PlayerFixtures.h"

#include <gtest/gtest.h>

using namespace PlayerFixtures;

namespace
{
// An application that was never started, with a skin read from text: the scroller's font and
// rectangle come from it.
class CScrollerTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_App = new CPlayerApp;
        // The scroller rectangle is 100,0,200,16; glyph A starts at x 0 and is 10 wide, glyph B
        // starts at x 10 and is 12 wide, and the charspace is 3.
        Quendral::Kernal::CXmlDocument* document = ParseXml(
            "<config><skin><scroller rect=\"100,0,200,16\"/><font file=\"none.tga\" charspace=\"3\">"
            "<char ascii=\"65\" value=\"0,10\"/><char ascii=\"66\" value=\"10,12\"/></font></skin></config>");
        m_App->LoadSkin(document);
        // The document is released as soon as LoadSkin returns, so everything the tests read later
        // comes from what the skin kept of it.
        document->Release();
        // A fatal failure in SetUp keeps the test body from running, so no test goes on with a
        // null skin.
        ASSERT_NE(m_App->GetSkin(), nullptr);
    }
    void TearDown() override
    {
        m_App->Release();
    }
    CPlayerApp* m_App = nullptr;
};
}

TEST_F(CScrollerTest, TwoCharacterTextRepeatsFromTheRightEdge)
{
    CScroller scroller;
    scroller.SetCharCount(4);
    scroller.SetText("AB");
    scroller.Reset();
    // Slots start at 200, and each step is the width of the glyph before it: 200 + 10 (A) = 210, +
    // 12 (B) = 222, + 10 (A) = 232. The charspace of 3 does not appear in these positions.
    const float x[] = {200, 210, 222, 232};
    // The text wraps, so four slots over a two-letter text read A, B, A, B.
    const unsigned char c[] = {'A', 'B', 'A', 'B'};
    for (unsigned i = 0; i < 4; ++i)
    {
        EXPECT_EQ(scroller.GetSlot(i).character, c[i]);
        EXPECT_FLOAT_EQ(scroller.GetSlot(i).x, x[i]);
    }
}

TEST_F(CScrollerTest, OneSlotIsRecycledPerFrameOnceItHasLeft)
{
    CScroller scroller;
    scroller.SetCharCount(3);
    // At speed 100, a second argument of 1.0 to Render moves every slot 100 to the left, and the
    // later 2.0 moves them 200.
    scroller.SetSpeed(100.0f);
    scroller.SetText("AB");
    scroller.Reset(); // A at 200, B at 210, A at 222; next is B
    scroller.Render(0.0f, 1.0f); // 100, 110, 122: A still touches the left edge (100 < 110)
    EXPECT_FLOAT_EQ(scroller.GetSlot(0).x, 100.0f);
    // Only one slot is refilled, even though all three have passed the edge. The others move up
    // one place: the old slot 1 (B at -90) becomes slot 0, the old slot 2 (A at -78) becomes slot
    // 1, and the queued B goes last.
    scroller.Render(0.0f, 2.0f); // -100, -90, -78: all out, one recycled
    EXPECT_EQ(scroller.GetSlot(0).character, 'B');
    EXPECT_FLOAT_EQ(scroller.GetSlot(0).x, -90.0f);
    EXPECT_EQ(scroller.GetSlot(1).character, 'A');
    EXPECT_EQ(scroller.GetSlot(2).character, 'B');
    // The new slot follows the last one, whose A is 10 wide: -78 + 10 = -68.
    EXPECT_FLOAT_EQ(scroller.GetSlot(2).x, -78.0f + 10.0f);
}

TEST_F(CScrollerTest, HostileSlotCountsAndTextsAreSafe)
{
    // These counts are below the minimum, at it, and far above MaxSlots; every one must end up
    // clamped into 2..MaxSlots.
    const int counts[] = {-5, 0, 1, 2, 100000000};
    for (int count : counts)
    {
        CScroller scroller;
        scroller.SetCharCount(count);
        EXPECT_GE(scroller.GetSlotCount(), 2u) << count;
        EXPECT_LE(scroller.GetSlotCount(), static_cast<unsigned>(CScroller::MaxSlots)) << count;
        // The texts are an empty one, a single character, and bytes above 127 that the two-glyph
        // font has no entry for.
        const char* texts[] = {"", "A", "\xE9\xFF\x80"};
        for (const char* text : texts)
        {
            scroller.SetText(text);
            scroller.Reset();
            // Fifty frames of one unit each push every slot far past the left edge, so recycling
            // runs for each text.
            for (int frame = 0; frame < 50; ++frame)
                scroller.Render(0.0f, 1.0f);
        }
        scroller.SetText("");
        scroller.Reset();
        // With an empty text there is no character to queue, so NextChar returns 0.
        EXPECT_EQ(scroller.NextChar(), 0);
    }
}

TEST_F(CScrollerTest, FontTableKeepsInRangeCodesAndTheLastEntry)
{
    // Codes 300 and -1 are out of range, 67 appears twice with different values, one entry has no
    // ascii, and the entry for 68 has no value.
    Quendral::Kernal::CXmlDocument* document = ParseXml(
        "<config><skin><font charspace=\"2\"><char ascii=\"300\" value=\"5,5\"/><char ascii=\"-1\" value=\"5,5\"/>"
        "<char ascii=\"255\" value=\"5,5\"/><char ascii=\"254\" value=\"7,9\"/><char ascii=\"67\" value=\"1,2\"/>"
        "<char ascii=\"67\" value=\"3,4\"/><char value=\"1,1\"/><char ascii=\"68\"/></font></skin></config>");
    m_App->LoadSkin(document);
    document->Release();
    CSkinFont* font = m_App->GetSkin()->GetFont();
    ASSERT_NE(font, nullptr);
    EXPECT_EQ(font->GetCharSpace(), 2);
    // The entry for 254 is kept with its own x and width.
    EXPECT_EQ(font->GetGlyph(254).x, 7);
    EXPECT_EQ(font->GetGlyph(254).width, 9);
    // 255 was given 5,5 but still reads as 0 wide, the same as the never-defined 200 below.
    EXPECT_EQ(font->GetGlyph(255).width, 0);
    // For the duplicated 'C', the later entry (3,4) wins over the earlier one (1,2).
    EXPECT_EQ(font->GetGlyph('C').x, 3);
    EXPECT_EQ(font->GetGlyph('C').width, 4);
    // An entry without a value leaves its glyph at width 0.
    EXPECT_EQ(font->GetGlyph('D').width, 0);
    EXPECT_EQ(font->GetGlyph(200).width, 0);
    // Without a device nothing is drawn, and no byte reads outside the table.
    font->DrawString("\xFF\xFE\x80 CD", 0.0f, 0.0f, 0xFFFFFFFF);
}
