// Feeds arbitrary packed data to the RAR 2.0 decoder: one member, optionally followed by a
// second one that continues its solid stream.
//
// Input: unpacked sizes of both members (2 bytes each, in units of 4 bytes), a flag byte
// (1: second member present, 2: it continues the stream, 4: the first member is only decoded
// into the window), the packed size of the first member (2 bytes), then the packed data.
#include "FuzzSupport.h"
#include "RarUnpack.h"

#include <stdint.h>
#include <stdlib.h>
#include <string.h>

#include <string>
#include <vector>

using namespace Quendral::Kernal;

namespace
{
const uint8_t* s_Data;
size_t s_Left;
std::vector<unsigned char> s_Window(RarWindowSize);

void Decode(const uint8_t* packed, size_t packedSize, unsigned unpackedSize, bool solid,
            bool keep)
{
    s_Data = packed;
    s_Left = packedSize;
    std::vector<unsigned char> output(unpackedSize + 1);
    RarUnpackMember& m = g_RarUnpackMember;
    m.unpackedSize = unpackedSize;
    m.solidContinue = solid;
    m.output = keep ? output.data() : nullptr;
    RarUnpack20(s_Window.data());
    if (m.outputSize > unpackedSize || (!keep && m.outputSize != 0))
        abort();
}
}

namespace Quendral
{
namespace Kernal
{
int RarReadPacked(void* buffer, unsigned count)
{
    size_t n = count < s_Left ? count : s_Left;
    memcpy(buffer, s_Data, n);
    s_Data += n;
    s_Left -= n;
    return int(n);
}
}
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 7)
        return 0;
    unsigned size1 = (data[0] | (data[1] << 8)) * 4u;
    unsigned size2 = (data[2] | (data[3] << 8)) * 4u;
    unsigned flags = data[4];
    size_t split = data[5] | (data[6] << 8);
    data += 7;
    size -= 7;
    if (!(flags & 1) || split > size)
        split = size;
    Decode(data, split, size1, false, !(flags & 4));
    if (flags & 1)
        Decode(data + split, size - split, size2, (flags & 2) != 0, true);
    return 0;
}

namespace FuzzSupport
{
// Headers of each form ahead of the same pseudo-random packed bytes.
void WriteSeeds(const std::string& dir)
{
    std::string packed;
    for (unsigned i = 0, x = 777; i < 2000; i++)
        packed.push_back(char((x = x * 1103515245u + 12345u) >> 16));
    const struct
    {
        const char* name;
        unsigned char header[7];
    } seeds[] = {
        {"one-member", {0x00, 0x04, 0, 0, 0, 0, 0}},
        {"two-members", {0x00, 0x02, 0x00, 0x02, 1, 0xE8, 0x03}},
        {"solid-pair", {0x00, 0x02, 0x00, 0x02, 3, 0xE8, 0x03}},
        {"window-only-first", {0x00, 0x02, 0x00, 0x02, 7, 0xE8, 0x03}},
    };
    for (const auto& seed : seeds)
        WriteSeed(dir, seed.name, std::string((const char*)seed.header, 7) + packed);
}
}
