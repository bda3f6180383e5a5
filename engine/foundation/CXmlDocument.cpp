#include "CXmlDocument.h"
#include "CStream.h"
#include "CXmlAttribute.h"
#include "CXmlNode.h"

#include <tinyxml.h>

#include <stdio.h>
#include <string.h>

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

namespace Quendral
{
namespace Kernal
{
namespace
{
const char* Text(const char* text)
{
    return text ? text : "";
}

// Walks a text the way the parser will, counting how deep its elements nest and how many
// attributes each start tag holds, so that a document nested too deep for the parser's
// recursion, or an element whose attributes would cost the parser's duplicate check too much,
// is refused before the parser sees it. It follows the parser's reading of comments, CDATA
// sections, declarations, other markup, quoted attribute values and multi-byte characters.
// Where the parser would stop with an error the walk may go on: it can only find a document
// deeper than the parser would, never shallower.
//
// The parser reads single bytes until it knows the encoding: from the byte order mark at the
// start (UTF-8 throughout), else from the first declaration at the top. It then reads UTF-8
// when that declaration's encoding value, its character and entity references decoded as
// single bytes, is empty or begins with "UTF-8" or "UTF8" in any case, and single bytes
// otherwise. The walk decodes the value the same way and decides once.
class CDepthScan
{
public:
    explicit CDepthScan(const char* text) : m_Text(reinterpret_cast<const unsigned char*>(text)), m_Utf8(false)
    {
    }

    static bool HasByteOrderMark(const char* text)
    {
        const unsigned char* p = reinterpret_cast<const unsigned char*>(text);
        return p[0] == 0xEF && p[1] == 0xBB && p[2] == 0xBF;
    }

    // The offset of the first start tag that opens a level deeper than depthLimit or holds more
    // than attributeLimit attributes (manyAttributes tells which), or -1.
    long FindRefused(int depthLimit, int attributeLimit, bool& manyAttributes)
    {
        const unsigned char* p = m_Text;
        m_Utf8 = HasByteOrderMark(reinterpret_cast<const char*>(p));
        bool encodingKnown = m_Utf8;
        int depth = 0;
        for (;;)
        {
            p = SkipWhite(p);
            if (!*p)
                return -1;
            if (*p != '<')
            {
                // Text at the top ends the parse; text inside an element runs to the next '<'.
                if (depth == 0)
                    return -1;
                p = SkipText(p);
                if (!p)
                    return -1;
                continue;
            }
            if (depth > 0 && p[1] == '/')
            {
                // An end tag closes a level, or ends the parse when it does not match.
                --depth;
                p = Find(p + 2, ">");
                if (!p)
                    return -1;
                ++p;
                continue;
            }
            if (StartsWith(p, "<?xml", true))
            {
                std::string encoding;
                p = SkipDeclaration(p + 5, encoding);
                if (!p)
                    return -1;
                // The first declaration at the top decides the encoding of what follows.
                if (depth == 0 && !encodingKnown)
                {
                    encodingKnown = true;
                    m_Utf8 = encoding.empty() || encoding[0] == 0 || StartsWith(Bytes(encoding), "utf-8", true) ||
                             StartsWith(Bytes(encoding), "utf8", true);
                }
                continue;
            }
            const char* end = nullptr;
            const unsigned char* from = p + 1;
            if (StartsWith(p, "<!--", false))
                end = "-->", from = p + 4;
            else if (StartsWith(p, "<![CDATA[", false))
                end = "]]>", from = p + 9;
            else if (!IsNameStart(p[1]))
                end = ">";
            if (end)
            {
                p = Find(from, end);
                if (!p)
                    return -1;
                p += strlen(end);
                continue;
            }
            const unsigned char* tag = p;
            bool opens = false;
            int attributes = 0;
            p = SkipStartTag(p + 1, opens, attributes, attributeLimit);
            if (attributes > attributeLimit)
            {
                manyAttributes = true;
                return static_cast<long>(tag - m_Text);
            }
            if (!p)
                return -1;
            if (opens && ++depth > depthLimit)
            {
                manyAttributes = false;
                return static_cast<long>(tag - m_Text);
            }
        }
    }

private:
    static bool IsSpace(unsigned char c)
    {
        return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
    }
    // The parser takes every byte from 127 up as a letter.
    static bool IsNameStart(unsigned char c)
    {
        return c >= 127 || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_';
    }
    static bool IsNameChar(unsigned char c)
    {
        return IsNameStart(c) || (c >= '0' && c <= '9') || c == '-' || c == '.' || c == ':';
    }
    static bool StartsWith(const unsigned char* p, const char* prefix, bool ignoreCase)
    {
        for (; *prefix; ++p, ++prefix)
        {
            unsigned char a = *p, b = static_cast<unsigned char>(*prefix);
            if (ignoreCase && a >= 'A' && a <= 'Z')
                a = static_cast<unsigned char>(a - 'A' + 'a');
            if (ignoreCase && b >= 'A' && b <= 'Z')
                b = static_cast<unsigned char>(b - 'A' + 'a');
            if (!a || a != b)
                return false;
        }
        return true;
    }
    // Null at the end of the text.
    static const unsigned char* Find(const unsigned char* p, const char* what)
    {
        const char* found = strstr(reinterpret_cast<const char*>(p), what);
        return found ? reinterpret_cast<const unsigned char*>(found) : nullptr;
    }

    const unsigned char* SkipWhite(const unsigned char* p) const
    {
        for (;;)
        {
            // In UTF-8 the parser also takes byte order marks and two non-characters as space.
            if (m_Utf8 && p[0] == 0xEF && ((p[1] == 0xBB && p[2] == 0xBF) || (p[1] == 0xBF && (p[2] == 0xBE || p[2] == 0xBF))))
                p += 3;
            else if (IsSpace(*p))
                ++p;
            else
                return p;
        }
    }

    // One character as the parser reads text: in UTF-8 a lead byte takes its whole sequence,
    // whatever follows it. A character reference runs to the first ';' after it, and holds when
    // the digits before that ';' go back to its '#' or to an 'x' (which need not be its own).
    // Null at the end of the text or where the parser gives up. Outside UTF-8, decoded (when
    // not null) receives what the parser makes of it: the byte, the low byte of a character
    // reference, the character of a named entity, or nothing for an '&' it does not know.
    const unsigned char* SkipChar(const unsigned char* p, std::string* decoded = nullptr) const
    {
        if (p[0] == '&' && p[1] == '#' && p[2])
        {
            bool hex = p[2] == 'x';
            if (hex && !p[3])
                return nullptr;
            const unsigned char* q = Find(p + (hex ? 3 : 2), ";");
            if (!q)
                return nullptr;
            // Only the low byte counts, which the parser's wrapping arithmetic keeps.
            unsigned value = 0, scale = 1;
            for (const unsigned char* d = q - 1; *d != (hex ? 'x' : '#'); --d)
            {
                unsigned digit;
                if (*d >= '0' && *d <= '9')
                    digit = *d - '0';
                else if (hex && *d >= 'a' && *d <= 'f')
                    digit = *d - 'a' + 10;
                else if (hex && *d >= 'A' && *d <= 'F')
                    digit = *d - 'A' + 10;
                else
                    return nullptr;
                value += scale * digit;
                scale *= hex ? 16 : 10;
            }
            if (decoded)
                decoded->push_back(static_cast<char>(value & 0xFF));
            return q + 1;
        }
        if (p[0] == '&')
        {
            static const char* const entities[] = {"&amp;", "&lt;", "&gt;", "&quot;", "&apos;"};
            static const char characters[] = {'&', '<', '>', '"', '\''};
            for (size_t i = 0; i < sizeof(characters); ++i)
                if (StartsWith(p, entities[i], false))
                {
                    if (decoded)
                        decoded->push_back(characters[i]);
                    return p + strlen(entities[i]);
                }
            return p + 1;
        }
        int length = 1;
        if (m_Utf8)
            length = *p >= 0xF0 && *p <= 0xF4 ? 4 : *p >= 0xE0 && *p <= 0xEF ? 3 : *p >= 0xC2 && *p <= 0xDF ? 2 : 1;
        for (int i = 0; i < length; ++i)
            if (!p[i])
                return nullptr;
        if (decoded)
            decoded->append(reinterpret_cast<const char*>(p), static_cast<size_t>(length));
        return p + length;
    }

    // Text up to the next '<'.
    const unsigned char* SkipText(const unsigned char* p) const
    {
        while (p && *p && *p != '<')
            p = SkipChar(p);
        return p && *p ? p : nullptr;
    }

    // An attribute: name, '=', a quoted value read character by character, or an unquoted one
    // taken as it stands; value (when not null) receives it as the parser reads it. Null where
    // the parser gives up.
    const unsigned char* SkipAttribute(const unsigned char* p, std::string* value = nullptr) const
    {
        if (!IsNameStart(*p))
            return nullptr;
        while (IsNameChar(*p))
            ++p;
        p = SkipWhite(p);
        if (*p != '=')
            return nullptr;
        p = SkipWhite(p + 1);
        if (value)
            value->clear();
        if (*p == '"' || *p == '\'')
        {
            unsigned char quote = *p++;
            while (p && *p && *p != quote)
                p = SkipChar(p, value);
            if (!p || !*p)
                return nullptr;
            return p + 1;
        }
        const unsigned char* start = p;
        while (*p && !IsSpace(*p) && *p != '/' && *p != '>')
        {
            if (*p == '"' || *p == '\'')
                return nullptr;
            ++p;
        }
        if (value)
            value->assign(reinterpret_cast<const char*>(start), static_cast<size_t>(p - start));
        return *p ? p : nullptr;
    }

    // The rest of a declaration after "<?xml", up to its '>'; encoding receives the value of
    // its last encoding attribute, as the parser reads it.
    const unsigned char* SkipDeclaration(const unsigned char* p, std::string& encoding) const
    {
        while (*p)
        {
            if (*p == '>')
                return p + 1;
            p = SkipWhite(p);
            std::string value;
            if (StartsWith(p, "version", true) || StartsWith(p, "standalone", true))
                p = SkipAttribute(p);
            else if (StartsWith(p, "encoding", true))
            {
                p = SkipAttribute(p, &value);
                encoding = value;
            }
            else
            {
                while (*p && *p != '>' && !IsSpace(*p))
                    ++p;
                continue;
            }
            if (!p)
                return nullptr;
        }
        return nullptr;
    }

    // A start tag after its '<': name, attributes, then '>' (opens sets) or "/>". Stops once
    // the tag holds more than attributeLimit attributes.
    const unsigned char* SkipStartTag(const unsigned char* p, bool& opens, int& attributes, int attributeLimit) const
    {
        p = SkipWhite(p);
        if (!IsNameStart(*p))
            return nullptr;
        while (IsNameChar(*p))
            ++p;
        for (;;)
        {
            p = SkipWhite(p);
            if (*p == '/')
                return p[1] == '>' ? p + 2 : nullptr;
            if (*p == '>')
            {
                opens = true;
                return p + 1;
            }
            p = SkipAttribute(p);
            if (!p || ++attributes > attributeLimit)
                return nullptr;
        }
    }

    static const unsigned char* Bytes(const std::string& text)
    {
        return reinterpret_cast<const unsigned char*>(text.c_str());
    }

    const unsigned char* m_Text;
    bool m_Utf8;
};

// One of the parser's nodes without its children: the parser's kinds map onto our own
// numbering; anything else stays "other".
CXmlNode* Convert(const TiXmlNode* p)
{
    CXmlNode* node = new CXmlNode;
    node->SetLine(p->Row());
    switch (p->Type())
    {
    case TiXmlNode::TINYXML_ELEMENT:
    {
        node->SetName(Text(p->Value()));
        node->SetType(CXmlNode::XmlNodeElement);
        for (const TiXmlAttribute* a = p->ToElement()->FirstAttribute(); a; a = a->Next())
            node->AddAttribute(new CXmlAttribute(Text(a->Name()), Text(a->Value())));
        break;
    }
    case TiXmlNode::TINYXML_COMMENT:
        node->SetType(CXmlNode::XmlNodeComment);
        node->SetName("xml.comment");
        node->SetValue(Text(p->Value()));
        break;
    case TiXmlNode::TINYXML_TEXT:
        node->SetName("xml.text");
        node->SetType(CXmlNode::XmlNodeText);
        node->SetValue(Text(p->Value()));
        break;
    default:
        break;
    }
    return node;
}

int LineAt(const char* text, long offset)
{
    int line = 1;
    for (long i = 0; i < offset; ++i)
        line += text[i] == '\n';
    return line;
}
}

CXmlDocument::CXmlDocument() : m_Root(nullptr), m_Element(nullptr), m_ErrorText(), m_ErrorLine(0)
{
}

CXmlDocument::CXmlDocument(CStream* stream) : m_Root(nullptr), m_Element(nullptr), m_ErrorText(), m_ErrorLine(0)
{
    Parse(stream);
}

long CXmlDocument::Fail(const char* reason, int line)
{
    snprintf(m_ErrorText, sizeof(m_ErrorText), "%s", reason);
    m_ErrorLine = line;
    return 1;
}

CXmlDocument::~CXmlDocument()
{
    if (m_Element != m_Root)
        delete m_Element;
    delete m_Root;
}

long CXmlDocument::Parse(CStream* stream)
{
    if (!stream)
        return Fail("no stream", 0);
    unsigned size = stream->GetSize();
    if (size == 0xFFFFFFFFu)
        return Fail("the stream has no size", 0);
    if (size > MaxSize)
    {
        char reason[96];
        snprintf(reason, sizeof(reason), "The document is larger than %u bytes.", MaxSize);
        return Fail(reason, 0);
    }
    // The text ends at its first zero byte. In UTF-8 the parser steps over up to three bytes
    // after a lead byte, zeros among them: every byte after the first zero is made zero, and
    // the padding keeps such a step in the text.
    std::vector<char> text(static_cast<size_t>(size) + 4, 0);
    if (size)
        stream->Read(&text[0], size);
    const size_t length = strlen(&text[0]);
    std::fill(text.begin() + static_cast<long>(length), text.end(), 0);

    // The parser, the conversion and the tree recurse once per level: a document nested deeper
    // than the stack can take is refused before any of them runs, and so is an element with
    // more attributes than the parser's duplicate check can go through in proportion.
    bool manyAttributes = false;
    const long refused = CDepthScan(&text[0]).FindRefused(MaxDepth, MaxAttributes, manyAttributes);
    if (refused >= 0)
    {
        char reason[96];
        if (manyAttributes)
            snprintf(reason, sizeof(reason), "An element with more than %d attributes.", MaxAttributes);
        else
            snprintf(reason, sizeof(reason), "Elements nested deeper than %d levels.", MaxDepth);
        return Fail(reason, LineAt(&text[0], refused));
    }

    TiXmlDocument parsed;
    const char* stop = parsed.Parse(&text[0]);
    if (parsed.Error())
    {
        // Text that does not begin with markup, or bytes with zeros among them, are no
        // document at all rather than an empty one.
        const char* p = &text[0];
        while (*p == ' ' || *p == '\t' || *p == '\n' || *p == '\r')
            ++p;
        if (parsed.ErrorId() == TiXmlBase::TIXML_ERROR_DOCUMENT_EMPTY && (*p || length < size))
            return Fail("Not an XML document.", 0);
        return Fail(Text(parsed.ErrorDesc()), parsed.ErrorRow());
    }
    const TiXmlNode* first = parsed.FirstChild();
    if (!first)
        return Fail("no node", 1);
    // Without an element, a parse that stopped short of the text's end, or a text cut short
    // by a zero byte (UTF-16 without a byte order mark), read nothing of the document.
    if (!parsed.RootElement())
    {
        if (stop && *stop)
            return Fail("No element: the parser cannot read the text from here on.",
                        LineAt(&text[0], static_cast<long>(stop - &text[0])));
        if (length < size)
            return Fail("No element: the text stops at a zero byte before its end.", 0);
    }
    CXmlNode* root = ParseNode(first);
    if (!root)
        return Fail("no node", 1);
    // Settings live under the document's element, whatever comes before it.
    CXmlNode* element = nullptr;
    if (first->Type() != TiXmlNode::TINYXML_ELEMENT && parsed.RootElement())
        element = ParseNode(parsed.RootElement());
    if (m_Element != m_Root)
        delete m_Element;
    delete m_Root;
    m_Root = root;
    m_Element = element ? element : root->GetType() == CXmlNode::XmlNodeElement ? root : nullptr;
    m_ErrorText[0] = 0;
    m_ErrorLine = 0;
    return 0;
}

CXmlNode* CXmlDocument::GetRoot() const
{
    return m_Root;
}

CXmlNode* CXmlDocument::GetRootElement() const
{
    return m_Element;
}

CXmlNode* CXmlDocument::ParseNode(const void* parsedNode)
{
    const TiXmlNode* top = static_cast<const TiXmlNode*>(parsedNode);
    if (!top)
        return nullptr;
    // Depth first in document order, on a list of its own rather than the stack: per level
    // below, the parser's node whose turn is next and the node its siblings join.
    CXmlNode* root = Convert(top);
    std::vector<std::pair<const TiXmlNode*, CXmlNode*>> levels;
    levels.emplace_back(top->FirstChild(), root);
    while (!levels.empty())
    {
        const TiXmlNode* p = levels.back().first;
        if (!p)
        {
            levels.pop_back();
            continue;
        }
        CXmlNode* node = Convert(p);
        levels.back().second->AddChild(node);
        levels.back().first = p->NextSibling();
        levels.emplace_back(p->FirstChild(), node);
    }
    return root;
}
}
}
