/*
 * Checks that a CXmlNode attribute lookup by name ignores case and returns the first match, while
 * lookup by index still reaches the later duplicate, and that a node made from a name alone
 * reports XmlNodeOther.
 */
#include "CXmlAttribute.h"
#include "CXmlNode.h"

#include <gtest/gtest.h>

using Quendral::Kernal::CXmlAttribute;
using Quendral::Kernal::CXmlNode;

TEST(CXmlNode, FirstAttributeOfAnyCaseWins)
{
    CXmlNode node("n");
    node.AddAttribute(new CXmlAttribute("Width", "1"));
    node.AddAttribute(new CXmlAttribute("width", "2"));
    node.AddChild(new CXmlNode("child"));
    EXPECT_STREQ(node.GetAttribute("WIDTH")->GetValue(), "1");
    EXPECT_STREQ(node.GetAttribute(1u)->GetValue(), "2");
    EXPECT_STREQ(node.GetChild(0)->GetName(), "child");
    EXPECT_EQ(node.GetType(), CXmlNode::XmlNodeOther);
}
