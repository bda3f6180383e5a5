#include "CDataBuffer.h"
#include "CFile.h"
#include "TestSupport.h"
#include "CXmlAttribute.h"
#include "CXmlDocument.h"
#include "CXmlNode.h"

#include <gtest/gtest.h>

#include <string.h>
#include <string>
#include <vector>

using Quendral::Kernal::CDataBuffer;
using Quendral::Kernal::CFile;
using Quendral::Kernal::CXmlAttribute;
using Quendral::Kernal::CXmlDocument;
using Quendral::Kernal::CXmlNode;

namespace
{
// Parses the text through a memory stream; the document is released by the caller.
long ParseText(CXmlDocument& document, const std::string& text)
{
    std::vector<char> bytes(text.begin(), text.end());
    CDataBuffer buffer;
    if (!bytes.empty())
        buffer.Open(bytes.data(), static_cast<unsigned>(bytes.size()), false);
    return document.Parse(&buffer);
}
}

TEST(CXmlDocument, BuildsTheTreeInDocumentOrder)
{
    CXmlDocument* document = new CXmlDocument;
    ASSERT_EQ(ParseText(*document,
                        "<Config Width='640' title=\"a &amp; b\">"
                        "<First/><!-- note --><Second>  some   text  </Second></Config>"),
              0);
    CXmlNode* root = document->GetRoot();
    ASSERT_NE(root, nullptr);
    EXPECT_EQ(root->GetType(), CXmlNode::XmlNodeElement);
    EXPECT_STREQ(root->GetName(), "Config");
    EXPECT_STREQ(root->GetValue(), "");
    ASSERT_EQ(root->GetChildCount(), 3);
    EXPECT_STREQ(root->GetChild(0)->GetName(), "First");
    EXPECT_EQ(root->GetChild(1)->GetType(), CXmlNode::XmlNodeComment);
    EXPECT_STREQ(root->GetChild(1)->GetName(), "xml.comment");
    EXPECT_STREQ(root->GetChild(1)->GetValue(), " note ");
    CXmlNode* second = root->GetChild(2);
    ASSERT_EQ(second->GetChildCount(), 1);
    EXPECT_EQ(second->GetChild(0)->GetType(), CXmlNode::XmlNodeText);
    EXPECT_STREQ(second->GetChild(0)->GetName(), "xml.text");
    EXPECT_STREQ(second->GetChild(0)->GetValue(), "some text");

    ASSERT_EQ(root->GetAttributeCount(), 2);
    EXPECT_STREQ(root->GetAttribute("width")->GetValue(), "640");
    EXPECT_STREQ(root->GetAttribute("TITLE")->GetValue(), "a & b");
    EXPECT_EQ(root->GetAttribute("height"), nullptr);
    EXPECT_EQ(root->GetAttribute(static_cast<const char*>(nullptr)), nullptr);
    EXPECT_EQ(document->Release(), 0u);
}

TEST(CXmlDocument, FirstTopLevelNodeIsTheRoot)
{
    struct Case
    {
        const char* text;
        CXmlNode::ENodeType type;
        const char* name;
        const char* value;
    };
    const Case cases[] = {
        {"<?xml version=\"1.0\"?><root><a/></root>", CXmlNode::XmlNodeOther, "", ""},
        {"<!-- hi --><root/>", CXmlNode::XmlNodeComment, "xml.comment", " hi "},
        {"<!DOCTYPE root><root/>", CXmlNode::XmlNodeOther, "", ""},
        {"  <root/>  ", CXmlNode::XmlNodeElement, "root", ""},
    };
    for (const Case& c : cases)
    {
        CXmlDocument document;
        ASSERT_EQ(ParseText(document, c.text), 0) << c.text;
        CXmlNode* root = document.GetRoot();
        ASSERT_NE(root, nullptr);
        EXPECT_EQ(root->GetType(), c.type) << c.text;
        EXPECT_STREQ(root->GetName(), c.name) << c.text;
        EXPECT_STREQ(root->GetValue(), c.value) << c.text;
        EXPECT_EQ(root->GetChildCount(), 0) << c.text;
    }
}

TEST(CXmlDocument, RejectsEmptyTruncatedAndMalformedTexts)
{
    const char* texts[] = {
        "",
        " \r\n\t ",
        "<a><b x='1'/><c><d/>",
        "<a></b>",
        "<a x='1' x='2'><b/></a>",
        "<a x='1></a>",
        "<a><b></a>",
        "<a>",
    };
    for (const char* text : texts)
    {
        CXmlDocument document;
        EXPECT_EQ(ParseText(document, text), 1) << text;
        EXPECT_EQ(document.GetRoot(), nullptr) << text;
    }
    CXmlDocument document;
    EXPECT_EQ(document.Parse(nullptr), 1);

    // A failed parse keeps the tree held before.
    ASSERT_EQ(ParseText(document, "<good/>"), 0);
    EXPECT_EQ(ParseText(document, "<bad>"), 1);
    ASSERT_NE(document.GetRoot(), nullptr);
    EXPECT_STREQ(document.GetRoot()->GetName(), "good");
}

TEST(CXmlDocument, FailureKeepsTheParsersLineAndReason)
{
    const struct
    {
        const char* text;
        int line;
        const char* reason;
    } cases[] = {
        {"", 0, "Error document empty."},
        {"plain words, no markup", 0, "Error document empty."},
        {"<config>\n<settings>\n</settings>\n<tune file=\"x\"></wrong>\n</config>", 4, "Error reading end tag."},
        {"<config>\n<a>\n</a>\n<b", 4, "Failed to read Element name"},
    };
    for (const auto& c : cases)
    {
        CXmlDocument document;
        EXPECT_EQ(ParseText(document, c.text), 1) << c.text;
        EXPECT_EQ(document.GetErrorLine(), c.line) << c.text;
        EXPECT_STREQ(document.GetErrorText(), c.reason) << c.text;
    }
    // A success clears the reason of the failure before.
    CXmlDocument document;
    ASSERT_EQ(ParseText(document, "<a>\n<b>"), 1);
    EXPECT_STRNE(document.GetErrorText(), "");
    ASSERT_EQ(ParseText(document, "<a/>"), 0);
    EXPECT_STREQ(document.GetErrorText(), "");
    EXPECT_EQ(document.GetErrorLine(), 0);
}

TEST(CXmlDocument, TextEndsAtItsFirstZeroByte)
{
    CXmlDocument document;
    EXPECT_EQ(ParseText(document, std::string("<a/>\0garbage<", 13)), 0);
    ASSERT_NE(document.GetRoot(), nullptr);
    EXPECT_STREQ(document.GetRoot()->GetName(), "a");
}

TEST(CXmlDocument, ParsesAFileFromItsPosition)
{
    std::string path = TestSupport::TempDir() + "/config.xml";
    const char text[] = "<config>\r\n    <settings width='640'/>\r\n</config>\r\n";
    ASSERT_TRUE(TestSupport::WriteFile(path, text, sizeof(text) - 1));
    CFile* file = new CFile(path.c_str(), true);
    CXmlDocument* document = new CXmlDocument(file);
    file->Release();
    ASSERT_NE(document->GetRoot(), nullptr);
    CXmlNode* settings = document->GetRoot()->GetChild(0);
    EXPECT_EQ(settings->GetAttribute("WIDTH")->GetValueAsInt(0), 640);
    document->Release();
}
