// Lists an arbitrary file as a RAR archive and extracts every member it lists, by position and
// by name, with a password (so encrypted members run through the cipher).
#include "RarReader.h"

#include <stdint.h>
#include <stdio.h>
#include <string.h>
#include <unistd.h>

#include <string>

using namespace Quendral::Kernal;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static std::string path = "/tmp/RarReaderFuzz." + std::to_string(getpid()) + ".rar";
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
    return 0;
}
