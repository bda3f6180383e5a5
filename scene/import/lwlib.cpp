#include "lwlib.h"

#include <malloc.h>
#include <math.h>
#include <stdlib.h>
#include <string.h>

#include <mutex>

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

class CBlockCache
{
public:
    ~CBlockCache()
    {
        Clear();
        std::lock_guard<std::mutex> lock(m_Lock);
        m_Closed = true;
    }

    void* Take(size_t size)
    {
        if (size < kSmallestBlock)
            return malloc(size ? size : 1);
        {
            std::lock_guard<std::mutex> lock(m_Lock);
            // The smallest kept block that holds the request, unless it is far larger.
            int best = -1;
            for (int i = 0; i < m_Count; ++i)
                if (m_Blocks[i].size >= size && (best < 0 || m_Blocks[i].size < m_Blocks[best].size))
                    best = i;
            if (best >= 0 && m_Blocks[best].size <= 4 * size + (64u << 10))
            {
                void* data = m_Blocks[best].data;
                m_Bytes -= m_Blocks[best].size;
                m_Blocks[best] = m_Blocks[--m_Count];
                Unpoison(data, size);
                return data;
            }
        }
        return malloc(size);
    }

    void Give(void* data)
    {
        if (!data)
            return;
        size_t size = malloc_usable_size(data);
        if (size < kSmallestBlock || size > kKeptBytes)
        {
            free(data);
            return;
        }
        std::unique_lock<std::mutex> lock(m_Lock);
        if (m_Closed)
        {
            lock.unlock();
            free(data);
            return;
        }
        Poison(data, size);
        m_Blocks[m_Count++] = {data, size};
        m_Bytes += size;
        // Over the limits, the smallest blocks go.
        void* drop[kBlockSlots + 1];
        int ndrop = 0;
        while (m_Count > kBlockSlots || m_Bytes > kKeptBytes)
        {
            int smallest = 0;
            for (int i = 1; i < m_Count; ++i)
                if (m_Blocks[i].size < m_Blocks[smallest].size)
                    smallest = i;
            Unpoison(m_Blocks[smallest].data, m_Blocks[smallest].size);
            drop[ndrop++] = m_Blocks[smallest].data;
            m_Bytes -= m_Blocks[smallest].size;
            m_Blocks[smallest] = m_Blocks[--m_Count];
        }
        lock.unlock();
        for (int i = 0; i < ndrop; ++i)
            free(drop[i]);
    }

    void Clear()
    {
        SBlock blocks[kBlockSlots + 1];
        int count;
        {
            std::lock_guard<std::mutex> lock(m_Lock);
            count = m_Count;
            memcpy(blocks, m_Blocks, sizeof(SBlock) * (size_t)count);
            m_Count = 0;
            m_Bytes = 0;
        }
        for (int i = 0; i < count; ++i)
        {
            Unpoison(blocks[i].data, blocks[i].size);
            free(blocks[i].data);
        }
    }

private:
    std::mutex m_Lock;
    SBlock m_Blocks[kBlockSlots + 1] = {};
    int m_Count = 0;
    size_t m_Bytes = 0;
    // After exit's destruction of the cache, released blocks go straight back.
    bool m_Closed = false;
};

CBlockCache g_BlockCache;
}

void* lwlib_block_alloc(size_t size)
{
    return g_BlockCache.Take(size);
}

void* lwlib_block_grow(void* block, size_t used, size_t size)
{
    if (!block)
        return g_BlockCache.Take(size);
    if (malloc_usable_size(block) >= size)
    {
        Unpoison(block, size);
        return block;
    }
    void* grown = g_BlockCache.Take(size);
    if (!grown)
        return nullptr;
    memcpy(grown, block, used < size ? used : size);
    g_BlockCache.Give(block);
    return grown;
}

void lwlib_block_free(void* block)
{
    g_BlockCache.Give(block);
}

void lwlib_free_blocks()
{
    g_BlockCache.Clear();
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
