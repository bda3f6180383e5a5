#ifndef QUENDRAL_CXMLDOCUMENT_H
#define QUENDRAL_CXMLDOCUMENT_H

#include "CRefCounter.h"
#include "QuendralExport.h"

namespace Quendral
{
namespace Kernal
{
class CStream;
class CXmlNode;

// Reads a whole stream as XML and keeps the first top-level node, whatever its kind, as
// the root of its own tree.
class QUENDRAL_API CXmlDocument : public CRefCounter
{
public:
    CXmlDocument();
    explicit CXmlDocument(CStream* stream);
    ~CXmlDocument() override;

    // Reads from the stream's current position to its end. 1 for a null stream, a stream
    // larger than MaxSize, a text with no node, a text the parser rejects (truncated or
    // malformed), or one without an element where the parser stops before the text's end or
    // a zero byte ends the text early; the tree held before then stays.
    long Parse(CStream* stream);
    CXmlNode* GetRoot() const;
    // The document's element: the root when the text begins with it, else the first top-level
    // element after a declaration, comments or other markup; null when there is none.
    CXmlNode* GetRootElement() const;
    // Deepest element nesting Parse accepts, which a thread with a 256 KB stack can parse; a
    // deeper document fails with the line of the element that goes too deep.
    static const int MaxDepth = 512;
    // Most attributes an element may hold; an element with more fails with its line.
    static const int MaxAttributes = 256;
    // Largest stream Parse reads, in bytes; a larger one fails before it is read.
    static const unsigned MaxSize = 2u * 1024 * 1024;
    // Why the last Parse failed: the parser's reason and the line it stopped at (from 1), or
    // an empty text and 0 after a success.
    const char* GetErrorText() const { return m_ErrorText; }
    int GetErrorLine() const { return m_ErrorLine; }

private:
    CXmlNode* ParseNode(const void* parsedNode);
    long Fail(const char* reason, int line);

    CXmlNode* m_Root;
    // m_Root itself, or a tree of its own.
    CXmlNode* m_Element;
    char m_ErrorText[128];
    int m_ErrorLine;
};
}
}

#endif
