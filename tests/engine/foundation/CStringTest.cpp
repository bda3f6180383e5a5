/*
 * Checks CString: a null and an empty text are one state, equality needs the same length, and
 * ordering is by signed bytes. Appends, case mapping, EndsWith, number parsing, Format, Mid,
 * copies and indexing follow the cases set out. Format replaces the content, accepts the string's
 * own text as an argument or as the format, and has no length cap.
 */
#include "CString.h"

#include <gtest/gtest.h>

#include <string>

using Quendral::Kernal::CString;

TEST(CString, EmptyAndNullTexts)
{
    CString fromNull(static_cast<const char*>(nullptr));
    CString empty;
    for (const CString* s : {&fromNull, &empty})
    {
        EXPECT_EQ(s->Size(), 0u);
        EXPECT_EQ(s->CharacterCount(), 0);
        EXPECT_TRUE(s->IsNull());
        // operator! is false for an empty string and true for one with text, the reverse of
        // IsNull.
        EXPECT_FALSE(!*s);
        EXPECT_STREQ(static_cast<const char*>(*s), "");
        EXPECT_TRUE(*s == "");
        // An empty string never equals a null pointer.
        EXPECT_FALSE(*s == static_cast<const char*>(nullptr));
        EXPECT_TRUE(*s != static_cast<const char*>(nullptr));
    }
    CString one('x');
    EXPECT_EQ(one.Size(), 1u);
    EXPECT_TRUE(!one);
    EXPECT_FALSE(one.IsNull());
}

TEST(CString, EqualityNeedsSameLength)
{
    CString s("abc");
    EXPECT_TRUE(s == "abc");
    EXPECT_FALSE(s == "ab");
    EXPECT_FALSE(s == "abcd");
    EXPECT_TRUE(s == CString("abc"));
    EXPECT_TRUE(s != CString("abd"));
}

TEST(CString, OrderIsSignedBytewise)
{
    struct Case
    {
        const char* a;
        const char* b;
        bool less;
    };
    // 0xE9 is negative as a signed char, so "\xE9" sorts before "A", and "ab\xE9" sorts before
    // "ab" because -23 is less than the terminator's 0.
    const Case cases[] = {
        {"abc", "abd", true}, {"ab", "abc", true}, {"abc", "abc", false},
        {"abd", "abc", false}, {"\xE9", "A", true}, {"A", "\xE9", false},
        {"", "a", true}, {"a", "", false},
        // The terminators take part: a high byte after a common prefix sorts first.
        {"ab\xE9", "ab", true}, {"ab", "ab\xE9", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(CString(c.a) < CString(c.b), c.less) << c.a << " < " << c.b;
}

TEST(CString, AppendAndConcatenate)
{
    CString s("ab");
    // Appending a string to itself doubles it.
    s += s;
    EXPECT_STREQ(s, "abab");
    s += 'c';
    EXPECT_STREQ(s, "ababc");
    CString t = CString("x") + CString("yz") + '!';
    EXPECT_STREQ(t, "xyz!");

    // Growth keeps the text intact across many single-character appends.
    CString big;
    std::string expected;
    for (int i = 0; i < 5000; ++i)
    {
        char c = static_cast<char>('a' + i % 26);
        big += c;
        expected += c;
    }
    EXPECT_EQ(big.Size(), 5000u);
    EXPECT_EQ(std::string(big), expected);
    big.Clear();
    // Clear returns the string to the null state.
    EXPECT_TRUE(big.IsNull());
    EXPECT_STREQ(big, "");
}

TEST(CString, CaseMapping)
{
    CString s("abc-xyz 09");
    s.MakeUpper();
    EXPECT_STREQ(s, "ABC-XYZ 09");
    s.MakeLower();
    EXPECT_STREQ(s, "abc-xyz 09");

    // Bytes 0x80 and above stay as they are in the default locale.
    CString high("a\x80\xE9\xFFz");
    high.MakeUpper();
    // Only ASCII letters change.
    EXPECT_STREQ(high, "A\x80\xE9\xFFZ");
    high.MakeLower();
    EXPECT_STREQ(high, "a\x80\xE9\xFFz");
}

TEST(CString, EndsWith)
{
    struct Case
    {
        const char* text;
        const char* end;
        bool result;
    };
    const Case cases[] = {
        {"texture.jpg", ".jpg", true}, {"texture.jpg", ".JPG", false}, {"texture.jpg", "", true},
        {"a", "ab", false}, {"", "", true}, {"jpg", "jpg", true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(CString(c.text).EndsWith(c.end), c.result) << c.text << " / " << c.end;
}

TEST(CString, NumberConversion)
{
    // Leading spaces are skipped and parsing stops at the first non-digit; text with no number
    // gives 0.
    EXPECT_EQ(CString(" 42abc").AsInt(), 42);
    EXPECT_FLOAT_EQ(CString("1.5e2").AsFloat(), 150.0f);
    EXPECT_EQ(CString("abc").AsInt(), 0);
    EXPECT_EQ(CString("-7").AsLong(), -7L);
    EXPECT_EQ(CString("").AsFloat(), 0.0f);
}

TEST(CString, FormatReplacesContent)
{
    CString s("old text");
    CString& result = s.Format("%d:%s", 7, "x");
    EXPECT_EQ(&result, &s);
    EXPECT_STREQ(s, "7:x");

    // The string's own text may be an argument, and so may its own text as the format.
    s.Format("[%s|%s]", static_cast<const char*>(s), static_cast<const char*>(s));
    EXPECT_STREQ(s, "[7:x|7:x]");
    CString f("%d-%d");
    f.Format(f, 1, 2);
    EXPECT_STREQ(f, "1-2");

    s.Format("%s", "");
    // An empty result leaves the string in the null state.
    EXPECT_TRUE(s.IsNull());
}

TEST(CString, FormatHasNoLengthLimit)
{
    std::string longText(10000, 'q');
    CString s;
    s.Format("<%s>", longText.c_str());
    EXPECT_EQ(s.Size(), 10002u);
    EXPECT_EQ(std::string(s), "<" + longText + ">");
}

TEST(CString, Mid)
{
    struct Case
    {
        unsigned start;
        unsigned count;
        const char* result;
    };
    // Counts past the end are cut short, and a start at or past the end gives "". With start 3 and
    // count 0xFFFFFFFF the sum wraps to 2 in unsigned arithmetic, yet the result still runs to the
    // end.
    const Case cases[] = {
        {2, 3, "cde"}, {5, 10, "fg"}, {9, 2, ""}, {7, 1, ""}, {0, 0, ""},
        {0, 0xFFFFFFFFu, "abcdefg"}, {3, 0xFFFFFFFFu, "defg"}, {0xFFFFFFFFu, 0xFFFFFFFFu, ""},
    };
    CString s("abcdefg");
    for (const Case& c : cases)
        EXPECT_STREQ(s.Mid(c.start, c.count), c.result) << c.start << "," << c.count;
}

TEST(CString, CopiesAreIndependent)
{
    CString a("one");
    CString b(a);
    b += '!';
    // Self-assignment keeps the text.
    a = a;
    EXPECT_STREQ(a, "one");
    EXPECT_STREQ(b, "one!");
    a = b;
    b.Clear();
    EXPECT_STREQ(a, "one!");
    EXPECT_EQ(a(0), 'o');
    // Indexing at Size() returns the terminator.
    EXPECT_EQ(a(a.Size()), 0);
}
