/*
 * Implements CString over a vector that holds the characters plus one trailing zero, so each
 * mutator removes and re-adds that terminator around its change. Growth goes through Reserve,
 * which enlarges capacity geometrically, and Append, which replaces the terminator with the new
 * bytes; the operators, Assign and Mid build on this pair. Formatting measures the output with
 * vsnprintf, formats into a separate vector and swaps it in. Comparisons and case changes work
 * byte by byte on the stored array.
 */
#include "CString.h"

#include <ctype.h>
#include <stdarg.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

namespace Quendral
{
namespace Kernal
{
namespace
{
// This is the capacity the empty, text and character constructors reserve; "abc" plus its zero
// fits without regrowth.
const unsigned kInitialRoom = 4;
}

CString::CString()
{
    m_Text.reserve(kInitialRoom);
    m_Text.push_back(0);
}

CString::CString(const char* text)
{
    m_Text.reserve(kInitialRoom);
    m_Text.push_back(0);
    if (text)
        Append(text, static_cast<unsigned>(strlen(text)));
}

CString::CString(const char& c)
{
    m_Text.reserve(kInitialRoom);
    m_Text.push_back(c);
    m_Text.push_back(0);
}

CString::CString(const CString& other) : m_Text(other.m_Text)
{
}

CString::~CString()
{
}

CString& CString::operator=(const CString& other)
{
    if (this != &other)
        m_Text = other.m_Text;
    return *this;
}

void CString::Clear()
{
    m_Text.clear();
    m_Text.push_back(0);
}

void CString::Reserve(unsigned added)
{
    // Grow by the larger of the old length and the bytes added, so appends stay amortised O(1).
    size_t needed = m_Text.size() + added;
    if (needed <= m_Text.capacity())
        return;
    size_t old = m_Text.capacity();
    // With capacity 4 holding "abc", adding 10 bytes needs 14 > 4, so the new capacity is 4 +
    // max(4, 10) = 14.
    m_Text.reserve(old + (old > added ? old : added));
}

void CString::Append(const char* text, unsigned count)
{
    if (!count)
        return;
    Reserve(count);
    // The terminator is popped so the new bytes land where it was, then pushed back to restore the
    // single trailing zero.
    m_Text.pop_back();
    m_Text.insert(m_Text.end(), text, text + count);
    m_Text.push_back(0);
}

void CString::Assign(const char* text, unsigned count)
{
    Clear();
    Append(text, count);
}

CString& CString::operator+=(const char& c)
{
    // c is copied first because it may refer to a byte of this string, which Append's reserve
    // could move.
    char copy = c;
    Append(&copy, 1);
    return *this;
}

CString& CString::operator+=(const CString& s)
{
    // Appending a string to itself goes through a copy, because Reserve could reallocate the bytes
    // being read.
    if (&s == this)
    {
        CString copy(s);
        Append(&copy.m_Text[0], copy.Size());
    }
    else
        Append(&s.m_Text[0], s.Size());
    return *this;
}

CString CString::operator+(const CString& s) const
{
    CString result(*this);
    result += s;
    return result;
}

CString CString::operator+(const char& c) const
{
    CString result(*this);
    result += c;
    return result;
}

bool CString::operator==(const CString& s) const
{
    return m_Text == s.m_Text;
}

bool CString::operator==(const char* text) const
{
    if (!text)
        return false;
    // n is the character count; the lengths are compared first, then the bytes.
    size_t n = m_Text.size() - 1;
    return strlen(text) == n && memcmp(&m_Text[0], text, n) == 0;
}

bool CString::operator<(const CString& s) const
{
    // k includes the terminators, so "ab" < "abc" holds because the terminator 0 is compared
    // against 'c'; equal strings give false.
    size_t k = m_Text.size() < s.m_Text.size() ? m_Text.size() : s.m_Text.size();
    for (size_t i = 0; i < k; ++i)
    {
        signed char a = static_cast<signed char>(m_Text[i]);
        signed char b = static_cast<signed char>(s.m_Text[i]);
        if (a != b)
            return a < b;
    }
    return false;
}

void CString::MakeUpper()
{
    // The bound i + 1 < size leaves the terminator untouched.
    for (size_t i = 0; i + 1 < m_Text.size(); ++i)
        m_Text[i] = static_cast<char>(toupper(static_cast<unsigned char>(m_Text[i])));
}

void CString::MakeLower()
{
    for (size_t i = 0; i + 1 < m_Text.size(); ++i)
        m_Text[i] = static_cast<char>(tolower(static_cast<unsigned char>(m_Text[i])));
}

bool CString::EndsWith(const CString& s) const
{
    unsigned n = s.Size();
    unsigned m = Size();
    if (m < n)
        return false;
    // The comparison starts m - n bytes in; an empty s always matches.
    return memcmp(&m_Text[m - n], &s.m_Text[0], n) == 0;
}

float CString::AsFloat() const
{
    return static_cast<float>(atof(&m_Text[0]));
}

int CString::AsInt() const
{
    return atoi(&m_Text[0]);
}

long CString::AsLong() const
{
    return atol(&m_Text[0]);
}

CString& CString::FormatList(const char* format, va_list args)
{
    if (!format)
    {
        Clear();
        return *this;
    }
    // Measure first, then format into a scratch buffer: the arguments may point into this string.
    va_list measure;
    va_copy(measure, args);
    // vsnprintf returns the formatted length without the zero; a negative value means formatting
    // failed, and the string is then cleared.
    int length = vsnprintf(nullptr, 0, format, measure);
    va_end(measure);
    if (length < 0)
    {
        Clear();
        return *this;
    }
    std::vector<char> buffer(static_cast<size_t>(length) + 1);
    vsnprintf(&buffer[0], buffer.size(), format, args);
    // Keeps at least the room the constructors would reserve once the buffer becomes m_Text.
    if (buffer.capacity() < kInitialRoom)
        buffer.reserve(kInitialRoom);
    m_Text.swap(buffer);
    return *this;
}

CString& CString::Format(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    FormatList(format, args);
    va_end(args);
    return *this;
}

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wvarargs"
CString& CString::Format(const CString& format, ...)
{
    // Copy the format first: it may be this string.
    CString text(format);
    va_list args;
    va_start(args, format);
    FormatList(text, args);
    va_end(args);
    return *this;
}
#pragma GCC diagnostic pop

CString CString::Mid(unsigned start, unsigned count) const
{
    unsigned size = Size();
    if (start >= size)
        return CString();
    // For "hello", Mid(3, 10) gives available = 2, so count becomes 2 and the result is "lo".
    unsigned available = size - start;
    if (count > available)
        count = available;
    // Ends at the first zero byte, as a terminated text would.
    const char* begin = &m_Text[start];
    const char* zero = static_cast<const char*>(memchr(begin, 0, count));
    if (zero)
        count = static_cast<unsigned>(zero - begin);
    CString result;
    result.Append(begin, count);
    return result;
}
}
}
