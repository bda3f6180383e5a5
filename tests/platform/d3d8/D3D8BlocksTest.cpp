// Pixel memory: large blocks kept for reuse once freed, within a bound, until trimmed.
#include <d3d8_blocks.h>

#include <gtest/gtest.h>

#include <stdint.h>
#include <string.h>

namespace
{
const size_t MB = size_t(1) << 20;

TEST(D3D8Blocks, FreedLargeBlocksServeTheNextOfTheirSizeUntilTrimmed)
{
    D3D8GL_TrimBlocks();
    ASSERT_EQ(D3D8GL_KeptBlockBytes(), 0u);

    // Small blocks are the heap's and never kept.
    void* small = D3D8GL_AllocateBlock(D3D8GL_LargeBlockBytes - 1);
    ASSERT_NE(small, nullptr);
    D3D8GL_FreeBlock(small, D3D8GL_LargeBlockBytes - 1);
    EXPECT_EQ(D3D8GL_KeptBlockBytes(), 0u);

    // A large block starts on a huge-page boundary; freed, it is the next block of its size
    // (rounded to 4 KB pages), with what it held, and no block of another size.
    const size_t bytes = 4 * MB + 100;
    unsigned char* block = static_cast<unsigned char*>(D3D8GL_AllocateBlock(bytes));
    ASSERT_NE(block, nullptr);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(block) % D3D8GL_LargeBlockBytes, 0u);
    memset(block, 0x5A, bytes);
    D3D8GL_FreeBlock(block, bytes);
    EXPECT_EQ(D3D8GL_KeptBlockBytes(), 4 * MB + 4096);
    void* other = D3D8GL_AllocateBlock(6 * MB);
    ASSERT_NE(other, nullptr);
    EXPECT_NE(other, block);
    EXPECT_EQ(D3D8GL_KeptBlockBytes(), 4 * MB + 4096);
    unsigned char* again = static_cast<unsigned char*>(D3D8GL_AllocateBlock(4 * MB + 4000));
    EXPECT_EQ(again, block);
    EXPECT_EQ(again[bytes - 1], 0x5A);
    EXPECT_EQ(D3D8GL_KeptBlockBytes(), 0u);
    D3D8GL_FreeBlock(again, 4 * MB + 4000);
    D3D8GL_FreeBlock(other, 6 * MB);
    EXPECT_EQ(D3D8GL_KeptBlockBytes(), 10 * MB + 4096);

    D3D8GL_TrimBlocks();
    EXPECT_EQ(D3D8GL_KeptBlockBytes(), 0u);
    D3D8GL_FreeBlock(nullptr, 8 * MB);
    EXPECT_EQ(D3D8GL_KeptBlockBytes(), 0u);
}

// However many blocks a burst frees, the bytes kept stay within the bound: the oldest go first,
// and a block larger than the bound is never kept.
TEST(D3D8Blocks, KeptBytesStayWithinTheBound)
{
    D3D8GL_TrimBlocks();
    const size_t size = (D3D8GL_KeptBlockLimit / 3 / 4096 + 1) * 4096;
    void* blocks[3];
    for (void*& block : blocks)
    {
        block = D3D8GL_AllocateBlock(size);
        ASSERT_NE(block, nullptr);
    }
    void* huge = D3D8GL_AllocateBlock(D3D8GL_KeptBlockLimit + 4096);
    ASSERT_NE(huge, nullptr);
    for (void* block : blocks)
        D3D8GL_FreeBlock(block, size);
    EXPECT_EQ(D3D8GL_KeptBlockBytes(), 2 * size);
    D3D8GL_FreeBlock(huge, D3D8GL_KeptBlockLimit + 4096);
    EXPECT_EQ(D3D8GL_KeptBlockBytes(), 2 * size);
    // The two kept are the newest, given back newest first.
    EXPECT_EQ(D3D8GL_AllocateBlock(size), blocks[2]);
    EXPECT_EQ(D3D8GL_AllocateBlock(size), blocks[1]);
    EXPECT_EQ(D3D8GL_KeptBlockBytes(), 0u);
    D3D8GL_FreeBlock(blocks[2], size);
    D3D8GL_FreeBlock(blocks[1], size);

    // The newest freed is kept even where an older, larger one has to go for it.
    void* big = D3D8GL_AllocateBlock(D3D8GL_KeptBlockLimit);
    void* smaller = D3D8GL_AllocateBlock(size);
    D3D8GL_FreeBlock(big, D3D8GL_KeptBlockLimit);
    EXPECT_EQ(D3D8GL_KeptBlockBytes(), D3D8GL_KeptBlockLimit);
    D3D8GL_FreeBlock(smaller, size);
    EXPECT_EQ(D3D8GL_KeptBlockBytes(), size);
    EXPECT_EQ(D3D8GL_AllocateBlock(size), smaller);
    D3D8GL_FreeBlock(smaller, size);
    D3D8GL_TrimBlocks();

    // Many small large blocks: never more kept than the bound allows, and all of it trimmed.
    void* many[40];
    for (void*& block : many)
        block = D3D8GL_AllocateBlock(D3D8GL_LargeBlockBytes);
    for (void* block : many)
        D3D8GL_FreeBlock(block, D3D8GL_LargeBlockBytes);
    EXPECT_GT(D3D8GL_KeptBlockBytes(), 0u);
    EXPECT_LE(D3D8GL_KeptBlockBytes(), D3D8GL_KeptBlockLimit);
    D3D8GL_TrimBlocks();
    EXPECT_EQ(D3D8GL_KeptBlockBytes(), 0u);
}
} // namespace
