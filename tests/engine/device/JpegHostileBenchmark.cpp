// The dearest JPEG files of at most 100 KB that the reader accepts, with the hostile forms it
// refuses: arithmetic-coded 4096 x 4096 files (progressive colour and grey, one scan), claims at
// the decoder's memory bound (colour of one scan, grey and colour progressive) and at its bound on
// passes over the blocks (32 scans of grey), a 32-scan grey claim of 7000 x 7000 padded after its
// end to 100,000 bytes. Each file is loaded in a process of its own, so that its peak memory is
// its own, once into an image array of the reader's own and once through the shared buffers the
// device loads into: result, CPU time (user and system), page faults and peak resident growth.
#include "ImageFixtures.h"
#include "TextureImage.h"

#include <math.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>
#include <vector>

namespace
{
typedef std::vector<unsigned char> Bytes;

std::vector<uint32_t> Noise(unsigned count, unsigned seed)
{
    std::vector<uint32_t> pixels(count);
    for (unsigned i = 0; i < count; ++i)
        pixels[i] = 0xFF000000u | ((i + seed) * 2654435761u >> 8);
    return pixels;
}

Bytes Coded(unsigned size, unsigned components, const std::vector<uint32_t>& pixels, unsigned scans,
            bool arithmetic)
{
    ImageFixtures::JpegCoding coding;
    coding.quality = 90;
    coding.scans = scans;
    coding.arithmetic = arithmetic;
    return ImageFixtures::JpegBytes(size, size, components, pixels, coding);
}

Bytes Flat(unsigned components, unsigned scans)
{
    return Coded(4096, components, std::vector<uint32_t>(4096u * 4096u, 0xFF3080C0u), scans, true);
}

size_t ScanStart(const Bytes& jpeg)
{
    for (size_t i = 0; i + 3 < jpeg.size(); ++i)
        if (jpeg[i] == 0xFF && jpeg[i + 1] == 0xDA)
            return i + 2 + (jpeg[i + 2] << 8) + jpeg[i + 3];
    return 0;
}

// The file claiming a square of about this many pixels for each byte of its data.
Bytes Claim(const Bytes& jpeg, double pixelsPerByte)
{
    double pixels = static_cast<double>(jpeg.size() - ScanStart(jpeg)) * pixelsPerByte;
    unsigned side = static_cast<unsigned>(sqrt(pixels)) / 16 * 16;
    return ImageFixtures::WithClaimedSize(jpeg, side, side);
}

Bytes Bomb()
{
    Bytes jpeg = ImageFixtures::WithClaimedSize(Coded(32, 1, Noise(32 * 32, 1), 32, false), 7000, 7000);
    return ImageFixtures::WithTrailingBytes(jpeg, 100000 - jpeg.size());
}

struct SForm
{
    const char* name;
    Bytes (*make)();
};

// The claims sit just inside the bounds: a little more and each is refused.
const SForm Forms[] = {
    {"arith-progressive-colour-4096", [] { return Flat(3, 1); }},
    {"arith-progressive-grey-4096", [] { return Flat(1, 1); }},
    {"arith-one-scan-colour-4096", [] { return Flat(3, 0); }},
    {"colour-one-scan-memory-bound", [] { return Claim(Coded(340, 3, Noise(340 * 340, 1), 0, false), 250); }},
    {"grey-progressive-memory-bound", [] { return Claim(Coded(400, 1, Noise(400 * 400, 7), 1, false), 168); }},
    {"colour-progressive-memory-bound", [] { return Claim(Coded(220, 3, Noise(220 * 220, 5), 1, false), 144); }},
    {"grey-32-scans-passes-bound", [] { return Claim(Coded(2048, 1, Noise(2048 * 2048, 3), 32, false), 63); }},
    {"grey-32-scans-claims-7000-padded", Bomb},
};

double Seconds(const timeval& from, const timeval& to)
{
    return (to.tv_sec - from.tv_sec) + (to.tv_usec - from.tv_usec) / 1e6;
}

// One load in this process; prints its figures.
int LoadOnce(const char* path, const char* mode)
{
    rusage before;
    getrusage(RUSAGE_SELF, &before);
    unsigned w = 0, h = 0;
    bool loaded = false;
    uint32_t* pixels = nullptr;
    if (strcmp(mode, "array") == 0)
        loaded = Quendral::Kernal::LoadTextureToMemory(path, &pixels, &w, &h) == 0;
    else
        loaded = Quendral::Kernal::LoadColorAndAlphaShared(path, nullptr, &w, &h) != nullptr;
    rusage after;
    getrusage(RUSAGE_SELF, &after);
    double user = Seconds(before.ru_utime, after.ru_utime);
    double system = Seconds(before.ru_stime, after.ru_stime);
    printf("  %-7s %-8s %5u x %-5u cpu %6.3f s (user %6.3f, system %6.3f)  faults %6ld  peak +%6.1f MB\n", mode,
           loaded ? "loaded" : "refused", w, h, user + system, user, system, after.ru_minflt - before.ru_minflt,
           (after.ru_maxrss - before.ru_maxrss) / 1024.0);
    ::operator delete(pixels);
    return 0;
}
}

int main(int argc, char** argv)
{
    if (argc == 4 && strcmp(argv[1], "--load") == 0)
        return LoadOnce(argv[2], argv[3]);
    char pattern[] = "/tmp/jpeghostileXXXXXX";
    if (mkdtemp(pattern) == nullptr)
        return 1;
    std::string dir = pattern;
    int failed = 0;
    for (const SForm& form : Forms)
    {
        if (argc > 1)
        {
            bool wanted = false;
            for (int i = 1; i < argc; ++i)
                wanted = wanted || strcmp(argv[i], form.name) == 0;
            if (!wanted)
                continue;
        }
        Bytes data = form.make();
        std::string path = dir + "/" + form.name + ".jpg";
        FILE* file = fopen(path.c_str(), "wb");
        if (file == nullptr || fwrite(data.data(), 1, data.size(), file) != data.size() || fclose(file) != 0)
            return 1;
        printf("%-34s file %6.1f KB\n", form.name, data.size() / 1024.0);
        fflush(stdout);
        for (const char* mode : {"array", "shared"})
        {
            pid_t child = fork();
            if (child == 0)
            {
                execl("/proc/self/exe", argv[0], "--load", path.c_str(), mode, static_cast<char*>(nullptr));
                _exit(127);
            }
            int status = 0;
            if (child < 0 || waitpid(child, &status, 0) != child || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
            {
                printf("%s: failed with status %d\n", form.name, status);
                failed = 1;
            }
            fflush(stdout);
        }
        remove(path.c_str());
    }
    rmdir(dir.c_str());
    return failed;
}
