/*
 * Pins down C runtime behaviour with fixed tables: rand's exact sequence after srand(1) and its
 * range, ASCII case folding in _stricmp and _strnicmp, and how _splitpath splits a path into
 * drive, directory, name and extension.
 */
#include <windows.h>

#include <gtest/gtest.h>
#include <string>

TEST(Crt, RandIsTheFifteenBitGenerator)
{
    srand(1);
    // These five values after srand(1) fix the generator exactly; 32767 is the largest 15-bit
    // value.
    const int expected[] = {41, 18467, 6334, 26500, 19169};
    for (int v : expected)
        EXPECT_EQ(rand(), v);
    EXPECT_EQ(RAND_MAX, 32767);
    srand(12345);
    for (int i = 0; i < 10000; ++i)
    {
        int v = rand();
        ASSERT_GE(v, 0);
        ASSERT_LE(v, RAND_MAX);
    }
}

TEST(Crt, StricmpFoldsAsciiCase)
{
    EXPECT_EQ(_stricmp("Config.XML", "config.xml"), 0);
    EXPECT_LT(_stricmp("abc", "ABD"), 0);
    EXPECT_GT(_stricmp("abcd", "ABC"), 0);
    EXPECT_EQ(_strnicmp("Skin_alpha", "SKIN_beta", 5), 0);
}

TEST(Crt, SplitPath)
{
    struct Case
    {
        const char* path;
        const char* drive;
        const char* dir;
        const char* fname;
        const char* ext;
    } cases[] = {
        {"c:\\music\\tunes\\song.mod", "c:", "\\music\\tunes\\", "song", ".mod"},
        {"skins/standard/window.jpg", "", "skins/standard/", "window", ".jpg"},
        {"archive.tar.gz", "", "", "archive.tar", ".gz"},
        {"dir.d/noext", "", "dir.d/", "noext", ""},
        {"mixed\\a/b.c", "", "mixed\\a/", "b", ".c"},
        {"vol:name.txt", "", "vol:", "name", ".txt"},
        {"", "", "", "", ""},
    };
    for (const Case& c : cases)
    {
        char drive[_MAX_DRIVE], dir[_MAX_DIR], fname[_MAX_FNAME], ext[_MAX_EXT];
        _splitpath(c.path, drive, dir, fname, ext);
        EXPECT_STREQ(drive, c.drive) << c.path;
        EXPECT_STREQ(dir, c.dir) << c.path;
        EXPECT_STREQ(fname, c.fname) << c.path;
        EXPECT_STREQ(ext, c.ext) << c.path;
    }
    // Parts longer than their buffers are cut, never overrun.
    std::string longName(1000, 'x');
    char fname[_MAX_FNAME];
    _splitpath(longName.c_str(), NULL, NULL, fname, NULL);
    // The name is cut to fit its buffer with the terminator; null pointers skip the other parts.
    EXPECT_EQ(strlen(fname), (size_t)_MAX_FNAME - 1);
}
