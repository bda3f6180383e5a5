#include "lwlib.h"

#include <malloc.h>
#include <math.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/mman.h>

#include <atomic>

#if defined(__SANITIZE_ADDRESS__)
#define LWLIB_POISON 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define LWLIB_POISON 1
#endif
#endif
#ifdef LWLIB_POISON
#include <sanitizer/asan_interface.h>
#endif

namespace
{
// Kept blocks are poisoned under AddressSanitizer, so that a use after release still shows; a
// block handed out is open only as far as it was asked for.
void Poison(void* block, size_t size)
{
#ifdef LWLIB_POISON
    ASAN_POISON_MEMORY_REGION(block, size);
#endif
}

void Unpoison(void* block, size_t size)
{
#ifdef LWLIB_POISON
    ASAN_UNPOISON_MEMORY_REGION(block, size);
#endif
}

const size_t kSmallestBlock = 4096;
// Fresh blocks this large are asked for on huge pages: each 4 KB page of a block written whole
// would otherwise cost a fault of its own.
const size_t kHugePage = 2u << 20;
const int kBlockSlots = 32;
const size_t kKeptBytes = 32u << 20;

// The kept blocks of the whole process, shared by all threads without a lock: a slot holds a
// block's address (null when empty, kBusy while one thread fills it) and its size. A block is
// taken by swapping its address for null, so each kept block goes to one taker only. Every
// object here is constant-initialised and trivially destructible: no destructor runs at exit,
// and a release from any destructor or exit handler finds the slots as they were.
struct SSlot
{
    std::atomic<void*> data;
    std::atomic<size_t> size;
};

SSlot g_Slots[kBlockSlots];
// One past the highest slot filled so far: the searches look no further.
std::atomic<int> g_SlotsUsed;
// The bytes of the kept blocks, charged before a block goes into a slot and given back after
// it has left one, so it never counts less than the slots hold.
std::atomic<size_t> g_KeptBytes;

void* const kBusy = &g_KeptBytes;

// The largest block handed out for a request: at most half as large again.
size_t Largest(size_t size)
{
    return size + size / 2;
}

bool Charge(size_t size)
{
    size_t kept = g_KeptBytes.load(std::memory_order_relaxed);
    do
    {
        if (kept + size > kKeptBytes)
            return false;
    } while (!g_KeptBytes.compare_exchange_weak(kept, kept + size, std::memory_order_relaxed));
    return true;
}

// Empties a slot that held the given block; false when another thread took it first.
bool Empty(int slot, void* data)
{
    return g_Slots[slot].data.compare_exchange_strong(data, nullptr, std::memory_order_acquire);
}

// Releases a block taken out of a slot to the C library.
void Drop(void* data)
{
    size_t size = malloc_usable_size(data);
    Unpoison(data, size);
    free(data);
    g_KeptBytes.fetch_sub(size, std::memory_order_relaxed);
}

// Drops the smallest kept block smaller than size; false when there is none.
bool DropSmaller(size_t size)
{
    for (;;)
    {
        int smallest = -1;
        void* data = nullptr;
        size_t least = size;
        int used = g_SlotsUsed.load(std::memory_order_acquire);
        for (int i = 0; i < used; ++i)
        {
            void* at = g_Slots[i].data.load(std::memory_order_acquire);
            if (!at || at == kBusy)
                continue;
            size_t s = g_Slots[i].size.load(std::memory_order_relaxed);
            if (s < least)
            {
                least = s;
                smallest = i;
                data = at;
            }
        }
        if (smallest < 0)
            return false;
        if (Empty(smallest, data))
        {
            Drop(data);
            return true;
        }
    }
}

void Give(void* data);

// Advises the huge pages that fit inside a block not yet written; the rest keeps small pages.
void* AdviseHugePages(void* block, size_t size)
{
    if (!block || size < 2 * kHugePage)
        return block;
    uintptr_t start = ((uintptr_t)block + kHugePage - 1) & ~(uintptr_t)(kHugePage - 1);
    uintptr_t end = ((uintptr_t)block + size) & ~(uintptr_t)(kHugePage - 1);
    if (end > start)
        madvise((void*)start, end - start, MADV_HUGEPAGE);
    return block;
}

void* Take(size_t size)
{
    if (size < kSmallestBlock)
        return malloc(size ? size : 1);
    // The smallest kept block that holds the request and is not far larger.
    size_t largest = Largest(size);
    for (int attempt = 0; attempt < 4; ++attempt)
    {
        int best = -1;
        void* data = nullptr;
        size_t fit = 0;
        int used = g_SlotsUsed.load(std::memory_order_acquire);
        for (int i = 0; i < used; ++i)
        {
            void* at = g_Slots[i].data.load(std::memory_order_acquire);
            if (!at || at == kBusy)
                continue;
            size_t s = g_Slots[i].size.load(std::memory_order_relaxed);
            if (s >= size && s <= largest && (best < 0 || s < fit))
            {
                best = i;
                data = at;
                fit = s;
            }
        }
        if (best < 0)
            break;
        if (!Empty(best, data))
            continue;
        // The slot may have been emptied and filled again between the two reads; the block's
        // own size decides.
        size_t real = malloc_usable_size(data);
        g_KeptBytes.fetch_sub(real, std::memory_order_relaxed);
        if (real >= size && real <= largest)
        {
            Unpoison(data, size);
            return data;
        }
        Unpoison(data, real);
        Give(data);
    }
    return AdviseHugePages(malloc(size), size);
}

#ifdef LWLIB_POISON
// A kept block is poisoned whole, and a block handed out or from malloc is open at its start:
// a block released while it is kept was released twice.
void CheckRelease(void* data)
{
    if (!__asan_address_is_poisoned(data))
        return;
    fprintf(stderr, "lwlib_block_free: block %p released twice\n", data);
    __sanitizer_print_stack_trace();
    abort();
}
#endif

void Give(void* data)
{
    if (!data)
        return;
#ifdef LWLIB_POISON
    CheckRelease(data);
#endif
    size_t size = malloc_usable_size(data);
    if (size < kSmallestBlock || size > kKeptBytes)
    {
        free(data);
        return;
    }
    // Over the limits, the smallest blocks go: kept ones smaller than this, else this one.
    while (!Charge(size))
        if (!DropSmaller(size))
        {
            free(data);
            return;
        }
    Poison(data, size);
    for (;;)
    {
        for (int i = 0; i < kBlockSlots; ++i)
        {
            void* expected = nullptr;
            if (g_Slots[i].data.compare_exchange_strong(expected, kBusy, std::memory_order_relaxed))
            {
                g_Slots[i].size.store(size, std::memory_order_relaxed);
                g_Slots[i].data.store(data, std::memory_order_release);
                int used = g_SlotsUsed.load(std::memory_order_relaxed);
                while (used < i + 1 && !g_SlotsUsed.compare_exchange_weak(used, i + 1, std::memory_order_release))
                {
                }
                return;
            }
        }
        if (!DropSmaller(size))
            break;
    }
    Unpoison(data, size);
    free(data);
    g_KeptBytes.fetch_sub(size, std::memory_order_relaxed);
}
}

void* lwlib_block_alloc(size_t size)
{
    return Take(size);
}

void* lwlib_block_grow(void* block, size_t used, size_t size)
{
    if (!block)
        return Take(size);
    if (malloc_usable_size(block) >= size)
    {
        Unpoison(block, size);
        return block;
    }
    void* grown = Take(size);
    if (!grown)
        return nullptr;
    memcpy(grown, block, used < size ? used : size);
    Give(block);
    return grown;
}

void lwlib_block_free(void* block)
{
    Give(block);
}

void lwlib_free_blocks()
{
    for (int i = 0; i < kBlockSlots; ++i)
    {
        void* data = g_Slots[i].data.load(std::memory_order_acquire);
        if (data && data != kBusy && Empty(i, data))
            Drop(data);
    }
}

LWLIB_STREAM* lwlib_stream_create(const char* data, uint32_t size)
{
    LWLIB_STREAM* stream = (LWLIB_STREAM*)calloc(1, sizeof(LWLIB_STREAM));
    if (!stream)
        return nullptr;
    stream->data = data;
    // Positions are signed 32-bit; larger blocks are read as far as a position reaches.
    stream->size = size > 0x7FFFFFFFu ? 0x7FFFFFFFu : size;
    return stream;
}

void lwlib_stream_free(LWLIB_STREAM* stream)
{
    free(stream);
}

uint32_t lwlib_stream_size(LWLIB_STREAM* stream)
{
    return stream ? stream->size : 0;
}

int32_t lwlib_stream_tell(LWLIB_STREAM* stream)
{
    return stream ? stream->position : 0;
}

bool lwlib_stream_eof(LWLIB_STREAM* stream)
{
    return !stream || (uint32_t)stream->position >= stream->size;
}

int32_t lwlib_stream_seek(LWLIB_STREAM* stream, int64_t offset, int origin)
{
    if (!stream)
        return 0;
    int64_t position = stream->position;
    if (origin == LWLIB_SEEK_SET)
        position = offset;
    else if (origin == LWLIB_SEEK_CUR)
        position += offset;
    else if (origin == LWLIB_SEEK_END)
        position = (int64_t)stream->size + offset;
    // Never before the start, never past the end.
    if (position < 0)
        position = 0;
    if (position > (int64_t)stream->size)
        position = stream->size;
    stream->position = (int32_t)position;
    return stream->position;
}

int32_t lwlib_stream_read(LWLIB_STREAM* stream, void* buffer, int32_t count)
{
    if (!stream || !buffer)
        return -1;
    if (count <= 0)
        return 0;
    int64_t remain = (int64_t)stream->size - stream->position;
    int64_t n = count < remain ? count : remain;
    if (n <= 0)
        return 0;
    memcpy(buffer, stream->data + stream->position, (size_t)n);
    stream->position += (int32_t)n;
    return (int32_t)n;
}

void lwlib_free_key(LWLIB_KEY* key)
{
    free(key);
}

void lwo_free_plugin(LWLIB_PLUGIN* plugin)
{
    if (!plugin)
        return;
    free(plugin->ord);
    free(plugin->name);
    free(plugin->data);
    free(plugin);
}

void lwlib_free_envelope(LWLIB_ENVELOPE* envelope)
{
    if (!envelope)
        return;
    free(envelope->name);
    lwlib_list_free(envelope->keys, lwlib_free_key);
    lwlib_list_free(envelope->filters, lwo_free_plugin);
    free(envelope);
}

int lwlib_compare_keys(const LWLIB_KEY* a, const LWLIB_KEY* b)
{
    if (a->time > b->time)
        return 1;
    if (!(a->time < b->time))
        return 0;
    return -1;
}

void lwlib_fix_path(char** path)
{
    if (!path || !*path)
        return;
    char* old = *path;
    // Only a drive letter and colon followed by more text is a device path.
    if (old[0] == 0 || old[1] != ':')
        return;
    size_t length = strlen(old);
    char* fixed = (char*)malloc(length + 2);
    if (!fixed)
        return;
    fixed[0] = old[0];
    fixed[1] = ':';
    fixed[2] = '/';
    memcpy(fixed + 3, old + 2, length - 1);
    free(old);
    *path = fixed;
}

char* lwlib_strdup(const char* text)
{
    if (!text)
        return nullptr;
    size_t length = strlen(text) + 1;
    char* copy = (char*)malloc(length);
    if (copy)
        memcpy(copy, text, length);
    return copy;
}

int lwlib_stricmp(const char* a, const char* b)
{
    for (;; ++a, ++b)
    {
        int ca = (unsigned char)*a, cb = (unsigned char)*b;
        if (ca >= 'A' && ca <= 'Z')
            ca += 'a' - 'A';
        if (cb >= 'A' && cb <= 'Z')
            cb += 'a' - 'A';
        if (ca != cb)
            return ca - cb;
        if (!ca)
            return 0;
    }
}

float lwlib_dot(const float* a, const float* b)
{
    return lwlib_dot_inline(a, b);
}

void lwlib_cross(const float* a, const float* b, float* out)
{
    lwlib_cross_inline(a, b, out);
}

void lwlib_normalize(float* v)
{
    lwlib_normalize_inline(v);
}
