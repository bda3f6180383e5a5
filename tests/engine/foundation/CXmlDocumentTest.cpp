/*
 * Tests CXmlDocument end to end. ParseText feeds text through a CDataBuffer into Parse, which
 * returns 0 on success and 1 on failure. The tests check the tree shape and document order, that
 * GetRoot returns the first top-level node, and that GetRootElement finds the element behind any
 * declaration or comment. MaxDepth, MaxAttributes and MaxSize are each refused with a reason and
 * the line where the problem starts. The declared encoding decides whether a high byte is one
 * character or a UTF-8 lead byte. A failed parse keeps the tree from before, and each node records
 * the line it begins on.
 */
#include "CDataBuffer.h"
#include "CFile.h"
#include "TestSupport.h"
#include "CXmlAttribute.h"
#include "CXmlDocument.h"
#include "CXmlNode.h"

#include <gtest/gtest.h>

#include <pthread.h>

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
    // Empty text leaves the buffer unopened, so Parse sees an empty stream and reports "Error
    // document empty.".
    if (!bytes.empty())
        buffer.Open(bytes.data(), static_cast<unsigned>(bytes.size()), false);
    return document.Parse(&buffer);
}
}

TEST(CXmlDocument, BuildsTheTreeInDocumentOrder)
{
    // Allocated on the heap because it is released by reference count; Release returning 0 shows
    // the test held the only reference.
    CXmlDocument* document = new CXmlDocument;
    ASSERT_EQ(ParseText(*document,
                        "<Config Width='640' title=\"a &amp; b\">"
                        "<First/><!-- note --><Second>  some   text  </Second></Config>"),
              0);
    CXmlNode* root = document->GetRoot();
    ASSERT_NE(root, nullptr);
    EXPECT_EQ(root->GetType(), CXmlNode::XmlNodeElement);
    EXPECT_STREQ(root->GetName(), "Config");
    // An element's own value stays empty; its text lives in child XmlNodeText nodes.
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
    // Whitespace is trimmed at both ends and inner runs collapse, so "  some   text  " becomes
    // "some text".
    EXPECT_STREQ(second->GetChild(0)->GetValue(), "some text");

    ASSERT_EQ(root->GetAttributeCount(), 2);
    // Attribute lookup ignores case, and "&amp;" in a value is decoded to "&".
    EXPECT_STREQ(root->GetAttribute("width")->GetValue(), "640");
    EXPECT_STREQ(root->GetAttribute("TITLE")->GetValue(), "a & b");
    EXPECT_EQ(root->GetAttribute("height"), nullptr);
    // The cast selects the const char* overload; a null name finds nothing instead of failing.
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
    // A declaration or DOCTYPE first becomes an XmlNodeOther root with empty name and value.
    // Leading whitespace is skipped, so "  <root>" gives the element itself as root.
    const Case cases[] = {
        {"<?xml version=\"1.0\"?><root><a/></root>", CXmlNode::XmlNodeOther, "", ""},
        {"<!-- hi --><root><a/></root>", CXmlNode::XmlNodeComment, "xml.comment", " hi "},
        {"<!DOCTYPE root><root><a/></root>", CXmlNode::XmlNodeOther, "", ""},
        {"  <root><a/></root>  ", CXmlNode::XmlNodeElement, "root", ""},
        {"<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<!-- made by an editor -->\n<root><a/></root>\n",
         CXmlNode::XmlNodeOther, "", ""},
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
        // The document's element is found whatever comes before it; it is the root itself when
        // the text begins with it.
        CXmlNode* element = document.GetRootElement();
        ASSERT_NE(element, nullptr) << c.text;
        EXPECT_STREQ(element->GetName(), "root") << c.text;
        ASSERT_EQ(element->GetChildCount(), 1) << c.text;
        EXPECT_STREQ(element->GetChild(0)->GetName(), "a") << c.text;
        if (c.type == CXmlNode::XmlNodeElement)
            EXPECT_EQ(element, root);
        else
            EXPECT_EQ(root->GetChildCount(), 0) << c.text;
    }
    // A document of comments alone has no element.
    CXmlDocument document;
    ASSERT_EQ(ParseText(document, "<!-- only a note -->"), 0);
    EXPECT_EQ(document.GetRootElement(), nullptr);
    // A failed parse keeps the element held before.
    ASSERT_EQ(ParseText(document, "<?xml version=\"1.0\"?><kept/>"), 0);
    // "<broken" fails, but GetRootElement still returns the element from the parse before.
    EXPECT_EQ(ParseText(document, "<broken"), 1);
    ASSERT_NE(document.GetRootElement(), nullptr);
    EXPECT_STREQ(document.GetRootElement()->GetName(), "kept");
}

namespace
{
// Writes all the open strings, then all the close strings. Nested(2) is "<a><a></a></a>", and
// custom strings build the tricky shapes below.
std::string Nested(int levels, const std::string& open = "<a>", const std::string& close = "</a>")
{
    std::string text;
    for (int i = 0; i < levels; ++i)
        text += open;
    for (int i = 0; i < levels; ++i)
        text += close;
    return text;
}
}

TEST(CXmlDocument, RefusesDocumentsNestedTooDeep)
{
    const int limit = CXmlDocument::MaxDepth;
    // At the limit the whole tree is there; one more level is refused with the line of the
    // element that goes too deep, before the parser recurses.
    {
        CXmlDocument document;
        ASSERT_EQ(ParseText(document, Nested(limit)), 0);
        int depth = 0;
        // Follows the first child at each level, counting the nodes down to a leaf.
        for (CXmlNode* node = document.GetRoot(); node; node = node->GetChildCount() ? node->GetChild(0) : nullptr)
            ++depth;
        EXPECT_EQ(depth, limit);
    }
    const struct
    {
        const char* name;
        std::string text;
        int line;
    } refused[] = {
        {"one level too many", Nested(limit + 1), 1},
        {"far too deep", Nested(200000), 1},
        {"after a declaration, on its own line",
         "<?xml version=\"1.0\"?>\n<!-- <a> </a> -->\n<r>\n" + Nested(limit, "<b x='>'>\n"), limit + 3},
        {"in attribute-laden tags", Nested(limit + 1, "<a x=\"</a>\" y='/>'>", "</a>"), 1},
        {"behind a character reference that swallows its end tags",
         "<?xml version=\"1.0\"?><r>" + Nested(limit, "<a>&#x4</a>x1;", ""), 1},
        {"behind UTF-8 lead bytes that swallow their end tags",
         "<?xml version=\"1.0\" encoding=\"UTF-8\"?><r>" + Nested(limit, "<a>\xF0</a", ">"), 1},
        {"behind lead bytes after a byte order mark", "\xEF\xBB\xBF<r>" + Nested(limit, "<a>\xF0</a", ">"), 1},
        {"behind lead bytes after a declaration without an encoding",
         "<?xml version=\"1.0\"?><r>" + Nested(limit, "<a>\xE0</a", ">"), 1},
        // The parser decodes references in the encoding's value: each of these names UTF-8.
        {"an encoding with a decimal reference", "<?xml version=\"1.0\" encoding=\"&#85;TF-8\"?>\n<r>" +
         Nested(limit, "<a>\xF0</a", ">"), 2},
        {"an encoding with a hexadecimal reference", "<?xml encoding='&#x55;tf8'?><r>" + Nested(limit, "<a>\xF0</a", ">"), 1},
        {"an encoding with a reference past 255", "<?xml encoding='&#341;TF-8'?><r>" + Nested(limit, "<a>\xF0</a", ">"), 1},
        {"an encoding behind an unknown entity", "<?xml encoding='&UTF-8'?><r>" + Nested(limit, "<a>\xF0</a", ">"), 1},
        {"an encoding cut short by a zero reference", "<?xml encoding='&#0;latin1'?><r>" +
         Nested(limit, "<a>\xF0</a", ">"), 1},
        {"the last of two encodings", "<?xml encoding='latin1' encoding='UTF-8'?><r>" + Nested(limit, "<a>\xF0</a", ">"), 1},
        {"an encoding past 100,000 levels", "<?xml version=\"1.0\" encoding=\"&#85;TF-8\"?><r>" +
         Nested(100000, "<a>\xF0</a", ">"), 1},
        // Named single-byte, the text nests only as single bytes.
        {"single bytes after a single-byte encoding", "<?xml encoding='ISO-8859-1'?><r>" + Nested(limit), 1},
    };
    for (const auto& c : refused)
    {
        SCOPED_TRACE(c.name);
        CXmlDocument document;
        EXPECT_EQ(ParseText(document, c.text), 1);
        EXPECT_EQ(document.GetRoot(), nullptr);
        // The reason is matched by substring, while the line must match exactly.
        EXPECT_NE(strstr(document.GetErrorText(), "nested deeper than"), nullptr) << document.GetErrorText();
        EXPECT_EQ(document.GetErrorLine(), c.line);
    }
    // Markup that only looks like nesting counts for nothing: comments, CDATA sections,
    // declarations, other markup, quoted values and empty elements.
    const std::string flat[] = {
        "<r>" + Nested(limit + 10, "<!-- <a> -->", "") + "</r>",
        "<r><![CDATA[" + Nested(limit + 10, "<a>", "") + "]]></r>",
        "<r>" + Nested(limit + 10, "<?pi <a> ?>", "") + "</r>",
        "<r>" + Nested(limit + 10, "<a x='<a>'/>", "") + "</r>",
        "<r>" + Nested(limit + 10, "<a/>", "") + "</r>",
        "<r>" + Nested(limit + 10, "<a></a>", "") + "</r>",
    };
    // Each text repeats its construct limit + 10 times as siblings inside <r>, so the depth never
    // passes 2 and every one must parse.
    for (const std::string& text : flat)
    {
        CXmlDocument document;
        EXPECT_EQ(ParseText(document, text), 0) << text.substr(0, 40);
    }
}

TEST(CXmlDocument, SingleByteTextsKeepTheirCharacters)
{
    // Without a byte order mark, and without a declaration or with one naming a single-byte
    // encoding, every byte is a character: an e-acute before an end tag or a closing quote
    // ends nothing.
    std::string items;
    // Every item ends its text with a high byte right before "</item>"; each must stay a one-byte
    // character in the text node.
    for (int i = 0; i < 600; ++i)
        items += "<item>Caf\xE9</item>\n";
    std::string tunes;
    for (int i = 0; i < 300; ++i)
        tunes += "<tune file=\"a.sid\" title=\"Caf\xE9\" author='Stra\xDF' info=\"x\"/>\n";
    const struct
    {
        const char* name;
        std::string declaration;
    } declarations[] = {
        {"no declaration", ""},
        {"ISO-8859-1", "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>\n"},
        {"windows-1252 after a comment", "<!-- latin -->\n<?xml version='1.0' encoding='windows-1252'?>\n"},
        {"a single-byte name behind references", "<?xml encoding=\"ISO&#45;8859&#x2D;1\"?>"},
        {"UTF-8 overridden by the last encoding", "<?xml encoding='UTF-8' encoding='latin1'?>"},
    };
    for (const auto& d : declarations)
    {
        SCOPED_TRACE(d.name);
        CXmlDocument list;
        // In the last declaration case the second encoding attribute, latin1, decides, so the text
        // is read as single bytes.
        ASSERT_EQ(ParseText(list, d.declaration + "<list>\n" + items + "</list>\n"), 0) << list.GetErrorText();
        ASSERT_NE(list.GetRootElement(), nullptr);
        int count = 0;
        for (int i = 0; i < list.GetRootElement()->GetChildCount(); ++i)
        {
            CXmlNode* item = list.GetRootElement()->GetChild(i);
            if (item->GetType() != CXmlNode::XmlNodeElement)
                continue;
            ++count;
            ASSERT_EQ(item->GetChildCount(), 1);
            EXPECT_STREQ(item->GetChild(0)->GetValue(), "Caf\xE9");
        }
        EXPECT_EQ(count, 600);

        CXmlDocument config;
        ASSERT_EQ(ParseText(config, d.declaration + "<config>\n" + tunes + "</config>\n"), 0) << config.GetErrorText();
        ASSERT_NE(config.GetRootElement(), nullptr);
        ASSERT_GE(config.GetRootElement()->GetChildCount(), 300);
        CXmlNode* tune = config.GetRootElement()->GetChild(299);
        ASSERT_EQ(tune->GetAttributeCount(), 4);
        EXPECT_STREQ(tune->GetAttribute("title")->GetValue(), "Caf\xE9");
        EXPECT_STREQ(tune->GetAttribute("author")->GetValue(), "Stra\xDF");
    }
    // Read as single bytes, each level still counts.
    CXmlDocument document;
    // <r> plus MaxDepth levels of <a> goes one level past the limit. The high byte before each end
    // tag does not hide the close tags from the count.
    EXPECT_EQ(ParseText(document, "<?xml encoding='latin1'?><r>" + Nested(CXmlDocument::MaxDepth, "<a>", "\xE9</a>")), 1);
    EXPECT_NE(strstr(document.GetErrorText(), "nested deeper than"), nullptr) << document.GetErrorText();
}

TEST(CXmlDocument, TheDeepestDocumentFitsASmallThreadStack)
{
    // A host may parse on a worker thread with a small stack: the deepest document accepted,
    // with attributes, text and a comment on each level, parses and converts there.
    const int limit = CXmlDocument::MaxDepth;
    struct Job
    {
        std::string text;
        int depth = 0;
        long result = -1;
    } jobs[] = {
        {Nested(limit)},
        {Nested(limit, "<level name='x' value='1,2,3'>text &amp; more<!-- note -->", "</level>")},
        {"<?xml version=\"1.0\" encoding=\"UTF-8\"?>" + Nested(limit, "<a>\xC3\xA9", "</a>")},
    };
    for (Job& job : jobs)
    {
        pthread_attr_t attributes;
        ASSERT_EQ(pthread_attr_init(&attributes), 0);
        // 256 * 1024 bytes, a quarter mebibyte, for the worker's stack.
        ASSERT_EQ(pthread_attr_setstacksize(&attributes, 256 * 1024), 0);
        pthread_t thread;
        // A lambda with no captures converts to the plain function pointer that pthread_create
        // takes; the job travels through the void* argument.
        auto run = [](void* argument) -> void* {
            Job* job = static_cast<Job*>(argument);
            CXmlDocument document;
            job->result = ParseText(document, job->text);
            // At each level the walk descends into the first element child, skipping text and
            // comment nodes, so depth counts element levels only.
            for (CXmlNode* node = document.GetRootElement(); node; ++job->depth)
            {
                CXmlNode* next = nullptr;
                for (int i = 0; i < node->GetChildCount() && !next; ++i)
                    if (node->GetChild(static_cast<unsigned>(i))->GetType() == CXmlNode::XmlNodeElement)
                        next = node->GetChild(static_cast<unsigned>(i));
                node = next;
            }
            return nullptr;
        };
        ASSERT_EQ(pthread_create(&thread, &attributes, run, &job), 0);
        // Joining before job.result and job.depth are read makes the worker's writes visible here.
        pthread_join(thread, nullptr);
        pthread_attr_destroy(&attributes);
        EXPECT_EQ(job.result, 0) << job.text.substr(0, 60);
        EXPECT_EQ(job.depth, limit) << job.text.substr(0, 60);
    }
}

TEST(CXmlDocument, RefusesElementsWithTooManyAttributes)
{
    // The parser checks each attribute against those before it: an element with more than the
    // limit is refused, with its line, before the parser sees it.
    const int limit = CXmlDocument::MaxAttributes;
    // Builds "<name a0='0' a1='1' ...", ending with end, so each attribute name is distinct.
    auto element = [](int attributes, const char* name, const char* end = "/>") {
        std::string text = std::string("<") + name;
        for (int i = 0; i < attributes; ++i)
            text += " a" + std::to_string(i) + "='" + std::to_string(i) + "'";
        return text + end;
    };
    {
        CXmlDocument document;
        // Exactly MaxAttributes on one element still parses and keeps them all.
        ASSERT_EQ(ParseText(document, "<r>\n" + element(limit, "e") + "\n</r>"), 0) << document.GetErrorText();
        ASSERT_EQ(document.GetRoot()->GetChildCount(), 1);
        EXPECT_EQ(document.GetRoot()->GetChild(0)->GetAttributeCount(), limit);
    }
    const struct
    {
        const char* name;
        std::string text;
        int line;
    } refused[] = {
        {"one attribute too many", "<r>\n" + element(limit + 1, "e") + "\n</r>", 2},
        {"on the root", element(limit + 1, "r"), 1},
        {"on an open tag", "<r>\n\n" + element(limit + 1, "e", ">") + "</e></r>", 3},
        {"100,000 attributes", "<?xml version=\"1.0\"?>\n<config>\n" + element(100000, "tune") + "</config>", 3},
    };
    for (const auto& c : refused)
    {
        SCOPED_TRACE(c.name);
        CXmlDocument document;
        EXPECT_EQ(ParseText(document, c.text), 1);
        EXPECT_EQ(document.GetRoot(), nullptr);
        EXPECT_NE(strstr(document.GetErrorText(), "more than"), nullptr) << document.GetErrorText();
        EXPECT_EQ(document.GetErrorLine(), c.line);
    }
}

TEST(CXmlDocument, TextAndBinaryAreNotDocuments)
{
    const struct
    {
        std::string text;
        const char* reason;
    } cases[] = {
        {"plain words, no markup", "Not an XML document."},
        {std::string("\x89PNG\r\n\x1a\n\0\0\0\rIHDR", 16), "Not an XML document."},
        {std::string("\0\0\x01\x02", 4), "Not an XML document."},
        {"", "Error document empty."},
        {" \n\t ", "Error document empty."},
    };
    for (const auto& c : cases)
    {
        CXmlDocument document;
        EXPECT_EQ(ParseText(document, c.text), 1);
        EXPECT_STREQ(document.GetErrorText(), c.reason);
        EXPECT_EQ(document.GetErrorLine(), 0);
    }
}

TEST(CXmlDocument, TextsThatHoldNoElementForTheParserFail)
{
    auto utf16 = [](const std::string& text) {
        std::string wide;
        for (char c : text)
            wide += std::string(1, c) + std::string(1, '\0');
        return wide;
    };
    const struct
    {
        const char* name;
        std::string text;
        const char* reason;
        int line;
    } cases[] = {
        {"UTF-16 without a byte order mark", utf16("<?xml version=\"1.0\"?>\r\n<config><tune file='a.sid'/></config>"),
         "zero byte", 0},
        {"UTF-16 of an element alone", utf16("<config/>"), "zero byte", 0},
        {"a DOCTYPE with an internal subset",
         "<?xml version=\"1.0\"?>\n<!DOCTYPE config [\n  <!ENTITY tune \"a.sid\">\n]>\n<config/>\n", "cannot read", 4},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        CXmlDocument document;
        EXPECT_EQ(ParseText(document, c.text), 1);
        EXPECT_EQ(document.GetRoot(), nullptr);
        EXPECT_NE(strstr(document.GetErrorText(), c.reason), nullptr) << document.GetErrorText();
        EXPECT_EQ(document.GetErrorLine(), c.line);
    }
    // A DOCTYPE without a subset still comes before the element.
    CXmlDocument document;
    EXPECT_EQ(ParseText(document, "<!DOCTYPE config SYSTEM \"config.dtd\">\n<config/>"), 0);
    ASSERT_NE(document.GetRootElement(), nullptr);
}

TEST(CXmlDocument, RefusesStreamsLargerThanTheBound)
{
    // A document of the largest size parses; one byte more is refused before it is read.
    std::string text = "<config/>";
    // Spaces after the root pad the text to exactly MaxSize bytes, and trailing whitespace is
    // allowed.
    text.resize(CXmlDocument::MaxSize, ' ');
    {
        CXmlDocument document;
        EXPECT_EQ(ParseText(document, text), 0) << document.GetErrorText();
    }
    // One byte over the bound is refused by size, before any tree is built.
    text += ' ';
    CXmlDocument document;
    EXPECT_EQ(ParseText(document, text), 1);
    EXPECT_NE(strstr(document.GetErrorText(), "larger than"), nullptr) << document.GetErrorText();
    EXPECT_EQ(document.GetRoot(), nullptr);
}

TEST(CXmlDocument, RejectsEmptyTruncatedAndMalformedTexts)
{
    // Unclosed, mismatched, duplicate-attribute and unterminated-quote texts must each fail and
    // leave no root.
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
    // A null stream fails with 1 rather than being read.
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
        {"plain words, no markup", 0, "Not an XML document."},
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
    // A later success empties the error text and resets the line to 0.
    ASSERT_EQ(ParseText(document, "<a/>"), 0);
    EXPECT_STREQ(document.GetErrorText(), "");
    EXPECT_EQ(document.GetErrorLine(), 0);
}

TEST(CXmlDocument, TextEndsAtItsFirstZeroByte)
{
    CXmlDocument document;
    // The length 13 includes the zero byte, so Parse stops after "<a/>" and never sees "garbage<".
    EXPECT_EQ(ParseText(document, std::string("<a/>\0garbage<", 13)), 0);
    ASSERT_NE(document.GetRoot(), nullptr);
    EXPECT_STREQ(document.GetRoot()->GetName(), "a");

    // A UTF-8 lead byte just before the zero does not carry the parser past it, into nesting
    // that the text does not hold.
    for (const char* lead : {"\xC3", "\xE0", "\xF0", "\xF0\x90"})
    {
        std::string text = "<?xml version=\"1.0\" encoding=\"UTF-8\"?><r>" + std::string(lead);
        // After the zero come 200000 nested levels. A depth error would show that parsing went on
        // past the zero; instead the text fails for another reason, since <r> is never closed.
        text += std::string("\0", 1) + "x" + Nested(200000) + "</r>";
        CXmlDocument deep;
        EXPECT_EQ(ParseText(deep, text), 1);
        EXPECT_EQ(strstr(deep.GetErrorText(), "nested deeper"), nullptr) << deep.GetErrorText();
    }
}

TEST(CXmlDocument, ParsesAFileFromItsPosition)
{
    std::string path = TestSupport::TempDir() + "/config.xml";
    const char text[] = "<config>\r\n    <settings width='640'/>\r\n</config>\r\n";
    // The file uses CR LF line ends, and its size excludes the array's terminating zero.
    ASSERT_TRUE(TestSupport::WriteFile(path, text, sizeof(text) - 1));
    CFile* file = new CFile(path.c_str(), true);
    // Constructing a document from a file parses it at once, so GetRoot is already filled below.
    CXmlDocument* document = new CXmlDocument(file);
    file->Release();
    ASSERT_NE(document->GetRoot(), nullptr);
    CXmlNode* settings = document->GetRoot()->GetChild(0);
    // "WIDTH" finds width='640' because lookup ignores case; channel 0 reads as 640.
    EXPECT_EQ(settings->GetAttribute("WIDTH")->GetValueAsInt(0), 640);
    document->Release();
}

TEST(CXmlDocument, NodesKnowTheLineTheyBeginOn)
{
    // CR LF and LF line ends, a declaration before the root, and an element spread over lines.
    CXmlDocument* document = new CXmlDocument;
    ASSERT_EQ(ParseText(*document, "<?xml version=\"1.0\"?>\r\n<root>\r\n  <a/>\n\n  <b\n    x=\"1\"/><c/>\n"
                                   "  <!-- note -->\n</root>\n"),
              0);
    CXmlNode* root = document->GetRootElement();
    ASSERT_NE(root, nullptr);
    EXPECT_EQ(root->GetLine(), 2);
    const struct
    {
        const char* name;
        int line;
    } children[] = {{"a", 3}, {"b", 5}, {"c", 6}, {"xml.comment", 7}};
    int element = 0;
    for (int i = 0; i < root->GetChildCount(); ++i)
    {
        CXmlNode* child = root->GetChild(i);
        // Text nodes between elements are skipped, so only the four listed children are checked in
        // order.
        if (child->GetType() == CXmlNode::XmlNodeText)
            continue;
        ASSERT_LT(element, 4);
        EXPECT_STREQ(child->GetName(), children[element].name);
        EXPECT_EQ(child->GetLine(), children[element].line) << children[element].name;
        ++element;
    }
    EXPECT_EQ(element, 4);
    // A node made by hand was read from no text.
    EXPECT_EQ(CXmlNode("made").GetLine(), 0);
    document->Release();
}
