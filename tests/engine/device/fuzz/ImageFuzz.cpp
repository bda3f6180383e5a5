// An image loader (IMAGE_EXTENSION picks it by name) on an arbitrary file, through the device's
// texture loading: as a texture with its full mipmap chain, as a texture with the same file as
// its alpha map, as an image surface, and as pixels in memory. A real device is open on a small
// window, so every image that loads is uploaded.
#include "CRenderDevice.h"
#include "CRenderMode.h"
#include "CTexture.h"
#include "FuzzSupport.h"
#include "ImageFixtures.h"
#include "TestSupport.h"
#include "TextureImage.h"

#include <d3dx8.h>

#include <stdlib.h>

using namespace Quendral::Kernal;

namespace
{
CRenderDevice& Device()
{
    static CRenderDevice device;
    static bool open = false;
    if (!open)
    {
        CRenderMode mode;
        mode.width = 64;
        mode.height = 64;
        if (device.Open(&mode, "image", nullptr) != 0)
            abort();
        open = true;
    }
    return device;
}
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const std::string path = TestSupport::TempDir() + "/image." IMAGE_EXTENSION;
    static const std::string dotted = path.substr(0, path.rfind('/')) + "/./image." IMAGE_EXTENSION;
    CRenderDevice& device = Device();
    TestSupport::WriteFile(path, data, size);

    CTexture* texture = nullptr;
    if (device.LoadTexture(&texture, path.c_str(), nullptr, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, D3DX_DEFAULT, 0,
                           D3DX_DEFAULT) == 0)
    {
        // Another spelling of the path is the same cache entry.
        CTexture* again = nullptr;
        if (device.LoadTexture(&again, dotted.c_str(), nullptr, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, D3DX_DEFAULT, 0,
                               D3DX_DEFAULT) != 0 ||
            again != texture)
            abort();
        again->Release();
        texture->Release();
    }
    // The cache keeps textures by name: the next load must read the file again.
    device.ReleaseAllTextures();
    if (device.LoadTexture(&texture, path.c_str(), path.c_str(), D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, D3DX_DEFAULT, 1,
                           D3DX_DEFAULT) == 0)
        texture->Release();
    device.ReleaseAllTextures();

    IDirect3DSurface8* surface = nullptr;
    device.LoadTextureToSurface(&surface, path.c_str(), nullptr);
    if (surface)
        surface->Release();

    uint32_t* pixels = nullptr;
    unsigned width = 0, height = 0;
    if (LoadTextureToMemory(path.c_str(), &pixels, &width, &height) == 0)
        ::operator delete(pixels);
    return 0;
}

namespace FuzzSupport
{
#ifdef IMAGE_TGA
namespace
{
void WriteBytes(const std::string& dir, const std::string& name, const std::vector<unsigned char>& bytes)
{
    WriteSeed(dir, name, std::string(bytes.begin(), bytes.end()));
}

// A w x h gradient, bytes per pixel as given (blue, green, red, alpha).
std::vector<unsigned char> Pixels(unsigned w, unsigned h, unsigned bytes)
{
    std::vector<unsigned char> data;
    for (unsigned i = 0; i < w * h; ++i)
        for (unsigned b = 0; b < bytes; ++b)
            data.push_back(static_cast<unsigned char>(i * 37 + b * 80));
    return data;
}
}
#endif

void WriteSeeds(const std::string& dir)
{
#ifdef IMAGE_TGA
    using ImageFixtures::Tga;
    using ImageFixtures::TgaHeader;
    TgaHeader h;
    h.width = 3, h.height = 2, h.depth = 24;
    WriteBytes(dir, "rgb24.tga", Tga(h, Pixels(3, 2, 3)));
    h.depth = 32;
    WriteBytes(dir, "rgba32.tga", Tga(h, Pixels(3, 2, 4)));
    h.depth = 16;
    WriteBytes(dir, "rgb16.tga", Tga(h, Pixels(3, 2, 2)));
    // Top-down rows, an ID field and a colour map to skip.
    TgaHeader mapped = h;
    mapped.depth = 24, mapped.idLength = 5, mapped.mapType = 1, mapped.mapLength = 4, mapped.mapEntryBits = 24;
    std::vector<unsigned char> topDown = Tga(mapped, Pixels(3, 2, 3));
    topDown[17] = 0x20;
    WriteBytes(dir, "top-down-mapped.tga", topDown);
    // Run-length packets: a run of three, then two raw pixels, then a run across the row end.
    TgaHeader rle;
    rle.imageType = 10, rle.width = 4, rle.height = 2, rle.depth = 24;
    WriteBytes(dir, "rle24.tga", Tga(rle, {0x82, 1, 2, 3, 0x01, 4, 5, 6, 7, 8, 9, 0x82, 10, 11, 12}));
    rle.depth = 32;
    WriteBytes(dir, "rle32.tga", Tga(rle, {0x87, 1, 2, 3, 4}));
    // Rows from the top, as the descriptor's bit 5 says: run-length packets across the row ends
    // and past the last row, raw 32 bits with alpha bits.
    TgaHeader topFirst = rle;
    topFirst.depth = 24, topFirst.descriptor = 0x20;
    WriteBytes(dir, "rle24-top-first.tga", Tga(topFirst, {0x82, 1, 2, 3, 0x01, 4, 5, 6, 7, 8, 9, 0x84, 10, 11, 12}));
    topFirst.imageType = 2, topFirst.depth = 32, topFirst.descriptor = 0x28;
    WriteBytes(dir, "rgba32-top-first.tga", Tga(topFirst, Pixels(4, 2, 4)));
    // More pixels than the device's largest texture, in packets of 128 pixels.
    TgaHeader over;
    over.imageType = 10, over.width = 4097, over.height = 4096, over.depth = 24;
    std::vector<unsigned char> packets;
    for (unsigned i = 0; i < (4097u * 4096u + 127) / 128; ++i)
        packets.insert(packets.end(), {0xFF, 9, 8, 7});
    WriteBytes(dir, "rle24-beyond-largest-texture.tga", Tga(over, packets));
#else
    std::vector<uint32_t> pixels;
    for (unsigned i = 0; i < 16 * 9; ++i)
        pixels.push_back(0xFF000000u | (i * 0x010203u));
    const std::string colour = dir + "/colour.jpg";
    ImageFixtures::WriteJpeg(colour, 16, 9, 3, pixels, 90);
    ImageFixtures::WriteJpeg(dir + "/grey.jpg", 16, 9, 1, pixels, 75);
    ImageFixtures::WriteJpeg(dir + "/tiny.jpg", 1, 1, 3, {0xFF8040C0u}, 50);
    // Tiny files claiming sizes their data cannot fill.
    std::vector<unsigned char> claims = ImageFixtures::WithClaimedSize(
        ImageFixtures::JpegBytes(16, 16, 3, std::vector<uint32_t>(256, 0xFF806040u), 75), 8192, 8192);
    WriteSeed(dir, "claims-8192x8192.jpg", std::string(claims.begin(), claims.end()));
    claims = ImageFixtures::WithClaimedSize(
        ImageFixtures::JpegBytes(8, 8, 1, std::vector<uint32_t>(64, 0xFF808080u), 50), 305, 65321);
    WriteSeed(dir, "claims-305x65321.jpg", std::string(claims.begin(), claims.end()));
    // Progressive and arithmetic coding: the library's script, a scan bomb of hundreds of scans
    // claiming the largest size, a claim that needs a coefficient buffer far beyond the data, a
    // dense flat arithmetic-coded file and one whose data runs out.
    auto coded = [&](const char* name, unsigned size, unsigned components, const std::vector<uint32_t>& image,
                     unsigned scans, bool arithmetic, unsigned claim) {
        ImageFixtures::JpegCoding coding;
        coding.quality = 90;
        coding.scans = scans;
        coding.arithmetic = arithmetic;
        std::vector<unsigned char> data = ImageFixtures::JpegBytes(size, size, components, image, coding);
        if (claim != 0)
            data = ImageFixtures::WithClaimedSize(data, claim, claim);
        WriteSeed(dir, name, std::string(data.begin(), data.end()));
    };
    std::vector<uint32_t> noise;
    for (unsigned i = 0; i < 32 * 32; ++i)
        noise.push_back(0xFF000000u | static_cast<uint32_t>(i * 2654435761u >> 8));
    coded("progressive.jpg", 32, 3, noise, 1, false, 0);
    coded("scans-700-claims-8192x8192.jpg", 32, 1, noise, 700, false, 8192);
    coded("scans-250-colour.jpg", 32, 3, noise, 250, false, 0);
    coded("progressive-claims-1536x1536.jpg", 32, 3, noise, 1, false, 1536);
    coded("arithmetic-flat-1024x1024.jpg", 1024, 3, std::vector<uint32_t>(1024 * 1024, 0xFF3080C0u), 0, true, 0);
    coded("arithmetic-progressive.jpg", 32, 3, noise, 1, true, 0);
    coded("arithmetic-claims-8192x8192.jpg", 32, 3, noise, 0, true, 8192);
    // Colour progressive arithmetic coding claiming more than its data fills, within the floor
    // arithmetic coding is allowed.
    coded("arithmetic-progressive-flat-claims-1024x1024.jpg", 64, 3, std::vector<uint32_t>(64 * 64, 0xFF3080C0u), 1,
          true, 1024);
    // Bytes after the end-of-image marker: a 32-scan grey file claiming 7000 x 7000 filled to
    // 100,000 bytes, and a plain file with a tail.
    ImageFixtures::JpegCoding scans32;
    scans32.scans = 32;
    std::vector<unsigned char> bomb =
        ImageFixtures::WithClaimedSize(ImageFixtures::JpegBytes(32, 32, 1, noise, scans32), 7000, 7000);
    bomb = ImageFixtures::WithTrailingBytes(bomb, 100000 - bomb.size());
    WriteSeed(dir, "scans-32-grey-claims-7000x7000-trailing.jpg", std::string(bomb.begin(), bomb.end()));
    std::vector<unsigned char> tail = ImageFixtures::WithTrailingBytes(ImageFixtures::JpegBytes(16, 9, 3, pixels, 90), 300);
    WriteSeed(dir, "trailing-bytes.jpg", std::string(tail.begin(), tail.end()));
#endif
}
}
