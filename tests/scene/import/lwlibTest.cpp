/*
 * Tests lwlib's byte stream, sorted list, path, vector and block helpers with gtest. Stream cases
 * seek from a known start and expect seek's result and tell to agree. The list test checks both
 * links. Block tests release a block, request another, and compare addresses to see whether the
 * kept block came back. HeapInUse measures what released blocks keep across threads. Block tests
 * call lwlib_free_blocks first and last, so a block kept by an earlier test cannot change an
 * address comparison. Two death tests run their body in a child process: one ends the process, the
 * other runs only under the address sanitizer.
 */
#include <gtest/gtest.h>

#include <malloc.h>
#include <stdlib.h>
#include <string.h>

#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

#include "TestSupport.h"
#include "lwlib.h"

#if defined(__SANITIZE_ADDRESS__)
// Set when the address sanitizer is in use, seen through GCC's macro or Clang's __has_feature. It
// makes HeapInUse read the sanitizer's count and enables the double-release test.
#define LWLIB_TEST_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define LWLIB_TEST_ASAN 1
#endif
#endif
#ifdef LWLIB_TEST_ASAN
// The sanitizer runtime's count of the bytes the program holds.
extern "C" size_t __sanitizer_get_current_allocated_bytes();
#endif

namespace
{
// A list node for lwlib_list_insert_sorted. key is what CompareItems compares, and order records
// arrival, so the stability of equal keys can be checked.
struct Item
{
    Item* next;
    Item* prev;
    int key;
    int order;
};

// Compares rather than subtracts, so extreme keys cannot overflow into a wrong sign.
int CompareItems(const Item* a, const Item* b)
{
    return a->key > b->key ? 1 : a->key < b->key ? -1 : 0;
}

// Bytes the program has taken from the C library and not given back.
size_t HeapInUse()
{
#ifdef LWLIB_TEST_ASAN
    // Under the sanitizer, allocations go through its runtime, so its own count is read.
    return __sanitizer_get_current_allocated_bytes();
#else
    // uordblks counts bytes in use in the heap's arenas, and hblkhd counts bytes in mapped blocks.
    // Large blocks can be mapped, so both are needed.
    struct mallinfo2 info = mallinfo2();
    return info.uordblks + info.hblkhd;
#endif
}

// A fresh 10-byte stream per case, first moved to start; the result is expected to stay within
// 0..10. From 5, an offset of -0x80000000 clamps to 0. From 5, 0xFFFFFFF8 would be -8 if cut to 32
// bits, giving -3, but is expected to reach 10, so the offset must stay 64-bit. Origin 7 is
// unknown and leaves the position at 6.
TEST(lwlib, StreamSeekStaysInsideTheData)
{
    char data[10] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9};
    struct Case
    {
        int32_t start;
        int64_t offset;
        int origin;
        int32_t expected;
    } cases[] = {
        {0, 4, LWLIB_SEEK_SET, 4},          {4, 3, LWLIB_SEEK_CUR, 7},
        {0, -2, LWLIB_SEEK_END, 8},         {3, 99, LWLIB_SEEK_SET, 10},
        {3, -1, LWLIB_SEEK_SET, 0},         {5, -0x80000000LL, LWLIB_SEEK_CUR, 0},
        {5, 0xFFFFFFF8LL, LWLIB_SEEK_CUR, 10}, {6, 1, 7, 6},
    };
    for (const Case& c : cases)
    {
        LWLIB_STREAM* stream = lwlib_stream_create(data, sizeof(data));
        lwlib_stream_seek(stream, c.start, LWLIB_SEEK_SET);
        EXPECT_EQ(c.expected, lwlib_stream_seek(stream, c.offset, c.origin)) << c.start << " " << c.offset;
        EXPECT_EQ(c.expected, lwlib_stream_tell(stream));
        lwlib_stream_free(stream);
    }
}

// A null buffer gives -1 and a zero count gives 0. Reading 8 with 2 left copies those 2; buffer[0]
// being 5 shows they are the fifth and sixth bytes. eof turns true only once the last byte is
// read.
TEST(lwlib, StreamReadCopiesWhatRemains)
{
    char data[6] = {1, 2, 3, 4, 5, 6};
    LWLIB_STREAM* stream = lwlib_stream_create(data, sizeof(data));
    char buffer[8] = {0};
    EXPECT_EQ(-1, lwlib_stream_read(stream, nullptr, 2));
    EXPECT_EQ(0, lwlib_stream_read(stream, buffer, 0));
    EXPECT_EQ(4, lwlib_stream_read(stream, buffer, 4));
    EXPECT_FALSE(lwlib_stream_eof(stream));
    EXPECT_EQ(2, lwlib_stream_read(stream, buffer, 8));
    EXPECT_EQ(5, buffer[0]);
    EXPECT_TRUE(lwlib_stream_eof(stream));
    EXPECT_EQ(0, lwlib_stream_read(stream, buffer, 8));
    EXPECT_EQ(6, lwlib_stream_tell(stream));
    lwlib_stream_free(stream);
}

// Keys 2,1,2,3,1, arriving as orders 0..4, must come out as orders 1,4,0,2,3. Each equal key goes
// after those already in the list, and the walk also checks prev links and the null after five
// nodes.
TEST(lwlib, SortedInsertKeepsArrivalOrderOfEqualKeys)
{
    Item items[5] = {{nullptr, nullptr, 2, 0}, {nullptr, nullptr, 1, 1}, {nullptr, nullptr, 2, 2},
                     {nullptr, nullptr, 3, 3}, {nullptr, nullptr, 1, 4}};
    Item* head = nullptr;
    for (Item& item : items)
        lwlib_list_insert_sorted(&head, &item, CompareItems);
    int expected[5] = {1, 4, 0, 2, 3};
    Item* at = head;
    for (int i = 0; i < 5; ++i, at = at->next)
    {
        ASSERT_NE(nullptr, at);
        EXPECT_EQ(expected[i], at->order);
        if (i > 0)
        {
            EXPECT_EQ(expected[i - 1], at->prev->order);
        }
    }
    EXPECT_EQ(nullptr, at);
}

// A colon right after the device name gets a slash, and strings without one are unchanged. The
// result is released with free, so a rewritten string must come from the C library. A null pointer
// stays null.
TEST(lwlib, FixPathRewritesDevicePathsOnly)
{
    struct Case
    {
        const char* in;
        const char* out;
    } cases[] = {
        {"C:Images/x.tga", "C:/Images/x.tga"},
        {"Images/x.tga", "Images/x.tga"},
        {"C:", "C:/"},
        {"C", "C"},
        {"", ""},
    };
    for (const Case& c : cases)
    {
        char* path = lwlib_strdup(c.in);
        lwlib_fix_path(&path);
        EXPECT_STREQ(c.out, path);
        free(path);
    }
    char* none = nullptr;
    lwlib_fix_path(&none);
    EXPECT_EQ(nullptr, none);
}

// A zero vector is expected to stay zero after normalizing rather than turn into something else.
TEST(lwlib, VectorHelpers)
{
    float x[3] = {1, 0, 0}, y[3] = {0, 1, 0}, out[3];
    lwlib_cross(x, y, out);
    EXPECT_FLOAT_EQ(1, out[2]);
    EXPECT_FLOAT_EQ(0, lwlib_dot(x, y));
    float v[3] = {3, 0, 4};
    lwlib_normalize(v);
    EXPECT_FLOAT_EQ(0.6f, v[0]);
    EXPECT_FLOAT_EQ(0.8f, v[2]);
    float zero[3] = {0, 0, 0};
    lwlib_normalize(zero);
    EXPECT_EQ(0, zero[0]);
}

// A released 256 KB block is kept and returned for a 200 KB request, all of which may be written.
// 8 KB and 512 KB requests get other blocks.
TEST(lwlib, ReleasedBlocksAreHandedOutAgain)
{
    lwlib_free_blocks();
    const size_t kb = 1024;
    unsigned char* large = (unsigned char*)lwlib_block_alloc(256 * kb);
    ASSERT_NE(nullptr, large);
    memset(large, 1, 256 * kb);
    lwlib_block_free(large);
    // A request the kept block holds gets it back, and all of the request may be written.
    unsigned char* again = (unsigned char*)lwlib_block_alloc(200 * kb);
    EXPECT_EQ(large, again);
    memset(again, 2, 200 * kb);
    // A far smaller one does not take it.
    lwlib_block_free(again);
    void* small = lwlib_block_alloc(8 * kb);
    EXPECT_NE((void*)large, small);
    lwlib_block_free(small);
    // Nor does a larger one.
    void* larger = lwlib_block_alloc(512 * kb);
    EXPECT_NE((void*)large, larger);
    lwlib_block_free(larger);
    lwlib_free_blocks();
}

// Each case writes used bytes of i*7, grows to size, and expects min(used, size) of them kept. The
// cases are a malloc block, growth to 300000, shrinking 5000 to 4000, an empty block, and equal
// sizes. A grown block is released with lwlib_block_free even when it began with malloc.
TEST(lwlib, GrowingBlocksKeepTheirBytes)
{
    struct Case
    {
        bool fromMalloc;   // a block of the C library rather than one handed out here
        size_t used, size;
    } cases[] = {{true, 100, 20000}, {false, 5000, 300000}, {false, 5000, 4000}, {false, 0, 6000}, {true, 64, 64}};
    for (const Case& c : cases)
    {
        // An empty case still asks for one byte, so a zero-byte request cannot yield null and fail
        // the assert.
        unsigned char* block =
            (unsigned char*)(c.fromMalloc ? malloc(c.used ? c.used : 1) : lwlib_block_alloc(c.used ? c.used : 1));
        ASSERT_NE(nullptr, block);
        for (size_t i = 0; i < c.used; ++i)
            block[i] = (unsigned char)(i * 7);
        unsigned char* grown = (unsigned char*)lwlib_block_grow(block, c.used, c.size);
        ASSERT_NE(nullptr, grown);
        size_t kept = c.used < c.size ? c.used : c.size;
        for (size_t i = 0; i < kept; ++i)
            ASSERT_EQ((unsigned char)(i * 7), grown[i]) << c.used << " " << c.size << " " << i;
        // Writing all size bytes checks that the grown block is really that large.
        memset(grown, 3, c.size);
        lwlib_block_free(grown);
    }
    // Growing null with nothing used acts as a fresh request, and releasing null is expected to be
    // harmless.
    unsigned char* fresh = (unsigned char*)lwlib_block_grow(nullptr, 0, 10000);
    ASSERT_NE(nullptr, fresh);
    memset(fresh, 4, 10000);
    lwlib_block_free(fresh);
    lwlib_block_free(nullptr);
    lwlib_free_blocks();
}

// A large model's arrays are written whole as it is read: fresh blocks of several megabytes are
// asked for on huge pages, or each 4 KB page would cost a fault of its own, again at every load
// of a block too large to keep. Small blocks are left to the C library as they come.
TEST(lwlib, LargeFreshBlocksAreAskedForOnHugePages)
{
    if (!TestSupport::CanAskForHugePages())
        GTEST_SKIP() << "this kernel has no huge pages to ask for";
    const size_t mb = 1u << 20;
    struct Case
    {
        size_t size;
        bool huge;
    } cases[] = {{40 * mb, true}, {6 * mb, true}, {64 * 1024, false}};
    for (const Case& c : cases)
    {
        lwlib_free_blocks();
        unsigned char* block = (unsigned char*)lwlib_block_alloc(c.size);
        ASSERT_NE(nullptr, block);
        bool middle = false;
        // Only the page under the block's middle byte is checked.
        TestSupport::HugePageBytes(block + c.size / 2, &middle);
        EXPECT_EQ(c.huge, middle) << c.size;
        memset(block, 6, c.size);
        EXPECT_EQ(6, block[c.size - 1]);
        lwlib_block_free(block);
    }
    lwlib_free_blocks();
}

// A kept block is handed out only to a request no larger than it and not far smaller. 200 of 256
// KB (0.78) and 3000 of 4096 KB (0.73) take it; 2048 of 4096 (0.5) and 100 of 256 do not. An 8 KB
// block is not handed out again even for 5 KB.
TEST(lwlib, KeptBlocksGoOnlyToRequestsNearTheirSize)
{
    const size_t kb = 1024;
    struct Case
    {
        size_t kept, asked;
        bool handedOut;
    } cases[] = {
        {256 * kb, 256 * kb, true},   {256 * kb, 200 * kb, true},  {4096 * kb, 3000 * kb, true},
        {4096 * kb, 1100 * kb, false}, {4096 * kb, 2048 * kb, false}, {256 * kb, 100 * kb, false},
        {256 * kb, 300 * kb, false},   {8 * kb, 5 * kb, false},
    };
    for (const Case& c : cases)
    {
        // Emptied first, so the only kept block is the one just released.
        lwlib_free_blocks();
        void* kept = lwlib_block_alloc(c.kept);
        ASSERT_NE(nullptr, kept);
        lwlib_block_free(kept);
        unsigned char* block = (unsigned char*)lwlib_block_alloc(c.asked);
        ASSERT_NE(nullptr, block);
        EXPECT_EQ(c.handedOut, block == kept) << c.kept / kb << " KB kept, " << c.asked / kb << " KB asked";
        memset(block, 5, c.asked);
        lwlib_block_free(block);
    }
    lwlib_free_blocks();
}

// Worker threads that each release large blocks and stay alive: what they keep together is
// bounded, and a call on another thread gives all of it back.
TEST(lwlib, KeptBlocksAreBoundedAcrossThreadsAndAllGivenBack)
{
    // Eight threads release 5 MB and 2.5 MB each, 60 MB in all. At most 33 MB and at least one 5
    // MB block may stay kept. After one lwlib_free_blocks call from the main thread, under 1 MB
    // may remain.
    lwlib_free_blocks();
    const int kThreads = 8;
    const size_t kBlock = 5u << 20;
    // Measured after kept blocks are emptied, so only this test's blocks count.
    size_t before = HeapInUse();
    std::mutex mutex;
    std::condition_variable changed;
    int released = 0;
    bool finish = false;
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back([&] {
            void* a = lwlib_block_alloc(kBlock);
            void* b = lwlib_block_alloc(kBlock / 2);
            if (a)
                memset(a, 1, kBlock);
            lwlib_block_free(a);
            lwlib_block_free(b);
            std::unique_lock<std::mutex> lock(mutex);
            ++released;
            changed.notify_all();
            // Threads stay blocked until finish, so nothing that ends with a thread can return
            // their blocks before the measurement. wait releases the mutex while blocked.
            changed.wait(lock, [&] { return finish; });
        });
    {
        std::unique_lock<std::mutex> lock(mutex);
        // Measurement waits until every thread has released both blocks.
        changed.wait(lock, [&] { return released == kThreads; });
    }
    size_t kept = HeapInUse() - before;
    EXPECT_LE(kept, (size_t)(33u << 20)) << "threads released " << kThreads * (kBlock + kBlock / 2) / (1 << 20)
                                          << " MB";
    EXPECT_GE(kept, kBlock);
    lwlib_free_blocks();
    size_t left = HeapInUse() - before;
    EXPECT_LT(left, (size_t)(1u << 20));
    {
        std::lock_guard<std::mutex> lock(mutex);
        finish = true;
    }
    changed.notify_all();
    // Joined only after finish is set, or the threads would wait forever.
    for (std::thread& thread : threads)
        thread.join();
    lwlib_free_blocks();
}

// Blocks released from a destructor of static storage and from an exit handler, after the
// process has begun to end, still go where they belong.
struct SExitHolder
{
    void* block;
    // Runs during static destruction after exit. It releases, requests again, empties the keep,
    // and then requests once more, so the allocator must still work after its keep was emptied at
    // exit.
    ~SExitHolder()
    {
        lwlib_block_free(block);
        void* again = lwlib_block_alloc(1u << 20);
        lwlib_block_free(again);
        lwlib_free_blocks();
        lwlib_block_free(lwlib_block_alloc(64u << 10));
    }
};

// Registered with atexit before holder is built, so it runs after holder's destructor.
void ReleaseAtExit()
{
    lwlib_block_free(lwlib_block_alloc(2u << 20));
    lwlib_free_blocks();
}

// The threadsafe style re-runs the binary for the child. The worker's block is released on another
// thread before exit(0). The empty pattern accepts any output, so only exit code 0 matters.
TEST(lwlib, BlocksReleasedWhileTheProcessEnds)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            atexit(ReleaseAtExit);
            static SExitHolder holder = {lwlib_block_alloc(1u << 20)};
            std::thread worker([] { lwlib_block_free(lwlib_block_alloc(3u << 20)); });
            worker.join();
            lwlib_block_free(lwlib_block_alloc(4u << 20));
            exit(0);
        },
        ::testing::ExitedWithCode(0), "");
}

#ifdef LWLIB_TEST_ASAN
// The child releases one block twice and must die with output containing "released twice".
TEST(lwlib, DoubleReleaseIsReported)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_DEATH(
        {
            void* block = lwlib_block_alloc(64u << 10);
            lwlib_block_free(block);
            lwlib_block_free(block);
        },
        "released twice");
}
#endif
}
