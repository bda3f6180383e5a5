/*
 * Tests CTokenizer by draining it through a helper that collects every token into std::string
 * values. The cases check that runs of delimiters collapse, so empty tokens never come back, and
 * that Tail shows the unread rest without moving. They also check that delimiters set before
 * Create are kept alongside the ones passed to it, and that a copy resumes where its source stood.
 */
#include "CTokenizer.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using Quendral::Kernal::CString;
using Quendral::Kernal::CTokenizer;

namespace
{
// Calls Next until it returns false, so a text with no tokens yields an empty vector rather than
// an error.
std::vector<std::string> Tokens(const char* text, const char* delimiters)
{
    CTokenizer tokenizer(text, delimiters);
    std::vector<std::string> result;
    CString token;
    while (tokenizer.Next(token))
        result.push_back(std::string(token));
    // Next leaves its output null once the text is used up, so a caller can tell an exhausted
    // tokenizer apart from an empty token.
    EXPECT_TRUE(token.IsNull());
    return result;
}
}

TEST(CTokenizer, SplitsAtAnyDelimiter)
{
    struct Case
    {
        const char* text;
        const char* delimiters;
        std::vector<std::string> tokens;
    };
    // Only listed bytes split, so in "1, 2,,3" the space stays in " 2". An empty delimiter set
    // returns the whole text as one token, and a byte above 0x7F works as a delimiter like any
    // other.
    const std::vector<Case> cases = {
        {",,a,b,,c,", ",", {"a", "b", "c"}},
        {"x y\tz", " \t", {"x", "y", "z"}},
        {"", ",", {}},
        {",,,", ",", {}},
        {"no delimiters", "", {"no delimiters"}},
        {"1, 2,,3", ",", {"1", " 2", "3"}},
        {"a\xE9" "b\xE9", "\xE9", {"a", "b"}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Tokens(c.text, c.delimiters), c.tokens) << c.text;
}

TEST(CTokenizer, TailDoesNotMove)
{
    CTokenizer tokenizer(",,a,b,,c,", ",");
    CString token;
    ASSERT_TRUE(tokenizer.Next(token));
    // After "a", Tail already starts at "b", so the delimiter that followed the token was skipped.
    // A second call gives the same text because Tail does not consume.
    EXPECT_STREQ(tokenizer.Tail(), "b,,c,");
    EXPECT_STREQ(tokenizer.Tail(), "b,,c,");
    ASSERT_TRUE(tokenizer.Next(token));
    EXPECT_STREQ(token, "b");
    ASSERT_TRUE(tokenizer.Next(token));
    // After "c" the trailing ',' is already consumed, so Tail is empty before Next reports the
    // end.
    EXPECT_STREQ(tokenizer.Tail(), "");
    EXPECT_FALSE(tokenizer.Next(token));
}

TEST(CTokenizer, DelimitersAccumulate)
{
    CTokenizer tokenizer;
    tokenizer.SetDelimiters(";");
    // Create keeps the ";" set earlier and adds " ", so both split "a;b c" into three tokens.
    tokenizer.Create("a;b c", " ");
    CString token;
    std::vector<std::string> got;
    while (tokenizer.Next(token))
        got.push_back(std::string(token));
    EXPECT_EQ(got, (std::vector<std::string>{"a", "b", "c"}));

    // A copy continues from the same position.
    CTokenizer original("p q r", " ");
    original.Next(token);
    CTokenizer copy(original);
    ASSERT_TRUE(copy.Next(token));
    EXPECT_STREQ(token, "q");
}
