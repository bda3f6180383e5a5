/*
 * Checks that CCompression round-trips patterned data and that each bad input gives null. Compress
 * returns a new[] buffer and writes its length through its first argument. Decompress needs the
 * exact original size and also returns a new[] buffer. The caller frees both with delete[].
 */
#include "CCompression.h"

#include <gtest/gtest.h>

#include <string.h>
#include <vector>

using Quendral::Kernal::CCompression;

namespace
{
// (i × 7) % 13 repeats every 13 bytes, and i / 100 raises the level every 100 bytes, so the data
// compresses without being one repeated run. For example, i = 205 gives 1435 % 13 + 2 = 5 + 2 = 7.
std::vector<char> Pattern(unsigned size)
{
    std::vector<char> data(size);
    for (unsigned i = 0; i < size; ++i)
        data[i] = static_cast<char>((i * 7) % 13 + (i / 100));
    return data;
}
}

TEST(CCompression, RoundTrip)
{
    for (unsigned size : {1u, 1000u, 65536u})
    {
        std::vector<char> data = Pattern(size);
        uint32_t packed = 0;
        char* compressed = CCompression::Compress(&packed, data.data(), size);
        ASSERT_NE(compressed, nullptr);
        EXPECT_GT(packed, 0u);
        // Allows about 10% growth plus 32 bytes, so 1000 input bytes may pack into at most 1132.
        EXPECT_LE(packed, size + size / 10 + 32);
        char* restored = CCompression::Decompress(size, compressed, packed);
        ASSERT_NE(restored, nullptr);
        EXPECT_EQ(memcmp(restored, data.data(), size), 0);
        delete[] restored;
        delete[] compressed;
    }
}

TEST(CCompression, FailuresGiveNull)
{
    std::vector<char> data = Pattern(1000);
    uint32_t packed = 0;
    char* compressed = CCompression::Compress(&packed, data.data(), 1000);
    ASSERT_NE(compressed, nullptr);

    struct Case
    {
        const char* what;
        uint32_t outSize;
        uint32_t size;
        bool corrupt;
    };
    // The stated output size must match exactly: 999 and 1001 both fail for 1000 packed bytes.
    const Case cases[] = {
        {"size too small", 999, packed, false},
        {"size too large", 1001, packed, false},
        {"truncated", 1000, packed / 2, false},
        {"corrupt", 1000, packed, true},
        {"empty", 1000, 0, false},
    };
    for (const Case& c : cases)
    {
        // Each case copies the packed bytes afresh, so the corruption case leaves nothing behind
        // for the cases after it.
        std::vector<char> input(compressed, compressed + packed);
        // XORs every third byte from index 2 with 0x5A.
        if (c.corrupt)
            for (unsigned i = 2; i < packed; i += 3)
                input[i] = static_cast<char>(input[i] ^ 0x5A);
        char* restored = CCompression::Decompress(c.outSize, input.data(), c.size);
        EXPECT_EQ(restored, nullptr) << c.what;
        delete[] restored;
    }
    EXPECT_EQ(CCompression::Decompress(1000, nullptr, packed), nullptr);
    delete[] compressed;

    // Starts at 77 so the test can see Compress reset the size to 0 when it is given null input.
    uint32_t outSize = 77;
    EXPECT_EQ(CCompression::Compress(&outSize, nullptr, 10), nullptr);
    EXPECT_EQ(outSize, 0u);
}
