// Lists an arbitrary file as a RAR archive and extracts every member it lists, by position and
// by name, with a password (so encrypted members run through the cipher).
#include "FuzzSupport.h"
#include "RarReader.h"

#include <zlib.h>

#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

#include <string>
#include <vector>

using namespace Quendral::Kernal;

namespace
{
typedef std::vector<unsigned char> Bytes;

void Put(Bytes& b, unsigned value, int count)
{
    for (int i = 0; i < count; i++)
        b.push_back((unsigned char)(value >> (8 * i)));
}

// A block with its header CRC; a block with data carries the data's size after the header size.
Bytes Block(unsigned char type, unsigned flags, const Bytes& fields, const Bytes& data = {})
{
    bool withData = (flags & 0x8000) != 0;
    Bytes b = {0, 0, type};
    Put(b, flags, 2);
    Put(b, unsigned(7 + (withData ? 4 : 0) + fields.size()), 2);
    if (withData)
        Put(b, unsigned(data.size()), 4);
    b.insert(b.end(), fields.begin(), fields.end());
    unsigned crc = unsigned(crc32(0, b.data() + 2, unsigned(b.size() - 2)));
    b[0] = (unsigned char)crc;
    b[1] = (unsigned char)(crc >> 8);
    b.insert(b.end(), data.begin(), data.end());
    return b;
}

// A file header of format 2.0: sizes, host, CRC, time, version, method, name, attributes.
Bytes Member(const std::string& name, const Bytes& packed, unsigned unpackedSize, unsigned crc,
             unsigned char method, unsigned char host, unsigned attributes, unsigned flags = 0)
{
    Bytes fields;
    Put(fields, unpackedSize, 4);
    fields.push_back(host);
    Put(fields, crc, 4);
    Put(fields, 0x5A8E3100, 4);
    fields.push_back(20);
    fields.push_back(method);
    Put(fields, unsigned(name.size()), 2);
    Put(fields, attributes, 4);
    fields.insert(fields.end(), name.begin(), name.end());
    return Block(0x74, 0x8000 | flags, fields, packed);
}

std::string Archive(const std::vector<Bytes>& members)
{
    Bytes a = {0x52, 0x61, 0x72, 0x21, 0x1A, 0x07, 0x00};
    Bytes main = Block(0x73, 0, Bytes(6, 0));
    a.insert(a.end(), main.begin(), main.end());
    for (const Bytes& m : members)
        a.insert(a.end(), m.begin(), m.end());
    Bytes end = Block(0x7B, 0x4000, {});
    a.insert(a.end(), end.begin(), end.end());
    return std::string(a.begin(), a.end());
}
}

namespace FuzzSupport
{
void WriteSeeds(const std::string& dir)
{
    const std::string text = "Stored text of a small member.\n";
    Bytes stored(text.begin(), text.end());
    unsigned crc = unsigned(crc32(0, stored.data(), unsigned(stored.size())));
    Bytes packed;
    for (unsigned i = 0, x = 12345; i < 300; i++)
        packed.push_back((unsigned char)((x = x * 1103515245u + 12345u) >> 16));
    WriteSeed(dir, "stored.rar", Archive({Member("readme.txt", stored, unsigned(stored.size()), crc, 0x30, 0, 0x20)}));
    WriteSeed(dir, "unix-directory.rar",
              Archive({Member("docs", {}, 0, 0, 0x30, 3, 0x41ED, 0xE0),
                       Member("docs/readme.txt", stored, unsigned(stored.size()), crc, 0x30, 3, 0x81B4)}));
    WriteSeed(dir, "packed.rar",
              Archive({Member("a.bin", packed, 4096, 0, 0x33, 2, 0x20),
                       Member("b.bin", packed, 2048, 0, 0x35, 2, 0x20, 0x10)}));
}
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // The reader opens archives by path: each input goes to a file of this process's own in the
    // temporary folder, removed again before the next.
    static std::string path = std::string(getenv("TMPDIR") && *getenv("TMPDIR") ? getenv("TMPDIR") : "/tmp") +
                              "/RarReaderFuzz." + std::to_string(getpid()) + ".rar";
    FILE* f = fopen(path.c_str(), "wb");
    if (!f)
        return 0;
    fwrite(data, 1, size, f);
    fclose(f);

    RarSetStartOffset(0);
    RarEntry* list = nullptr;
    int count = RarListEntries(path.c_str(), &list);
    unsigned index = 0;
    // Each extraction walks the archive afresh: a few members are enough.
    for (RarEntry* e = list; e && index < 8; e = e->next, index++)
    {
        void* member = nullptr;
        unsigned memberSize = 0;
        if (RarExtractEntry(&member, &memberSize, index, path.c_str(), "password"))
        {
            if (memberSize != e->unpackedSize)
                __builtin_trap();
            delete[] static_cast<unsigned char*>(member);
        }
        if (index == 0 && RarExtractToMemory(&member, &memberSize, e->name, path.c_str(), nullptr))
            delete[] static_cast<unsigned char*>(member);
    }
    if ((count == 0) != (list == nullptr))
        __builtin_trap();
    RarFreeEntries(list);
    unlink(path.c_str());
    return 0;
}
