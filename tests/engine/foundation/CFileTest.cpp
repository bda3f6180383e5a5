/*
 * Checks CFile, a stream that reads either a disk file or a member of the archive set through
 * CFile::SetArchive. The tests cover a file with no source, creating a file and writing text
 * lines, seeking by signed distances, failed opens, reading archive members, and buffered reads,
 * seeks and writes run against an in-memory model. The last two tests check what one CFile sees
 * when another CFile on the same path adds to the file or cuts it short. CFile::m_Archive is
 * static state shared by every CFile, so the archive test sets it back to nullptr before it ends.
 */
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
    // The flag belongs to the caller and must outlive the archive; the destructor sets it, so a
    // test can see when the last reference is released.
    explicit CTestArchive(bool* destroyed) : m_Destroyed(destroyed) {}
    ~CTestArchive() override { *m_Destroyed = true; }
    void Close() override {}
    unsigned GetFileCount() override { return 1; }
    const char* GetFileName(unsigned index) override { return index == 0 ? "data.txt" : nullptr; }
    CStream* OpenFile(const char* name) override
    {
        // Any other name gives null, which is how the opens of "other.txt" and "missing" below
        // fail.
        if (strcmp(name, "data.txt") != 0)
            return nullptr;
        // The nine bytes are exactly "one\r\ntwo\n" (3 + 2 + 3 + 1), with no terminator, so a
        // reader must stop at the size it is given.
        unsigned char* block = new unsigned char[9];
        memcpy(block, "one\r\ntwo\n", 9);
        return new CDataBuffer(block, 9, true);
    }

private:
    bool* m_Destroyed;
};

// The check is EXPECT, not ASSERT, so a failed read returns an empty string and the caller's
// comparison fails as well.
std::string ReadText(const std::string& path)
{
    std::vector<unsigned char> data;
    EXPECT_TRUE(TestSupport::ReadFile(path, data));
    return std::string(data.begin(), data.end());
}

// Conversion to unsigned wraps modulo 2^32 where unsigned is 32 bits, so -2 becomes 4294967294;
// SetPosition takes an unsigned value and is expected to read it back as a signed distance.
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
    // Open reports failure as 1 and success as 0, the same convention Create uses below.
    EXPECT_EQ(file.Open(missing.c_str(), true), 1);
}

TEST(CFile, CreateWriteAndReadBack)
{
    std::string path = TestSupport::TempDir() + "/out.txt";
    // The longer earlier content checks that Create truncates: only the 17 new bytes may remain.
    ASSERT_TRUE(TestSupport::WriteFile(path, "a much longer earlier content", 29));
    CFile* file = new CFile;
    ASSERT_EQ(file->Create(path.c_str()), 0);
    // The second argument indents by four spaces per level: 2 gives 8 spaces, plus "x" and "\r\n",
    // which is 11 bytes.
    EXPECT_EQ(file->WriteStrLn("x", 2), 11u);
    EXPECT_EQ(file->WriteStr("<a/>"), 4u);
    EXPECT_EQ(file->WriteStrLn("", 0), 2u);
    // 11 + 4 + 2 = 17 bytes in all.
    EXPECT_EQ(file->GetSize(), 17u);
    // Dropping the only reference frees the object, and the bytes must be on disk by then for
    // ReadText to see them.
    EXPECT_EQ(file->Release(), 0u);
    EXPECT_EQ(ReadText(path), "        x\r\n<a/>\r\n");
}

TEST(CFile, SeekTakesSignedDistances)
{
    std::string path = TestSupport::TempDir() + "/ten.bin";
    ASSERT_TRUE(TestSupport::WriteFile(path, "0123456789", 10));
    // The second argument true opens the file read-only, which is why the write at the end is
    // refused.
    CFile file(path.c_str(), true);
    EXPECT_EQ(file.GetSize(), 10u);
    EXPECT_EQ(file.SetPosition(4, CStream::StreamOriginBegin), 4u);
    // From 4, a distance of -2 gives 2; from the end (10), -3 gives 7.
    EXPECT_EQ(file.SetPosition(Neg(-2), CStream::StreamOriginCurrent), 2u);
    EXPECT_EQ(file.SetPosition(Neg(-3), CStream::StreamOriginEnd), 7u);
    // Before the beginning the move is refused and the position stays.
    EXPECT_EQ(file.SetPosition(Neg(-20), CStream::StreamOriginCurrent), 7u);
    // 5 is not one of the stream's origins; the move is refused and the position stays at 7.
    EXPECT_EQ(file.SetPosition(1, CStream::EStreamOrigin(5)), 7u);
    char out[8] = {};
    // Asking for 8 bytes from position 7 of 10 returns 3; out was zero-filled, so out[3] ends the
    // string.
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
    // Neither a failed Open nor a failed Create may close the handle opened above, so the read
    // below still starts at byte 0 of "kept".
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
    // One reference belongs to the creator and one is taken by SetArchive.
    EXPECT_EQ(archive->GetRefCount(), 2u);
    // Setting the same archive again keeps it alive even when it holds the last reference.
    archive->Release();
    CFile::SetArchive(archive);
    ASSERT_FALSE(destroyed);
    EXPECT_EQ(archive->GetRefCount(), 1u);

    {
        CFile file;
        // With an archive set, the test expects Create on the member's name to fail.
        EXPECT_EQ(file.Create("data.txt"), 1);
        EXPECT_EQ(file.Open("other.txt", true), 1);
        ASSERT_EQ(file.Open("data.txt", true), 0);
        EXPECT_EQ(file.GetSize(), 9u);
        CString line;
        // ReadString drops the line end whether it is "\r\n" or "\n": "one\r\n" gives "one" and
        // "two\n" gives "two".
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

    // Clearing the archive releases the last reference, so the destructor runs and sets the flag.
    CFile::SetArchive(nullptr);
    EXPECT_TRUE(destroyed);
    EXPECT_EQ(CFile::m_Archive, nullptr);
}

namespace
{
// What a disk file holds and where its pointer stands, by the system's rules: moves before the
// beginning are refused, writes past the end fill the gap with zeros.
struct SFileModel
{
    std::string bytes;
    long long position = 0;

    // Returns at most count bytes from the position; at or past the end it returns nothing and the
    // position stays where it is.
    unsigned Read(unsigned count, std::string& out)
    {
        out.clear();
        if (position < static_cast<long long>(bytes.size()))
            out = bytes.substr(static_cast<size_t>(position), count);
        position += static_cast<long long>(out.size());
        return static_cast<unsigned>(out.size());
    }
    // Writing past the end pads the gap with zeros: with 10 bytes at position 15, a 3-byte write
    // grows the string to 18 bytes and bytes 10 to 14 are zero.
    void Write(const std::string& data)
    {
        if (bytes.size() < position + data.size())
            bytes.resize(static_cast<size_t>(position) + data.size(), 0);
        bytes.replace(static_cast<size_t>(position), data.size(), data);
        position += static_cast<long long>(data.size());
    }
    // Origins 0, 1 and anything else mean begin, current and end, the order the cast to
    // CStream::EStreamOrigin below relies on.
    void Seek(int offset, int origin)
    {
        long long base = origin == 0 ? 0 : origin == 1 ? position : static_cast<long long>(bytes.size());
        if (base + offset >= 0)
            position = base + offset;
    }
};
}

TEST(CFile, BufferedReadsStayCoherentWithSeeksAndWrites)
{
    std::string path = TestSupport::TempDir() + "/mixed.bin";
    SFileModel model;
    for (int i = 0; i < 20000; ++i)
        model.bytes += static_cast<char>('a' + i % 23);
    ASSERT_TRUE(TestSupport::WriteFile(path, model.bytes.data(), model.bytes.size()));
    CFile file;
    ASSERT_EQ(file.Open(path.c_str(), false), 0);

    // Small and large reads, moves inside and outside what was read ahead, writes over read
    // bytes and past the end, one step after another, each compared with the model.
    uint32_t seed = 12345;
    // A linear congruential generator with a fixed seed, so every run takes the same steps; it
    // drops the low 8 bits because the low bits of such a generator repeat with short periods.
    auto next = [&seed](uint32_t range) {
        seed = seed * 1103515245u + 12345u;
        return (seed >> 8) % range;
    };
    for (int step = 0; step < 3000; ++step)
    {
        SCOPED_TRACE(step);
        // 0 to 3 read (40%), 4 to 6 seek (30%), 7 and 8 write (20%), and 9 checks Eof (10%).
        uint32_t kind = next(10);
        if (kind < 4)
        {
            // Kind 0 reads 5000 to 13999 bytes, beyond any read-ahead; kind 1 reads 1 to 3 bytes;
            // kinds 2 and 3 read 1 to 300 bytes.
            unsigned count = kind == 0 ? 5000 + next(9000) : 1 + next(kind == 1 ? 3 : 300);
            std::string expected;
            unsigned expectedCount = model.Read(count, expected);
            std::vector<char> out(count);
            ASSERT_EQ(file.Read(out.data(), count), expectedCount);
            ASSERT_EQ(std::string(out.data(), expectedCount), expected);
        }
        else if (kind < 7)
        {
            int origin = static_cast<int>(next(3));
            // Relative moves run from -400 to 199; moves from the beginning run from -100 to
            // 23899, so some are refused and some land past the 20000-byte end.
            int offset = static_cast<int>(next(600)) - 400;
            if (origin == 0)
                offset = static_cast<int>(next(24000)) - 100;
            model.Seek(offset, origin);
            ASSERT_EQ(file.SetPosition(static_cast<unsigned>(offset), CStream::EStreamOrigin(origin)),
                      static_cast<unsigned>(model.position));
        }
        else if (kind < 9)
        {
            // Kind 7 writes 1 to 4 bytes and kind 8 writes 1 to 5000 bytes; the letter changes
            // with the step, so bytes from one write cannot pass for bytes from another.
            std::string data(1 + next(kind == 7 ? 4 : 5000), static_cast<char>('A' + step % 26));
            model.Write(data);
            ASSERT_EQ(file.Write(&data[0], static_cast<unsigned>(data.size())), data.size());
        }
        else
        {
            ASSERT_EQ(file.Eof(), model.position >= static_cast<long long>(model.bytes.size()))
                << file.GetSize() << " " << model.bytes.size() << " " << model.position;
        }
        // The position is compared after every kind of step, not only after seeks.
        ASSERT_EQ(file.GetPosition(), static_cast<unsigned>(model.position));
    }
    EXPECT_EQ(file.GetSize(), model.bytes.size());
    file.Close();
    // After Close the disk holds exactly the model's bytes, zero-filled gaps included, so no
    // buffered write was lost or written twice.
    EXPECT_EQ(ReadText(path), model.bytes);
}

TEST(CFile, ReadingAtTheEndSeesWhatAnotherFileAppended)
{
    std::string path = TestSupport::TempDir() + "/grow.txt";
    ASSERT_TRUE(TestSupport::WriteFile(path, "one\n", 4));
    CFile reader(path.c_str(), true);
    CString line;
    reader.ReadString(line);
    EXPECT_STREQ(line, "one");
    // The reader is at the end of the 4-byte file; Eof must be asked again after the writer
    // appends, not kept from this answer.
    EXPECT_TRUE(reader.Eof());
    CFile writer(path.c_str(), false);
    writer.SetPosition(0, CStream::StreamOriginEnd);
    writer.WriteStr("two\n");
    EXPECT_FALSE(reader.Eof());
    reader.ReadString(line);
    EXPECT_STREQ(line, "two");
    EXPECT_TRUE(reader.Eof());
}

TEST(CFile, ReadingLinesEndsWhenAnotherFileCutsTheFileShort)
{
    std::string path = TestSupport::TempDir() + "/cut.txt";
    std::string text;
    for (int i = 0; i < 2000; ++i)
        text += "line " + std::to_string(i) + "\r\n";
    ASSERT_TRUE(TestSupport::WriteFile(path, text.data(), text.size()));
    CFile reader(path.c_str(), true);
    CString line;
    for (int i = 0; i < 10; ++i)
        reader.ReadString(line);
    EXPECT_STREQ(line, "line 9");
    CFile large(path.c_str(), true);
    std::vector<char> start(5000);
    // This reader stops at byte 5000, which is far past the 300 bytes the cutter leaves.
    ASSERT_EQ(large.Read(start.data(), 5000), 5000u);
    {
        CFile cutter;
        ASSERT_EQ(cutter.Create(path.c_str()), 0);
        ASSERT_EQ(cutter.Write(&text[0], 300), 300u);
    }
    // What was read ahead may still come; past it the loop must see the end.
    int calls = 0;
    // The 100000 cap stops a loop that never sees the end, so the test fails instead of hanging.
    while (!reader.Eof() && calls < 100000)
    {
        reader.ReadString(line);
        ++calls;
    }
    EXPECT_TRUE(reader.Eof());
    // Fewer than 2000 calls shows the loop stopped at the new end rather than reading the old text
    // again.
    EXPECT_LT(calls, 2000);
    // GetSize reports the new length, not the one seen when the file was opened.
    EXPECT_EQ(reader.GetSize(), 300u);

    // A large read past the new end ends the same way.
    std::vector<char> more(8192);
    EXPECT_EQ(large.Read(more.data(), 8192), 0u);
    EXPECT_TRUE(large.Eof());
}
