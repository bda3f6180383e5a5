/*
 * Turns row-major 8-bit pixel vectors, top row first and width × height × components bytes long,
 * into image files. JPEG goes through libjpeg. TGA is built by hand as run-length packets. PNG is
 * assembled from chunks around a single zlib stream, with zlib's crc32 for the checksums. Each
 * writer returns false when the file cannot be opened.
 */
#include "ImageFiles.h"

#include <cstdio>
#include <cstring>
#include <jpeglib.h>
#include <zlib.h>

namespace AssetArt {

bool WriteJpeg(const std::string& path, const std::vector<uint8_t>& pixels, int width, int height, int components,
               int quality)
{
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f)
        return false;
    jpeg_compress_struct cinfo;
    jpeg_error_mgr jerr;
    cinfo.err = jpeg_std_error(&jerr);
    jpeg_create_compress(&cinfo);
    jpeg_stdio_dest(&cinfo, f);
    cinfo.image_width = width;
    cinfo.image_height = height;
    cinfo.input_components = components;
    cinfo.in_color_space = components == 3 ? JCS_RGB : JCS_GRAYSCALE;
    // jpeg_set_defaults reads in_color_space, so it must come after the colour space is set and
    // before the quality and sampling changes that override its defaults.
    jpeg_set_defaults(&cinfo);
    jpeg_set_quality(&cinfo, quality, TRUE);
    // The defaults sample luma at 2×2 against chroma; setting luma to 1×1 makes all three
    // components equal, so chroma is not subsampled.
    if (components == 3) {
        // full-resolution chroma keeps thin coloured edges clean
        cinfo.comp_info[0].h_samp_factor = 1;
        cinfo.comp_info[0].v_samp_factor = 1;
    }
    jpeg_start_compress(&cinfo, TRUE);
    while (cinfo.next_scanline < cinfo.image_height) {
        // Row r starts at r × width × components. The const_cast only fits libjpeg's non-const row
        // type.
        JSAMPROW row = const_cast<uint8_t*>(&pixels[static_cast<size_t>(cinfo.next_scanline) * width * components]);
        jpeg_write_scanlines(&cinfo, &row, 1);
    }
    jpeg_finish_compress(&cinfo);
    jpeg_destroy_compress(&cinfo);
    return std::fclose(f) == 0;
}

bool WriteTga(const std::string& path, const std::vector<uint8_t>& pixels, int width, int height, int components)
{
    std::vector<uint8_t> out(18, 0);
    // 18-byte header: byte 2 is the image type (10), bytes 12–15 hold width and height low byte
    // first, and byte 16 is 24 bits per pixel. Byte 17 stays 0, which marks a bottom-up origin, so
    // rows are written from the last one up.
    out[2] = 10;
    out[12] = width & 0xFF;
    out[13] = width >> 8;
    out[14] = height & 0xFF;
    out[15] = height >> 8;
    out[16] = 24;
    auto pixel = [&](int x, int y) {
        const uint8_t* p = &pixels[(static_cast<size_t>(y) * width + x) * components];
        // Packs a pixel with blue in the low byte; put then emits it low byte first, which gives
        // TGA's B, G, R order. A grey value fills all three bytes.
        uint32_t v = components == 3 ? (p[2] | (p[1] << 8) | (p[0] << 16)) : (p[0] | (p[0] << 8) | (p[0] << 16));
        return v;
    };
    auto put = [&](uint32_t v) {
        out.push_back(v & 0xFF);
        out.push_back((v >> 8) & 0xFF);
        out.push_back((v >> 16) & 0xFF);
    };
    // rows bottom-up; packets stay within a row
    for (int y = height - 1; y >= 0; --y) {
        int x = 0;
        while (x < width) {
            // Counts up to 128 equal pixels from x. Two or more become a run packet, for example
            // five equal pixels give header 0x84 and one pixel.
            int run = 1;
            while (x + run < width && run < 128 && pixel(x + run, y) == pixel(x, y))
                ++run;
            if (run >= 2) {
                out.push_back(static_cast<uint8_t>(0x80 | (run - 1)));
                put(pixel(x, y));
                x += run;
                continue;
            }
            // A raw packet grows until the next two pixels are equal, so they can start a run. For
            // the row A B C C this gives raw 0x01 with A, B, then run 0x81 with C.
            int raw = 1;
            while (x + raw < width && raw < 128 &&
                   !(x + raw + 1 < width && pixel(x + raw, y) == pixel(x + raw + 1, y)))
                ++raw;
            out.push_back(static_cast<uint8_t>(raw - 1));
            for (int i = 0; i < raw; ++i)
                put(pixel(x + i, y));
            x += raw;
        }
    }
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f)
        return false;
    bool ok = std::fwrite(out.data(), 1, out.size(), f) == out.size();
    return (std::fclose(f) == 0) && ok;
}

namespace {
void PutBe32(std::vector<uint8_t>& v, uint32_t x)
{
    v.push_back(x >> 24);
    v.push_back((x >> 16) & 0xFF);
    v.push_back((x >> 8) & 0xFF);
    v.push_back(x & 0xFF);
}

// The length field counts only the data, while the CRC covers type plus data; zlib's crc32 is the
// same CRC that PNG uses.
void Chunk(std::vector<uint8_t>& png, const char* type, const std::vector<uint8_t>& data)
{
    PutBe32(png, static_cast<uint32_t>(data.size()));
    std::vector<uint8_t> body(type, type + 4);
    body.insert(body.end(), data.begin(), data.end());
    png.insert(png.end(), body.begin(), body.end());
    PutBe32(png, static_cast<uint32_t>(crc32(0, body.data(), static_cast<uInt>(body.size()))));
}
}  // namespace

namespace {

// Colour type 2 (RGB) with three components, 6 (RGBA) with four
bool WritePngOf(const std::string& path, const std::vector<uint8_t>& pixels, int width, int height, int components)
{
    std::vector<uint8_t> raw;
    for (int y = 0; y < height; ++y) {
        // Each row is prefixed by filter type 0 (none). The whole image is compressed at level 9
        // into one IDAT, in a buffer sized by compressBound and trimmed to the real size.
        raw.push_back(0);
        raw.insert(raw.end(), pixels.begin() + static_cast<size_t>(y) * width * components,
                   pixels.begin() + static_cast<size_t>(y + 1) * width * components);
    }
    uLongf size = compressBound(static_cast<uLong>(raw.size()));
    std::vector<uint8_t> z(size);
    if (compress2(z.data(), &size, raw.data(), static_cast<uLong>(raw.size()), 9) != Z_OK)
        return false;
    z.resize(size);
    std::vector<uint8_t> png = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
    std::vector<uint8_t> ihdr;
    PutBe32(ihdr, width);
    PutBe32(ihdr, height);
    // Bit depth 8, colour type 6 or 2, then compression, filter and interlace methods, all 0.
    ihdr.insert(ihdr.end(), {8, static_cast<uint8_t>(components == 4 ? 6 : 2), 0, 0, 0});
    Chunk(png, "IHDR", ihdr);
    Chunk(png, "IDAT", z);
    Chunk(png, "IEND", {});
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f)
        return false;
    bool ok = std::fwrite(png.data(), 1, png.size(), f) == png.size();
    return (std::fclose(f) == 0) && ok;
}

}  // namespace

bool WritePng(const std::string& path, const std::vector<uint8_t>& rgb, int width, int height)
{
    return WritePngOf(path, rgb, width, height, 3);
}

bool WritePngRgba(const std::string& path, const std::vector<uint8_t>& rgba, int width, int height)
{
    return WritePngOf(path, rgba, width, height, 4);
}

}  // namespace AssetArt
