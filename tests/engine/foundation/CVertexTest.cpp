/*
 * Fixes CVertex at 44 bytes with set field offsets, and checks that copy construction and
 * assignment reproduce every byte of a source filled with a known pattern.
 */
#include "CVertex.h"

#include <gtest/gtest.h>
#include <stddef.h>
#include <string.h>

using Quendral::Kernal::CVertex;

static_assert(sizeof(CVertex) == 44, "the stride of format 0x252");
static_assert(offsetof(CVertex, position) == 0 && offsetof(CVertex, normal) == 12 && offsetof(CVertex, color) == 24 &&
                  offsetof(CVertex, tex0) == 28 && offsetof(CVertex, tex1) == 36,
              "position, normal, ARGB colour, two texture coordinate pairs");

namespace
{
TEST(CVertexTest, CopiesAllElevenWords)
{
    // The i*7+1 pattern gives each of the 44 bytes a distinct value, so a dropped, reordered or
    // partly copied word shows up in memcmp.
    unsigned char bytes[sizeof(CVertex)];
    for (size_t i = 0; i < sizeof(bytes); ++i)
        bytes[i] = (unsigned char)(i * 7 + 1);
    CVertex source;
    memcpy(&source, bytes, sizeof(bytes));
    CVertex copy(source);
    EXPECT_EQ(0, memcmp(bytes, &copy, sizeof(bytes)));
    CVertex assigned;
    assigned = source;
    EXPECT_EQ(0, memcmp(bytes, &assigned, sizeof(bytes)));
}
}
