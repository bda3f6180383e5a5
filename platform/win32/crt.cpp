/*
 * Implements the run-time helpers declared in crt.h over plain byte strings. _splitpath finds the
 * part boundaries in one scan and writes each part through CopyPart, which truncates it to that
 * part's buffer size. win32_rand and win32_srand share one atomic state, so every thread advances
 * a single sequence.
 */
#include "crt.h"

#include <ctype.h>
#include <atomic>

namespace
{
// Process-wide generator state, as the Windows run-time keeps it.
std::atomic<unsigned int> g_RandState(1);

// Copies [begin, end) into out, truncated to capacity - 1 bytes and zero-terminated; a null out
// means the caller does not want that part.
void CopyPart(char* out, size_t capacity, const char* begin, const char* end)
{
    if (!out)
        return;
    size_t n = static_cast<size_t>(end - begin);
    if (n > capacity - 1)
        n = capacity - 1;
    memcpy(out, begin, n);
    out[n] = 0;
}
}

int _stricmp(const char* a, const char* b)
{
    // Bytes are read as unsigned char so tolower gets values it accepts; the loop ends at the
    // first differing folded byte or at a shared terminator.
    const unsigned char* x = reinterpret_cast<const unsigned char*>(a);
    const unsigned char* y = reinterpret_cast<const unsigned char*>(b);
    for (;; ++x, ++y)
    {
        int cx = tolower(*x);
        int cy = tolower(*y);
        if (cx != cy || !cx)
            return cx - cy;
    }
}

int _strnicmp(const char* a, const char* b, size_t count)
{
    const unsigned char* x = reinterpret_cast<const unsigned char*>(a);
    const unsigned char* y = reinterpret_cast<const unsigned char*>(b);
    for (; count; --count, ++x, ++y)
    {
        int cx = tolower(*x);
        int cy = tolower(*y);
        if (cx != cy || !cx)
            return cx - cy;
    }
    return 0;
}

void _splitpath(const char* path, char* drive, char* dir, char* fname, char* ext)
{
    if (!path)
        path = "";
    const char* p = path;
    // Any first character followed by ':' is taken as the drive: 'C:\dir\file.txt' gives drive
    // 'C:', dir '\dir\', fname 'file', ext '.txt'.
    if (p[0] && p[1] == ':')
    {
        CopyPart(drive, _MAX_DRIVE, p, p + 2);
        p += 2;
    }
    else
        CopyPart(drive, _MAX_DRIVE, p, p);

    // The directory runs to the last separator; the extension starts at the last dot after it.
    const char* lastSep = nullptr;
    const char* lastDot = nullptr;
    for (const char* q = p; *q; ++q)
    {
        if (*q == '/' || *q == '\\' || *q == ':')
        {
            lastSep = q;
            // A dot before the last separator is not an extension, so 'a.b/c' has no ext.
            lastDot = nullptr;
        }
        else if (*q == '.')
            lastDot = q;
    }
    const char* nameStart = lastSep ? lastSep + 1 : p;
    CopyPart(dir, _MAX_DIR, p, nameStart);
    const char* end = p + strlen(p);
    const char* nameEnd = lastDot ? lastDot : end;
    CopyPart(fname, _MAX_FNAME, nameStart, nameEnd);
    CopyPart(ext, _MAX_EXT, nameEnd, end);
}

int win32_rand(void)
{
    // The compare-and-swap retries with the freshly loaded state, so two threads never take the
    // same step. From seed 1 the first value is (1 * 214013 + 2531011) >> 16 = 41.
    unsigned int state = g_RandState.load(std::memory_order_relaxed);
    unsigned int next;
    do
        next = state * 214013u + 2531011u;
    while (!g_RandState.compare_exchange_weak(state, next, std::memory_order_relaxed));
    return static_cast<int>((next >> 16) & 0x7FFF);
}

void win32_srand(unsigned int seed)
{
    g_RandState.store(seed, std::memory_order_relaxed);
}
