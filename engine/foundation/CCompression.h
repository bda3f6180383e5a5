#ifndef QUENDRAL_CCOMPRESSION_H
#define QUENDRAL_CCOMPRESSION_H

#include "QuendralExport.h"

#include <stdint.h>

namespace Quendral
{
namespace Kernal
{
// Whole-buffer zlib compression. Returned buffers come from new[] and the caller frees
// them with delete[].
class QUENDRAL_API CCompression
{
public:
    // Compresses at level 9 into a buffer of size + size / 10 + 32 bytes and stores the
    // compressed length in *outSize. Null, with *outSize 0, when zlib fails.
    static char* Compress(uint32_t* outSize, char* data, uint32_t size);
    // Restores exactly outSize bytes. Null when the data is corrupt or does not give
    // exactly outSize bytes.
    static char* Decompress(uint32_t outSize, char* data, uint32_t size);
};
}
}

#endif
