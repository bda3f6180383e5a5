#ifndef QUENDRAL_RARUNPACK_H
#define QUENDRAL_RARUNPACK_H

// RAR 2.0 decompression, the decoder half of the RAR reader. Like the reader it keeps its state
// in process-wide variables, so one extraction runs at a time and a solid member continues the
// window, tables and distance history of the member decoded before it.

namespace Quendral
{
namespace Kernal
{
const unsigned RarWindowSize = 0x100000;
const unsigned RarWindowMask = RarWindowSize - 1;

// The member the reader hands to the decoder. Set before RarUnpack20; the decoder fills in
// outputSize and broken.
struct RarUnpackMember
{
    unsigned unpackedSize;
    // The member continues the solid stream of the one before (no reset, no table read).
    bool solidContinue;
    // Where the member's bytes go (room for unpackedSize bytes); null when the member is
    // decoded only to build up the window.
    unsigned char* output;
    unsigned outputSize;
    // Set when the packed data ran out before the member was complete.
    bool broken;
};

extern RarUnpackMember g_RarUnpackMember;

// Supplied by the reader: up to count packed bytes of the current member, decrypted when the
// member is encrypted. Answers the bytes read, 0 at the end of the member's data, -1 on error.
int RarReadPacked(void* buffer, unsigned count);

// Decodes g_RarUnpackMember into the 1 MiB window and its output.
void RarUnpack20(unsigned char* window);
}
}

#endif
