/*
 * Runs one table of byte strings through ReadString, on a memory buffer and on a disk file, and
 * compares the lines. A line ends at CRLF, LF, a lone CR or a NUL, and a terminator at the very
 * end adds no empty line. Lines that end near or run past 4096 bytes check that the disk file's
 * buffered reads join correctly.
 */
#include "CDataBuffer.h"
#include "CFile.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

using Quendral::Kernal::CDataBuffer;
using Quendral::Kernal::CFile;
using Quendral::Kernal::CStream;
using Quendral::Kernal::CString;

namespace
{
struct LineCase
{
    std::string bytes;
    std::vector<std::string> lines;
};

// Reads lines until the end, as callers do: by Eof, not by the result.
std::vector<std::string> ReadAll(CStream& stream)
{
    std::vector<std::string> lines;
    CString line;
    while (!stream.Eof())
    {
        unsigned n = stream.ReadString(line);
        // The result is the length of the line without its terminator.
        EXPECT_EQ(n, line.Size());
        lines.push_back(std::string(line));
    }
    // Once at the end, ReadString returns 0.
    EXPECT_EQ(stream.ReadString(line), 0u);
    return lines;
}

const std::vector<LineCase>& LineCases()
{
    // With 4095 x's before "\r\n", the CR is byte 4096 and the LF byte 4097, so the pair straddles
    // a 4096-byte boundary.
    static const std::vector<LineCase> cases = {
        {"ab\r\ncd", {"ab", "cd"}},
        {"ab\ncd", {"ab", "cd"}},
        {"\r\n\r\n", {"", ""}},
        {"\n\n", {"", ""}},
        {"ab\rcd", {"ab", "cd"}},
        {"{\n}\n", {"{", "}"}},
        {"x\r", {"x"}},
        {std::string("a\0b", 3), {"a", "b"}},
        {"last", {"last"}},
        // Line ends on and across the edges of a file's read buffer, and a line longer than it.
        {std::string(4095, 'x') + "\r\ny", {std::string(4095, 'x'), "y"}},
        {std::string(4095, 'x') + "\rz\r", {std::string(4095, 'x'), "z"}},
        {std::string(4096, 'x') + "\r\n\n", {std::string(4096, 'x'), ""}},
        {std::string(10000, 'q') + "\nr", {std::string(10000, 'q'), "r"}},
    };
    return cases;
}
}

TEST(CStream, LinesFromMemory)
{
    for (const LineCase& c : LineCases())
    {
        std::vector<char> bytes(c.bytes.begin(), c.bytes.end());
        CDataBuffer buffer(bytes.data(), static_cast<unsigned>(bytes.size()), false);
        EXPECT_EQ(ReadAll(buffer), c.lines) << c.bytes;
    }
    CDataBuffer empty;
    CString line("keep");
    // An empty buffer returns 0 and leaves the line as it was.
    EXPECT_EQ(empty.ReadString(line), 0u);
    EXPECT_STREQ(line, "keep");
}

TEST(CStream, LinesFromDisk)
{
    std::string path = TestSupport::TempDir() + "/lines.txt";
    for (const LineCase& c : LineCases())
    {
        ASSERT_TRUE(TestSupport::WriteFile(path, c.bytes.data(), c.bytes.size()));
        CFile file(path.c_str(), true);
        EXPECT_EQ(ReadAll(file), c.lines) << c.bytes;
    }
}
