#ifndef QUENDRAL_CTOKENIZER_H
#define QUENDRAL_CTOKENIZER_H

#include "CString.h"
#include "QuendralExport.h"

namespace Quendral
{
namespace Kernal
{
// Splits a text at any byte of a delimiter set. Runs of delimiters yield no empty tokens.
class QUENDRAL_API CTokenizer
{
public:
    CTokenizer();
    CTokenizer(const CString& text, const CString& delimiters);

    // Takes the text and adds the delimiters to the set; the position stays.
    void Create(const CString& text, const CString& delimiters);
    void SetDelimiters(const CString& delimiters);
    // The next token; false with an empty token when nothing is left.
    bool Next(CString& token);
    // The rest after skipping delimiters; the position does not move.
    CString Tail() const;

private:
    bool IsDelimiter(char c) const;

    CString m_Text;
    unsigned char m_Delimiters[32];
    unsigned m_Position;
};
}
}

#endif
