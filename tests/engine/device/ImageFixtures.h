#ifndef QUENDRAL_TESTS_IMAGEFIXTURES_H
#define QUENDRAL_TESTS_IMAGEFIXTURES_H

// Generators for the image files the device tests read, and a JPEG reader to check what the
// engine writes.
#include <stdint.h>

#include <string>
#include <vector>

namespace ImageFixtures
{
struct TgaHeader
{
    unsigned idLength = 0;
    unsigned mapType = 0;
    unsigned imageType = 2;
    unsigned mapLength = 0;
    unsigned mapEntryBits = 0;
    unsigned width = 0;
    unsigned height = 0;
    unsigned depth = 24;
    // Byte 17; bit 5 says the first row in the file is the top one.
    unsigned descriptor = 0;
};

// The 18 header bytes, then the ID field and colour map filler the header asks for, then data.
std::vector<unsigned char> Tga(const TgaHeader& header, const std::vector<unsigned char>& data);

// Pixels as ARGB words, rows from the top; components 1 writes the red byte as grey.
bool WriteJpeg(const std::string& path, unsigned width, unsigned height, unsigned components,
               const std::vector<uint32_t>& pixels, int quality = 95);

// The bytes of the file WriteJpeg writes; empty on failure.
std::vector<unsigned char> JpegBytes(unsigned width, unsigned height, unsigned components,
                                     const std::vector<uint32_t>& pixels, int quality = 95);

struct JpegCoding
{
    int quality = 95;
    bool arithmetic = false;
    // 0: one sequential scan; 1: libjpeg's progressive script; more: a progressive script of that
    // many scans (each AC coefficient of each component alone, then bit by bit).
    unsigned scans = 0;
};

std::vector<unsigned char> JpegBytes(unsigned width, unsigned height, unsigned components,
                                     const std::vector<uint32_t>& pixels, const JpegCoding& coding);

// A JPEG file claiming another size: the size bytes of its frame header replaced. Unchanged when
// it has no frame header.
std::vector<unsigned char> WithClaimedSize(std::vector<unsigned char> jpeg, unsigned width, unsigned height);

// The file with count bytes of filler appended after its end-of-image marker.
std::vector<unsigned char> WithTrailingBytes(std::vector<unsigned char> jpeg, size_t count);

struct JpegInfo
{
    unsigned width = 0;
    unsigned height = 0;
    unsigned components = 0;
    bool baseline = false;
    // RGB bytes, rows from the top.
    std::vector<unsigned char> rgb;
};

// Decodes a JPEG file; false when it is not one. Baseline means a SOF0 frame.
bool ReadJpeg(const std::string& path, JpegInfo& info);

// True when every channel of a and b differs by at most tolerance.
bool Near(uint32_t a, uint32_t b, int tolerance);
}

#endif
