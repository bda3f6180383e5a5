#ifndef QUENDRAL_CXMLNODE_H
#define QUENDRAL_CXMLNODE_H

#include "CString.h"
#include "QuendralExport.h"

#include <vector>

namespace Quendral
{
namespace Kernal
{
class CXmlAttribute;

// One node of a read-only XML tree. A node owns its children and attributes outright.
class QUENDRAL_API CXmlNode
{
public:
    // Numbered as stored; readers compare against these values.
    enum ENodeType
    {
        XmlNodeOther = 0,
        XmlNodeElement = 1,
        XmlNodeComment = 2,
        XmlNodeText = 3
    };

    CXmlNode();
    explicit CXmlNode(const char* name);
    virtual ~CXmlNode();

    void SetName(const char* name);
    const char* GetName() const;
    void SetValue(const char* value);
    const char* GetValue() const;
    void SetType(ENodeType type);
    ENodeType GetType() const;
    // The line of the text the node begins on, from 1; 0 for a node not read from a text.
    void SetLine(int line);
    int GetLine() const;

    int GetChildCount() const;
    // Not bounds-tested.
    CXmlNode* GetChild(unsigned i) const;
    // Takes ownership.
    void AddChild(CXmlNode* child);

    int GetAttributeCount() const;
    // Not bounds-tested.
    CXmlAttribute* GetAttribute(unsigned i) const;
    // The first attribute of that name ignoring case, else null.
    CXmlAttribute* GetAttribute(const char* name) const;
    // Takes ownership.
    void AddAttribute(CXmlAttribute* attribute);

private:
    CXmlNode(const CXmlNode&);
    CXmlNode& operator=(const CXmlNode&);

    CString m_Name;
    std::vector<CXmlNode*> m_Children;
    CString m_Value;
    ENodeType m_Type;
    std::vector<CXmlAttribute*> m_Attributes;
    int m_Line;
};
}
}

#endif
