/*
 * Exercises the file calls through CreateFileA. One test does a write, seek and read round trip
 * and checks truncation. Others cover missing files and bad handles, and refusal of FIFOs, devices
 * and folders in every open mode. Another covers case- and backslash-insensitive name lookup
 * through Win32Path::Resolve. A last test checks that the performance counter advances. Each test
 * works inside TestSupport::TempDir and opens existing files through OpenRead.
 */
#include <windows.h>
#include "linux_path.h"
#include "TestSupport.h"

#include <gtest/gtest.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

namespace
{
HANDLE OpenRead(const std::string& name)
{
    // Read-only open of an existing file; it shares read and write so it can coexist with other
    // handles in a test.
    return CreateFileA(name.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, NULL, OPEN_EXISTING,
                       FILE_ATTRIBUTE_NORMAL, NULL);
}
}

TEST(Kernel32File, CreateWriteSeekReadRoundTrip)
{
    std::string path = TestSupport::TempDir() + "/data.bin";
    HANDLE h = CreateFileA(path.c_str(), GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, NULL,
                           CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, NULL);
    ASSERT_NE(h, INVALID_HANDLE_VALUE);
    DWORD written = 0;
    ASSERT_TRUE(WriteFile(h, "0123456789", 10, &written, NULL));
    EXPECT_EQ(written, 10u);
    EXPECT_EQ(GetFileSize(h, NULL), 10u);
    // On the 10-byte file, FILE_END with -3 lands at 10 - 3 = 7, which is the value returned.
    EXPECT_EQ(SetFilePointer(h, -3, NULL, FILE_END), 7u);
    char buf[8] = {};
    DWORD read = 0;
    // The request asks for 8 bytes, but only 3 remain after position 7.
    ASSERT_TRUE(ReadFile(h, buf, sizeof(buf), &read, NULL));
    EXPECT_EQ(read, 3u);
    // buf was zeroed, so the 3 bytes read are followed by a terminator.
    EXPECT_STREQ(buf, "789");
    EXPECT_EQ(SetFilePointer(h, 2, NULL, FILE_BEGIN), 2u);
    // A zero move from FILE_CURRENT reports the position without changing it.
    EXPECT_EQ(SetFilePointer(h, 0, NULL, FILE_CURRENT), 2u);
    EXPECT_TRUE(CloseHandle(h));
    // A closed handle cannot be closed again.
    EXPECT_FALSE(CloseHandle(h));

    // CREATE_ALWAYS empties a longer file.
    h = CreateFileA(path.c_str(), GENERIC_WRITE, 0, NULL, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, NULL);
    ASSERT_NE(h, INVALID_HANDLE_VALUE);
    WriteFile(h, "ab", 2, &written, NULL);
    CloseHandle(h);
    h = OpenRead(path);
    // Only the 2 bytes written after the CREATE_ALWAYS reopen remain of the former 10.
    EXPECT_EQ(GetFileSize(h, NULL), 2u);
    CloseHandle(h);
}

TEST(Kernel32File, MissingFileAndBadHandles)
{
    std::string dir = TestSupport::TempDir();
    EXPECT_EQ(OpenRead(dir + "/nope.txt"), INVALID_HANDLE_VALUE);
    // The missing-file case must also set its specific error code.
    EXPECT_EQ(GetLastError(), (DWORD)ERROR_FILE_NOT_FOUND);
    // A directory is refused even though it exists.
    EXPECT_EQ(OpenRead(dir), INVALID_HANDLE_VALUE);
    EXPECT_EQ(OpenRead(""), INVALID_HANDLE_VALUE);
    int local = 0;
    DWORD n = 5;
    // A pointer to a local int is no file handle. The call fails and still resets the count from 5
    // to 0.
    EXPECT_FALSE(ReadFile(&local, &local, 1, &n, NULL));
    EXPECT_EQ(n, 0u);
    EXPECT_EQ(GetFileSize(INVALID_HANDLE_VALUE, NULL), INVALID_FILE_SIZE);
}

TEST(Kernel32File, OnlyRegularFilesOpenAndNothingWaits)
{
    // A FIFO without a writer (or reader) would block the open for ever; a device or a folder
    // is no file either. Each is refused at once, in every mode, with its reason; a link to a
    // file is the file.
    std::string dir = TestSupport::TempDir();
    // A FIFO is given an ordinary-looking file name, so refusal must come from its type and not
    // its extension.
    std::string fifo = dir + "/tune.ogg";
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    std::string file = dir + "/file.bin";
    ASSERT_TRUE(TestSupport::WriteFile(file, "abc", 3));
    std::string link = dir + "/link.bin";
    ASSERT_EQ(symlink(file.c_str(), link.c_str()), 0);
    const struct
    {
        std::string path;
        DWORD error;
    } refused[] = {
        {fifo, ERROR_NOT_SUPPORTED},
        {"/dev/null", ERROR_NOT_SUPPORTED},
        {"/dev/zero", ERROR_NOT_SUPPORTED},
        {dir, ERROR_ACCESS_DENIED},
    };
    const struct
    {
        DWORD access;
        DWORD disposition;
    } modes[] = {{GENERIC_READ, OPEN_EXISTING}, {GENERIC_WRITE, OPEN_EXISTING},
                 {GENERIC_READ | GENERIC_WRITE, OPEN_ALWAYS}, {GENERIC_WRITE, CREATE_ALWAYS}};
    // Four paths times four modes gives sixteen opens, and every one must fail at once.
    for (const auto& r : refused)
        for (const auto& m : modes)
        {
            SCOPED_TRACE(r.path + " " + std::to_string(m.access) + " " + std::to_string(m.disposition));
            // Clearing the error first means a stale code left by an earlier call cannot satisfy
            // the check.
            SetLastError(ERROR_SUCCESS);
            HANDLE h = CreateFileA(r.path.c_str(), m.access, FILE_SHARE_READ, NULL, m.disposition,
                                   FILE_ATTRIBUTE_NORMAL, NULL);
            EXPECT_EQ(h, INVALID_HANDLE_VALUE);
            EXPECT_EQ(GetLastError(), r.error);
        }
    struct stat st;
    // The CREATE_ALWAYS attempts must not have replaced the FIFO with a regular file.
    ASSERT_EQ(stat(fifo.c_str(), &st), 0);
    EXPECT_TRUE(S_ISFIFO(st.st_mode));
    // A symbolic link to a regular file opens and reads as that file.
    HANDLE h = OpenRead(link);
    ASSERT_NE(h, INVALID_HANDLE_VALUE);
    char buf[4] = {};
    DWORD read = 0;
    EXPECT_TRUE(ReadFile(h, buf, 3, &read, NULL));
    EXPECT_STREQ(buf, "abc");
    CloseHandle(h);
    remove(link.c_str());
    remove(fifo.c_str());
}

TEST(Kernel32File, NamesMatchIgnoringCaseAndBackslashes)
{
    std::string dir = TestSupport::TempDir();
    // Mixed-case directories on disk that the lookups below must find under other spellings.
    mkdir((dir + "/Skins").c_str(), 0755);
    mkdir((dir + "/Skins/Standard").c_str(), 0755);
    ASSERT_TRUE(TestSupport::WriteFile(dir + "/Skins/Standard/Window.JPG", "x", 1));

    struct Case
    {
        const char* name;
        bool found;
    } cases[] = {
        {"/Skins/Standard/Window.JPG", true},
        {"\\skins\\standard\\window.jpg", true},
        {"/SKINS/standard/WINDOW.jpg", true},
        {"/skins\\Standard/window.jpg", true},
        {"/skins/standard/window.png", false},
        {"/skins/other/window.jpg", false},
    };
    for (const Case& c : cases)
    {
        HANDLE h = OpenRead(dir + c.name);
        EXPECT_EQ(h != INVALID_HANDLE_VALUE, c.found) << c.name;
        if (h != INVALID_HANDLE_VALUE)
            CloseHandle(h);
    }
    // A new file keeps its own spelling inside the directories that matched.
    EXPECT_EQ(Win32Path::Resolve((dir + "\\skins\\STANDARD\\New.txt").c_str()), dir + "/Skins/Standard/New.txt");
    // An exact match wins over a case-folded one.
    ASSERT_TRUE(TestSupport::WriteFile(dir + "/Skins/Standard/window.jpg", "y", 1));
    // Two files now differ only in case; an exact-spelling request picks the lowercase one over
    // the folded match.
    EXPECT_EQ(Win32Path::Resolve((dir + "/skins/standard/window.jpg").c_str()), dir + "/Skins/Standard/window.jpg");
}

TEST(Kernel32Misc, PerformanceCounterAdvances)
{
    LARGE_INTEGER f, a, b;
    ASSERT_TRUE(QueryPerformanceFrequency(&f));
    EXPECT_GT(f.QuadPart, 0);
    QueryPerformanceCounter(&a);
    Sleep(20);
    QueryPerformanceCounter(&b);
    // Counter ticks become milliseconds: a tick difference of 20,000 at a frequency of 1,000,000
    // gives 20 ms.
    double ms = double(b.QuadPart - a.QuadPart) * 1000.0 / double(f.QuadPart);
    // The lower bound allows 1 ms of timer slack under the 20 ms sleep; the upper bound tolerates
    // a slow machine.
    EXPECT_GE(ms, 19.0);
    EXPECT_LT(ms, 2000.0);
    EXPECT_NE(GetCommandLineA(), nullptr);
    // The command line is expected to contain the text PlatformTests.
    EXPECT_NE(strstr(GetCommandLineA(), "PlatformTests"), nullptr);
}
