#include "CArchive.h"
#include "CDataBuffer.h"
#include "CFile.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <string.h>
#include <string>
#include <vector>

using Quendral::Kernal::CArchive;
using Quendral::Kernal::CDataBuffer;
using Quendral::Kernal::CFile;
using Quendral::Kernal::CStream;
using Quendral::Kernal::CString;

namespace
{
// An archive of one member, "data.txt", handed out as an owned memory stream.
class CTestArchive : public CArchive
{
public:
    explicit CTestArchive(bool* destroyed) : m_Destroyed(destroyed) {}
    ~CTestArchive() override { *m_Destroyed = true; }
    void Close() override {}
    unsigned GetFileCount() override { return 1; }
    const char* GetFileName(unsigned index) override { return index == 0 ? "data.txt" : nullptr; }
    CStream* OpenFile(const char* name) override
    {
        if (strcmp(name, "data.txt") != 0)
            return nullptr;
        unsigned char* block = new unsigned char[9];
        memcpy(block, "one\r\ntwo\n", 9);
        return new CDataBuffer(block, 9, true);
    }

private:
    bool* m_Destroyed;
};

std::string ReadText(const std::string& path)
{
    std::vector<unsigned char> data;
    EXPECT_TRUE(TestSupport::ReadFile(path, data));
    return std::string(data.begin(), data.end());
}

unsigned Neg(int v)
{
    return static_cast<unsigned>(v);
}
}

TEST(CFile, WithoutSourceIsEmpty)
{
    CFile file;
    char c;
    EXPECT_EQ(file.GetSize(), 0u);
    EXPECT_EQ(file.GetPosition(), 0u);
    EXPECT_TRUE(file.Eof());
    EXPECT_EQ(file.Read(&c, 1), 0u);
    EXPECT_EQ(file.Write(&c, 1), 0u);
    EXPECT_EQ(file.SetPosition(3, CStream::StreamOriginBegin), 0u);
    file.Close();
    file.Close();
    std::string missing = TestSupport::TempDir() + "/missing.bin";
    EXPECT_EQ(file.Open(missing.c_str(), true), 1);
}

TEST(CFile, CreateWriteAndReadBack)
{
    std::string path = TestSupport::TempDir() + "/out.txt";
    ASSERT_TRUE(TestSupport::WriteFile(path, "a much longer earlier content", 29));
    CFile* file = new CFile;
    ASSERT_EQ(file->Create(path.c_str()), 0);
    EXPECT_EQ(file->WriteStrLn("x", 2), 11u);
    EXPECT_EQ(file->WriteStr("<a/>"), 4u);
    EXPECT_EQ(file->WriteStrLn("", 0), 2u);
    EXPECT_EQ(file->GetSize(), 17u);
    EXPECT_EQ(file->Release(), 0u);
    EXPECT_EQ(ReadText(path), "        x\r\n<a/>\r\n");
}

TEST(CFile, SeekTakesSignedDistances)
{
    std::string path = TestSupport::TempDir() + "/ten.bin";
    ASSERT_TRUE(TestSupport::WriteFile(path, "0123456789", 10));
    CFile file(path.c_str(), true);
    EXPECT_EQ(file.GetSize(), 10u);
    EXPECT_EQ(file.SetPosition(4, CStream::StreamOriginBegin), 4u);
    EXPECT_EQ(file.SetPosition(Neg(-2), CStream::StreamOriginCurrent), 2u);
    EXPECT_EQ(file.SetPosition(Neg(-3), CStream::StreamOriginEnd), 7u);
    // Before the beginning the move is refused and the position stays.
    EXPECT_EQ(file.SetPosition(Neg(-20), CStream::StreamOriginCurrent), 7u);
    EXPECT_EQ(file.SetPosition(1, CStream::EStreamOrigin(5)), 7u);
    char out[8] = {};
    EXPECT_EQ(file.Read(out, 8), 3u);
    EXPECT_STREQ(out, "789");
    EXPECT_TRUE(file.Eof());
    // Read-only files take no writes.
    file.SetPosition(0, CStream::StreamOriginBegin);
    EXPECT_EQ(file.Write(out, 1), 0u);
}

TEST(CFile, FailedOpenKeepsTheEarlierFile)
{
    std::string dir = TestSupport::TempDir();
    std::string path = dir + "/Keep.TXT";
    ASSERT_TRUE(TestSupport::WriteFile(path, "kept", 4));
    CFile file;
    // Names from config files ignore case and may use backslashes.
    ASSERT_EQ(file.Open((dir + "\\keep.txt").c_str(), false), 0);
    EXPECT_EQ(file.Open((dir + "/none.txt").c_str(), true), 1);
    EXPECT_EQ(file.Create((dir + "/no/such/dir.txt").c_str()), 1);
    char out[5] = {};
    EXPECT_EQ(file.Read(out, 4), 4u);
    EXPECT_STREQ(out, "kept");
}

TEST(CFile, ReadsMembersOfTheCurrentArchive)
{
    bool destroyed = false;
    CTestArchive* archive = new CTestArchive(&destroyed);
    CFile::SetArchive(archive);
    EXPECT_EQ(archive->GetRefCount(), 2u);
    // Setting the same archive again keeps it alive even when it holds the last reference.
    archive->Release();
    CFile::SetArchive(archive);
    ASSERT_FALSE(destroyed);
    EXPECT_EQ(archive->GetRefCount(), 1u);

    {
        CFile file;
        EXPECT_EQ(file.Create("data.txt"), 1);
        EXPECT_EQ(file.Open("other.txt", true), 1);
        ASSERT_EQ(file.Open("data.txt", true), 0);
        EXPECT_EQ(file.GetSize(), 9u);
        CString line;
        file.ReadString(line);
        EXPECT_STREQ(line, "one");
        file.ReadString(line);
        EXPECT_STREQ(line, "two");
        EXPECT_TRUE(file.Eof());
        EXPECT_EQ(file.SetPosition(1, CStream::StreamOriginBegin), 1u);
        // A failed open leaves no source.
        EXPECT_EQ(file.Open("missing", true), 1);
        EXPECT_EQ(file.GetSize(), 0u);
        EXPECT_TRUE(file.Eof());
    }

    CFile::SetArchive(nullptr);
    EXPECT_TRUE(destroyed);
    EXPECT_EQ(CFile::m_Archive, nullptr);
}
