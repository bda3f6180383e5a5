#ifndef LWLIB_H
#define LWLIB_H

// Common ground of the procedural LightWave readers: lists, the in-memory stream, the file
// callback, envelopes and small vector helpers. Object files are read by lwo.h, scenes by lws.h.

#include <math.h>
#include <stddef.h>
#include <stdint.h>

#include "SylvarinExport.h"

// Loads a whole file (mode LWLIB_FILE_LOAD: stores the bytes and their count, returns true) or
// releases bytes an earlier load delivered (mode LWLIB_FILE_RELEASE).
typedef bool (*LWLIB_FILE_CALLBACK)(const char* name, int mode, char** data, int* size);
enum
{
    LWLIB_FILE_LOAD = 2,
    LWLIB_FILE_RELEASE = 4
};

// The readers' large blocks (file bytes, points, polygons, corners, link blocks, vertex-map rows,
// triangles). A released block of 4 KB or more is kept, up to 32 blocks and 32 MB for the whole
// process, and handed out again for a later request that it holds and that is at least two
// thirds of its size, so that a program reading object after object reuses pages it already has
// instead of taking fresh ones from the system each time. Any block from malloc may be released
// here. All threads share the kept blocks, and take no lock for them.
SYLVARIN_API void* lwlib_block_alloc(size_t size);
// The block with room for size bytes, its first used bytes kept; null (and the block left as it
// is) when there is no memory.
SYLVARIN_API void* lwlib_block_grow(void* block, size_t used, size_t size);
SYLVARIN_API void lwlib_block_free(void* block);
// Gives every kept block back to the C library, whichever thread released it.
SYLVARIN_API void lwlib_free_blocks();

// Every record kept in a list begins with its next and previous pointers; a list is a pointer
// to its head record, null when empty.
template <class T> void lwlib_list_append(T** head, T* record)
{
    if (!record)
        return;
    if (!*head)
    {
        *head = record;
        record->prev = nullptr;
        return;
    }
    T* last = *head;
    while (last->next)
        last = last->next;
    last->next = record;
    record->prev = last;
}

// Appends behind *last, a record of the list at or near its end (null: the walk starts at the
// head), and makes the record the new *last; a reader that keeps *last appends in constant time.
template <class T> void lwlib_list_append_last(T** head, T** last, T* record)
{
    if (!record)
        return;
    T* at = *last ? *last : *head;
    if (!at)
    {
        *head = record;
        record->prev = nullptr;
    }
    else
    {
        while (at->next)
            at = at->next;
        at->next = record;
        record->prev = at;
    }
    *last = record;
}

// Inserts before the first record that compares greater, so equal keys keep arrival order.
template <class T> void lwlib_list_insert_sorted(T** head, T* record, int (*compare)(const T*, const T*))
{
    if (!record)
        return;
    T* prev = nullptr;
    T* at = *head;
    while (at && compare(at, record) <= 0)
    {
        prev = at;
        at = at->next;
    }
    record->prev = prev;
    record->next = at;
    if (at)
        at->prev = record;
    if (prev)
        prev->next = record;
    else
        *head = record;
}

template <class T> void lwlib_list_free(T* first, void (*release)(T*))
{
    while (first)
    {
        T* next = first->next;
        release(first);
        first = next;
    }
}

// Read stream over borrowed bytes; the position never leaves 0 .. size.
struct LWLIB_STREAM
{
    const char* data;
    int32_t position;
    uint32_t size;
};

SYLVARIN_API LWLIB_STREAM* lwlib_stream_create(const char* data, uint32_t size);
SYLVARIN_API void lwlib_stream_free(LWLIB_STREAM* stream);
SYLVARIN_API uint32_t lwlib_stream_size(LWLIB_STREAM* stream);
SYLVARIN_API int32_t lwlib_stream_tell(LWLIB_STREAM* stream);
SYLVARIN_API bool lwlib_stream_eof(LWLIB_STREAM* stream);
// Origin 1: from the start, 2: from the position, 3: from the end. Returns the new position.
SYLVARIN_API int32_t lwlib_stream_seek(LWLIB_STREAM* stream, int64_t offset, int origin);
SYLVARIN_API int32_t lwlib_stream_read(LWLIB_STREAM* stream, void* buffer, int32_t count);

enum
{
    LWLIB_SEEK_SET = 1,
    LWLIB_SEEK_CUR = 2,
    LWLIB_SEEK_END = 3
};

// Key shapes, as the engine's envelope keys number them.
enum
{
    LWLIB_SHAPE_TCB = 0,
    LWLIB_SHAPE_HERMITE = 1,
    LWLIB_SHAPE_BEZIER = 2,
    LWLIB_SHAPE_LINEAR = 3,
    LWLIB_SHAPE_STEPPED = 4,
    LWLIB_SHAPE_BEZIER2D = 5
};

// Number of shape parameters a key keeps: four from an object file's span, and every value a
// scene key line carries after tension, continuity and bias (or all six for other shapes).
enum
{
    LWLIB_KEY_PARAMS = 6
};

struct LWLIB_KEY
{
    LWLIB_KEY* next;
    LWLIB_KEY* prev;
    float value;
    float time;
    int shape;
    float tension;
    float continuity;
    float bias;
    float param[LWLIB_KEY_PARAMS];
};

// Plug-in block: channel filter, image or pixel filter, or surface shader.
struct LWLIB_PLUGIN
{
    LWLIB_PLUGIN* next;
    LWLIB_PLUGIN* prev;
    char* ord;
    char* name;
    uint32_t flags;
    unsigned char* data;
    int data_size;
};

struct LWLIB_ENVELOPE
{
    LWLIB_ENVELOPE* next;
    LWLIB_ENVELOPE* prev;
    uint32_t index;
    uint32_t type;
    char* name;
    int nkeys;
    LWLIB_KEY* keys;
    int pre_behavior;
    int post_behavior;
    int nfilters;
    LWLIB_PLUGIN* filters;
};

SYLVARIN_API void lwlib_free_envelope(LWLIB_ENVELOPE* envelope);
SYLVARIN_API void lwo_free_plugin(LWLIB_PLUGIN* plugin);
SYLVARIN_API void lwlib_free_key(LWLIB_KEY* key);
SYLVARIN_API int lwlib_compare_keys(const LWLIB_KEY* a, const LWLIB_KEY* b);

// C:Images/x.tga becomes C:/Images/x.tga; other names stay as they are.
SYLVARIN_API void lwlib_fix_path(char** path);

// Copy of a string on the heap; null for null.
SYLVARIN_API char* lwlib_strdup(const char* text);
// ASCII case-insensitive comparison, like strcmp.
SYLVARIN_API int lwlib_stricmp(const char* a, const char* b);

SYLVARIN_API float lwlib_dot(const float* a, const float* b);
SYLVARIN_API void lwlib_cross(const float* a, const float* b, float* out);
SYLVARIN_API void lwlib_normalize(float* v);

// Inline forms of the vector operations above, for the readers' inner loops.
inline float lwlib_dot_inline(const float* a, const float* b)
{
    return a[0] * b[0] + a[1] * b[1] + a[2] * b[2];
}

inline void lwlib_cross_inline(const float* a, const float* b, float* out)
{
    float x = a[1] * b[2] - a[2] * b[1];
    float y = a[2] * b[0] - a[0] * b[2];
    float z = a[0] * b[1] - a[1] * b[0];
    out[0] = x;
    out[1] = y;
    out[2] = z;
}

inline void lwlib_normalize_inline(float* v)
{
    float length = sqrtf(lwlib_dot_inline(v, v));
    if (length > 0)
    {
        v[0] /= length;
        v[1] /= length;
        v[2] /= length;
    }
}

#endif
