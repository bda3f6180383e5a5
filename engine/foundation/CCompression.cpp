/*
 * Wraps zlib's one-shot compress2 and uncompress calls, each returning a new[] buffer or null.
 * Decompress needs the original length from the caller, because the compressed bytes alone do not
 * give it.
 */
#include "CCompression.h"

#include <zlib.h>

namespace Quendral
{
namespace Kernal
{
char* CCompression::Compress(uint32_t* outSize, char* data, uint32_t size)
{
    if (outSize)
        *outSize = 0;
    if (!outSize || (!data && size))
        return nullptr;
    // For size 1000 this gives 1000 + 100 + 32 = 1132 bytes. The bound is kept in 64 bits, so one
    // beyond 32 bits is refused rather than wrapped.
    uint64_t capacity = static_cast<uint64_t>(size) + static_cast<uint64_t>(size * 0.1) + 32;
    if (capacity > 0xFFFFFFFFu)
        return nullptr;
    char* buffer = new char[capacity];
    uLongf length = static_cast<uLongf>(capacity);
    if (compress2(reinterpret_cast<Bytef*>(buffer), &length, reinterpret_cast<const Bytef*>(data), size, 9) != Z_OK)
    {
        delete[] buffer;
        return nullptr;
    }
    *outSize = static_cast<uint32_t>(length);
    return buffer;
}

char* CCompression::Decompress(uint32_t outSize, char* data, uint32_t size)
{
    if (!data || !size)
        return nullptr;
    char* buffer = new char[outSize ? outSize : 1];
    uLongf length = outSize;
    if (uncompress(reinterpret_cast<Bytef*>(buffer), &length, reinterpret_cast<const Bytef*>(data), size) != Z_OK ||
        length != outSize)
    {
        delete[] buffer;
        return nullptr;
    }
    return buffer;
}
}
}
