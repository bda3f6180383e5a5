/*
 * Checks how a CProperty's channels are animated: each channel may carry an envelope, a keyed
 * curve over time, and an expression, and Eval(time, delta) writes the new channel values. The
 * tests cover the values Eval produces, how channel types limit them, references on envelopes,
 * channel numbers out of range, the XML lines Save writes at a given indent depth, and reading
 * those lines back through CXmlDocument. An envelope passed in is referenced by the property, so
 * the test releases its own reference as soon as it has handed it over.
 */
#include "CEnvelope.h"
#include "CExpression.h"
#include "CFile.h"
#include "CProperty.h"
#include "CPropertyContainer.h"
#include "CXmlAttribute.h"
#include "CXmlDocument.h"
#include "CXmlNode.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

using namespace Quendral::Kernal;

namespace
{
// Type codes for the constructor's last argument.
const unsigned IntType = 0x002;
const unsigned FloatType = 0x004;
const unsigned StringType = 0x008;

// (0,v0) to (1,v1), linear; a single key of v0 when v1 is not a number.
CEnvelope* MakeEnvelope(float v0, float v1)
{
    CEnvelope* envelope = new CEnvelope;
    CEnvelopeKey* first = new CEnvelopeKey;
    first->SetValue(v0);
    envelope->AddKey(first);
    if (!std::isnan(v1))
    {
        CEnvelopeKey* second = new CEnvelopeKey;
        second->SetTime(1);
        second->SetValue(v1);
        second->SetInterpolation(CEnvelopeKey::InterpolationLinear);
        envelope->AddKey(second);
    }
    // The caller owns the one reference to the new envelope and must release it.
    return envelope;
}

std::string Saved(CProperty& property, unsigned depth, long* result = nullptr)
{
    std::string path = TestSupport::TempDir() + "/property.xml";
    CFile file;
    EXPECT_EQ(file.Create(path.c_str()), 0);
    // The depth indents each written line by four spaces per level.
    long saved = property.Save(&file, depth);
    if (result)
        *result = saved;
    file.Close();
    std::vector<unsigned char> data;
    EXPECT_TRUE(TestSupport::ReadFile(path, data));
    return std::string(data.begin(), data.end());
}
}

TEST(CPropertyAnimation, EnvelopeFeedsExpressionEachFrame)
{
    struct Case
    {
        const char* what;
        unsigned type;
        const char* start;
        bool envelope;
        float v0, v1;
        const char* expression;
        float time, delta;
        float expected;
    };
    const Case cases[] = {
        {"float envelope", FloatType, "7", true, 0, 10, nullptr, 0.5f, 0, 5},
        {"int envelope truncates toward zero", IntType, "7", true, -2.9f, NAN, nullptr, 0, 0, -2},
        {"int envelope truncates positive", IntType, "7", true, 0, 10, nullptr, 0.29f, 0, 2},
        {"expression doubles envelope", FloatType, "7", true, 0, 10, "CHANNELVALUE*2", 0.5f, 0, 10},
        {"expression on current value", FloatType, "4", false, 0, 0, "CHANNELVALUE + 1", 0, 0, 5},
        {"expression ignores envelope", FloatType, "4", true, 0, 10, "TIME + DELTA * 100", 1, 0.02f, 3},
        {"constants", FloatType, "0", false, 0, 0, "TWOPI - 2 * PI + HALFPI * 2", 0, 0, 3.1415927f},
        {"int expression truncates", IntType, "0", false, 0, 0, "-7 / 2", 0, 0, -3},
        {"failing expression gives 0", FloatType, "4", true, 0, 10, "time * 2", 0.5f, 0, 0},
        {"failing int expression gives 0", IntType, "4", false, 0, 0, "2 ^ 3", 0, 0, 0},
        {"huge int result held in range", IntType, "0", false, 0, 0, "99999999999", 0, 0, 2147483647.0f},
    };
    // Cases, worked: linear 0 to 10 at time 0.5 is 5; -2.9 truncates to -2 and 2.9 to 2;
    // CHANNELVALUE is the envelope's 5, so doubling gives 10; TIME + DELTA * 100 = 1 + 2 = 3; -7 /
    // 2 = -3.5 truncates to -3.
    for (const Case& c : cases)
    {
        CProperty property("p", 1, nullptr, c.start, c.type);
        if (c.envelope)
        {
            CEnvelope* envelope = MakeEnvelope(c.v0, c.v1);
            property.SetChannelEnvelope(0, envelope);
            // The property holds its own reference, so the local one can go right away.
            envelope->Release();
        }
        if (c.expression)
            property.SetChannelExpression(0, c.expression);
        property.Eval(c.time, c.delta);
        EXPECT_FLOAT_EQ(property.AsFloat(0), c.expected) << c.what;
    }
}

TEST(CPropertyAnimation, RandomIntChannelAndUntouchedTypes)
{
    CProperty random("r", 1, nullptr, "0", IntType);
    random.SetChannelExpression(0, "RND(10)");
    for (int frame = 0; frame < 50; ++frame)
    {
        random.Eval(static_cast<float>(frame), 0.02f);
        EXPECT_GE(random.AsInt(0), 0);
        // RND(10) stays within 0 to 10, both ends included, on each of 50 frames.
        EXPECT_LE(random.AsInt(0), 10);
    }

    CProperty title("title", 1, nullptr, "Untitled", StringType);
    CEnvelope* envelope = MakeEnvelope(0, 10);
    title.SetChannelEnvelope(0, envelope);
    title.SetChannelExpression(0, "5");
    title.Eval(0.5f, 0);
    // A string channel keeps its text even with both an envelope and an expression set.
    EXPECT_STREQ(title.AsString(0), "Untitled");

    // Every property of a container, in order; channels without animation keep their values.
    CPropertyContainer container;
    // The value string gives one comma-separated value per channel.
    container.AddProperty("a", 2, nullptr, "1,2", FloatType);
    container.AddProperty("b", 1, nullptr, "3", IntType);
    container.Property("a")->SetChannelEnvelope(1, envelope);
    container.Property("b")->SetChannelExpression(0, "TIME * 4");
    container.Eval(0.5f, 0);
    EXPECT_FLOAT_EQ(container.Property("a")->AsFloat(0), 1);
    // At time 0.5 channel 1 follows the envelope to 5, while channel 0 has no animation and keeps
    // 1; b becomes 0.5 * 4 = 2.
    EXPECT_FLOAT_EQ(container.Property("a")->AsFloat(1), 5);
    EXPECT_EQ(container.Property("b")->AsInt(0), 2);
    envelope->Release();
}

TEST(CPropertyAnimation, HoldsReferencesAndIgnoresChannelsOutOfRange)
{
    CEnvelope* envelope = MakeEnvelope(0, 10);
    {
        CProperty property("p", 3, nullptr, "0,0,0", FloatType);
        property.SetChannelEnvelope(1, envelope);
        property.SetChannelEnvelope(1, envelope);
        // Setting the same envelope twice takes only one reference: the caller's plus the
        // property's.
        EXPECT_EQ(envelope->GetRefCount(), 2u);
        EXPECT_EQ(property.GetChannelEnvelope(1), envelope);

        // A script may name any channel; those past the count change nothing.
        property.SetChannelEnvelope(3, envelope);
        property.SetChannelEnvelope(0xFFFFFFFFu, envelope);
        property.SetChannelExpression(7, "1");
        EXPECT_EQ(envelope->GetRefCount(), 2u);
        EXPECT_EQ(property.GetChannelEnvelope(3), nullptr);
        EXPECT_EQ(property.GetChannelExpression(7), nullptr);

        property.SetChannelExpression(2, "TIME");
        ASSERT_NE(property.GetChannelExpression(2), nullptr);
        EXPECT_STREQ(property.GetChannelExpression(2)->GetExpressionSyntax(), "TIME");
        // Null clears the channel's expression.
        property.SetChannelExpression(2, nullptr);
        EXPECT_EQ(property.GetChannelExpression(2), nullptr);

        property.SetChannelEnvelope(0, envelope);
        property.SetChannelEnvelope(1, nullptr);
        // The envelope moved to channel 0 and left channel 1, so the property still holds just one
        // reference.
        EXPECT_EQ(envelope->GetRefCount(), 2u);
    }
    // Destroying the property releases its reference.
    EXPECT_EQ(envelope->GetRefCount(), 1u);
    envelope->Release();
}

TEST(CPropertyAnimation, SavesScriptLines)
{
    CProperty title("title", 1, nullptr, "Untitled", StringType);
    // A property with no animation is written as one self-closing line, indented 8 spaces at depth
    // 2.
    EXPECT_EQ(Saved(title, 2), "        <Property name='title' value='Untitled'/>\r\n");

    CProperty position("position", 3, nullptr, "1,2,3", FloatType);
    CEnvelope* envelope = MakeEnvelope(0.5f, 10);
    envelope->SetPreBehavior(CEnvelope::BehaviorRepeat);
    envelope->SetPostBehavior(CEnvelope::BehaviorOscillate);
    envelope->GetKey(0)->SetTension(0.25f);
    envelope->GetKey(0)->SetContinuity(-1);
    envelope->GetKey(0)->SetBias(0.125f);
    position.SetChannelEnvelope(1, envelope);
    envelope->Release();
    long result = 1;
    // The behaviours come out as pre='2' and post='3', floats are written with six decimals, and
    // the keyframe element names its channel.
    EXPECT_EQ(Saved(position, 1, &result),
              "    <Property name='position' value='1.000000,2.000000,3.000000'>\r\n"
              "        <Keyframe channel='1' pre='2' post='3'>\r\n"
              "            <Key time='0.000000' interpolation='0' tcb='0.250000,-1.000000,0.125000' value='0.500000'/>\r\n"
              "            <Key time='1.000000' interpolation='3' tcb='0.000000,0.000000,0.000000' value='10.000000'/>\r\n"
              "        </Keyframe>\r\n"
              "    </Property>\r\n");
    // result starts at 1, so this shows that Save itself returned 0.
    EXPECT_EQ(result, 0);

    CProperty speed("speed", 1, nullptr, "2", IntType);
    speed.SetChannelExpression(0, "TIME*2");
    // Clearing the envelope leaves only the Expression element under the property.
    speed.SetChannelEnvelope(0, nullptr);
    EXPECT_EQ(Saved(speed, 0),
              "<Property name='speed' value='2'>\r\n"
              "    <Expression channel='0' value='TIME*2'/>\r\n"
              "</Property>\r\n");
}

TEST(CPropertyAnimation, SavedTextsReadBackUnchanged)
{
    // Quotes, apostrophes, angle brackets and ampersands in the name, value and expression must be
    // escaped when saved, so the parser gives back the same strings.
    const char* const name = "it's <odd> & \"quoted\"";
    CProperty property(name, 1, nullptr, nullptr, StringType);
    property.Set(0u, "a'b<c>&d\"e");
    property.SetChannelExpression(0, "CHANNELVALUE < 1 & 'x'");
    const std::string text = Saved(property, 0);

    std::string path = TestSupport::TempDir() + "/read.xml";
    ASSERT_TRUE(TestSupport::WriteFile(path, text.data(), text.size()));
    CFile file;
    ASSERT_EQ(file.Open(path.c_str(), true), 0);
    CXmlDocument* document = new CXmlDocument;
    ASSERT_EQ(document->Parse(&file), 0);
    CXmlNode* root = document->GetRoot();
    ASSERT_NE(root, nullptr);
    EXPECT_STREQ(root->GetName(), "Property");
    ASSERT_NE(root->GetAttribute("name"), nullptr);
    EXPECT_STREQ(root->GetAttribute("name")->GetValue(), name);
    ASSERT_NE(root->GetAttribute("value"), nullptr);
    EXPECT_STREQ(root->GetAttribute("value")->GetValue(), "a'b<c>&d\"e");
    // The one child is the Expression element; a property with no envelope writes no Keyframe.
    ASSERT_EQ(root->GetChildCount(), 1);
    CXmlNode* expression = root->GetChild(0);
    EXPECT_STREQ(expression->GetName(), "Expression");
    ASSERT_NE(expression->GetAttribute("value"), nullptr);
    EXPECT_STREQ(expression->GetAttribute("value")->GetValue(), "CHANNELVALUE < 1 & 'x'");
    document->Release();
}

TEST(CPropertyAnimation, ReportsLinesThatCannotBeWritten)
{
    CProperty property("p", 1, nullptr, "1", FloatType);
    // Save returns 1 for a null file, for a file that was never opened, and again when an
    // expression adds more lines at depth 3.
    EXPECT_EQ(property.Save(nullptr, 0), 1);
    CFile closed;
    EXPECT_EQ(property.Save(&closed, 0), 1);
    property.SetChannelExpression(0, "1");
    EXPECT_EQ(property.Save(&closed, 3), 1);
}
