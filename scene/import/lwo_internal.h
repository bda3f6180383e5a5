#ifndef LWO_INTERNAL_H
#define LWO_INTERNAL_H

// Reading state the object reader's sources share. Process-wide: one object file is read at a
// time, and only the lwo_ functions touch it.

#include <string.h>

#include "lwo.h"

extern LWLIB_STREAM* g_lwo_stream;
extern LWLIB_FILE_CALLBACK g_lwo_callback;
extern LWLIB_MODEL* g_lwo_object;
// End of the data the primitives may read (the innermost chunk or sub-chunk being read).
extern int64_t g_lwo_limit;
// The read limit cut to the stream's size; 0 without a stream. Changes with g_lwo_limit.
extern int64_t g_lwo_end;
// Set when a primitive found fewer bytes than it needed; the missing bytes read as zero.
extern bool g_lwo_short;

// Narrows the read limit to an end (never widens it) for the life of the scope.
class CLwoLimit
{
public:
    explicit CLwoLimit(int64_t end) : m_Saved(g_lwo_limit), m_SavedEnd(g_lwo_end)
    {
        if (end < g_lwo_limit)
            g_lwo_limit = end;
        if (end < g_lwo_end)
            g_lwo_end = end;
    }
    ~CLwoLimit()
    {
        g_lwo_limit = m_Saved;
        g_lwo_end = m_SavedEnd;
    }
    CLwoLimit(const CLwoLimit&) = delete;
    CLwoLimit& operator=(const CLwoLimit&) = delete;

private:
    int64_t m_Saved;
    int64_t m_SavedEnd;
};

// Bytes left before the read limit.
inline int64_t lwo_remaining()
{
    if (!g_lwo_stream)
        return 0;
    int64_t left = g_lwo_end - g_lwo_stream->position;
    return left > 0 ? left : 0;
}

// Reads count bytes up to the read limit; the bytes that are not there read as zero and set
// g_lwo_short.
void lwo_read_bytes(unsigned char* buffer, int count);

// The next n bytes of the current stream when they all lie before the read limit (the position
// moves past them), else null and the position stays.
inline const unsigned char* lwo_next_bytes(int n)
{
    LWLIB_STREAM* stream = g_lwo_stream;
    if (!stream || (int64_t)stream->position + n > g_lwo_end)
        return nullptr;
    const unsigned char* at = (const unsigned char*)stream->data + stream->position;
    stream->position += n;
    return at;
}

// The primitives, read straight from the loaded bytes; at the read limit they fall back to
// lwo_read_bytes. lwo_read_u1 and its kin are these, exported.
inline unsigned int lwo_next_u1()
{
    if (const unsigned char* b = lwo_next_bytes(1))
        return b[0];
    unsigned char b[1];
    lwo_read_bytes(b, 1);
    return b[0];
}

inline unsigned int lwo_next_u2()
{
    const unsigned char* b = lwo_next_bytes(2);
    unsigned char slow[2];
    if (!b)
    {
        lwo_read_bytes(slow, 2);
        b = slow;
    }
    return (unsigned int)b[0] << 8 | b[1];
}

inline uint32_t lwo_next_u4()
{
    const unsigned char* b = lwo_next_bytes(4);
    unsigned char slow[4];
    if (!b)
    {
        lwo_read_bytes(slow, 4);
        b = slow;
    }
    return (uint32_t)b[0] << 24 | (uint32_t)b[1] << 16 | (uint32_t)b[2] << 8 | b[3];
}

inline float lwo_next_f4()
{
    uint32_t bits = lwo_next_u4();
    float value;
    memcpy(&value, &bits, sizeof(value));
    return value;
}

// Two bytes, or four when the first is 0xFF (the low 24 bits are the index).
inline uint32_t lwo_next_vx()
{
    if (LWLIB_STREAM* stream = g_lwo_stream)
    {
        int64_t left = g_lwo_end - stream->position;
        const unsigned char* b = (const unsigned char*)stream->data + stream->position;
        if (left >= 2 && b[0] != 0xFF)
        {
            stream->position += 2;
            return (uint32_t)b[0] << 8 | b[1];
        }
        if (left >= 4)
        {
            stream->position += 4;
            return (uint32_t)b[1] << 16 | (uint32_t)b[2] << 8 | b[3];
        }
    }
    unsigned int first = lwo_next_u1();
    if (first == 0xFF)
    {
        unsigned char b[3];
        lwo_read_bytes(b, 3);
        return (uint32_t)b[0] << 16 | (uint32_t)b[1] << 8 | b[2];
    }
    return first << 8 | lwo_next_u1();
}
// Copies the bytes left before the read limit; null when there are none.
unsigned char* lwo_read_rest(int* size);

// Reads values of the current stream straight from the loaded bytes up to the read limit, for
// the readers of long runs of points, polygons and map entries. Each read reports whether the
// whole value was there; Commit moves the stream to where the cursor stopped.
class CLwoCursor
{
public:
    CLwoCursor()
    {
        LWLIB_STREAM* stream = g_lwo_stream;
        m_Start = stream ? (const unsigned char*)stream->data : nullptr;
        m_At = m_Start ? m_Start + stream->position : nullptr;
        int64_t end = stream ? g_lwo_end : 0;
        m_End = m_Start && end > stream->position ? m_Start + end : m_At;
    }
    int64_t Left() const { return m_End - m_At; }
    bool U2(unsigned int* value)
    {
        if (Left() < 2)
            return false;
        *value = (unsigned int)m_At[0] << 8 | m_At[1];
        m_At += 2;
        return true;
    }
    bool VX(uint32_t* value)
    {
        int64_t left = Left();
        if (left >= 2 && m_At[0] != 0xFF)
        {
            *value = (uint32_t)m_At[0] << 8 | m_At[1];
            m_At += 2;
            return true;
        }
        if (left < 4)
            return false;
        *value = (uint32_t)m_At[1] << 16 | (uint32_t)m_At[2] << 8 | m_At[3];
        m_At += 4;
        return true;
    }
    // Only where Left() says the four bytes are there.
    float F4()
    {
        uint32_t bits = (uint32_t)m_At[0] << 24 | (uint32_t)m_At[1] << 16 | (uint32_t)m_At[2] << 8 | m_At[3];
        m_At += 4;
        float value;
        memcpy(&value, &bits, sizeof(value));
        return value;
    }
    void Skip(int64_t count) { m_At += count; }
    void Commit() const
    {
        if (g_lwo_stream && m_Start)
            g_lwo_stream->position = (int32_t)(m_At - m_Start);
    }

private:
    const unsigned char* m_Start;
    const unsigned char* m_At;
    const unsigned char* m_End;
};

// Walks sub-chunks (U4 identifier, U2 length) that start before loop_end and whose header fits
// before the read limit, handing each one to handle(id, length, end of its data) with reads
// limited to its data, then moving to its end. Every step advances by the six header bytes at
// least, so no length can hold the walk in place.
template <class F> void lwo_walk_subchunks(int64_t loop_end, F handle)
{
    while (lwo_tell() < loop_end && lwo_tell() + 6 <= g_lwo_limit && lwo_remaining() >= 6)
    {
        uint32_t id = lwo_next_u4();
        uint32_t length = lwo_next_u2();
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
