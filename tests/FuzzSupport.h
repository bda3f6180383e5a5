#ifndef QUENDRAL_FUZZ_SUPPORT_H
#define QUENDRAL_FUZZ_SUPPORT_H

// What every fuzz entry point shares with the replay program that runs it without libFuzzer.
#include <stddef.h>
#include <stdint.h>
#include <stdio.h>

#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);

namespace FuzzSupport
{
// Each target writes its seed inputs, made by the tests' fixture writers, into dir (which
// exists); a target whose seeds are all stored in the repository writes none.
void WriteSeeds(const std::string& dir);
// Writes one seed file into dir.
inline void WriteSeed(const std::string& dir, const std::string& name, const std::string& bytes)
{
    FILE* f = fopen((dir + "/" + name).c_str(), "wb");
    if (!f)
        return;
    fwrite(bytes.data(), 1, bytes.size(), f);
    fclose(f);
}
}

#endif
