/*
 * Checks CDataBuffer, a CStream over a memory block supplied by the caller. Seeking clamps to the
 * block, and reads and writes stop at its end. Open rejects a null or empty block and leaves the
 * current block and position unchanged. An owned block is freed once, when it is replaced, and
 * reopening with the block already held keeps it.
 */
#include "CDataBuffer.h"

#include <gtest/gtest.h>

#include <string.h>

using Quendral::Kernal::CDataBuffer;
using Quendral::Kernal::CStream;

namespace
{
// SetPosition takes an unsigned offset, so negative offsets travel as their wrapped value: Neg(−2)
// is 0xFFFFFFFE.
unsigned Neg(int v)
{
    return static_cast<unsigned>(v);
}
}

TEST(CDataBuffer, SeekClampsInUnsignedArithmetic)
{
    unsigned char bytes[10] = {};
    CDataBuffer buffer(bytes, sizeof(bytes), false);
    struct Step
    {
        unsigned offset;
        CStream::EStreamOrigin origin;
        unsigned position;
    };
    // Traced from 4: current −2 gives 2; end −3 gives 7; end +5 gives 15, clamped to 10. End −16
    // wraps to a huge unsigned value and clamps to 10, not 0; current −5 from 2 does the same. An
    // unknown origin leaves the 10 the buffer already had.
    const Step steps[] = {
        {4, CStream::StreamOriginBegin, 4},    {Neg(-2), CStream::StreamOriginCurrent, 2},
        {Neg(-3), CStream::StreamOriginEnd, 7}, {5, CStream::StreamOriginEnd, 10},
        {Neg(-16), CStream::StreamOriginEnd, 10}, {20, CStream::StreamOriginBegin, 10},
        {2, CStream::StreamOriginBegin, 2},    {Neg(-5), CStream::StreamOriginCurrent, 10},
        {0, CStream::StreamOriginEnd, 10},     {3, CStream::EStreamOrigin(7), 10},
    };
    for (const Step& s : steps)
    {
        EXPECT_EQ(buffer.SetPosition(s.offset, s.origin), s.position) << static_cast<int>(s.offset);
        EXPECT_EQ(buffer.GetPosition(), s.position);
    }
}

TEST(CDataBuffer, ReadAndWriteStopAtTheEnd)
{
    unsigned char bytes[10];
    for (int i = 0; i < 10; ++i)
        bytes[i] = static_cast<unsigned char>(i);
    CDataBuffer buffer(bytes, sizeof(bytes), false);
    unsigned char out[8] = {};
    buffer.SetPosition(6, CStream::StreamOriginBegin);
    // From position 6 only 4 of the 8 requested bytes remain, so Read returns 4 and stops at 10.
    EXPECT_EQ(buffer.Read(out, 8), 4u);
    EXPECT_EQ(out[0], 6);
    EXPECT_EQ(out[3], 9);
    EXPECT_EQ(buffer.GetPosition(), 10u);
    EXPECT_EQ(buffer.Read(out, 8), 0u);
    EXPECT_TRUE(buffer.Eof());
    EXPECT_EQ(buffer.Read(nullptr, 4), 0u);

    unsigned char in[5] = {0xA0, 0xA1, 0xA2, 0xA3, 0xA4};
    buffer.SetPosition(8, CStream::StreamOriginBegin);
    // From position 8 only 2 of the 5 bytes fit; byte 7 before the write position is left alone.
    EXPECT_EQ(buffer.Write(in, 5), 2u);
    EXPECT_EQ(bytes[7], 7);
    EXPECT_EQ(bytes[8], 0xA0);
    EXPECT_EQ(bytes[9], 0xA1);
    EXPECT_EQ(buffer.Write(nullptr, 1), 0u);
}

TEST(CDataBuffer, OpenRefusesEmptyBlocksAndKeepsTheOld)
{
    unsigned char bytes[4] = {1, 2, 3, 4};
    CDataBuffer buffer;
    EXPECT_TRUE(buffer.Eof());
    EXPECT_EQ(buffer.GetSize(), 0u);
    // Open returns 0 on success and 1 on failure.
    EXPECT_EQ(buffer.Open(bytes, 4, false), 0);
    buffer.SetPosition(2, CStream::StreamOriginBegin);
    EXPECT_EQ(buffer.Open(nullptr, 4, false), 1);
    EXPECT_EQ(buffer.Open(bytes, 0, false), 1);
    EXPECT_EQ(buffer.GetSize(), 4u);
    EXPECT_EQ(buffer.GetPosition(), 2u);
    buffer.Close();
    // A second Close must do nothing.
    buffer.Close();
    EXPECT_EQ(buffer.GetSize(), 0u);
    EXPECT_TRUE(buffer.Eof());
}

TEST(CDataBuffer, OwnedBlockIsFreedOnceAndReopenKeepsIt)
{
    unsigned char* block = new unsigned char[6];
    memcpy(block, "abcdef", 6);
    // Passing true hands the block to the buffer, which frees it.
    CDataBuffer* buffer = new CDataBuffer(block, 6, true);
    // Opening the block already held must not free it.
    EXPECT_EQ(buffer->Open(block, 3, true), 0);
    char out[3];
    EXPECT_EQ(buffer->Read(out, 3), 3u);
    EXPECT_EQ(memcmp(out, "abc", 3), 0);
    // Replacing it frees the owned block (the sanitizer reports a leak otherwise).
    unsigned char other[2] = {0, 0};
    EXPECT_EQ(buffer->Open(other, 2, false), 0);
    // Release returns the remaining reference count, and 0 means the buffer was destroyed.
    EXPECT_EQ(buffer->Release(), 0u);
}
