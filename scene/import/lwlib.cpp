#include "lwlib.h"

#include <malloc.h>
#include <math.h>
#include <stdlib.h>
#include <string.h>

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
const int kBlockSlots = 32;
const size_t kKeptBytes = 32u << 20;

struct SBlock
{
    void* data;
    size_t size;
};

// Each thread keeps its own blocks, so the readers take no lock. The record is trivially
// destructible and outlives the thread's destructors; a guard object gives the blocks back when
// the thread (or the process) ends, and releases after that go straight to the C library.
struct SBlockCache
{
    SBlock blocks[kBlockSlots + 1];
    int count;
    size_t bytes;
    bool closed;
};

thread_local SBlockCache t_Cache;

void ClearCache(SBlockCache& cache)
{
    for (int i = 0; i < cache.count; ++i)
    {
        Unpoison(cache.blocks[i].data, cache.blocks[i].size);
        free(cache.blocks[i].data);
    }
    cache.count = 0;
    cache.bytes = 0;
}

struct CBlockCacheGuard
{
    ~CBlockCacheGuard()
    {
        ClearCache(t_Cache);
        t_Cache.closed = true;
    }
};

// The calling thread's cache, its guard set up on first use.
SBlockCache& Cache()
{
    static thread_local CBlockCacheGuard guard;
    (void)guard;
    return t_Cache;
}

void* Take(size_t size)
{
    if (size < kSmallestBlock)
        return malloc(size ? size : 1);
    SBlockCache& cache = Cache();
    // The smallest kept block that holds the request, unless it is far larger.
    int best = -1;
    for (int i = 0; i < cache.count; ++i)
        if (cache.blocks[i].size >= size && (best < 0 || cache.blocks[i].size < cache.blocks[best].size))
            best = i;
    if (best >= 0 && cache.blocks[best].size <= 4 * size + (64u << 10))
    {
        void* data = cache.blocks[best].data;
        cache.bytes -= cache.blocks[best].size;
        cache.blocks[best] = cache.blocks[--cache.count];
        Unpoison(data, size);
        return data;
    }
    return malloc(size);
}

void Give(void* data)
{
    if (!data)
        return;
    size_t size = malloc_usable_size(data);
    SBlockCache& cache = t_Cache;
    if (size < kSmallestBlock || size > kKeptBytes || cache.closed)
    {
        free(data);
        return;
    }
    Cache();
    Poison(data, size);
    cache.blocks[cache.count++] = {data, size};
    cache.bytes += size;
    // Over the limits, the smallest blocks go.
    while (cache.count > kBlockSlots || cache.bytes > kKeptBytes)
    {
        int smallest = 0;
        for (int i = 1; i < cache.count; ++i)
            if (cache.blocks[i].size < cache.blocks[smallest].size)
                smallest = i;
        Unpoison(cache.blocks[smallest].data, cache.blocks[smallest].size);
        free(cache.blocks[smallest].data);
        cache.bytes -= cache.blocks[smallest].size;
        cache.blocks[smallest] = cache.blocks[--cache.count];
    }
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
    ClearCache(t_Cache);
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
