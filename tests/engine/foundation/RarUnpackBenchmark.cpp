// Throughput of member extraction (decoder, cipher where used, CRC-32) on the largest member of
// the shared archives, in bytes of unpacked output per second.
#include "RarReader.h"

#include <benchmark/benchmark.h>

#include <sys/stat.h>

#include <string>

using namespace Quendral::Kernal;

namespace
{
void Extract(benchmark::State& state, const char* archive, const char* name)
{
    std::string path = std::string(QUENDRAL_TESTDATA_DIR) + "/rar/" + archive;
    struct stat st;
    if (stat(path.c_str(), &st) != 0)
    {
        state.SkipWithError("no RAR test data");
        return;
    }
    RarSetStartOffset(0);
    unsigned total = 0;
    for (auto _ : state)
    {
        void* data = nullptr;
        unsigned size = 0;
        if (!RarExtractToMemory(&data, &size, name, path.c_str(), nullptr))
        {
            state.SkipWithError("extraction failed");
            return;
        }
        total += size;
        delete[] static_cast<unsigned char*>(data);
    }
    state.SetBytesProcessed(int64_t(total));
}
}

BENCHMARK_CAPTURE(Extract, AudioMode, "v20-audio.rar", "BoatModernEnglish.wav");
BENCHMARK_CAPTURE(Extract, LzBest, "v20-methods.rar", "p5.bin");

BENCHMARK_MAIN();
