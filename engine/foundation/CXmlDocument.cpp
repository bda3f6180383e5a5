#include "CXmlDocument.h"
#include "CStream.h"
#include "CXmlAttribute.h"
#include "CXmlNode.h"

#include <tinyxml.h>

#include <stdio.h>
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
}

CXmlDocument::CXmlDocument() : m_Root(nullptr), m_ErrorText(), m_ErrorLine(0)
{
}

CXmlDocument::CXmlDocument(CStream* stream) : m_Root(nullptr), m_ErrorText(), m_ErrorLine(0)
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
    delete m_Root;
}

long CXmlDocument::Parse(CStream* stream)
{
    if (!stream)
        return Fail("no stream", 0);
    unsigned size = stream->GetSize();
    if (size == 0xFFFFFFFFu)
        return Fail("the stream has no size", 0);
    // The text ends at its first zero byte.
    std::vector<char> text(static_cast<size_t>(size) + 1, 0);
    if (size)
        stream->Read(&text[0], size);

    TiXmlDocument parsed;
    parsed.Parse(&text[0]);
    if (parsed.Error())
        return Fail(Text(parsed.ErrorDesc()), parsed.ErrorRow());
    const TiXmlNode* first = parsed.FirstChild();
    if (!first)
        return Fail("no node", 1);
    CXmlNode* root = ParseNode(first);
    if (!root)
        return Fail("no node", 1);
    delete m_Root;
    m_Root = root;
    m_ErrorText[0] = 0;
    m_ErrorLine = 0;
    return 0;
}

CXmlNode* CXmlDocument::GetRoot() const
{
    return m_Root;
}

CXmlNode* CXmlDocument::ParseNode(const void* parsedNode)
{
    const TiXmlNode* p = static_cast<const TiXmlNode*>(parsedNode);
    if (!p)
        return nullptr;
    CXmlNode* node = new CXmlNode;
    // The parser's kinds map onto our own numbering; anything else stays "other".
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
    for (const TiXmlNode* child = p->FirstChild(); child; child = child->NextSibling())
        if (CXmlNode* converted = ParseNode(child))
            node->AddChild(converted);
    return node;
}
}
}
