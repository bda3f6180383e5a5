#include "lwlib.h"

#include <math.h>
#include <stdlib.h>
#include <string.h>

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
