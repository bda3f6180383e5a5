/*
 * Builds test image files in memory: TGA files from a header and raw data, and JPEG files through
 * libjpeg, with optional progressive scan scripts or arithmetic coding. JPEG bytes can then be
 * altered to claim another frame size or to carry trailing filler. The engine's JPEG output is
 * checked by decoding it back to RGB with a libjpeg error handler that jumps back instead of
 * exiting. Near compares two ARGB words channel by channel.
 */
#include "ImageFixtures.h"

#include "TestSupport.h"

#include <setjmp.h>
#include <stdio.h>
#include <stdlib.h>

#include <jpeglib.h>

namespace ImageFixtures
{
namespace
{
// The libjpeg error manager must be the first member, so the err pointer libjpeg holds can be cast
// back to the whole struct in Jump.
struct ErrorJump
{
    jpeg_error_mgr manager;
    jmp_buf back;
};

void Jump(j_common_ptr info)
{
    // Returns to the setjmp in ReadJpeg with value 1 instead of letting libjpeg's default handler
    // end the process.
    longjmp(reinterpret_cast<ErrorJump*>(info->err)->back, 1);
}

// Swallows libjpeg's warning and error text so failing decodes print nothing.
void Quiet(j_common_ptr)
{
}
}

// Bytes 3-4 (first map entry) and 8-11 (x and y origin) are always zero. The 16-bit fields are
// written little-endian, so width 300 becomes 0x2C, 0x01.
std::vector<unsigned char> Tga(const TgaHeader& h, const std::vector<unsigned char>& data)
{
    std::vector<unsigned char> file = {
        static_cast<unsigned char>(h.idLength), static_cast<unsigned char>(h.mapType),
        static_cast<unsigned char>(h.imageType), 0, 0,
        static_cast<unsigned char>(h.mapLength & 0xFF), static_cast<unsigned char>(h.mapLength >> 8),
        static_cast<unsigned char>(h.mapEntryBits), 0, 0, 0, 0,
        static_cast<unsigned char>(h.width & 0xFF), static_cast<unsigned char>(h.width >> 8),
        static_cast<unsigned char>(h.height & 0xFF), static_cast<unsigned char>(h.height >> 8),
        static_cast<unsigned char>(h.depth), static_cast<unsigned char>(h.descriptor)};
    // The ID field is filled with idLength copies of 0xA5.
    file.insert(file.end(), h.idLength, 0xA5);
    if (h.mapType == 1)
        file.insert(file.end(), (h.mapLength * h.mapEntryBits + 7) / 8, 0x5A);
    file.insert(file.end(), data.begin(), data.end());
    return file;
}

namespace
{
// A valid progressive script of the given number of scans (at most 11 + 693 x components): the DC
// of every component together, first its top bits, then a refinement scan for each lower bit; then
// each AC coefficient of each component on its own, in the same way.
std::vector<jpeg_scan_info> ManyScans(unsigned components, unsigned count)
{
    // The lowest bit that a first scan of 8-bit samples may leave out.
    const int topBit = 10;
    std::vector<jpeg_scan_info> scans;
    // One DC scan per bit from 10 down to 0, 11 in all, each covering every component, so
    // components must fit in component_index. The first has Ah 0 and later ones refine with Ah one
    // above Al. For count 3 this gives (Ah 0, Al 10), (10, 9), (9, 8) and no AC scans.
    for (int bit = topBit; bit >= 0 && scans.size() < count; --bit)
    {
        jpeg_scan_info dc = {};
        dc.comps_in_scan = static_cast<int>(components);
        for (unsigned c = 0; c < components; ++c)
            dc.component_index[c] = static_cast<int>(c);
        dc.Ah = bit == topBit ? 0 : bit + 1;
        dc.Al = bit;
        scans.push_back(dc);
    }
    // AC scans follow the same bit order, and within each bit go coefficient 1 to 63, then
    // component. That gives 11 x 63 = 693 scans per component, after which the loops stop even
    // when count is larger.
    for (int bit = topBit; bit >= 0 && scans.size() < count; --bit)
        for (int k = 1; k < 64 && scans.size() < count; ++k)
            for (unsigned c = 0; c < components && scans.size() < count; ++c)
            {
                jpeg_scan_info ac = {};
                ac.comps_in_scan = 1;
                ac.component_index[0] = static_cast<int>(c);
                ac.Ss = ac.Se = k;
                ac.Ah = bit == topBit ? 0 : bit + 1;
                ac.Al = bit;
                scans.push_back(ac);
            }
    return scans;
}

// Compresses the pixels to the destination already set on info, then destroys info.
void Compress(jpeg_compress_struct& info, unsigned width, unsigned height, unsigned components,
              const std::vector<uint32_t>& pixels, const JpegCoding& coding)
{
    info.image_width = width;
    info.image_height = height;
    info.input_components = static_cast<int>(components);
    info.in_color_space = components == 1 ? JCS_GRAYSCALE : JCS_RGB;
    jpeg_set_defaults(&info);
    jpeg_set_quality(&info, coding.quality, TRUE);
    info.arith_code = coding.arithmetic ? TRUE : FALSE;
    std::vector<jpeg_scan_info> scans;
    // A scans value of 1 uses libjpeg's own progressive script; 0 keeps the sequential defaults
    // set above.
    if (coding.scans == 1)
        jpeg_simple_progression(&info);
    else if (coding.scans > 1)
    {
        // scans is declared outside this branch because info.scan_info points into it and must
        // stay valid until jpeg_finish_compress.
        scans = ManyScans(components, coding.scans);
        info.scan_info = scans.data();
        info.num_scans = static_cast<int>(scans.size());
    }
    jpeg_start_compress(&info, TRUE);
    // The row buffer uses width x components bytes.
    std::vector<unsigned char> line(width * components);
    for (unsigned y = 0; y < height; ++y)
    {
        for (unsigned x = 0; x < width; ++x)
        {
            // A pixel 0xFF336699 becomes red 0x33, green 0x66, blue 0x99; alpha is dropped and
            // grey images take the red byte.
            uint32_t p = pixels[y * width + x];
            if (components == 1)
                line[x] = static_cast<unsigned char>(p >> 16);
            else
            {
                line[x * 3] = static_cast<unsigned char>(p >> 16);
                line[x * 3 + 1] = static_cast<unsigned char>(p >> 8);
                line[x * 3 + 2] = static_cast<unsigned char>(p);
            }
        }
        JSAMPROW row = line.data();
        jpeg_write_scanlines(&info, &row, 1);
    }
    jpeg_finish_compress(&info);
    jpeg_destroy_compress(&info);
}
}

bool WriteJpeg(const std::string& path, unsigned width, unsigned height, unsigned components,
               const std::vector<uint32_t>& pixels, int quality)
{
    // Only quality is set; the coding is otherwise sequential Huffman.
    JpegCoding coding;
    coding.quality = quality;
    std::vector<unsigned char> data = JpegBytes(width, height, components, pixels, coding);
    // The file is written only when encoding produced bytes.
    return !data.empty() && TestSupport::WriteFile(path, data.data(), data.size());
}

std::vector<unsigned char> JpegBytes(unsigned width, unsigned height, unsigned components,
                                     const std::vector<uint32_t>& pixels, int quality)
{
    JpegCoding coding;
    coding.quality = quality;
    return JpegBytes(width, height, components, pixels, coding);
}

std::vector<unsigned char> JpegBytes(unsigned width, unsigned height, unsigned components,
                                     const std::vector<uint32_t>& pixels, const JpegCoding& coding)
{
    jpeg_compress_struct info;
    jpeg_error_mgr errors;
    // Uses libjpeg's standard error handler, so an encoding error ends the process instead of
    // returning empty.
    info.err = jpeg_std_error(&errors);
    jpeg_create_compress(&info);
    unsigned char* buffer = nullptr;
    unsigned long size = 0;
    // jpeg_mem_dest allocates the output buffer and sets buffer and size when compression
    // finishes; it is copied out and then freed with free.
    jpeg_mem_dest(&info, &buffer, &size);
    Compress(info, width, height, components, pixels, coding);
    std::vector<unsigned char> data(buffer, buffer + size);
    free(buffer);
    return data;
}

std::vector<unsigned char> WithClaimedSize(std::vector<unsigned char> jpeg, unsigned width, unsigned height)
{
    // A frame header (baseline, extended or progressive, Huffman or arithmetic-coded): marker,
    // length, precision, height, width.
    for (size_t i = 0; i + 9 < jpeg.size(); ++i)
    {
        // The test i + 9 < size keeps bytes i to i + 8 in range. Only the first matching marker is
        // changed. Example: width 300 writes 0x01, 0x2C at i + 7 and i + 8.
        unsigned marker = jpeg[i + 1];
        if (jpeg[i] == 0xFF && ((marker >= 0xC0 && marker <= 0xC2) || (marker >= 0xC9 && marker <= 0xCA)))
        {
            jpeg[i + 5] = static_cast<unsigned char>(height >> 8);
            jpeg[i + 6] = static_cast<unsigned char>(height);
            jpeg[i + 7] = static_cast<unsigned char>(width >> 8);
            jpeg[i + 8] = static_cast<unsigned char>(width);
            break;
        }
    }
    return jpeg;
}

std::vector<unsigned char> WithTrailingBytes(std::vector<unsigned char> jpeg, size_t count)
{
    // Filler byte i is (i x 131 + 7) truncated to a byte: 7, 138, 13, and so on.
    for (size_t i = 0; i < count; ++i)
        jpeg.push_back(static_cast<unsigned char>(i * 131 + 7));
    return jpeg;
}

bool ReadJpeg(const std::string& path, JpegInfo& result)
{
    std::vector<unsigned char> data;
    if (!TestSupport::ReadFile(path, data) || data.size() < 4)
        return false;
    result.baseline = false;
    // Any 0xFF 0xC0 byte pair anywhere in the file counts as baseline.
    for (size_t i = 0; i + 1 < data.size(); ++i)
        if (data[i] == 0xFF && data[i + 1] == 0xC0)
            result.baseline = true;

    jpeg_decompress_struct info;
    ErrorJump errors;
    info.err = jpeg_std_error(&errors.manager);
    errors.manager.error_exit = Jump;
    errors.manager.output_message = Quiet;
    // A libjpeg error lands here through Jump; the decoder is destroyed and the read reports
    // failure.
    if (setjmp(errors.back) != 0)
    {
        jpeg_destroy_decompress(&info);
        return false;
    }
    jpeg_create_decompress(&info);
    jpeg_mem_src(&info, data.data(), static_cast<unsigned long>(data.size()));
    jpeg_read_header(&info, TRUE);
    // The component count is taken from the file before the output is forced to RGB, so a grey
    // file still reports 1 while rgb holds three bytes per pixel.
    result.components = static_cast<unsigned>(info.num_components);
    info.out_color_space = JCS_RGB;
    jpeg_start_decompress(&info);
    result.width = info.output_width;
    result.height = info.output_height;
    result.rgb.assign(static_cast<size_t>(result.width) * result.height * 3, 0);
    while (info.output_scanline < info.output_height)
    {
        // Each scanline is decoded straight into its row of result.rgb, at offset scanline x width
        // x 3.
        JSAMPROW row = result.rgb.data() + static_cast<size_t>(info.output_scanline) * result.width * 3;
        jpeg_read_scanlines(&info, &row, 1);
    }
    jpeg_finish_decompress(&info);
    jpeg_destroy_decompress(&info);
    return true;
}

bool Near(uint32_t a, uint32_t b, int tolerance)
{
    // All four bytes are compared, alpha included. Example: 0xFF102030 and 0xFF10202E differ by 2
    // in blue, which passes with tolerance 2, and 0x30 against 0x1E differs by 18 and fails.
    for (int shift = 0; shift < 32; shift += 8)
    {
        int d = static_cast<int>((a >> shift) & 0xFF) - static_cast<int>((b >> shift) & 0xFF);
        if (abs(d) > tolerance)
            return false;
    }
    return true;
}
}
