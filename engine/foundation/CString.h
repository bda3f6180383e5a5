#ifndef QUENDRAL_CSTRING_H
#define QUENDRAL_CSTRING_H

#include "QuendralExport.h"

#include <stdarg.h>
#include <vector>

namespace Quendral
{
namespace Kernal
{
// Growable 8-bit text. The array always ends in exactly one zero byte, so the character
// count is the array length minus one and the casts give a terminated text. Pointers from
// the casts stay valid until the next change of the string.
class QUENDRAL_API CString
{
public:
    CString();
    CString(const char* text);
    CString(const char& c);
    CString(const CString& other);
    ~CString();
    CString& operator=(const CString& other);

    operator char*() { return &m_Text[0]; }
    operator const char*() const { return &m_Text[0]; }

    unsigned Size() const { return static_cast<unsigned>(m_Text.size() - 1); }
    int CharacterCount() const { return static_cast<int>(m_Text.size() - 1); }
    bool IsNull() const { return m_Text.size() == 1; }
    // True when the string is NOT empty.
    bool operator!() const { return m_Text.size() != 1; }
    void Clear();

    CString& operator+=(const char& c);
    // Appends the text of s as it was when the call began, so s may be this string.
    CString& operator+=(const CString& s);
    CString operator+(const CString& s) const;
    CString operator+(const char& c) const;

    bool operator==(const CString& s) const;
    // False for a null pointer.
    bool operator==(const char* text) const;
    bool operator!=(const CString& s) const { return !(*this == s); }
    bool operator!=(const char* text) const { return !(*this == text); }
    // Byte-wise order over signed bytes, terminators included.
    bool operator<(const CString& s) const;

    // Index Size() is the terminator; nothing is bounds-tested.
    const char& operator()(const unsigned& i) const { return m_Text[i]; }

    void MakeUpper();
    void MakeLower();
    bool EndsWith(const CString& s) const;

    float AsFloat() const;
    int AsInt() const;
    long AsLong() const;

    // printf-style formatting; the result replaces the content and may be any length.
    // The arguments may include this string's own text.
    CString& Format(const char* format, ...) __attribute__((format(printf, 2, 3)));
    CString& Format(const CString& format, ...);

    // Up to count characters from index start; empty when start is at or past the end.
    CString Mid(unsigned start, unsigned count) const;
    // Replaces the content by count bytes of text (not from this string), keeping the room
    // already held.
    void Assign(const char* text, unsigned count);

private:
    void Append(const char* text, unsigned count);
    void Reserve(unsigned added);
    CString& FormatList(const char* format, va_list args);

    std::vector<char> m_Text;
};
}
}

#endif
