/*
 * Checks that CCommandLine splits a line into arguments at white space with double quotes grouping
 * text, and that the default constructor reads the running process's own command line.
 */
#include "CCommandLine.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using Quendral::Kernal::CCommandLine;

TEST(CCommandLine, SplitsAtWhiteSpaceAndQuotes)
{
    struct Case
    {
        const char* line;
        std::vector<std::string> args;
    };
    // Two trailing spaces yield an extra empty argument where one does not, an unclosed quote runs
    // to the end of the line, and a quote followed by a non-space stays inside the argument. Tab
    // separates arguments but byte 0xA0 does not.
    const std::vector<Case> cases = {
        {"prog \"a b\" c", {"prog", "a b", "c"}},
        {"prog \"a b\" c  ", {"prog", "a b", "c", ""}},
        {"prog c ", {"prog", "c"}},
        {"prog \"open ended", {"prog", "open ended"}},
        {"prog \"in\"side\" x", {"prog", "in\"side", "x"}},
        {"\"C:\\My Programs\\prog.exe\" -w\t640", {"C:\\My Programs\\prog.exe", "-w", "640"}},
        {"prog \"last\"", {"prog", "last"}},
        {"prog \"\" x", {"prog", "", "x"}},
        {"", {}},
        {"a\xA0" "b", {"a\xA0" "b"}},
    };
    for (const Case& c : cases)
    {
        CCommandLine line(c.line);
        std::vector<std::string> got;
        for (unsigned i = 0; i < line.GetArgCount(); ++i)
            got.push_back(line.GetArg(i));
        EXPECT_EQ(got, c.args) << c.line;
        // An index equal to the count gives null, so a caller can also stop at the first null.
        EXPECT_EQ(line.GetArg(line.GetArgCount()), nullptr);
    }
}

TEST(CCommandLine, ProcessLineNamesTheProgramFirst)
{
    CCommandLine line;
    ASSERT_GE(line.GetArgCount(), 1u);
    // Argument 0 must carry the name of the test executable itself.
    EXPECT_NE(std::string(line.GetArg(0)).find("QuendralEngineTests"), std::string::npos);
}
