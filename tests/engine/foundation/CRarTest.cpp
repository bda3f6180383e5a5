/*
 * Checks CRar against archives listed by RarTestSupport, each member given with its archive,
 * password, start offset and the SHA-256 of its content. Members are read straight from the
 * archive, and also through CFile once CFile::SetArchive has attached the archive. Other tests
 * write patched copies of an archive to a temporary folder, turning entries into directories,
 * changing their host system and attributes or renaming them. They then check which entries are
 * listed, counted and found. Every test is skipped when ArchiveDir is empty.
 */
#include "CRar.h"

#include "CFile.h"
#include "CStream.h"
#include "RarTestSupport.h"
#include "TestSupport.h"

#include <gtest/gtest.h>
#include <zlib.h>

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

std::string StreamHash(CStream* stream)
{
    std::vector<unsigned char> bytes(stream->GetSize());
    // The whole stream is read in one call, which must return its full size and leave it at Eof.
    EXPECT_EQ(stream->Read(bytes.data(), unsigned(bytes.size())), bytes.size());
    EXPECT_TRUE(stream->Eof());
    return Sha256(bytes.data(), bytes.size());
}

// A copy of a shared archive with a few bytes changed, in a fresh temporary folder.
std::string Patched(const char* archive, const std::vector<std::pair<size_t, std::string>>& patches)
{
    Bytes bytes;
    EXPECT_TRUE(TestSupport::ReadFile(ArchiveDir() + "/" + archive, bytes));
    for (const auto& p : patches)
        for (size_t i = 0; i < p.second.size(); i++)
            bytes.at(p.first + i) = (unsigned char)p.second[i];
    std::string path = TestSupport::TempDir() + "/" + archive;
    EXPECT_TRUE(TestSupport::WriteFile(path, bytes.data(), bytes.size()));
    return path;
}

// Offset of the file header whose stored name is name.
size_t HeaderOf(const char* archive, const std::string& name)
{
    Bytes bytes;
    EXPECT_TRUE(TestSupport::ReadFile(ArchiveDir() + "/" + archive, bytes));
    std::string text(bytes.begin(), bytes.end());
    size_t at = text.find(name);
    EXPECT_NE(at, std::string::npos);
    // The stored name begins 32 bytes into its file header, and the first occurrence of the name
    // in the archive is taken.
    return at - 32;
}

// Gives the file header at header another host system and attributes, with its checksum mended
// as an archiver would have written it.
void SetHost(Bytes& bytes, size_t header, unsigned char host, unsigned attributes)
{
    // In a RAR 2 file header the host system is byte 15 and the attributes are the little-endian
    // word at offset 28.
    bytes.at(header + 15) = host;
    for (int i = 0; i < 4; i++)
        bytes.at(header + 28 + i) = (unsigned char)(attributes >> (8 * i));
    unsigned headerSize = bytes.at(header + 5) | (bytes.at(header + 6) << 8);
    // The header CRC covers the header from byte 2 to its end (its size is at bytes 5 and 6), and
    // its low 16 bits go into bytes 0 and 1.
    unsigned crc = unsigned(crc32(0, bytes.data() + header + 2, headerSize - 2));
    bytes[header] = (unsigned char)crc;
    bytes[header + 1] = (unsigned char)(crc >> 8);
}

#define SKIP_WITHOUT_ARCHIVES()                                                                    \
    if (ArchiveDir().empty())                                                                      \
    {                                                                                              \
        GTEST_SKIP() << "no RAR test data";                                                        \
    }
}

TEST(CRar, EveryMemberThroughTheArchiveAndThroughCFile)
{
    SKIP_WITHOUT_ARCHIVES();
    for (size_t i = 0; i < MemberCount; i++)
    {
        const RarTestSupport::Member& m = Members[i];
        SCOPED_TRACE(std::string(m.archive) + ": " + m.name);
        CRar* rar = new CRar((ArchiveDir() + "/" + m.archive).c_str(), m.password, m.startOffset);
        ASSERT_GT(rar->GetFileCount(), 0u);
        CStream* stream = rar->OpenFile(m.name);
        ASSERT_NE(stream, nullptr);
        EXPECT_EQ(StreamHash(stream), m.sha256);
        stream->Release();

        // Through CFile, with the name spelt in another case and with '/'.
        CFile::SetArchive(rar);
        rar->Release();
        std::string other = m.name;
        for (char& c : other)
            c = char(islower((unsigned char)c) ? toupper((unsigned char)c) : tolower((unsigned char)c));
        CFile file;
        ASSERT_EQ(file.Open(other.c_str(), true), 0);
        EXPECT_EQ(StreamHash(&file), m.sha256);
        file.Close();
        // Open answers 0 on success and 1 when the name is not in the archive.
        EXPECT_EQ(file.Open("no/such.file", true), 1);
        CFile::SetArchive(nullptr);
    }
}

TEST(CRar, OpenAndCloseAnswerAsTheListingDoes)
{
    SKIP_WITHOUT_ARCHIVES();
    CRar rar;
    EXPECT_EQ(rar.Open(nullptr, nullptr, 0), 1);
    // A file that is not an archive fails and leaves the list empty.
    EXPECT_EQ(rar.Open((ArchiveDir() + "/v20-methods.expected.bin").c_str(), nullptr, 0), 1);
    EXPECT_EQ(rar.GetFileCount(), 0u);
    EXPECT_EQ(rar.OpenFile("p0.bin"), nullptr);

    // The self-extracting file's archive starts 728000 bytes in.
    ASSERT_EQ(rar.Open((ArchiveDir() + "/sfx-offset-728000.sfx").c_str(), nullptr, 728000), 0);
    EXPECT_EQ(rar.GetFileCount(), 2u);
    EXPECT_STREQ(rar.GetFileName(1), "stest2.txt");
    EXPECT_EQ(rar.GetFileName(2), nullptr);
    // Listed, but of a version the reader does not decode.
    EXPECT_EQ(rar.OpenFile("stest1.txt"), nullptr);
    rar.Close();
    EXPECT_EQ(rar.GetFileCount(), 0u);
    EXPECT_EQ(rar.GetFileName(0), nullptr);
    EXPECT_EQ(rar.OpenFile("stest2.txt"), nullptr);

    // A wrong password reads nothing.
    ASSERT_EQ(rar.Open((ArchiveDir() + "/v20-password-compressed.rar").c_str(), "wrong", 0), 0);
    EXPECT_EQ(rar.OpenFile("SECRET.TXT"), nullptr);
}

TEST(CRar, DirectoriesAreListedButNotCounted)
{
    SKIP_WITHOUT_ARCHIVES();
    // p1.bin becomes a directory entry.
    size_t p1 = HeaderOf("v20-methods.rar", "p1.bin");
    // The 0x10 written over the attributes is the DOS directory bit. The directory drops out of
    // the count and the indices, so p2.bin moves to index 1.
    std::string path = Patched("v20-methods.rar", {{p1 + 28, std::string("\x10", 1)}});
    CRar rar(path.c_str(), nullptr, 0);
    ASSERT_EQ(rar.GetFileCount(), 6u);
    EXPECT_STREQ(rar.GetFileName(0), "p0.bin");
    EXPECT_STREQ(rar.GetFileName(1), "p2.bin");
    EXPECT_EQ(rar.OpenFile("p1.bin"), nullptr);
    CStream* stream = rar.OpenFile("P2.BIN");
    ASSERT_NE(stream, nullptr);
    // Members[0] is the expected hash because these p entries all have the same content.
    EXPECT_EQ(StreamHash(stream), Members[0].sha256);
    stream->Release();
}

TEST(CRar, DirectoriesByTheAttributesOfTheHostSystem)
{
    SKIP_WITHOUT_ARCHIVES();
    // DOS, OS/2 and Windows store DOS attributes (0x10: directory); Unix stores the file mode,
    // where 0x10 is group-write and a directory has type 0x4000.
    const struct
    {
        const char* name;
        unsigned char host;
        unsigned attributes;
        bool directory;
    } cases[] = {
        {"p0.bin", 3, 0x81B4, false},  // -rw-rw-r--, as made under umask 002
        {"p1.bin", 3, 0x41FD, true},   // drwxrwxr-x
        {"p2.bin", 3, 0x41ED, true},   // drwxr-xr-x
        {"p3.bin", 0, 0x10, true},
        {"p4.bin", 1, 0x30, true},
        {"p5.bin", 3, 0xA1FF, false},  // lrwxrwxrwx
        {"pMM.bin", 2, 0x20, false},
    };
    Bytes bytes;
    ASSERT_TRUE(TestSupport::ReadFile(ArchiveDir() + "/v20-methods.rar", bytes));
    std::vector<std::string> files;
    for (const auto& c : cases)
    {
        // Every edit goes into one buffer, while HeaderOf reads the unpatched archive; the names
        // are unchanged, so the offsets still match.
        SetHost(bytes, HeaderOf("v20-methods.rar", c.name), c.host, c.attributes);
        if (!c.directory)
            files.push_back(c.name);
    }
    std::string path = TestSupport::TempDir() + "/hosts.rar";
    ASSERT_TRUE(TestSupport::WriteFile(path, bytes.data(), bytes.size()));

    CRar rar(path.c_str(), nullptr, 0);
    // Only the entries that are not directories are listed, in archive order.
    ASSERT_EQ(rar.GetFileCount(), files.size());
    for (size_t i = 0; i < files.size(); i++)
    {
        EXPECT_EQ(rar.GetFileName(unsigned(i)), files[i]);
        CStream* stream = rar.OpenFile(files[i].c_str());
        ASSERT_NE(stream, nullptr) << files[i];
        EXPECT_EQ(StreamHash(stream), Members[0].sha256) << files[i];
        stream->Release();
    }
    EXPECT_EQ(rar.OpenFile("p1.bin"), nullptr);
    EXPECT_EQ(rar.OpenFile("p3.bin"), nullptr);
}

TEST(CRar, OpensTheMemberItMatched)
{
    SKIP_WITHOUT_ARCHIVES();
    // FILE1.TXT is renamed FILE_.TXT and FILE2.TXT FILE\.TXT: a slash matches only the second.
    const char* archive = "v20-comments-password.rar";
    // The new names are as long as the old, so no header changes size.
    std::string path = Patched(archive, {{HeaderOf(archive, "FILE1.TXT") + 32, "FILE_.TXT"},
                                         {HeaderOf(archive, "FILE2.TXT") + 32, "FILE\\.TXT"}});
    CRar rar(path.c_str(), "password", 0);
    ASSERT_EQ(rar.GetFileCount(), 2u);
    // '/' matches the stored '\' and case is ignored, so both names find the second member
    // (Members[14]); '_' is matched only by itself.
    const char* names[] = {"file/.txt", "FILE\\.txt"};
    for (const char* name : names)
    {
        CStream* stream = rar.OpenFile(name);
        ASSERT_NE(stream, nullptr) << name;
        EXPECT_EQ(StreamHash(stream), Members[14].sha256) << name;
        stream->Release();
    }
    CStream* stream = rar.OpenFile("file_.txt");
    ASSERT_NE(stream, nullptr);
    EXPECT_EQ(StreamHash(stream), Members[13].sha256);
    stream->Release();
}
