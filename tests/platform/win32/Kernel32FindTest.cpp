/*
 * Tests the FindFirstFileA family and the current-directory calls. Find collects every name a
 * pattern yields and records the error left when the search ends. It also checks that each search
 * handle closes exactly once. The pattern test compares names and end codes for wildcards, a
 * directory name and missing paths. The directory test checks buffer-size reporting and
 * case-insensitive SetCurrentDirectoryA, and restores the former directory at the end.
 */
#include <windows.h>
#include "TestSupport.h"

#include <gtest/gtest.h>
#include <string>
#include <sys/stat.h>
#include <vector>

namespace
{
std::vector<std::string> Find(const std::string& pattern, DWORD* error)
{
    std::vector<std::string> names;
    WIN32_FIND_DATAA data;
    // Clearing the error first means the recorded code comes from this search alone.
    SetLastError(0);
    HANDLE h = FindFirstFileA(pattern.c_str(), &data);
    if (h == INVALID_HANDLE_VALUE)
    {
        *error = GetLastError();
        return names;
    }
    do
        names.push_back(data.cFileName);
    while (FindNextFileA(h, &data));
    *error = GetLastError();
    EXPECT_TRUE(FindClose(h));
    // A second close of the same search handle must fail.
    EXPECT_FALSE(FindClose(h));
    return names;
}
}

TEST(Kernel32Find, PatternsMatchIgnoringCaseInSortedOrder)
{
    std::string dir = TestSupport::TempDir();
    // Files are written out of order and in mixed case, so the sorted, case-folded results are not
    // an accident of creation order.
    for (const char* name : {"b.FX", "a.fx", "notes.txt", "D.Fx", "a.fxb"})
        ASSERT_TRUE(TestSupport::WriteFile(dir + "/" + name, "12345", 5));
    mkdir((dir + "/Sub").c_str(), 0755);
    struct Case
    {
        std::string pattern;
        std::vector<std::string> names;
        DWORD error;
    };
    const Case cases[] = {
        {dir + "/*.fx", {"a.fx", "b.FX", "D.Fx"}, ERROR_NO_MORE_FILES},
        {dir + "/?.FX", {"a.fx", "b.FX", "D.Fx"}, ERROR_NO_MORE_FILES},
        {dir + "/*.txt", {"notes.txt"}, ERROR_NO_MORE_FILES},
        {dir + "/sub", {"Sub"}, ERROR_NO_MORE_FILES},
        {dir + "/*.none", {}, ERROR_FILE_NOT_FOUND},
        {dir + "/missing/*.fx", {}, ERROR_PATH_NOT_FOUND},
    };
    for (const Case& c : cases)
    {
        DWORD error = 0;
        EXPECT_EQ(Find(c.pattern, &error), c.names) << c.pattern;
        EXPECT_EQ(error, c.error) << c.pattern;
    }
    WIN32_FIND_DATAA data;
    HANDLE h = FindFirstFileA((dir + "/notes.txt").c_str(), &data);
    ASSERT_NE(h, INVALID_HANDLE_VALUE);
    // The find data carries the size of the 5-byte file.
    EXPECT_EQ(data.nFileSizeLow, 5u);
    EXPECT_EQ(data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY, 0u);
    FindClose(h);
    h = FindFirstFileA((dir + "/Sub").c_str(), &data);
    ASSERT_NE(h, INVALID_HANDLE_VALUE);
    EXPECT_NE(data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY, 0u);
    FindClose(h);
}

TEST(Kernel32Find, CurrentDirectoryBufferSizes)
{
    char previous[1024];
    DWORD length = GetCurrentDirectoryA(sizeof(previous), previous);
    ASSERT_GT(length, 0u);
    EXPECT_EQ(length, strlen(previous));
    // Too small: the size needed, NUL included, and nothing written.
    char small[2] = {'x', 'x'};
    // The return is the length plus one for the terminator: a 4-character directory returns 5. The
    // buffer is left untouched.
    EXPECT_EQ(GetCurrentDirectoryA(sizeof(small), small), length + 1);
    EXPECT_EQ(small[0], 'x');
    // A zero-size query with no buffer reports the same required size.
    EXPECT_EQ(GetCurrentDirectoryA(0, nullptr), length + 1);

    std::string dir = TestSupport::TempDir();
    mkdir((dir + "/Plugins").c_str(), 0755);
    // The directory is entered by a different case of its name.
    ASSERT_TRUE(SetCurrentDirectoryA((dir + "/PLUGINS").c_str()));
    char now[1024];
    GetCurrentDirectoryA(sizeof(now), now);
    // "/Plugins" is 8 characters, so the last 8 characters of the result must be the on-disk
    // spelling.
    EXPECT_EQ(std::string(now).substr(std::string(now).size() - 8), "/Plugins");
    EXPECT_FALSE(SetCurrentDirectoryA((dir + "/none").c_str()));
    // The former directory is restored so that later tests see the one they started in.
    ASSERT_TRUE(SetCurrentDirectoryA(previous));
}
