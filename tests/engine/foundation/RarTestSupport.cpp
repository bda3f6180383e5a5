/*
 * Supplies the table of known archive members with their expected hashes, the folder that holds
 * the archives, and a self-contained SHA-256 for checking extracted bytes. Sha256 passes each full
 * 64-byte chunk to Block. It then pads the remainder with 0x80, zeros and the big-endian bit count
 * into one or two more chunks, and prints the eight state words as 64 hex digits.
 */
#include "RarTestSupport.h"

#include "TestSupport.h"

#include <stdint.h>
#include <stdio.h>

namespace RarTestSupport
{
namespace
{
// The expected hash shared by every member of the methods and solid archives.
const char* const TestBytes = "91259fca6a8ded428cc24046f5b48b31d4043f2afbd9087d8946eaf4e10d71a5";
// Shared by both SECRET.TXT entries, the compressed one and the stored one.
const char* const Secret = "5f54eef9cd91775c101946d1e9133737a17ae8a6448b38ca8aedf53a49800915";

const uint32_t K[64] = {
    0x428a2f98, 0x71374491, 0xb5c0fbcf, 0xe9b5dba5, 0x3956c25b, 0x59f111f1, 0x923f82a4, 0xab1c5ed5,
    0xd807aa98, 0x12835b01, 0x243185be, 0x550c7dc3, 0x72be5d74, 0x80deb1fe, 0x9bdc06a7, 0xc19bf174,
    0xe49b69c1, 0xefbe4786, 0x0fc19dc6, 0x240ca1cc, 0x2de92c6f, 0x4a7484aa, 0x5cb0a9dc, 0x76f988da,
    0x983e5152, 0xa831c66d, 0xb00327c8, 0xbf597fc7, 0xc6e00bf3, 0xd5a79147, 0x06ca6351, 0x14292967,
    0x27b70a85, 0x2e1b2138, 0x4d2c6dfc, 0x53380d13, 0x650a7354, 0x766a0abb, 0x81c2c92e, 0x92722c85,
    0xa2bfe8a1, 0xa81a664b, 0xc24b8b70, 0xc76c51a3, 0xd192e819, 0xd6990624, 0xf40e3585, 0x106aa070,
    0x19a4c116, 0x1e376c08, 0x2748774c, 0x34b0bcb5, 0x391c0cb3, 0x4ed8aa4a, 0x5b9cca4f, 0x682e6ff3,
    0x748f82ee, 0x78a5636f, 0x84c87814, 0x8cc70208, 0x90befffa, 0xa4506ceb, 0xbef9a3f7, 0xc67178f2};

// Callers pass n from 2 to 25, so neither shift reaches 32.
inline uint32_t Ror(uint32_t x, int n)
{
    return (x >> n) | (x << (32 - n));
}

// Reads 16 big-endian words from p, extends them to 64, runs 64 rounds on copies of h (k is the
// eighth working word), and adds the results back into h.
void Block(uint32_t h[8], const unsigned char* p)
{
    uint32_t w[64];
    for (int i = 0; i < 16; i++)
        w[i] = (uint32_t(p[4 * i]) << 24) | (uint32_t(p[4 * i + 1]) << 16) |
               (uint32_t(p[4 * i + 2]) << 8) | p[4 * i + 3];
    for (int i = 16; i < 64; i++)
    {
        uint32_t s0 = Ror(w[i - 15], 7) ^ Ror(w[i - 15], 18) ^ (w[i - 15] >> 3);
        uint32_t s1 = Ror(w[i - 2], 17) ^ Ror(w[i - 2], 19) ^ (w[i - 2] >> 10);
        w[i] = w[i - 16] + s0 + w[i - 7] + s1;
    }
    uint32_t a = h[0], b = h[1], c = h[2], d = h[3], e = h[4], f = h[5], g = h[6], k = h[7];
    for (int i = 0; i < 64; i++)
    {
        uint32_t t1 = k + (Ror(e, 6) ^ Ror(e, 11) ^ Ror(e, 25)) + ((e & f) ^ (~e & g)) + K[i] + w[i];
        uint32_t t2 = (Ror(a, 2) ^ Ror(a, 13) ^ Ror(a, 22)) + ((a & b) ^ (a & c) ^ (b & c));
        k = g;
        g = f;
        f = e;
        e = d + t1;
        d = c;
        c = b;
        b = a;
        a = t1 + t2;
    }
    h[0] += a;
    h[1] += b;
    h[2] += c;
    h[3] += d;
    h[4] += e;
    h[5] += f;
    h[6] += g;
    h[7] += k;
}
}

// The order matters: tests pick entries by index, such as 0 for the shared test bytes, 9 for the
// .wav, 10 for LICENSE.txt and 12 for the stored SECRET.TXT.
const Member Members[] = {
    {"v20-methods.rar", 0, "p0.bin", nullptr, TestBytes},
    {"v20-methods.rar", 0, "p1.bin", nullptr, TestBytes},
    {"v20-methods.rar", 0, "p2.bin", nullptr, TestBytes},
    {"v20-methods.rar", 0, "p3.bin", nullptr, TestBytes},
    {"v20-methods.rar", 0, "p4.bin", nullptr, TestBytes},
    {"v20-methods.rar", 0, "p5.bin", nullptr, TestBytes},
    {"v20-methods.rar", 0, "pMM.bin", nullptr, TestBytes},
    {"v20-solid.rar", 0, "p5.bin", nullptr, TestBytes},
    {"v20-solid.rar", 0, "p5_solid.bin", nullptr, TestBytes},
    {"v20-audio.rar", 0, "BoatModernEnglish.wav", nullptr,
     "0aeeb3c12f01d7089ca83eb321d5a54673ba0e6011231f5bc1fa10102ea3d797"},
    {"v20-audio.rar", 0, "LICENSE.txt", nullptr,
     "ad43c21d4e68b2dcd345bf2dfe6f40082d1a54f8ba9e61b629ad5adcefa01ff1"},
    {"v20-password-compressed.rar", 0, "SECRET.TXT", "password", Secret},
    {"v20-password-stored.rar", 0, "SECRET.TXT", "password", Secret},
    {"v20-comments-password.rar", 0, "FILE1.TXT", "password",
     "2b69a7f7ba9698a49a49a33d4857610b4408109ff096e5d5ec2a1394cf33314a"},
    {"v20-comments-password.rar", 0, "FILE2.TXT", "password",
     "24040d7b811b76bf0b32993100e66d4d2dadd90ca3e5d250c17a0f20491a3531"},
    {"sfx-offset-728000.sfx", 728000, "stest2.txt", nullptr,
     "2eaebb4c18cdef7f20089f8a2fa3475bc59c2a193f66e2f1513609a4bef13e22"},
};
const size_t MemberCount = sizeof(Members) / sizeof(Members[0]);

std::string ArchiveDir()
{
    std::string dir = TestSupport::TestDataDir();
    // An empty data folder stays empty, so callers can tell that the test data is absent.
    return dir.empty() ? dir : dir + "/rar";
}

std::string Sha256(const void* data, size_t size)
{
    uint32_t h[8] = {0x6a09e667, 0xbb67ae85, 0x3c6ef372, 0xa54ff53a,
                     0x510e527f, 0x9b05688c, 0x1f83d9ab, 0x5be0cd19};
    const unsigned char* p = (const unsigned char*)data;
    size_t full = size / 64 * 64;
    for (size_t i = 0; i < full; i += 64)
        Block(h, p + i);
    unsigned char tail[128] = {0};
    size_t rest = size - full;
    for (size_t i = 0; i < rest; i++)
        tail[i] = p[full + i];
    tail[rest] = 0x80;
    // Example: with size 100, rest is 36, so the 0x80 goes at tail[36] and one 64-byte chunk ends
    // with the count 800; with rest 56 or more, the count needs a second chunk.
    size_t tailSize = rest < 56 ? 64 : 128;
    uint64_t bits = uint64_t(size) * 8;
    for (int i = 0; i < 8; i++)
        tail[tailSize - 1 - i] = (unsigned char)(bits >> (8 * i));
    for (size_t i = 0; i < tailSize; i += 64)
        Block(h, tail + i);
    char text[65];
    for (int i = 0; i < 8; i++)
        snprintf(text + 8 * i, 9, "%08x", h[i]);
    return text;
}
}
