#include "TextureImage.h"

#include "ImageFixtures.h"
#include <d3dx8tex_internal.h>
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <math.h>
#include <stdio.h>
#include <string.h>
#include <sys/mman.h>
#include <sys/stat.h>

#include <algorithm>
#include <string>
#include <vector>

using namespace Quendral::Kernal;
using ImageFixtures::Tga;
using ImageFixtures::TgaHeader;

namespace
{
typedef std::vector<unsigned char> Bytes;

const uint32_t Red = 0xFFFF0000u;
const uint32_t Green = 0xFF00FF00u;
const uint32_t Blue = 0xFF0000FFu;
const uint32_t White = 0xFFFFFFFFu;

TgaHeader Header(unsigned imageType, unsigned width, unsigned height, unsigned depth)
{
    TgaHeader h;
    h.imageType = imageType;
    h.width = width;
    h.height = height;
    h.depth = depth;
    return h;
}

// A 2 x 2 image, top row red and green, bottom row blue and white, stored bottom-up in BGR.
const Bytes Tga24Pixels = {255, 0, 0, 255, 255, 255, 0, 0, 255, 0, 255, 0};
const std::vector<uint32_t> Tga24Expected = {Red, Green, Blue, White};

std::string Write(const std::string& dir, const std::string& name, const Bytes& data)
{
    std::string path = dir + "/" + name;
    static const unsigned char none = 0;
    EXPECT_TRUE(TestSupport::WriteFile(path, data.empty() ? &none : data.data(), data.size()));
    return path;
}

// Reads through the engine's loader; an empty result means the load failed.
std::vector<uint32_t> Load(const std::string& path, unsigned* width = nullptr, unsigned* height = nullptr)
{
    uint32_t* pixels = nullptr;
    unsigned w = 0;
    unsigned h = 0;
    if (LoadTextureToMemory(path.c_str(), &pixels, &w, &h) != 0)
        return {};
    std::vector<uint32_t> image(pixels, pixels + static_cast<size_t>(w) * h);
    ::operator delete(pixels);
    if (width != nullptr)
        *width = w;
    if (height != nullptr)
        *height = h;
    return image;
}

Bytes Prefix(const Bytes& data, size_t count)
{
    return Bytes(data.begin(), data.begin() + count);
}

std::vector<uint32_t> Solid(unsigned count, uint32_t colour)
{
    return std::vector<uint32_t>(count, colour);
}

// Limits the texture paths' vector code while it lives.
struct VectorCodeLimit
{
    explicit VectorCodeLimit(unsigned widest) : previous(D3dx8Surface::LimitVectorCode(widest)) {}
    ~VectorCodeLimit() { D3dx8Surface::LimitVectorCode(previous); }
    unsigned previous;
};
}

TEST(TextureImage, TgaFormsDecodeTopDown)
{
    // A 3 x 2 image: top row A A B, bottom row C C A, written bottom-up.
    const Bytes a = {10, 20, 30}, b = {40, 50, 60}, c = {70, 80, 90};
    auto cat = [](std::initializer_list<Bytes> parts) {
        Bytes all;
        for (const Bytes& p : parts)
            all.insert(all.end(), p.begin(), p.end());
        return all;
    };
    const Bytes raw = cat({c, c, a, a, a, b});
    // A run of C, a run of A crossing the row end, one raw B, then a run past the top.
    const Bytes rle = cat({{0x81}, c, {0x82}, a, {0x00}, b, {0x85}, b});
    const uint32_t A = 0xFF1E140Au, B = 0xFF3C3228u, C = 0xFF5A5046u;
    const std::vector<uint32_t> expected = {A, A, B, C, C, A};

    // Rows wide enough for whole groups of pixels (of the plain and the vector code) and a
    // remainder: pixel i holds bytes 3i+1..3i+3 (4i+1..4i+4 for 32 bits), bottom row first.
    struct Wide
    {
        Bytes file24, file32;
        std::vector<uint32_t> expected24, expected32;
    };
    auto wide = [](unsigned width) {
        Wide w;
        w.expected24.resize(width * 2);
        w.expected32.resize(width * 2);
        for (unsigned i = 0; i < width * 2; ++i)
        {
            unsigned b = (3 * i + 1) & 0xFF, g = (3 * i + 2) & 0xFF, r = (3 * i + 3) & 0xFF;
            w.file24.insert(w.file24.end(), {static_cast<unsigned char>(b), static_cast<unsigned char>(g),
                                             static_cast<unsigned char>(r)});
            unsigned row = i / width, column = i % width;
            w.expected24[(1 - row) * width + column] = 0xFF000000u | (r << 16) | (g << 8) | b;
            uint32_t word = 0;
            for (unsigned k = 1; k <= 4; ++k)
            {
                w.file32.push_back(static_cast<unsigned char>(4 * i + k));
                word |= ((4 * i + k) & 0xFFu) << (8 * (k - 1));
            }
            w.expected32[(1 - row) * width + column] = word;
        }
        return w;
    };
    const Wide wide8 = wide(8), wide9 = wide(9), wide17 = wide(17), wide21 = wide(21);
    // Two 21-wide rows of short run and raw packets of 1 to 9 pixels, some across the row end,
    // of 24 or 32-bit pixels; the last packet ends with the data.
    struct Packed
    {
        Bytes file;
        std::vector<uint32_t> expected;
    };
    auto packed = [](unsigned bytes) {
        const unsigned width = 21, lengths[] = {1, 3, 2, 9, 1, 7, 4, 8, 5, 2};
        Packed p;
        std::vector<uint32_t> fileOrder;
        for (unsigned k = 0, value = 1; fileOrder.size() < 2 * width; ++k)
        {
            unsigned count = std::min<unsigned>(lengths[k % 10], 2 * width - static_cast<unsigned>(fileOrder.size()));
            bool run = k % 2 == 0;
            p.file.push_back(static_cast<unsigned char>((run ? 0x80 : 0) | (count - 1)));
            for (unsigned i = 0; i < count; ++i)
            {
                if (i == 0 || !run)
                {
                    value += 37;
                    for (unsigned c = 0; c < bytes; ++c)
                        p.file.push_back(static_cast<unsigned char>(value + 11 * c));
                }
                uint32_t word = bytes == 4 ? 0 : 0xFF000000u;
                for (unsigned c = 0; c < bytes; ++c)
                    word |= ((value + 11 * c) & 0xFFu) << (8 * c);
                fileOrder.push_back(word);
            }
        }
        p.expected.resize(2 * width);
        for (unsigned i = 0; i < 2 * width; ++i)
            p.expected[(1 - i / width) * width + i % width] = fileOrder[i];
        return p;
    };
    const Packed packed24 = packed(3), packed32 = packed(4);
    // The 21-wide rows again as run-length packets: a raw packet of 30 pixels across the row end,
    // then one of the other 12.
    Bytes rle21 = {29};
    rle21.insert(rle21.end(), wide21.file24.begin(), wide21.file24.begin() + 90);
    rle21.push_back(11);
    rle21.insert(rle21.end(), wide21.file24.begin() + 90, wide21.file24.end());

    TgaHeader withId = Header(2, 3, 2, 24);
    withId.idLength = 10;
    TgaHeader withMap = Header(2, 3, 2, 24);
    withMap.mapType = 1;
    withMap.mapLength = 3;
    withMap.mapEntryBits = 15;
    TgaHeader rleWithMap = Header(10, 3, 2, 24);
    rleWithMap.mapType = 1;
    rleWithMap.mapLength = 2;
    rleWithMap.mapEntryBits = 24;

    struct Case
    {
        const char* name;
        Bytes file;
        unsigned width, height;
        std::vector<uint32_t> pixels;
    } cases[] = {
        {"24 bits", Tga(Header(2, 2, 2, 24), Tga24Pixels), 2, 2, Tga24Expected},
        {"uncompressed", Tga(Header(2, 3, 2, 24), raw), 3, 2, expected},
        {"run-length", Tga(Header(10, 3, 2, 24), rle), 3, 2, expected},
        {"image id", Tga(withId, raw), 3, 2, expected},
        {"colour map", Tga(withMap, raw), 3, 2, expected},
        {"run-length colour map", Tga(rleWithMap, rle), 3, 2, expected},
        {"32 bits", Tga(Header(2, 2, 1, 32), {1, 2, 3, 4, 5, 6, 7, 200}), 2, 1, {0x04030201u, 0xC8070605u}},
        {"24 bits, 8 wide", Tga(Header(2, 8, 2, 24), wide8.file24), 8, 2, wide8.expected24},
        {"24 bits, 9 wide", Tga(Header(2, 9, 2, 24), wide9.file24), 9, 2, wide9.expected24},
        {"24 bits, 17 wide", Tga(Header(2, 17, 2, 24), wide17.file24), 17, 2, wide17.expected24},
        {"32 bits, 9 wide", Tga(Header(2, 9, 2, 32), wide9.file32), 9, 2, wide9.expected32},
        {"24 bits, 21 wide", Tga(Header(2, 21, 2, 24), wide21.file24), 21, 2, wide21.expected24},
        {"32 bits, 21 wide", Tga(Header(2, 21, 2, 32), wide21.file32), 21, 2, wide21.expected32},
        {"run-length, 21 wide", Tga(Header(10, 21, 2, 24), rle21), 21, 2, wide21.expected24},
        {"short packets, 24 bits", Tga(Header(10, 21, 2, 24), packed24.file), 21, 2, packed24.expected},
        {"short packets, 32 bits", Tga(Header(10, 21, 2, 32), packed32.file), 21, 2, packed32.expected},
        {"32 bits run-length", Tga(Header(10, 2, 1, 32), {0x81, 1, 2, 3, 4}), 2, 1, {0x04030201u, 0x04030201u}},
        // 5-5-5 with alpha 128; bit 15 is not used.
        {"16 bits", Tga(Header(3, 3, 1, 16), {0x00, 0x7C, 0xE0, 0x03, 0x1F, 0x80}), 3, 1,
         {0x80F80000u, 0x8000F800u, 0x800000F8u}},
    };
    std::string dir = TestSupport::TempDir();
    // Each vector code the processor has gives the same pixels as the plain code.
    for (unsigned widest : {0u, 1u, 2u})
    {
        VectorCodeLimit use(widest);
        for (const Case& c : cases)
        {
            SCOPED_TRACE(testing::Message() << c.name << ", vector code up to " << widest);
            unsigned w = 0, h = 0;
            std::vector<uint32_t> image = Load(Write(dir, "image.tga", c.file), &w, &h);
            EXPECT_EQ(w, c.width);
            EXPECT_EQ(h, c.height);
            EXPECT_EQ(image, c.pixels);
        }
    }
}

// Bit 5 of the descriptor says the file's first row is the top one (as some tools write); other
// descriptor bits, such as the alpha depth, leave the rows bottom-up.
TEST(TextureImage, TgaRowOrderFollowsTheDescriptor)
{
    const Bytes a = {10, 20, 30}, b = {40, 50, 60}, c = {70, 80, 90};
    auto cat = [](std::initializer_list<Bytes> parts) {
        Bytes all;
        for (const Bytes& p : parts)
            all.insert(all.end(), p.begin(), p.end());
        return all;
    };
    const uint32_t A = 0xFF1E140Au, B = 0xFF3C3228u, C = 0xFF5A5046u;
    // Top row A A B, bottom row C C A.
    const std::vector<uint32_t> expected = {A, A, B, C, C, A};
    auto header = [](unsigned type, unsigned width, unsigned height, unsigned depth, unsigned descriptor) {
        TgaHeader h = Header(type, width, height, depth);
        h.descriptor = descriptor;
        return h;
    };
    struct Case
    {
        const char* name;
        Bytes file;
        unsigned width, height;
        std::vector<uint32_t> pixels;
    };
    // Images larger than the reader's band of rows, the last two also larger than the files it
    // reads whole: each pixel holds its column and its row in the file.
    auto banded = [&](const char* name, unsigned width, unsigned height, unsigned depth, bool topFirst) {
        Case c{name, {}, width, height, std::vector<uint32_t>(static_cast<size_t>(width) * height)};
        Bytes pixels;
        for (unsigned row = 0; row < height; ++row)
            for (unsigned x = 0; x < width; ++x)
            {
                unsigned char bgra[4] = {static_cast<unsigned char>(x), static_cast<unsigned char>(x >> 8),
                                         static_cast<unsigned char>(row), static_cast<unsigned char>(row * 3)};
                pixels.insert(pixels.end(), bgra, bgra + depth / 8);
                uint32_t alpha = depth == 32 ? bgra[3] : 0xFFu;
                c.pixels[static_cast<size_t>(topFirst ? row : height - 1 - row) * width + x] =
                    (alpha << 24) | (static_cast<uint32_t>(bgra[2]) << 16) | (bgra[1] << 8) | bgra[0];
            }
        c.file = Tga(header(2, width, height, depth, topFirst ? 0x20 : 0), pixels);
        return c;
    };
    const Case cases[] = {
        banded("24 bits in bands, top first", 3000, 50, 24, true),
        banded("24 bits in bands, bottom first", 3000, 50, 24, false),
        banded("32 bits in bands, bottom first", 2000, 45, 32, false),
        banded("24 bits read in bands, top first", 3000, 120, 24, true),
        banded("32 bits read in bands, bottom first", 2000, 140, 32, false),
        {"uncompressed, top first", Tga(header(2, 3, 2, 24, 0x20), cat({a, a, b, c, c, a})), 3, 2, expected},
        {"uncompressed, bottom first", Tga(header(2, 3, 2, 24, 0), cat({c, c, a, a, a, b})), 3, 2, expected},
        // A raw packet across the row end, then a run past the last row.
        {"run-length, top first", Tga(header(10, 3, 2, 24, 0x20), cat({{0x81}, a, {0x01}, b, c, {0x00}, c, {0x83}, a})),
         3, 2, expected},
        {"run-length, bottom first", Tga(header(10, 3, 2, 24, 0), cat({{0x81}, c, {0x82}, a, {0x00}, b, {0x85}, b})), 3,
         2, expected},
        {"32 bits, top first, 8 alpha bits", Tga(header(2, 1, 2, 32, 0x28), {1, 2, 3, 4, 5, 6, 7, 8}), 1, 2,
         {0x04030201u, 0x08070605u}},
        {"32 bits, 8 alpha bits", Tga(header(2, 1, 2, 32, 0x08), {1, 2, 3, 4, 5, 6, 7, 8}), 1, 2,
         {0x08070605u, 0x04030201u}},
        {"run-length 32 bits, top first", Tga(header(10, 1, 2, 32, 0x28), {0x00, 1, 2, 3, 4, 0x00, 5, 6, 7, 8}), 1, 2,
         {0x04030201u, 0x08070605u}},
        {"16 bits, top first", Tga(header(2, 1, 2, 16, 0x20), {0x00, 0x7C, 0x1F, 0x00}), 1, 2,
         {0x80F80000u, 0x800000F8u}},
    };
    std::string dir = TestSupport::TempDir();
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        unsigned w = 0, h = 0;
        std::vector<uint32_t> image = Load(Write(dir, "rows.tga", c.file), &w, &h);
        EXPECT_EQ(w, c.width);
        EXPECT_EQ(h, c.height);
        EXPECT_EQ(image, c.pixels);
    }
}

TEST(TextureImage, HostileTgaFilesFail)
{
    Bytes full = Tga(Header(2, 2, 2, 24), Tga24Pixels);
    TgaHeader longId = Header(2, 1, 1, 24);
    longId.idLength = 255;
    TgaHeader longMap = Header(2, 1, 1, 24);
    longMap.mapType = 1;
    longMap.mapLength = 65535;
    longMap.mapEntryBits = 32;

    struct Case
    {
        const char* name;
        Bytes file;
    } cases[] = {
        {"short header", Prefix(full, 17)},
        {"huge size without data", Tga(Header(2, 65535, 65535, 32), {})},
        {"huge run-length without data", Tga(Header(10, 65535, 65535, 32), {0xFF, 1, 2, 3, 4})},
        {"pixel data cut short", Prefix(full, full.size() - 1)},
        {"id field past the end", Prefix(Tga(longId, {1, 2}), 20)},
        {"colour map past the end", Prefix(Tga(longMap, {}), 40)},
        {"zero width", Tga(Header(2, 0, 2, 24), Tga24Pixels)},
        {"zero height run-length", Tga(Header(10, 2, 0, 24), {0x83, 1, 2, 3})},
        {"8 bits", Tga(Header(2, 2, 2, 8), {1, 2, 3, 4})},
        {"16-bit run-length", Tga(Header(10, 2, 1, 16), {0x81, 0, 0x7C})},
        {"run-length ends early", Tga(Header(10, 2, 2, 24), {0x81, 1, 2, 3})},
        {"raw packet past the data", Tga(Header(10, 4, 4, 24), {0x7F, 1, 2, 3, 4, 5, 6})},
        {"run packet without its pixel", Tga(Header(10, 2, 1, 32), {0x81, 1, 2})},
    };
    std::string dir = TestSupport::TempDir();
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        std::string path = Write(dir, "hostile.tga", c.file);
        EXPECT_TRUE(Load(path).empty());
        unsigned w = 0, h = 0;
        EXPECT_EQ(LoadTgaImage(path.c_str(), &w, &h, true), nullptr);
    }
}

TEST(TextureImage, ReaderIsChosenByExtensionIgnoringCase)
{
    std::string dir = TestSupport::TempDir();
    Bytes tga = Tga(Header(2, 2, 2, 24), Tga24Pixels);
    std::string jpegPath = dir + "/Wall.JPG";
    ASSERT_TRUE(ImageFixtures::WriteJpeg(jpegPath, 8, 8, 3, Solid(64, Green)));
    Bytes jpeg;
    ASSERT_TRUE(TestSupport::ReadFile(jpegPath, jpeg));

    struct Case
    {
        const char* name;
        const Bytes* data;
        bool loads;
    } cases[] = {
        {"Wall.JPG", &jpeg, true}, {"wall.jpeg", &jpeg, false}, {"wall.bmp", &jpeg, false},
        {"Skin.TGA", &tga, true},  {"skin.tga.jpg", &tga, false}, {"noextension", &tga, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        std::string path = Write(dir, c.name, *c.data);
        EXPECT_EQ(!Load(path).empty(), c.loads);
    }
    EXPECT_TRUE(Load(dir + "/missing.jpg").empty());
    uint32_t* pixels = nullptr;
    unsigned w = 0, h = 0;
    EXPECT_EQ(LoadTextureToMemory(nullptr, &pixels, &w, &h), 1);
    EXPECT_EQ(LoadTextureToMemory(jpegPath.c_str(), nullptr, &w, &h), 1);
    EXPECT_EQ(LoadTextureToMemory(jpegPath.c_str(), &pixels, nullptr, &h), 1);
}

TEST(TextureImage, PathsLongerThanTheOldLimitLoad)
{
    // Folders of up to 60 characters until the files' paths are over 280 characters long; one
    // folder name carries a dot, which must not be taken for the extension.
    std::string dir = TestSupport::TempDir() + "/" + std::string(55, 'd') + ".v2";
    ASSERT_EQ(mkdir(dir.c_str(), 0755), 0);
    while (dir.size() < 272)
    {
        dir += "/" + std::string(std::min<size_t>(59, 272 - dir.size()), 'e');
        ASSERT_EQ(mkdir(dir.c_str(), 0755), 0) << dir;
    }
    std::string tga = Write(dir, "colour.tga", Tga(Header(2, 2, 2, 24), Tga24Pixels));
    std::string black = Write(dir, "black.tga", Tga(Header(2, 1, 1, 24), {0, 0, 0}));
    std::string jpeg = dir + "/wall.JPG";
    ASSERT_TRUE(ImageFixtures::WriteJpeg(jpeg, 8, 8, 3, Solid(64, Green)));
    ASSERT_GE(jpeg.size(), 280u);

    EXPECT_EQ(Load(tga), Tga24Expected);
    unsigned w = 0, h = 0;
    EXPECT_EQ(Load(jpeg, &w, &h).size(), 64u);
    EXPECT_EQ(w, 8u);
    // The alpha image is read from there too: black gives alpha 0.
    uint32_t* image = LoadColorAndAlpha(tga.c_str(), black.c_str(), &w, &h);
    ASSERT_NE(image, nullptr);
    for (unsigned i = 0; i < 4; ++i)
        EXPECT_EQ(image[i], Tga24Expected[i] & 0xFFFFFFu);
    ::operator delete(image);
    EXPECT_TRUE(Load(dir + "/missing.tga").empty());
}

TEST(TextureImage, JpegDecodesColourAndGrey)
{
    std::string dir = TestSupport::TempDir();
    const uint32_t orange = 0xFFC86432u;
    ASSERT_TRUE(ImageFixtures::WriteJpeg(dir + "/colour.jpg", 16, 8, 3, Solid(128, orange)));
    ASSERT_TRUE(ImageFixtures::WriteJpeg(dir + "/grey.jpg", 8, 16, 1, Solid(128, 0xFF4D4D4Du)));

    struct Case
    {
        const char* file;
        unsigned width, height;
        uint32_t colour;
    } cases[] = {{"colour.jpg", 16, 8, orange}, {"grey.jpg", 8, 16, 0xFF4D4D4Du}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.file);
        unsigned w = 0, h = 0;
        std::vector<uint32_t> image = Load(dir + "/" + c.file, &w, &h);
        ASSERT_EQ(w, c.width);
        ASSERT_EQ(h, c.height);
        for (uint32_t p : image)
        {
            ASSERT_EQ(p >> 24, 255u);
            ASSERT_TRUE(ImageFixtures::Near(p, c.colour, 3)) << std::hex << p;
            // Grey stays grey.
            if (c.colour == 0xFF4D4D4Du)
            {
                ASSERT_TRUE((p & 0xFF) == ((p >> 8) & 0xFF) && (p & 0xFF) == ((p >> 16) & 0xFF));
            }
        }
    }
}

TEST(TextureImage, DamagedJpegsFailOrStopAtTheirData)
{
    std::string dir = TestSupport::TempDir();
    std::vector<uint32_t> noise(64 * 64);
    for (size_t i = 0; i < noise.size(); ++i)
        noise[i] = 0xFF000000u | static_cast<uint32_t>(i * 2654435761u >> 8);
    ASSERT_TRUE(ImageFixtures::WriteJpeg(dir + "/noise.jpg", 64, 64, 3, noise));
    Bytes good;
    ASSERT_TRUE(TestSupport::ReadFile(dir + "/noise.jpg", good));
    size_t frame = 0;
    for (size_t i = 0; i + 9 < good.size() && frame == 0; ++i)
        if (good[i] == 0xFF && good[i + 1] == 0xC0)
            frame = i;
    ASSERT_NE(frame, 0u);

    Bytes zeroWidth = good;
    zeroWidth[frame + 7] = zeroWidth[frame + 8] = 0;
    Bytes huge = good;
    huge[frame + 5] = huge[frame + 7] = 0xFF;
    huge[frame + 6] = huge[frame + 8] = 0xDC;
    Bytes garbage(300);
    for (size_t i = 0; i < garbage.size(); ++i)
        garbage[i] = static_cast<unsigned char>(i * 37 + 11);
    garbage[0] = 0xFF;
    garbage[1] = 0xD8;

    struct Case
    {
        const char* name;
        Bytes data;
        bool loads;
    } cases[] = {
        {"cut in the header", Prefix(good, 40), false},
        {"zero width", zeroWidth, false},
        {"65500 x 65500", huge, false},
        {"garbage after the start marker", garbage, false},
        {"empty", Bytes(), false},
        // Cut inside the scan: the decoder gets an end marker and fills the rest itself.
        {"cut in the scan", Prefix(good, good.size() * 2 / 3), true},
        // Tiny files whose headers claim sizes their data cannot fill.
        {"16 x 16 claiming 8192 x 8192",
         ImageFixtures::WithClaimedSize(ImageFixtures::JpegBytes(16, 16, 3, std::vector<uint32_t>(256, 0xFF806040u), 75),
                                        8192, 8192),
         false},
        {"8 x 8 claiming 305 x 65321",
         ImageFixtures::WithClaimedSize(ImageFixtures::JpegBytes(8, 8, 1, std::vector<uint32_t>(64, 0xFF808080u), 50),
                                        305, 65321),
         false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        unsigned w = 0, h = 0;
        std::vector<uint32_t> image = Load(Write(dir, "damaged.jpg", c.data), &w, &h);
        EXPECT_EQ(!image.empty(), c.loads);
        if (c.loads)
        {
            EXPECT_EQ(image.size(), 64u * 64u);
        }
    }
}

// Where the entropy-coded data of a JPEG begins: after the scan header.
size_t ScanStart(const Bytes& jpeg)
{
    for (size_t i = 0; i + 3 < jpeg.size(); ++i)
        if (jpeg[i] == 0xFF && jpeg[i + 1] == 0xDA)
            return i + 2 + (jpeg[i + 2] << 8) + jpeg[i + 3];
    return 0;
}

TEST(TextureImage, DenseJpegsAndJpegsCutShortStillLoad)
{
    std::string dir = TestSupport::TempDir();
    // Flat images are the densest real files: a few bits for every 8 x 8 block.
    Bytes flatGrey = ImageFixtures::JpegBytes(1024, 1024, 1, std::vector<uint32_t>(1024 * 1024, 0xFF606060u), 90);
    Bytes flatColour = ImageFixtures::JpegBytes(512, 512, 3, std::vector<uint32_t>(512 * 512, 0xFF3080C0u), 90);
    size_t scan = ScanStart(flatColour);
    ASSERT_NE(scan, 0u);
    struct Case
    {
        const char* name;
        Bytes data;
        unsigned size;
    } cases[] = {
        {"flat grey 1024 x 1024", flatGrey, 1024},
        {"flat colour 512 x 512", flatColour, 512},
        {"flat colour cut at a tenth of its scan", Prefix(flatColour, scan + (flatColour.size() - scan) / 10), 512},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        unsigned w = 0, h = 0;
        std::vector<uint32_t> image = Load(Write(dir, "dense.jpg", c.data), &w, &h);
        ASSERT_EQ(image.size(), static_cast<size_t>(c.size) * c.size);
        EXPECT_EQ(w, c.size);
        EXPECT_EQ(h, c.size);
    }
}

namespace
{
std::vector<uint32_t> Noise(unsigned count)
{
    std::vector<uint32_t> pixels(count);
    for (size_t i = 0; i < pixels.size(); ++i)
        pixels[i] = 0xFF000000u | static_cast<uint32_t>(i * 2654435761u >> 8);
    return pixels;
}

Bytes Coded(unsigned size, unsigned components, const std::vector<uint32_t>& pixels, unsigned scans,
            bool arithmetic = false)
{
    ImageFixtures::JpegCoding coding;
    coding.quality = 90;
    coding.scans = scans;
    coding.arithmetic = arithmetic;
    return ImageFixtures::JpegBytes(size, size, components, pixels, coding);
}

// The side, a multiple of 16, of a square claim of about this many pixels for each byte of the
// file's data after its first scan header.
unsigned ClaimFor(const Bytes& jpeg, double pixelsPerByte)
{
    double pixels = static_cast<double>(jpeg.size() - ScanStart(jpeg)) * pixelsPerByte;
    unsigned side = static_cast<unsigned>(sqrt(pixels)) / 16 * 16;
    return side;
}
}

// Encoders write about a dozen scans; a file of many more costs a decode of its whole size for
// every scan, and is refused however valid its scans are.
TEST(TextureImage, JpegsOfMoreScansThanEncodersWriteFail)
{
    std::string dir = TestSupport::TempDir();
    const unsigned size = 32;
    std::vector<uint32_t> noise = Noise(size * size);
    Bytes sequential = Coded(size, 3, noise, 0);
    std::vector<uint32_t> reference = Load(Write(dir, "sequential.jpg", sequential));
    ASSERT_EQ(reference.size(), size * size);
    struct Case
    {
        const char* name;
        unsigned components;
        unsigned scans;
        bool loads;
    } cases[] = {
        {"colour, the library's progressive script", 3, 1, true},
        {"grey, the library's progressive script", 1, 1, true},
        {"grey, 32 scans", 1, 32, true},
        {"colour, 32 scans", 3, 32, true},
        {"grey, 33 scans", 1, 33, false},
        {"grey, 700 scans", 1, 700, false},
        {"colour, 250 scans", 3, 250, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        Bytes data = Coded(size, c.components, noise, c.scans);
        ASSERT_FALSE(data.empty());
        std::vector<uint32_t> image = Load(Write(dir, "scans.jpg", data));
        EXPECT_EQ(image.size() == size * size, c.loads);
        // The library's script codes every bit, so its image is the sequential one.
        if (c.loads && c.scans == 1 && c.components == 3)
        {
            EXPECT_EQ(image, reference);
        }
    }
    // The same many-scan file claiming the largest size, as a scan bomb would.
    Bytes bomb = ImageFixtures::WithClaimedSize(Coded(size, 1, noise, 700), 8192, 8192);
    EXPECT_TRUE(Load(Write(dir, "bomb.jpg", bomb)).empty());
}

// The decoder's memory for a claimed size (4 bytes a pixel, and for a file of several scans 128
// bytes a block of coefficients, 7 bytes a pixel with colour at half resolution) is bound by the
// file's data: a claim far beyond what the data could fill fails; a smaller one loads with the
// rows made up.
TEST(TextureImage, JpegDecoderMemoryIsBoundByTheData)
{
    std::string dir = TestSupport::TempDir();
    const unsigned size = 96;
    std::vector<uint32_t> noise = Noise(size * size);
    Bytes sequential = Coded(size, 3, noise, 0);
    Bytes progressive = Coded(size, 3, noise, 1);
    struct Case
    {
        const char* name;
        const Bytes& data;
        double pixelsPerByte;
        bool loads;
    } cases[] = {
        {"one scan, 200 pixels a byte", sequential, 200, true},
        {"one scan, 400 pixels a byte", sequential, 400, false},
        {"one scan, 600 pixels a byte", sequential, 600, false},
        {"progressive, 100 pixels a byte", progressive, 100, true},
        {"progressive, 200 pixels a byte", progressive, 200, false},
        {"progressive, 600 pixels a byte", progressive, 600, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        unsigned side = ClaimFor(c.data, c.pixelsPerByte);
        ASSERT_GT(side, 512u);
        unsigned w = 0, h = 0;
        std::vector<uint32_t> image = Load(Write(dir, "claim.jpg", ImageFixtures::WithClaimedSize(c.data, side, side)),
                                           &w, &h);
        EXPECT_EQ(!image.empty(), c.loads);
        if (c.loads)
        {
            EXPECT_EQ(w, side);
            EXPECT_EQ(h, side);
        }
    }
}

// Every scan is a pass over the blocks of its components, refinement scans too, so a claim that
// is cheap in memory fails when its scans would pass over far more blocks than the data could
// code. Only the data up to the end-of-image marker counts: bytes after it are never read.
TEST(TextureImage, JpegWorkIsBoundByTheDataUpToItsEnd)
{
    std::string dir = TestSupport::TempDir();
    const unsigned size = 96;
    Bytes script = Coded(size, 1, Noise(size * size), 1);
    // Refinement scans of the DC take a bit a block: enough blocks for a claim beyond 512 x 512.
    Bytes scans32 = Coded(640, 1, Noise(640 * 640), 32);
    Bytes colour = Coded(size, 3, Noise(size * size), 0);
    auto claim = [](const Bytes& data, double pixelsPerByte) {
        unsigned side = ClaimFor(data, pixelsPerByte);
        EXPECT_GT(side, 512u);
        return ImageFixtures::WithClaimedSize(data, side, side);
    };
    // A small 32-scan grey file claiming 7000 x 7000, filled up to 100,000 bytes after its end.
    Bytes bomb = ImageFixtures::WithClaimedSize(Coded(32, 1, Noise(32 * 32), 32), 7000, 7000);
    bomb = ImageFixtures::WithTrailingBytes(bomb, 100000 - bomb.size());
    struct Case
    {
        const char* name;
        Bytes data;
        bool loads;
    } cases[] = {
        // 100 pixels a byte: 6 bytes of memory a pixel fit, 6 passes over every block too, 32 do not.
        {"grey, the library's script, 100 pixels a byte", claim(script, 100), true},
        {"grey, 32 scans, 100 pixels a byte", claim(scans32, 100), false},
        {"grey, 32 scans, 50 pixels a byte", claim(scans32, 50), true},
        {"grey, 32 scans claiming 7000 x 7000, bytes after its end", bomb, false},
        {"colour, 200 pixels a byte, bytes after its end", ImageFixtures::WithTrailingBytes(claim(colour, 200), 50000),
         true},
        {"colour, 400 pixels a byte, bytes after its end",
         ImageFixtures::WithTrailingBytes(claim(colour, 400), colour.size() * 4), false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(!Load(Write(dir, "work.jpg", c.data)).empty(), c.loads);
    }
}

// Arithmetic coding spends far less than a bit on a flat block, so a valid file may be far denser
// than any Huffman-coded one; such files load up to 4096 x 4096 pixels, grey or colour, of one
// scan or progressive. What the density bound
// keeps out still fails: a larger claim, and a file cut short long before its claimed size is
// decoded.
TEST(TextureImage, DenseArithmeticJpegsLoadButNotPastTheirData)
{
    std::string dir = TestSupport::TempDir();
    const uint32_t flat = 0xFF3080C0u;
    Bytes flatColour = Coded(1024, 3, std::vector<uint32_t>(1024 * 1024, flat), 0, true);
    Bytes flatGrey = Coded(512, 1, std::vector<uint32_t>(512 * 512, 0xFF606060u), 1, true);
    Bytes flatSmall = Coded(64, 3, std::vector<uint32_t>(64 * 64, flat), 0, true);
    Bytes flatProgressive = Coded(64, 3, std::vector<uint32_t>(64 * 64, flat), 1, true);
    Bytes flatGreyProgressive = Coded(64, 1, std::vector<uint32_t>(64 * 64, flat), 1, true);
    Bytes noise = Coded(64, 3, Noise(64 * 64), 0, true);
    Bytes noiseProgressive = Coded(64, 3, Noise(64 * 64), 1, true);
    Bytes bigNoise = Coded(512, 3, Noise(512 * 512), 0, true);
    ASSERT_LT(flatColour.size(), 1024u);
    struct Case
    {
        const char* name;
        Bytes data;
        unsigned size;
    } cases[] = {
        {"flat colour 1024 x 1024", flatColour, 1024},
        {"flat grey 512 x 512, progressive", flatGrey, 512},
        {"noise cut at half its scan", Prefix(bigNoise, ScanStart(bigNoise) + (bigNoise.size() - ScanStart(bigNoise)) / 2),
         512},
        {"flat 64 x 64 claiming 2048 x 2048", ImageFixtures::WithClaimedSize(flatSmall, 2048, 2048), 2048},
        {"flat 64 x 64 claiming 4112 x 4096", ImageFixtures::WithClaimedSize(flatSmall, 4112, 4096), 0},
        {"flat colour 64 x 64, progressive, claiming 4096 x 4096",
         ImageFixtures::WithClaimedSize(flatProgressive, 4096, 4096), 4096},
        {"flat grey 64 x 64, progressive, claiming 4096 x 4096",
         ImageFixtures::WithClaimedSize(flatGreyProgressive, 4096, 4096), 4096},
        {"64 x 64 claiming 8192 x 8192", ImageFixtures::WithClaimedSize(noise, 8192, 8192), 0},
        {"64 x 64 cut short", Prefix(noise, noise.size() * 3 / 4), 64},
        {"64 x 64 cut short, claiming 8192 x 8192",
         Prefix(ImageFixtures::WithClaimedSize(noise, 8192, 8192), noise.size() * 3 / 4), 0},
        {"64 x 64 progressive cut short, claiming 4096 x 4096",
         Prefix(ImageFixtures::WithClaimedSize(noiseProgressive, 4096, 4096), noiseProgressive.size() * 3 / 4), 0},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        unsigned w = 0, h = 0;
        std::vector<uint32_t> image = Load(Write(dir, "arithmetic.jpg", c.data), &w, &h);
        ASSERT_EQ(image.size(), static_cast<size_t>(c.size) * c.size);
        EXPECT_EQ(w, c.size);
        EXPECT_EQ(h, c.size);
    }
    std::vector<uint32_t> image = Load(Write(dir, "flat.jpg", flatColour));
    ASSERT_FALSE(image.empty());
    EXPECT_TRUE(ImageFixtures::Near(image[0], flat, 3)) << std::hex << image[0];
    EXPECT_TRUE(ImageFixtures::Near(image.back(), flat, 3)) << std::hex << image.back();
}

namespace
{
// Memory for the image that notes, once the decoder asks for it, the huge-page bytes mapped.
class CNotingTarget : public CImageTarget
{
public:
    uint32_t* Pixels(unsigned width, unsigned height) override
    {
        hugeBytesWhileDecoding = TestSupport::HugePageBytes();
        pixels.assign(static_cast<size_t>(width) * height, 0);
        return pixels.data();
    }
    uint64_t hugeBytesWhileDecoding = 0;
    std::vector<uint32_t> pixels;
};
}

// The worst files of at most 100 KB are arithmetic-coded progressive claims of 4096 x 4096, whose
// decoder fills a coefficient buffer of 2 bytes a pixel, 3 with colour at half resolution, before
// the image's 4 a pixel. Every fresh 4 KB page of that memory costs a fault, more than the decode
// itself, so the buffer and an image array of the reader's own lie on pages asked for as huge, and
// go when the load ends; the decoder's memory stays within 150 MB.
TEST(TextureImage, JpegDecoderMemoryIsOnHugePagesAndGivenBack)
{
    if (!TestSupport::CanAskForHugePages())
        GTEST_SKIP() << "this kernel has no huge pages to ask for";

    std::string dir = TestSupport::TempDir();
    const uint32_t flat = 0xFF3080C0u;
    Bytes colourProgressive = Coded(160, 3, Noise(160 * 160), 1);
    unsigned side = ClaimFor(colourProgressive, 100);
    struct Case
    {
        const char* name;
        Bytes data;
        unsigned size;
        uint64_t coefficientBytes;
    } cases[] = {
        {"arithmetic colour, progressive, claiming 4096 x 4096",
         ImageFixtures::WithClaimedSize(Coded(64, 3, Solid(64 * 64, flat), 1, true), 4096, 4096), 4096, 4096ull * 4096 * 3},
        {"arithmetic grey, progressive, claiming 4096 x 4096",
         ImageFixtures::WithClaimedSize(Coded(64, 1, Solid(64 * 64, flat), 1, true), 4096, 4096), 4096, 4096ull * 4096 * 2},
        {"colour, progressive, 100 pixels a byte", ImageFixtures::WithClaimedSize(colourProgressive, side, side), side,
         3ull * side * side},
        {"arithmetic colour, one scan, claiming 4096 x 4096",
         ImageFixtures::WithClaimedSize(Coded(64, 3, Solid(64 * 64, flat), 0, true), 4096, 4096), 4096, 0},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        ASSERT_LE(c.data.size(), 100000u);
        std::string path = Write(dir, "huge.jpg", c.data);
        uint64_t before = TestSupport::HugePageBytes();
        CNotingTarget target;
        unsigned w = 0, h = 0;
        const uint32_t* image = LoadColorAndAlphaInto(path.c_str(), nullptr, &w, &h, &target);
        ASSERT_EQ(image, target.pixels.data());
        ASSERT_EQ(w, c.size);
        ASSERT_EQ(h, c.size);
        // One mapping for each component, rounded up to a page.
        uint64_t decoderBytes = target.hugeBytesWhileDecoding - before;
        EXPECT_GE(decoderBytes, c.coefficientBytes);
        EXPECT_LE(decoderBytes, c.coefficientBytes + 3 * 4096);
        EXPECT_LE(decoderBytes + 4ull * w * h, 150ull << 20);
        EXPECT_EQ(TestSupport::HugePageBytes(), before);

        // Into an image array of its own: the whole huge pages inside it are asked for.
        uint32_t* pixels = nullptr;
        ASSERT_EQ(LoadTextureToMemory(path.c_str(), &pixels, &w, &h), 0);
        bool onHugePages = false;
        TestSupport::HugePageBytes(pixels + static_cast<size_t>(w) * h / 2, &onHugePages);
        EXPECT_TRUE(onHugePages);
        EXPECT_EQ(pixels[static_cast<size_t>(w) * h - 1], target.pixels.back());
        ::operator delete(pixels);
    }
}

TEST(TextureImage, LuminanceIsScaledBrightness)
{
    const uint32_t image[] = {White, 0xFF000000u, 0x00646464u, 0xFF1E140Au, 0x80FF0000u};
    const unsigned char expected[] = {255, 0, 102, 20, 86};
    unsigned char* map = MakeLuminanceMap(image, 5, 1);
    ASSERT_NE(map, nullptr);
    EXPECT_EQ(Bytes(map, map + 5), Bytes(expected, expected + 5));
    ::operator delete(map);
    EXPECT_EQ(MakeLuminanceMap(nullptr, 1, 1), nullptr);
    EXPECT_EQ(MakeLuminanceMap(image, 0, 1), nullptr);
}

TEST(TextureImage, AlphaMapIsScaledByNearestNeighbour)
{
    struct Case
    {
        const char* name;
        unsigned width, height;
        Bytes map;
        unsigned mapWidth, mapHeight;
        Bytes alpha;
    } cases[] = {
        {"one value", 3, 2, {77}, 1, 1, {77, 77, 77, 77, 77, 77}},
        {"blocks", 4, 4, {10, 20, 30, 40}, 2, 2, {10, 10, 20, 20, 10, 10, 20, 20, 30, 30, 40, 40, 30, 30, 40, 40}},
        {"shrunk", 2, 1, {1, 2, 3, 4}, 4, 1, {1, 3}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        std::vector<uint32_t> image(c.width * c.height, 0x00123456u);
        ASSERT_TRUE(MergeAlphaMap(image.data(), c.width, c.height, c.map.data(), c.mapWidth, c.mapHeight));
        for (size_t i = 0; i < image.size(); ++i)
        {
            EXPECT_EQ(image[i] >> 24, c.alpha[i]) << i;
            EXPECT_EQ(image[i] & 0xFFFFFFu, 0x123456u);
        }
    }
    uint32_t pixel = 0;
    unsigned char value = 1;
    EXPECT_FALSE(MergeAlphaMap(nullptr, 1, 1, &value, 1, 1));
    EXPECT_FALSE(MergeAlphaMap(&pixel, 1, 1, nullptr, 1, 1));
    EXPECT_FALSE(MergeAlphaMap(&pixel, 1, 1, &value, 0, 1));
}

TEST(TextureImage, AlphaImageGivesItsBrightness)
{
    std::string dir = TestSupport::TempDir();
    std::string colour = Write(dir, "colour.tga", Tga(Header(2, 2, 2, 24), Tga24Pixels));
    // White colour with alpha 0: its brightness counts, not its alpha.
    std::string white = Write(dir, "white.tga", Tga(Header(2, 1, 1, 32), {255, 255, 255, 0}));
    std::string black = Write(dir, "black.tga", Tga(Header(2, 1, 1, 24), {0, 0, 0}));
    std::string notImage = Write(dir, "alpha.bmp", Tga(Header(2, 1, 1, 24), {0, 0, 0}));

    struct Case
    {
        const char* name;
        const char* alphaFile;
        unsigned alpha;
    } cases[] = {{"white", white.c_str(), 255},
                 {"black", black.c_str(), 0},
                 {"unreadable keeps the colour alpha", notImage.c_str(), 255},
                 {"missing keeps the colour alpha", "nothing.tga", 255},
                 {"none", nullptr, 255}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        unsigned w = 0, h = 0;
        uint32_t* image = LoadColorAndAlpha(colour.c_str(), c.alphaFile, &w, &h);
        ASSERT_NE(image, nullptr);
        ASSERT_EQ(w * h, 4u);
        for (unsigned i = 0; i < 4; ++i)
            EXPECT_EQ(image[i], (Tga24Expected[i] & 0xFFFFFFu) | (c.alpha << 24));
        ::operator delete(image);
    }
    unsigned w = 0, h = 0;
    EXPECT_EQ(LoadColorAndAlpha("missing.tga", white.c_str(), &w, &h), nullptr);
}

TEST(TextureImage, JpegFileIsBaselineRgbOrFailsCleanly)
{
    std::string dir = TestSupport::TempDir();
    const unsigned width = 24, height = 16;
    std::vector<unsigned char> rgb(width * height * 3);
    for (unsigned y = 0; y < height; ++y)
        for (unsigned x = 0; x < width; ++x)
        {
            unsigned char* p = &rgb[(y * width + x) * 3];
            p[0] = x < width / 2 ? 220 : 20;
            p[1] = 40;
            p[2] = y < height / 2 ? 200 : 60;
        }
    std::string path = dir + "/shot.jpg";
    ASSERT_EQ(WriteJpegFile(path.c_str(), rgb.data(), width, height, 90), 0);
    ImageFixtures::JpegInfo info;
    ASSERT_TRUE(ImageFixtures::ReadJpeg(path, info));
    EXPECT_TRUE(info.baseline);
    EXPECT_EQ(info.components, 3u);
    EXPECT_EQ(info.width, width);
    EXPECT_EQ(info.height, height);
    // Sample the middle of each quarter, away from the edges.
    for (unsigned y : {4u, 12u})
        for (unsigned x : {6u, 18u})
        {
            const unsigned char* want = &rgb[(y * width + x) * 3];
            const unsigned char* got = &info.rgb[(y * width + x) * 3];
            for (int k = 0; k < 3; ++k)
                EXPECT_NEAR(got[k], want[k], 8) << x << "," << y;
        }

    std::string missingDir = dir + "/no/such/dir/shot.jpg";
    EXPECT_EQ(WriteJpegFile(missingDir.c_str(), rgb.data(), width, height, 90), 1);
    // A failed write comes back as 1 instead of ending the process.
    EXPECT_EQ(WriteJpegFile("/dev/full", rgb.data(), width, height, 90), 1);
    EXPECT_EQ(WriteJpegFile(nullptr, rgb.data(), width, height, 90), 1);
}
