/*
 * Exercises the RAR reader's listing, extraction and name comparison, both on the shared test
 * archives and on copies patched byte by byte and written to a temporary file. Blocks walks an
 * archive's header chain so that tests can find the bytes to patch. ExtractHash extracts one
 * member to memory and hashes it, and ListNames walks the reader's entry list. Results are
 * compared with the expected hashes in the Members table. The start offset stays in effect between
 * reader calls, so each test that changes it sets it back to 0.
 */
#include "RarReader.h"

#include "RarTestSupport.h"
#include "TestSupport.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <string.h>

#include <algorithm>

#include <string>
#include <vector>

using namespace Quendral::Kernal;
using RarTestSupport::ArchiveDir;
using RarTestSupport::Members;
using RarTestSupport::MemberCount;
using RarTestSupport::Sha256;

namespace
{
typedef std::vector<unsigned char> Bytes;

// One block of an archive as the test sees it.
struct Block
{
    size_t offset;
    unsigned char type;
    unsigned flags;
    size_t headerSize;
    // One past the block's last byte: the header, plus the data when flag 0x8000 carries a data
    // size.
    size_t end;
};

// Little-endian 16-bit read, the byte order of every header field; needs two bytes from at.
unsigned Get16(const Bytes& b, size_t at)
{
    return b[at] | (b[at + 1] << 8);
}

unsigned Get32(const Bytes& b, size_t at)
{
    return Get16(b, at) | (Get16(b, at + 2) << 16);
}

// The blocks after the main header of a well-formed archive.
std::vector<Block> Blocks(const Bytes& b, size_t start)
{
    std::vector<Block> blocks;
    // Skips the 7-byte marker at start and then the main header, whose own 16-bit size sits 5
    // bytes into it.
    size_t at = start + 7 + Get16(b, start + 7 + 5);
    // Stops once fewer than 7 bytes, one base header, remain, so a trailing partial block is left
    // out.
    while (at + 7 <= b.size())
    {
        Block k;
        k.offset = at;
        k.type = b[at + 2];
        k.flags = Get16(b, at + 3);
        k.headerSize = Get16(b, at + 5);
        // Example: headerSize 40 with flag 0x8000 and data size 100 gives end = offset + 140;
        // without the flag, end = offset + 40.
        k.end = at + k.headerSize + ((k.flags & 0x8000) ? Get32(b, at + 7) : 0);
        blocks.push_back(k);
        at = k.end;
    }
    return blocks;
}

std::string Load(const char* archive, Bytes& bytes)
{
    std::string path = ArchiveDir() + "/" + archive;
    // A missing file is reported but does not stop the test, which then works on empty bytes.
    EXPECT_TRUE(TestSupport::ReadFile(path, bytes)) << path;
    return path;
}

// Extracts by name; the sha256 of the member, or "" when the reader failed.
std::string ExtractHash(const std::string& path, const char* name, const char* password)
{
    // Nonzero starting values, so the failure branch can prove that the reader set both outputs to
    // null and 0 itself.
    void* data = reinterpret_cast<void*>(1);
    unsigned size = 1;
    if (!RarExtractToMemory(&data, &size, name, path.c_str(), password))
    {
        EXPECT_EQ(data, nullptr);
        EXPECT_EQ(size, 0u);
        return std::string();
    }
    std::string hash = Sha256(data, size);
    // The caller owns the extracted buffer and frees it with delete[].
    delete[] static_cast<unsigned char*>(data);
    return hash;
}

std::vector<std::string> ListNames(const std::string& path)
{
    RarEntry* list = nullptr;
    int count = RarListEntries(path.c_str(), &list);
    std::vector<std::string> names;
    for (RarEntry* e = list; e; e = e->next)
        names.push_back(e->name);
    // The count the reader returns must agree with the length of the linked list it built.
    EXPECT_EQ(size_t(count), names.size());
    RarFreeEntries(list);
    return names;
}

#define SKIP_WITHOUT_ARCHIVES()                                                                    \
    if (ArchiveDir().empty())                                                                      \
    {                                                                                              \
        GTEST_SKIP() << "no RAR test data";                                                        \
    }
}

TEST(RarReader, ExtractsEveryMemberToItsChecksum)
{
    SKIP_WITHOUT_ARCHIVES();
    for (size_t i = 0; i < MemberCount; i++)
    {
        const RarTestSupport::Member& m = Members[i];
        SCOPED_TRACE(std::string(m.archive) + ": " + m.name);
        std::string path = ArchiveDir() + "/" + m.archive;
        // Each member carries the byte offset its archive starts at; only the .sfx member needs a
        // nonzero one.
        RarSetStartOffset(int(m.startOffset));
        std::vector<std::string> names = ListNames(path);
        EXPECT_NE(std::find(names.begin(), names.end(), m.name), names.end());
        EXPECT_EQ(ExtractHash(path, m.name, m.password), m.sha256);
    }
    // Later tests expect archives to be read from byte 0.
    RarSetStartOffset(0);
}

TEST(RarReader, ListsAtTheStartOffsetAndRefusesOtherVersions)
{
    SKIP_WITHOUT_ARCHIVES();
    std::string path = ArchiveDir() + "/sfx-offset-728000.sfx";
    RarSetStartOffset(0);
    // Read from byte 0, this file yields no entries, because its archive begins at 728000.
    EXPECT_TRUE(ListNames(path).empty());
    RarSetStartOffset(728000);
    EXPECT_EQ(RarGetStartOffset(), 728000);
    RarEntry* list = nullptr;
    ASSERT_EQ(RarListEntries(path.c_str(), &list), 2);
    EXPECT_STREQ(list->name, "stest1.txt");
    EXPECT_EQ(list->version, 29);
    EXPECT_EQ(list->next->unpackedSize, 2048u);
    RarFreeEntries(list);
    // Version 29 lies outside 13 to 20.
    EXPECT_EQ(ExtractHash(path, "stest1.txt", nullptr), "");
    // Another member of the same archive still extracts, and the upper-case name finds the entry
    // the table lists in lower case.
    EXPECT_NE(ExtractHash(path, "STEST2.TXT", nullptr), "");
    RarSetStartOffset(0);
}

TEST(RarReader, AcceptsVersions13To20)
{
    SKIP_WITHOUT_ARCHIVES();
    Bytes audio;
    Load("v20-audio.rar", audio);
    std::vector<Block> blocks = Blocks(audio, 0);
    // The audio archive holds two members, the .wav and LICENSE.txt.
    ASSERT_EQ(blocks.size(), 2u);
    std::string path = TestSupport::TempDir() + "/version.rar";
    // LICENSE.txt is stored; the packed member before it is never read.
    const struct
    {
        unsigned char version;
        bool extracts;
    } cases[] = {{0, false}, {12, false}, {13, true}, {15, true}, {20, true}, {21, false}, {29, false}};
    for (const auto& c : cases)
    {
        // Byte 24 of a file header is its version byte, after 7 base bytes, packed and unpacked
        // sizes (4 each), a host byte, the file CRC and the time (4 each).
        audio[blocks[1].offset + 24] = c.version;
        ASSERT_TRUE(TestSupport::WriteFile(path, audio.data(), audio.size()));
        // Members[10] is LICENSE.txt's entry; an out-of-range version must give "" instead.
        EXPECT_EQ(ExtractHash(path, "LICENSE.txt", nullptr), c.extracts ? Members[10].sha256 : "")
            << int(c.version);
    }
}

TEST(RarReader, RefusesNonArchivesAndOverlongArguments)
{
    SKIP_WITHOUT_ARCHIVES();
    std::string good = ArchiveDir() + "/v20-password-stored.rar";
    // Leading slashes pad the path to RarMaxPath + 1 characters, one over the limit, while still
    // naming the same file.
    std::string longPath = std::string(RarMaxPath - good.size() + 1, '/') + good;
    std::string longName(RarMaxName + 1, 'a');
    std::string longPassword = std::string(RarMaxPassword + 1, 'p');
    struct Case
    {
        std::string path;
        std::string name;
        std::string password;
    } cases[] = {
        {ArchiveDir() + "/v20-methods.expected.bin", "p0.bin", ""},
        {ArchiveDir() + "/MANIFEST.md", "p0.bin", ""},
        {ArchiveDir() + "/no-such.rar", "SECRET.TXT", "password"},
        {longPath, "SECRET.TXT", "password"},
        {good, longName, "password"},
        {good, "SECRET.TXT", longPassword},
        // An encrypted member without its password, or with a wrong one.
        {good, "SECRET.TXT", ""},
        {good, "SECRET.TXT", "Password"},
        {ArchiveDir() + "/v20-password-compressed.rar", "SECRET.TXT", "passwor"},
        {ArchiveDir() + "/v20-comments-password.rar", "FILE2.TXT", ""},
    };
    // The padded path names the same file: only its length is refused.
    ASSERT_EQ(ExtractHash(std::string(RarMaxPath - good.size(), '/') + good, "SECRET.TXT",
                          "password"),
              Members[12].sha256);
    // Every case must fail, whether the input is not an archive, is missing, is overlong, or has a
    // missing or wrong password.
    for (const Case& c : cases)
    {
        // The trace keeps only the file name and the first 12 characters of name and password, so
        // the long cases stay readable.
        SCOPED_TRACE(c.path.substr(c.path.rfind('/') + 1) + " " + c.name.substr(0, 12) + " " +
                     c.password.substr(0, 12));
        EXPECT_EQ(ExtractHash(c.path, c.name.c_str(), c.password.c_str()), "");
    }
    // The non-archive and the overlong path must also list nothing.
    EXPECT_TRUE(ListNames(cases[0].path).empty());
    EXPECT_TRUE(ListNames(longPath).empty());
}

TEST(RarReader, FirstSolidMemberStartsFromAClearedWindow)
{
    SKIP_WITHOUT_ARCHIVES();
    Bytes solid;
    Load("v20-solid.rar", solid);
    std::vector<Block> blocks = Blocks(solid, 0);
    ASSERT_EQ(blocks.size(), 2u);
    // Mark the first member as continuing a solid stream that does not exist.
    solid[blocks[0].offset + 3] |= 0x10;
    std::string path = TestSupport::TempDir() + "/solid.rar";
    ASSERT_TRUE(TestSupport::WriteFile(path, solid.data(), solid.size()));

    // Leave the window and tables of another member behind first.
    EXPECT_EQ(ExtractHash(ArchiveDir() + "/v20-audio.rar", "BoatModernEnglish.wav", nullptr),
              Members[9].sha256);
    // The patched first member must decode from a cleared window and fresh tables, not from what
    // the audio extraction left behind.
    EXPECT_EQ(ExtractHash(path, "p5.bin", nullptr), Members[0].sha256);
    EXPECT_EQ(ExtractHash(ArchiveDir() + "/v20-audio.rar", "BoatModernEnglish.wav", nullptr),
              Members[9].sha256);
    // The second member, a real continuation of the first, must still come out whole after
    // unrelated extraction in between.
    EXPECT_EQ(ExtractHash(path, "p5_solid.bin", nullptr), Members[0].sha256);
}

// A block as an archiver writes it, with its header checksum; with flag 0x8000 the data size
// follows the first 7 bytes and the data the header.
Bytes MakeBlock(unsigned char type, unsigned flags, const Bytes& fields, const Bytes& data = {})
{
    bool withData = (flags & 0x8000) != 0;
    // Example: the Mac OS block below has 11 field bytes, so size = 7 + 4 + 11 = 22.
    size_t size = 7 + (withData ? 4 : 0) + fields.size();
    Bytes b = {0, 0, type, (unsigned char)flags, (unsigned char)(flags >> 8), (unsigned char)size,
               (unsigned char)(size >> 8)};
    if (withData)
        for (int i = 0; i < 4; i++)
            b.push_back((unsigned char)(data.size() >> (8 * i)));
    b.insert(b.end(), fields.begin(), fields.end());
    // The CRC-32 covers the header from byte 2, just past the checksum, to its end but not the
    // data; only its low 16 bits are stored.
    unsigned crc = unsigned(crc32(0, b.data() + 2, unsigned(b.size() - 2)));
    b[0] = (unsigned char)crc;
    b[1] = (unsigned char)(crc >> 8);
    if (withData)
        b.insert(b.end(), data.begin(), data.end());
    return b;
}

TEST(RarReader, SkipsSubBlocksAndEndsAtTheEndOfArchiveBlock)
{
    SKIP_WITHOUT_ARCHIVES();
    Bytes methods;
    Load("v20-methods.rar", methods);
    std::vector<Block> blocks = Blocks(methods, 0);
    // Seven members, p0.bin to p5.bin and pMM.bin, each its own block with no other blocks between
    // them.
    ASSERT_EQ(blocks.size(), 7u);
    const std::vector<std::string> all = {"p0.bin", "p1.bin", "p2.bin", "p3.bin",
                                          "p4.bin", "p5.bin", "pMM.bin"};
    // Mac OS file type and creator (sub-type 0x101) without data; OS/2 extended attributes
    // (sub-type 0x100) with data that would read as a file header.
    const Bytes macInfo =
        MakeBlock(0x77, 0x8000, {0x01, 0x01, 0, 'T', 'E', 'X', 'T', 't', 't', 'x', 't'});
    // The first 40 bytes of p5.bin's file header become the sub-block's data, so the reader must
    // skip that data by its declared size rather than parse it.
    Bytes headerLike(methods.begin() + blocks[5].offset, methods.begin() + blocks[5].offset + 40);
    const Bytes extendedAttributes =
        MakeBlock(0x77, 0x8000, {0x00, 0x01, 0, 0, 0, 0, 0, 0, 0, 0, 0}, headerLike);
    const Bytes endOfArchive = MakeBlock(0x7B, 0x4000, {});
    const struct
    {
        const char* what;
        std::vector<std::pair<size_t, Bytes>> inserts;  // before member i (7: at the end)
        std::vector<std::string> listed;
    } cases[] = {
        {"Mac OS sub-block first", {{0, macInfo}}, all},
        {"sub-blocks between members", {{1, macInfo}, {3, extendedAttributes}, {7, macInfo}}, all},
        {"end of archive", {{7, endOfArchive}}, all},
        {"members after the end of archive", {{4, endOfArchive}},
         {"p0.bin", "p1.bin", "p2.bin", "p3.bin"}},
    };
    std::string path = TestSupport::TempDir() + "/sub.rar";
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        Bytes archive = methods;
        // From the back, so that earlier offsets stay valid.
        for (auto i = c.inserts.rbegin(); i != c.inserts.rend(); ++i)
        {
            // An index past the last block means appending at the end of the archive.
            size_t at = i->first < blocks.size() ? blocks[i->first].offset : methods.size();
            archive.insert(archive.begin() + at, i->second.begin(), i->second.end());
        }
        ASSERT_TRUE(TestSupport::WriteFile(path, archive.data(), archive.size()));
        // Listing stops at an end-of-archive block, so members placed after it are not listed.
        EXPECT_EQ(ListNames(path), c.listed);
        for (const std::string& name : all)
        {
            bool listed = std::find(c.listed.begin(), c.listed.end(), name) != c.listed.end();
            // Every methods member shares Members[0]'s hash; a member that is not listed must fail
            // to extract.
            EXPECT_EQ(ExtractHash(path, name.c_str(), nullptr), listed ? Members[0].sha256 : "")
                << name;
        }
    }
}

TEST(RarReader, ComparesNamesIgnoringCaseAndSeparators)
{
    struct Case
    {
        const char* a;
        const char* b;
        int sign;
    } cases[] = {
        {"data/A.TXT", "data\\a.txt", 0},
        {"data_a.txt", "DATA/A.TXT", 0},
        {"a", "b", -1},
        {"ab", "a", 1},
        {"\xe9", "a", 1},
        {"", "", 0},
    };
    for (const Case& c : cases)
    {
        int r = RarCompareNames(c.a, c.b);
        // Only the sign of the result is checked, so the result is reduced to -1, 0 or 1.
        EXPECT_EQ((r > 0) - (r < 0), c.sign) << c.a << " / " << c.b;
    }
    std::string longA(600, 'x');
    std::string longB = std::string(511, 'x') + "y";
    // The strings first differ at the 512th character yet compare equal, so the comparison looks
    // at no more than the first 511 characters.
    EXPECT_EQ(RarCompareNames(longA.c_str(), longB.c_str()), 0);
}

// Cut, flipped and resized copies of every archive: each listing and extraction ends, fails or
// gives the member's real bytes (the CRC-32 catches the rest).
TEST(RarReader, DamagedArchivesFailCleanly)
{
    SKIP_WITHOUT_ARCHIVES();
    const char* archives[] = {"v20-methods.rar", "v20-solid.rar", "v20-audio.rar",
                              "v20-password-compressed.rar", "v20-password-stored.rar",
                              "v20-comments-password.rar"};
    std::string dir = TestSupport::TempDir();
    std::string path = dir + "/damaged.rar";
    // A fixed seed, carried across archives, keeps the flipped positions the same on every run.
    unsigned seed = 12345;
    for (const char* archive : archives)
    {
        SCOPED_TRACE(archive);
        Bytes original;
        Load(archive, original);
        std::vector<Block> blocks = Blocks(original, 0);
        std::vector<std::string> names = ListNames(ArchiveDir() + "/" + archive);
        // Names and blocks must pair up by index, so each archive's blocks after the main header
        // must all be members.
        ASSERT_EQ(names.size(), blocks.size());
        std::vector<std::string> expected;
        for (const std::string& name : names)
            expected.push_back(ExtractHash(ArchiveDir() + "/" + archive, name.c_str(), "password"));

        auto check = [&](const Bytes& damaged, bool cut) {
            // An empty vector may have no data pointer, so an empty string literal stands in as
            // the source of a zero-byte write.
            ASSERT_TRUE(TestSupport::WriteFile(path, damaged.empty() ? "" : (const void*)damaged.data(), damaged.size()));
            // The listing only has to return; its result is not checked.
            ListNames(path);
            for (size_t i = 0; i < blocks.size(); i++)
            {
                std::string hash = ExtractHash(path, names[i].c_str(), "password");
                // Encrypted data may lose its last, padded block unnoticed.
                std::string where = "member " + std::to_string(i) + " of " +
                                    std::to_string(damaged.size()) + " bytes";
                // A cut that keeps the whole block must not change the member.
                if (cut && blocks[i].end <= damaged.size())
                {
                    EXPECT_EQ(hash, expected[i]) << where;
                }
                else if (cut && blocks[i].end > damaged.size() + 16)
                {
                    // More than 16 bytes missing from the block must make extraction fail.
                    EXPECT_EQ(hash, "") << where;
                }
                else if (!hash.empty())
                {
                    // Flipped bits, or a cut within 16 bytes of the block end, may cause failure,
                    // but any bytes produced must be the true ones.
                    EXPECT_EQ(hash, expected[i]) << where;
                }
            }
        };

        // Example: a 1000-byte archive gives a step of 63, so the cuts are at 0, 63, …, 945.
        for (size_t length = 0; length < original.size(); length += 1 + original.size() / 16)
            check(Bytes(original.begin(), original.begin() + length), true);
        // The cuts also fall 1 and 31 bytes into each header, at the header's end, and one byte
        // short of the block's end.
        for (const Block& b : blocks)
            for (size_t length : {b.offset + 1, b.offset + 31, b.offset + b.headerSize, b.end - 1})
                check(Bytes(original.begin(), original.begin() + length), true);

        for (int n = 0; n < 48; n++)
        {
            // A linear congruential step; bits 8 and up pick the byte and bits 4 to 6 pick which
            // of its 8 bits to flip.
            seed = seed * 1103515245u + 12345u;
            Bytes damaged = original;
            size_t at = (seed >> 8) % damaged.size();
            damaged[at] ^= (unsigned char)(1u << ((seed >> 4) & 7));
            check(damaged, false);
        }

        // Absurd sizes in every header field that holds one.
        const size_t fields[][2] = {{5, 2}, {7, 4}, {11, 4}, {26, 2}};
        // The (offset, width) pairs are the header size, the packed and unpacked sizes, and the
        // name size, in the file header layout.
        for (const Block& b : blocks)
            for (const auto& field : fields)
                for (unsigned value : {0u, 0xFFFFu, 0xFFFFFFFFu})
                {
                    Bytes damaged = original;
                    for (size_t i = 0; i < field[1]; i++)
                        damaged[b.offset + field[0] + i] = (unsigned char)(value >> (8 * i));
                    check(damaged, false);
                }
    }
}
