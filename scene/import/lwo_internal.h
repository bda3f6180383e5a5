#ifndef LWO_INTERNAL_H
#define LWO_INTERNAL_H

// Reading state the object reader's sources share. Process-wide: one object file is read at a
// time, and only the lwo_ functions touch it.

#include "lwo.h"

extern LWLIB_STREAM* g_lwo_stream;
extern LWLIB_FILE_CALLBACK g_lwo_callback;
extern LWLIB_MODEL* g_lwo_object;
// End of the data the primitives may read (the innermost chunk or sub-chunk being read).
extern int64_t g_lwo_limit;
// Set when a primitive found fewer bytes than it needed; the missing bytes read as zero.
extern bool g_lwo_short;

// Narrows the read limit to an end (never widens it) for the life of the scope.
class CLwoLimit
{
public:
    explicit CLwoLimit(int64_t end) : m_Saved(g_lwo_limit)
    {
        if (end < g_lwo_limit)
            g_lwo_limit = end;
    }
    ~CLwoLimit() { g_lwo_limit = m_Saved; }
    CLwoLimit(const CLwoLimit&) = delete;
    CLwoLimit& operator=(const CLwoLimit&) = delete;

private:
    int64_t m_Saved;
};

// Bytes left before the read limit.
int64_t lwo_remaining();
// Copies the bytes left before the read limit; null when there are none.
unsigned char* lwo_read_rest(int* size);

// Walks sub-chunks (U4 identifier, U2 length) that start before loop_end and whose header fits
// before the read limit, handing each one to handle(id, length, end of its data) with reads
// limited to its data, then moving to its end. Every step advances by the six header bytes at
// least, so no length can hold the walk in place.
template <class F> void lwo_walk_subchunks(int64_t loop_end, F handle)
{
    while (lwo_tell() < loop_end && lwo_tell() + 6 <= g_lwo_limit && lwo_remaining() >= 6)
    {
        uint32_t id = lwo_read_u4();
        uint32_t length = lwo_read_u2();
        int64_t stop = (int64_t)lwo_tell() + length;
        if (stop > g_lwo_limit)
            stop = g_lwo_limit;
        {
            CLwoLimit limit(stop);
            handle(id, length, stop);
        }
        lwo_seek(stop, LWLIB_SEEK_SET);
    }
}

#endif
