/*
 * Holds one node of an XML tree: its name, value, type and source line, plus child nodes and
 * attributes kept as pointer vectors that this node frees when it is destroyed. Add calls append
 * in call order, and readers get entries back by index or, for attributes, by a case-insensitive
 * name lookup.
 */
#include "CXmlNode.h"
#include "CXmlAttribute.h"

#include <windows.h>

namespace Quendral
{
namespace Kernal
{
CXmlNode::CXmlNode() : m_Type(XmlNodeOther), m_Line(0)
{
}

CXmlNode::CXmlNode(const char* name) : m_Name(name), m_Type(XmlNodeOther), m_Line(0)
{
}

CXmlNode::~CXmlNode()
{
    // The descendants go from a list of their own rather than the stack: each one's children
    // join the list before it is deleted, so its own destructor finds none.
    std::vector<CXmlNode*> pending;
    // Swapping the child list out leaves m_Children empty, so every child is deleted from this
    // loop, and the loop never goes deeper however far the tree nests.
    pending.swap(m_Children);
    while (!pending.empty())
    {
        CXmlNode* node = pending.back();
        pending.pop_back();
        // AddChild stores whatever pointer it is given, so null entries are passed over.
        if (!node)
            continue;
        // For a chain like this → A → B, A's child B is queued before A is deleted, and B is
        // deleted on the next pass.
        pending.insert(pending.end(), node->m_Children.begin(), node->m_Children.end());
        node->m_Children.clear();
        delete node;
    }
    // Only this node's own attributes are freed here; each descendant frees its own attributes
    // when it is deleted in the loop above.
    for (CXmlAttribute* attribute : m_Attributes)
        delete attribute;
}

void CXmlNode::SetName(const char* name)
{
    m_Name = CString(name);
}

const char* CXmlNode::GetName() const
{
    return m_Name;
}

void CXmlNode::SetValue(const char* value)
{
    m_Value = CString(value);
}

const char* CXmlNode::GetValue() const
{
    return m_Value;
}

void CXmlNode::SetType(ENodeType type)
{
    m_Type = type;
}

CXmlNode::ENodeType CXmlNode::GetType() const
{
    return m_Type;
}

void CXmlNode::SetLine(int line)
{
    m_Line = line;
}

int CXmlNode::GetLine() const
{
    return m_Line;
}

int CXmlNode::GetChildCount() const
{
    return static_cast<int>(m_Children.size());
}

CXmlNode* CXmlNode::GetChild(unsigned i) const
{
    return m_Children[i];
}

void CXmlNode::AddChild(CXmlNode* child)
{
    m_Children.push_back(child);
}

int CXmlNode::GetAttributeCount() const
{
    return static_cast<int>(m_Attributes.size());
}

CXmlAttribute* CXmlNode::GetAttribute(unsigned i) const
{
    return m_Attributes[i];
}

CXmlAttribute* CXmlNode::GetAttribute(const char* name) const
{
    if (!name)
        return nullptr;
    // The scan is linear and the first match wins, so among duplicate names the earliest added is
    // returned; "ID" finds an attribute stored as "id". Null entries are passed over.
    for (CXmlAttribute* attribute : m_Attributes)
        if (attribute && _stricmp(attribute->GetName(), name) == 0)
            return attribute;
    return nullptr;
}

void CXmlNode::AddAttribute(CXmlAttribute* attribute)
{
    m_Attributes.push_back(attribute);
}
}
}
