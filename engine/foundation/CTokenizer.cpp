/*
 * Implements CTokenizer as a cursor over its own copy of the text, with the delimiters held as a
 * 256-bit set indexed by byte value. Next first skips delimiters at the cursor, then advances over
 * non-delimiters and returns that span. Tail applies the same skip on a local copy of the cursor.
 */
#include "CTokenizer.h"

#include <string.h>

namespace Quendral
{
namespace Kernal
{
CTokenizer::CTokenizer() : m_Position(0)
{
    // An empty set means no byte is a delimiter, so Next would return the whole text as one token.
    memset(m_Delimiters, 0, sizeof(m_Delimiters));
}

CTokenizer::CTokenizer(const CString& text, const CString& delimiters) : m_Position(0)
{
    memset(m_Delimiters, 0, sizeof(m_Delimiters));
    Create(text, delimiters);
}

void CTokenizer::Create(const CString& text, const CString& delimiters)
{
    m_Text = text;
    SetDelimiters(delimiters);
}

void CTokenizer::SetDelimiters(const CString& delimiters)
{
    for (unsigned i = 0; i < delimiters.Size(); ++i)
    {
        unsigned char c = static_cast<unsigned char>(delimiters(i));
        // Byte c sets bit c & 7 of entry c >> 3: ',' (44) sets bit 4 of entry 5. Bits are only
        // ever added.
        m_Delimiters[c >> 3] |= static_cast<unsigned char>(1u << (c & 7));
    }
}

bool CTokenizer::IsDelimiter(char c) const
{
    unsigned char u = static_cast<unsigned char>(c);
    return (m_Delimiters[u >> 3] >> (u & 7)) & 1;
}

bool CTokenizer::Next(CString& token)
{
    token.Clear();
    unsigned size = m_Text.Size();
    while (m_Position < size && IsDelimiter(m_Text(m_Position)))
        ++m_Position;
    if (m_Position >= size)
        return false;
    unsigned start = m_Position;
    while (m_Position < size && !IsDelimiter(m_Text(m_Position)))
        ++m_Position;
    // The token covers start up to the cursor, which is left on the delimiter that ended it or at
    // the end of the text.
    token = m_Text.Mid(start, m_Position - start);
    return true;
}

CString CTokenizer::Tail() const
{
    unsigned size = m_Text.Size();
    unsigned position = m_Position;
    while (position < size && IsDelimiter(m_Text(position)))
        ++position;
    if (position >= size)
        return CString();
    return m_Text.Mid(position, size - position);
}
}
}
