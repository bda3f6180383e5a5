// D3DX texture creation with the device's adjustments, surface loading with filters, mip chains.
#include <d3dx8tex.h>

#include "d3dx8tex_internal.h"

#include <cmath>
#include <cstring>
#include <vector>

#include <atomic>

#include <emmintrin.h>
#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#endif

namespace
{
// Bytes per texel. It returns 0 for formats the converters do not handle; CheckLoad and
// IntegerHalving reject those.
UINT PixelBytes(D3DFORMAT format)
{
    switch (format)
    {
    case D3DFMT_A8R8G8B8:
    case D3DFMT_X8R8G8B8:
        return 4;
    case D3DFMT_R8G8B8:
        return 3;
    case D3DFMT_R5G6B5:
    case D3DFMT_X1R5G5B5:
    case D3DFMT_A1R5G5B5:
    case D3DFMT_A4R4G4B4:
    case D3DFMT_X4R4G4B4:
    case D3DFMT_A8L8:
        return 2;
    case D3DFMT_A8:
    case D3DFMT_L8:
        return 1;
    default:
        return 0;
    }
}

// Widens an n-bit channel to 8 bits with rounding. Example with 5 bits: 31 gives (7905+15)/31 =
// 255, and 16 gives 4095/31 = 132.
DWORD Expand(DWORD value, int bits)
{
    DWORD max = (1u << bits) - 1;
    return (value * 255 + max / 2) / max;
}

// Narrows an 8-bit channel to n bits with rounding. Example with 5 bits: 255 gives 31, and 128
// gives (3968+127)/255 = 16.
DWORD Shrink(DWORD value, int bits)
{
    DWORD max = (1u << bits) - 1;
    return (value * max + 127) / 255;
}

// One texel as A8R8G8B8.
DWORD ReadTexel(const BYTE* p, D3DFORMAT format)
{
    // Bytes are little-endian, so byte 0 is blue. X8R8G8B8 and R8G8B8 read as opaque, and an
    // unlisted format reads as 0.
    switch (format)
    {
    case D3DFMT_A8R8G8B8:
        return (DWORD)p[0] | ((DWORD)p[1] << 8) | ((DWORD)p[2] << 16) | ((DWORD)p[3] << 24);
    case D3DFMT_X8R8G8B8:
        return (DWORD)p[0] | ((DWORD)p[1] << 8) | ((DWORD)p[2] << 16) | 0xff000000u;
    case D3DFMT_R8G8B8:
        return (DWORD)p[0] | ((DWORD)p[1] << 8) | ((DWORD)p[2] << 16) | 0xff000000u;
    default:
        break;
    }
    // Sixteen-bit formats are read as one little-endian word; for one-byte formats the high byte
    // is taken as zero.
    DWORD w = (DWORD)p[0] | ((DWORD)(PixelBytes(format) > 1 ? p[1] : 0) << 8);
    switch (format)
    {
    case D3DFMT_R5G6B5:
        return 0xff000000u | (Expand((w >> 11) & 31, 5) << 16) | (Expand((w >> 5) & 63, 6) << 8) | Expand(w & 31, 5);
    case D3DFMT_X1R5G5B5:
    case D3DFMT_A1R5G5B5:
    {
        // The single alpha bit becomes 0 or 255; the X variant is always opaque.
        DWORD a = format == D3DFMT_X1R5G5B5 || (w & 0x8000) ? 0xff000000u : 0;
        return a | (Expand((w >> 10) & 31, 5) << 16) | (Expand((w >> 5) & 31, 5) << 8) | Expand(w & 31, 5);
    }
    case D3DFMT_A4R4G4B4:
    case D3DFMT_X4R4G4B4:
    {
        DWORD a = format == D3DFMT_X4R4G4B4 ? 0xff : Expand((w >> 12) & 15, 4);
        return (a << 24) | (Expand((w >> 8) & 15, 4) << 16) | (Expand((w >> 4) & 15, 4) << 8) | Expand(w & 15, 4);
    }
    case D3DFMT_A8L8:
        // The luminance byte is copied to red, green and blue.
        return ((w >> 8) << 24) | ((w & 0xff) * 0x010101u);
    case D3DFMT_L8:
        return 0xff000000u | (p[0] * 0x010101u);
    case D3DFMT_A8:
        return (DWORD)p[0] << 24;
    default:
        return 0;
    }
}

// The inverse of ReadTexel. An unlisted format writes nothing, and R8G8B8, L8 and A8 write fewer
// bytes than four.
void WriteTexel(BYTE* p, D3DFORMAT format, DWORD argb)
{
    DWORD a = argb >> 24;
    DWORD r = (argb >> 16) & 0xff;
    DWORD g = (argb >> 8) & 0xff;
    DWORD b = argb & 0xff;
    DWORD w = 0;
    switch (format)
    {
    case D3DFMT_A8R8G8B8:
    case D3DFMT_X8R8G8B8:
        if (format == D3DFMT_X8R8G8B8)
        {
            a = 0xff;
        }
        p[0] = (BYTE)b, p[1] = (BYTE)g, p[2] = (BYTE)r, p[3] = (BYTE)a;
        return;
    case D3DFMT_R8G8B8:
        p[0] = (BYTE)b, p[1] = (BYTE)g, p[2] = (BYTE)r;
        return;
    case D3DFMT_R5G6B5:
        w = (Shrink(r, 5) << 11) | (Shrink(g, 6) << 5) | Shrink(b, 5);
        break;
    case D3DFMT_X1R5G5B5:
    case D3DFMT_A1R5G5B5:
        // Alpha of 128 or more sets the single alpha bit.
        w = ((format == D3DFMT_X1R5G5B5 || a >= 128) ? 0x8000 : 0) | (Shrink(r, 5) << 10) | (Shrink(g, 5) << 5) |
            Shrink(b, 5);
        break;
    case D3DFMT_A4R4G4B4:
    case D3DFMT_X4R4G4B4:
        w = ((format == D3DFMT_X4R4G4B4 ? 15 : Shrink(a, 4)) << 12) | (Shrink(r, 4) << 8) | (Shrink(g, 4) << 4) |
            Shrink(b, 4);
        break;
    case D3DFMT_A8L8:
        // The weights 77 + 151 + 28 sum to 256, so shifting by 8 keeps the result in 0..255; white
        // gives 255.
        w = (a << 8) | ((r * 77 + g * 151 + b * 28) >> 8);
        break;
    case D3DFMT_L8:
        p[0] = (BYTE)((r * 77 + g * 151 + b * 28) >> 8);
        return;
    case D3DFMT_A8:
        p[0] = (BYTE)a;
        return;
    default:
        return;
    }
    p[0] = (BYTE)(w & 0xff);
    p[1] = (BYTE)(w >> 8);
}

bool Is32Bit(D3DFORMAT format)
{
    return format == D3DFMT_A8R8G8B8 || format == D3DFMT_X8R8G8B8;
}

DWORD Load32(const BYTE* p)
{
    DWORD v;
    memcpy(&v, p, 4);
    return v;
}

void Store32(BYTE* p, DWORD v)
{
    memcpy(p, &v, 4);
}

// A same-size load: each texel read, keyed and written on its own, all in integers. The result is
// the resampling path's, whose filters all return the source texel at 1:1.
void CopyConverted(const BYTE* src, UINT srcPitch, D3DFORMAT srcFormat, BYTE* dst, UINT dstPitch,
    D3DFORMAT dstFormat, UINT width, UINT height, D3DCOLOR colorKey)
{
    UINT srcBytes = PixelBytes(srcFormat);
    UINT dstBytes = PixelBytes(dstFormat);
    for (UINT y = 0; y < height; ++y)
    {
        const BYTE* in = src + (size_t)y * srcPitch;
        BYTE* out = dst + (size_t)y * dstPitch;
        // The paths in order are: a raw copy between 32-bit formats, a widening copy from R8G8B8,
        // and conversion through ReadTexel and WriteTexel for the rest.
        if (Is32Bit(srcFormat) && Is32Bit(dstFormat))
        {
            // A whole row is copied only when both sides are A8R8G8B8 and no key is set.
            if (srcFormat == D3DFMT_A8R8G8B8 && dstFormat == D3DFMT_A8R8G8B8 && colorKey == 0)
            {
                memcpy(out, in, (size_t)width * 4);
                continue;
            }
            // X8R8G8B8 source alpha is forced to 0xff before the key test, so an opaque key can
            // match. An X8R8G8B8 destination gets 0xff alpha even where a keyed pixel was cleared.
            DWORD readAlpha = srcFormat == D3DFMT_X8R8G8B8 ? 0xff000000u : 0;
            DWORD writeAlpha = dstFormat == D3DFMT_X8R8G8B8 ? 0xff000000u : 0;
            for (UINT x = 0; x < width; ++x)
            {
                DWORD argb = Load32(in + (size_t)x * 4) | readAlpha;
                // A key of 0 turns keying off.
                if (colorKey != 0 && argb == colorKey)
                {
                    argb = 0;
                }
                Store32(out + (size_t)x * 4, argb | writeAlpha);
            }
            continue;
        }
        // Three bytes widened to four: a pixel's bytes and the next one's first, taken as one word,
        // with the top byte made opaque; the row's last pixel by its bytes. No R8G8B8 pixel matches
        // a key that is not opaque.
        if (srcFormat == D3DFMT_R8G8B8 && Is32Bit(dstFormat) && (colorKey == 0 || colorKey >> 24 != 0xff) &&
            width > 0)
        {
            for (UINT x = 0; x + 1 < width; ++x)
            {
                Store32(out + (size_t)x * 4, Load32(in + (size_t)x * 3) | 0xff000000u);
            }
            // The last pixel is assembled byte by byte, so no load reads past the row's final
            // byte.
            const BYTE* last = in + (size_t)(width - 1) * 3;
            Store32(out + (size_t)(width - 1) * 4,
                (DWORD)last[0] | ((DWORD)last[1] << 8) | ((DWORD)last[2] << 16) | 0xff000000u);
            continue;
        }
        for (UINT x = 0; x < width; ++x)
        {
            DWORD argb = ReadTexel(in + (size_t)x * srcBytes, srcFormat);
            if (colorKey != 0 && argb == colorKey)
            {
                argb = 0;
            }
            WriteTexel(out + (size_t)x * dstBytes, dstFormat, argb);
        }
    }
}

// True when each side of the lower level is half the upper's, or 1 where the upper's is 1.
bool Halves(UINT upper, UINT lower)
{
    // Example: 8 to 4 and 1 to 1 halve, but 5 to 2 does not.
    return upper == 2 * lower || (upper == 1 && lower == 1);
}

// Halve takes the AVX2 path only while this is at least 2. LimitVectorCode sets it and returns the
// previous value.
std::atomic<unsigned> VectorLimit{2};

#if defined(__x86_64__) || defined(__i386__)
// Eight texels of a 32-bit level at a time from two rows, with Halve's sums and rounding: each
// row's bytes are put so that a channel of two neighbouring texels lies side by side, and one
// multiply-add by ones gives their sums; the rows' sums are then added. Returns the texels done.
__attribute__((target("avx2"))) UINT HalveRowAvx2(const BYTE* row0, const BYTE* row1, BYTE* out, UINT width,
    DWORD alpha)
{
    const __m256i pairs = _mm256_setr_epi8(0, 4, 1, 5, 2, 6, 3, 7, 8, 12, 9, 13, 10, 14, 11, 15, 0, 4, 1, 5, 2, 6,
        3, 7, 8, 12, 9, 13, 10, 14, 11, 15);
    // A multiply-add by ones adds each pair of neighbouring bytes into a 16-bit sum.
    const __m256i ones = _mm256_set1_epi8(1);
    const __m256i two = _mm256_set1_epi16(2);
    const __m256i alphas = _mm256_set1_epi32((int)alpha);
    UINT x = 0;
    for (; x + 8 <= width; x += 8)
    {
        __m256i a0 = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(row0 + (size_t)x * 8));
        __m256i a1 = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(row0 + (size_t)x * 8 + 32));
        __m256i b0 = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(row1 + (size_t)x * 8));
        __m256i b1 = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(row1 + (size_t)x * 8 + 32));
        // The sums of texels 0-3 of the eight, two in each half of lo, and of texels 4-7 in hi; the
        // pack leaves quarters of 0-1, 4-5, 2-3 and 6-7.
        __m256i lo = _mm256_add_epi16(_mm256_maddubs_epi16(_mm256_shuffle_epi8(a0, pairs), ones),
            _mm256_maddubs_epi16(_mm256_shuffle_epi8(b0, pairs), ones));
        __m256i hi = _mm256_add_epi16(_mm256_maddubs_epi16(_mm256_shuffle_epi8(a1, pairs), ones),
            _mm256_maddubs_epi16(_mm256_shuffle_epi8(b1, pairs), ones));
        // Adding 2 before dividing by 4 rounds halves up: a sum of 6 gives 2.
        lo = _mm256_srli_epi16(_mm256_add_epi16(lo, two), 2);
        hi = _mm256_srli_epi16(_mm256_add_epi16(hi, two), 2);
        // The permute swaps the middle two 64-bit quarters, so the eight texels are stored in
        // order.
        __m256i texels = _mm256_permute4x64_epi64(_mm256_packus_epi16(lo, hi), 0xD8);
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + (size_t)x * 4), _mm256_or_si256(texels, alphas));
    }
    return x;
}

bool HasAvx2()
{
    // The CPU test runs once; a function-local static is initialised only once, even across
    // threads.
    static const bool avx2 = __builtin_cpu_supports("avx2");
    return avx2;
}
#endif

// A level made from the one above by exact halving, in integers. Box, triangle and linear filters
// all give the mean of each 2x2 block there, rounded to nearest with halves up as the resampling
// path rounds; point takes the block's lower right texel. On a side of one pixel the block is
// 2x1 or 1x2: its two texels are each read twice.
void Halve(const BYTE* src, UINT srcPitch, UINT srcWidth, UINT srcHeight, BYTE* dst, UINT dstPitch, UINT width,
    UINT height, D3DFORMAT format, bool point)
{
    UINT bytes = PixelBytes(format);
    // On a side of one pixel the offset is 0, so both reads of a pair land on the same texel.
    UINT dx = srcWidth > 1 ? 1 : 0;
    UINT dy = srcHeight > 1 ? 1 : 0;
    for (UINT y = 0; y < height; ++y)
    {
        // Output row y reads source rows 2y and 2y+1, or row 0 twice when the source is one row
        // high.
        const BYTE* row0 = src + (size_t)(y << dy) * srcPitch;
        const BYTE* row1 = row0 + (size_t)dy * srcPitch;
        BYTE* out = dst + (size_t)y * dstPitch;
        if (point)
        {
            for (UINT x = 0; x < width; ++x)
            {
                // The lower right texel of the block is at column 2x+1 of row 2y+1.
                const BYTE* in = row1 + (size_t)((x << dx) + dx) * bytes;
                // Only A8R8G8B8 is copied raw. Other formats are read and written back, which
                // makes X8R8G8B8 alpha opaque and round-trips the 16-bit formats.
                if (format == D3DFMT_A8R8G8B8)
                {
                    memcpy(out + (size_t)x * bytes, in, bytes);
                }
                else
                {
                    WriteTexel(out + (size_t)x * bytes, format, ReadTexel(in, format));
                }
            }
            continue;
        }
        if (Is32Bit(format))
        {
            // Two channels per word, each sum at most 4 x 255.
            DWORD alpha = format == D3DFMT_X8R8G8B8 ? 0xff000000u : 0;
            UINT x = 0;
#if defined(__x86_64__) || defined(__i386__)
            // AVX2 takes groups of eight, SSE2 then takes groups of four, and the scalar loop
            // finishes the rest; all three use the same sums and rounding.
            if (dx == 1 && VectorLimit.load(std::memory_order_relaxed) >= 2 && HasAvx2())
            {
                x = HalveRowAvx2(row0, row1, out, width, alpha);
            }
#endif
            if (dx == 1)
            {
                // Four texels at a time, in 16-bit lanes: the same sums and rounding.
                const __m128i zero = _mm_setzero_si128();
                const __m128i two = _mm_set1_epi16(2);
                const __m128i alphas = _mm_set1_epi32((int)alpha);
                for (; x + 4 <= width; x += 4)
                {
                    __m128i a0 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(row0 + (size_t)x * 8));
                    __m128i a1 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(row0 + (size_t)x * 8 + 16));
                    __m128i b0 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(row1 + (size_t)x * 8));
                    __m128i b1 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(row1 + (size_t)x * 8 + 16));
                    // Texels 0-1, 2-3, 4-5 and 6-7 of both rows, summed per channel.
                    __m128i s0 = _mm_add_epi16(_mm_unpacklo_epi8(a0, zero), _mm_unpacklo_epi8(b0, zero));
                    __m128i s1 = _mm_add_epi16(_mm_unpackhi_epi8(a0, zero), _mm_unpackhi_epi8(b0, zero));
                    __m128i s2 = _mm_add_epi16(_mm_unpacklo_epi8(a1, zero), _mm_unpacklo_epi8(b1, zero));
                    __m128i s3 = _mm_add_epi16(_mm_unpackhi_epi8(a1, zero), _mm_unpackhi_epi8(b1, zero));
                    // Joining the low and high halves of each pair adds a block's left and right
                    // texels, completing the four-texel sum per channel.
                    __m128i lo = _mm_add_epi16(_mm_unpacklo_epi64(s0, s1), _mm_unpackhi_epi64(s0, s1));
                    __m128i hi = _mm_add_epi16(_mm_unpacklo_epi64(s2, s3), _mm_unpackhi_epi64(s2, s3));
                    lo = _mm_srli_epi16(_mm_add_epi16(lo, two), 2);
                    hi = _mm_srli_epi16(_mm_add_epi16(hi, two), 2);
                    __m128i texels = _mm_or_si128(_mm_packus_epi16(lo, hi), alphas);
                    _mm_storeu_si128(reinterpret_cast<__m128i*>(out + (size_t)x * 4), texels);
                }
            }
            for (; x < width; ++x)
            {
                size_t a = (size_t)(x << dx) * 4;
                size_t b = a + (size_t)dx * 4;
                DWORD p0 = Load32(row0 + a), p1 = Load32(row0 + b), p2 = Load32(row1 + a), p3 = Load32(row1 + b);
                // Blue and red sit in separate 16-bit halves of even, and green and alpha in odd.
                // Each sum is at most 1020, so no half carries into the other. Example: blues 10,
                // 11, 12 and 13 sum to 46, and (46+2)>>2 = 12.
                DWORD even = (p0 & 0x00ff00ffu) + (p1 & 0x00ff00ffu) + (p2 & 0x00ff00ffu) + (p3 & 0x00ff00ffu);
                DWORD odd = ((p0 >> 8) & 0x00ff00ffu) + ((p1 >> 8) & 0x00ff00ffu) + ((p2 >> 8) & 0x00ff00ffu) +
                            ((p3 >> 8) & 0x00ff00ffu);
                even = ((even + 0x00020002u) >> 2) & 0x00ff00ffu;
                odd = ((odd + 0x00020002u) >> 2) & 0x00ff00ffu;
                // For A8R8G8B8 the alpha is the averaged one from odd; for X8R8G8B8 it is forced
                // opaque.
                Store32(out + (size_t)x * 4, even | (odd << 8) | alpha);
            }
            continue;
        }
        // Other formats average each 8-bit channel after ReadTexel and convert back with
        // WriteTexel.
        for (UINT x = 0; x < width; ++x)
        {
            size_t a = (size_t)(x << dx) * bytes;
            size_t b = a + (size_t)dx * bytes;
            DWORD p[4] = {ReadTexel(row0 + a, format), ReadTexel(row0 + b, format), ReadTexel(row1 + a, format),
                ReadTexel(row1 + b, format)};
            DWORD argb = 0;
            for (int c = 0; c < 32; c += 8)
            {
                DWORD sum = ((p[0] >> c) & 0xff) + ((p[1] >> c) & 0xff) + ((p[2] >> c) & 0xff) + ((p[3] >> c) & 0xff);
                argb |= ((sum + 2) >> 2) << c;
            }
            WriteTexel(out + (size_t)x * bytes, format, argb);
        }
    }
}

// A float copy of a source rectangle, used by the resampling path.
struct Image
{
    UINT width;
    UINT height;
    std::vector<float> pixels; // a, r, g, b per pixel, 0..255
};

// Converts the rectangle to floats, clearing key-matched pixels to zero. The rectangle must lie
// inside the source memory.
Image ReadImage(const BYTE* src, UINT pitch, D3DFORMAT format, const RECT& rect, D3DCOLOR colorKey)
{
    Image image;
    image.width = (UINT)(rect.right - rect.left);
    image.height = (UINT)(rect.bottom - rect.top);
    image.pixels.resize((size_t)image.width * image.height * 4);
    UINT bytes = PixelBytes(format);
    for (UINT y = 0; y < image.height; ++y)
    {
        const BYTE* row = src + (size_t)(rect.top + (LONG)y) * pitch + (size_t)rect.left * bytes;
        for (UINT x = 0; x < image.width; ++x)
        {
            DWORD argb = ReadTexel(row + (size_t)x * bytes, format);
            // Pixels of the colour key become transparent black.
            if (colorKey != 0 && argb == colorKey)
            {
                argb = 0;
            }
            float* out = &image.pixels[((size_t)y * image.width + x) * 4];
            out[0] = (float)(argb >> 24);
            out[1] = (float)((argb >> 16) & 0xff);
            out[2] = (float)((argb >> 8) & 0xff);
            out[3] = (float)(argb & 0xff);
        }
    }
    return image;
}

// Coordinates are clamped to the image, so filters that reach past an edge repeat the border
// texels.
const float* At(const Image& image, long x, long y)
{
    x = x < 0 ? 0 : x >= (long)image.width ? (long)image.width - 1 : x;
    y = y < 0 ? 0 : y >= (long)image.height ? (long)image.height - 1 : y;
    return &image.pixels[((size_t)y * image.width + (size_t)x) * 4];
}

// The value of one destination pixel: a box over the source footprint when shrinking, bilinear otherwise.
void Sample(const Image& src, UINT dw, UINT dh, UINT x, UINT y, DWORD filter, float* out)
{
    // Source texels per destination pixel: 256 to 64 gives 4.
    double sx = (double)src.width / dw;
    double sy = (double)src.height / dh;
    // No filtering copies texel (x, y) directly, and positions outside the source give zero.
    if (filter == D3DX_FILTER_NONE)
    {
        if (x >= src.width || y >= src.height)
        {
            out[0] = out[1] = out[2] = out[3] = 0.f;
            return;
        }
        memcpy(out, At(src, (long)x, (long)y), sizeof(float) * 4);
        return;
    }
    if (filter == D3DX_FILTER_POINT)
    {
        // Takes the texel under the destination pixel's centre. With sx = 4 and x = 1, floor(1.5 *
        // 4) = 6.
        memcpy(out, At(src, (long)std::floor((x + 0.5) * sx), (long)std::floor((y + 0.5) * sy)), sizeof(float) * 4);
        return;
    }
    bool box = filter == D3DX_FILTER_TRIANGLE || filter == D3DX_FILTER_BOX;
    // Box and triangle take an area-weighted mean of the footprint when shrinking on either axis.
    // Example: sx = 1.5 and x = 1 cover 1.5..3, giving weight 0.5 to texel 1 and 1 to texel 2.
    if (box && (sx > 1.0 || sy > 1.0))
    {
        double x0 = x * sx, x1 = (x + 1) * sx, y0 = y * sy, y1 = (y + 1) * sy;
        double sum[4] = {0, 0, 0, 0};
        double total = 0;
        for (long py = (long)std::floor(y0); py < (long)std::ceil(y1); ++py)
        {
            double wy = std::fmin(y1, py + 1.0) - std::fmax(y0, (double)py);
            for (long px = (long)std::floor(x0); px < (long)std::ceil(x1); ++px)
            {
                double w = wy * (std::fmin(x1, px + 1.0) - std::fmax(x0, (double)px));
                if (w <= 0)
                {
                    continue;
                }
                const float* p = At(src, px, py);
                for (int c = 0; c < 4; ++c)
                {
                    sum[c] += w * p[c];
                }
                total += w;
            }
        }
        for (int c = 0; c < 4; ++c)
        {
            out[c] = total > 0 ? (float)(sum[c] / total) : 0.f;
        }
        return;
    }
    // Linear filtering, and box or triangle when not shrinking, interpolate bilinearly at the
    // mapped centre. Example: sx = 0.5 and x = 0 give fx = -0.25, ix = -1 and ax = 0.75, and both
    // reads clamp to texel 0.
    double fx = (x + 0.5) * sx - 0.5;
    double fy = (y + 0.5) * sy - 0.5;
    long ix = (long)std::floor(fx);
    long iy = (long)std::floor(fy);
    double ax = fx - ix;
    double ay = fy - iy;
    const float* p00 = At(src, ix, iy);
    const float* p10 = At(src, ix + 1, iy);
    const float* p01 = At(src, ix, iy + 1);
    const float* p11 = At(src, ix + 1, iy + 1);
    for (int c = 0; c < 4; ++c)
    {
        out[c] = (float)((p00[c] * (1 - ax) + p10[c] * ax) * (1 - ay) + (p01[c] * (1 - ax) + p11[c] * ax) * ay);
    }
}

// Rounds each channel to nearest, clamps it to 0..255 and packs a, r, g, b into one ARGB word.
DWORD ToArgb(const float* p)
{
    DWORD v[4];
    for (int c = 0; c < 4; ++c)
    {
        float f = p[c] + 0.5f;
        v[c] = f <= 0.f ? 0 : f >= 255.f ? 255 : (DWORD)f;
    }
    return (v[0] << 24) | (v[1] << 16) | (v[2] << 8) | v[3];
}

// Decides which 32-bit format replaces an unsupported one in CheckRequirements.
bool HasAlpha(D3DFORMAT format)
{
    switch (format)
    {
    case D3DFMT_A8R8G8B8:
    case D3DFMT_A1R5G5B5:
    case D3DFMT_A4R4G4B4:
    case D3DFMT_A8:
    case D3DFMT_A8R3G3B2:
    case D3DFMT_A8P8:
    case D3DFMT_P8:
    case D3DFMT_A8L8:
    case D3DFMT_A4L4:
    case D3DFMT_DXT1:
    case D3DFMT_DXT2:
    case D3DFMT_DXT3:
    case D3DFMT_DXT4:
    case D3DFMT_DXT5:
        return true;
    default:
        return false;
    }
}

// Counts levels down to 1x1, halving each side until it reaches 1. Example: 256x64 gives 9 levels.
UINT FullChain(UINT width, UINT height)
{
    UINT levels = 1;
    while (width > 1 || height > 1)
    {
        width = width > 1 ? width / 2 : 1;
        height = height > 1 ? height / 2 : 1;
        ++levels;
    }
    return levels;
}

// The smallest power of two at or above the value, stopping at 2^31: 100 gives 128.
UINT NextPow2(UINT value)
{
    UINT p = 1;
    while (p < value && p < 0x80000000u)
    {
        p <<= 1;
    }
    return p;
}

HRESULT CheckRequirements(LPDIRECT3DDEVICE8 device, UINT* width, UINT* height, UINT* levels, DWORD usage,
    D3DFORMAT* format, D3DPOOL pool, D3DRESOURCETYPE type)
{
    if (!device)
    {
        return D3DERR_INVALIDCALL;
    }
    D3DCAPS8 caps;
    device->GetDeviceCaps(&caps);
    // A width of 0 or D3DX_DEFAULT becomes 256, and a missing height follows the width.
    UINT w = width && *width != 0 && *width != D3DX_DEFAULT ? *width : 256;
    UINT h = height && *height != 0 && *height != D3DX_DEFAULT ? *height : w;
    bool pow2 = type == D3DRTYPE_CUBETEXTURE ? (caps.TextureCaps & D3DPTEXTURECAPS_CUBEMAP_POW2) != 0
                                             : (caps.TextureCaps & D3DPTEXTURECAPS_POW2) != 0;
    if (pow2)
    {
        w = NextPow2(w);
        h = NextPow2(h);
    }
    // Cube textures, and devices limited to square textures, use the larger side for both, after
    // the power-of-two rounding.
    if (type == D3DRTYPE_CUBETEXTURE || (caps.TextureCaps & D3DPTEXTURECAPS_SQUAREONLY))
    {
        w = h = w > h ? w : h;
    }
    // Clamping to the device maximum comes last.
    w = w > caps.MaxTextureWidth ? caps.MaxTextureWidth : w;
    h = h > caps.MaxTextureHeight ? caps.MaxTextureHeight : h;
    if (width)
    {
        *width = w;
    }
    if (height)
    {
        *height = h;
    }
    if (levels)
    {
        UINT full = FullChain(w, h);
        bool mips = (caps.TextureCaps & (type == D3DRTYPE_CUBETEXTURE ? D3DPTEXTURECAPS_MIPCUBEMAP
                                                                      : D3DPTEXTURECAPS_MIPMAP)) != 0;
        // A request of 0 or D3DX_DEFAULT means the full chain. A larger request is capped at the
        // full chain, and without mipmap support the result is 1.
        UINT wanted = *levels == 0 || *levels == D3DX_DEFAULT ? full : *levels;
        *levels = !mips ? 1 : wanted > full ? full : wanted;
    }
    if (format)
    {
        D3DFORMAT wanted = *format == D3DFMT_UNKNOWN || (UINT)*format == D3DX_DEFAULT ? D3DFMT_A8R8G8B8 : *format;
        IDirect3D8* d3d = nullptr;
        D3DDISPLAYMODE mode;
        device->GetDirect3D(&d3d);
        device->GetDisplayMode(&mode);
        // An unsupported format becomes the closest 32-bit one with or without alpha.
        if (d3d->CheckDeviceFormat(0, D3DDEVTYPE_HAL, mode.Format, usage, type, wanted) != D3D_OK)
        {
            wanted = HasAlpha(wanted) ? D3DFMT_A8R8G8B8 : D3DFMT_X8R8G8B8;
        }
        d3d->Release();
        *format = wanted;
    }
    (void)pool;
    return D3D_OK;
}
} // namespace

HRESULT WINAPI D3DXCheckTextureRequirements(LPDIRECT3DDEVICE8 pDevice, UINT* pWidth, UINT* pHeight,
    UINT* pNumMipLevels, DWORD Usage, D3DFORMAT* pFormat, D3DPOOL Pool)
{
    return CheckRequirements(pDevice, pWidth, pHeight, pNumMipLevels, Usage, pFormat, Pool, D3DRTYPE_TEXTURE);
}

HRESULT WINAPI D3DXCheckCubeTextureRequirements(LPDIRECT3DDEVICE8 pDevice, UINT* pSize, UINT* pNumMipLevels,
    DWORD Usage, D3DFORMAT* pFormat, D3DPOOL Pool)
{
    // Height starts equal to size, so the cube passes through the same defaults; the adjusted
    // width comes back through pSize.
    UINT height = pSize ? *pSize : 0;
    return CheckRequirements(pDevice, pSize, &height, pNumMipLevels, Usage, pFormat, Pool, D3DRTYPE_CUBETEXTURE);
}

HRESULT WINAPI D3DXCreateTexture(LPDIRECT3DDEVICE8 pDevice, UINT Width, UINT Height, UINT MipLevels, DWORD Usage,
    D3DFORMAT Format, D3DPOOL Pool, LPDIRECT3DTEXTURE8* ppTexture)
{
    if (!pDevice || !ppTexture)
    {
        return D3DERR_INVALIDCALL;
    }
    *ppTexture = nullptr;
    // The adjusted width, height, levels and format are the ones passed to CreateTexture.
    HRESULT hr = D3DXCheckTextureRequirements(pDevice, &Width, &Height, &MipLevels, Usage, &Format, Pool);
    if (FAILED(hr))
    {
        return hr;
    }
    return pDevice->CreateTexture(Width, Height, MipLevels, Usage, Format, Pool, ppTexture);
}

HRESULT WINAPI D3DXCreateCubeTexture(LPDIRECT3DDEVICE8 pDevice, UINT Size, UINT MipLevels, DWORD Usage,
    D3DFORMAT Format, D3DPOOL Pool, LPDIRECT3DCUBETEXTURE8* ppCubeTexture)
{
    if (!pDevice || !ppCubeTexture)
    {
        return D3DERR_INVALIDCALL;
    }
    *ppCubeTexture = nullptr;
    HRESULT hr = D3DXCheckCubeTextureRequirements(pDevice, &Size, &MipLevels, Usage, &Format, Pool);
    if (FAILED(hr))
    {
        return hr;
    }
    return pDevice->CreateCubeTexture(Size, MipLevels, Usage, Format, Pool, ppCubeTexture);
}

namespace
{
// Checks the arguments of a load; gives the destination rectangle and the filter.
HRESULT CheckLoad(IDirect3DSurface8* destSurface, const RECT* destRect, const void* src, D3DFORMAT srcFormat,
    UINT srcPitch, const RECT* srcRect, DWORD filterFlags, D3DSURFACE_DESC* desc, RECT* dest, DWORD* filter)
{
    // The source rectangle must be non-empty with a non-negative origin, and the pitch must cover
    // its right edge in the source format.
    if (!destSurface || !src || !srcRect || PixelBytes(srcFormat) == 0 || srcRect->left < 0 || srcRect->top < 0 ||
        srcRect->right <= srcRect->left || srcRect->bottom <= srcRect->top ||
        srcPitch < (UINT)srcRect->right * PixelBytes(srcFormat))
    {
        return D3DERR_INVALIDCALL;
    }
    destSurface->GetDesc(desc);
    if (PixelBytes(desc->Format) == 0)
    {
        return D3DERR_INVALIDCALL;
    }
    *dest = {0, 0, (LONG)desc->Width, (LONG)desc->Height};
    if (destRect)
    {
        if (destRect->left < 0 || destRect->top < 0 || destRect->right > (LONG)desc->Width ||
            destRect->bottom > (LONG)desc->Height || destRect->right <= destRect->left ||
            destRect->bottom <= destRect->top)
        {
            return D3DERR_INVALIDCALL;
        }
        *dest = *destRect;
    }
    *filter = filterFlags == D3DX_DEFAULT ? D3DX_FILTER_TRIANGLE : (filterFlags & 0xffff);
    // Only the low 16 bits are kept, so flags above them are dropped. D3DX_DEFAULT means triangle,
    // and anything outside the range none..box is rejected.
    if (*filter < D3DX_FILTER_NONE || *filter > D3DX_FILTER_BOX)
    {
        return D3DERR_INVALIDCALL;
    }
    return D3D_OK;
}

// The lock of a destination the load writes whole where it covers the whole surface: its memory
// need not be cleared first.
DWORD WriteLock(const D3DSURFACE_DESC& desc, const RECT& dest)
{
    bool whole = dest.left == 0 && dest.top == 0 && dest.right == (LONG)desc.Width && dest.bottom == (LONG)desc.Height;
    return whole ? D3DLOCK_DISCARD : 0;
}

HRESULT Resample(IDirect3DSurface8* destSurface, const D3DSURFACE_DESC& desc, const RECT& dest, const void* src,
    D3DFORMAT srcFormat, UINT srcPitch, const RECT& srcRect, DWORD filter, D3DCOLOR colorKey)
{
    // The whole source rectangle is read before the lock. If the lock fails, nothing is written.
    Image image = ReadImage(static_cast<const BYTE*>(src), srcPitch, srcFormat, srcRect, colorKey);
    D3DLOCKED_RECT locked;
    HRESULT hr = destSurface->LockRect(&locked, &dest, WriteLock(desc, dest));
    if (FAILED(hr))
    {
        return hr;
    }
    UINT dw = (UINT)(dest.right - dest.left);
    UINT dh = (UINT)(dest.bottom - dest.top);
    UINT bytes = PixelBytes(desc.Format);
    float pixel[4];
    for (UINT y = 0; y < dh; ++y)
    {
        BYTE* row = static_cast<BYTE*>(locked.pBits) + (size_t)y * locked.Pitch;
        for (UINT x = 0; x < dw; ++x)
        {
            // Every destination pixel is sampled from the float image, then converted to ARGB and
            // written in the destination format.
            Sample(image, dw, dh, x, y, filter, pixel);
            WriteTexel(row + (size_t)x * bytes, desc.Format, ToArgb(pixel));
        }
    }
    destSurface->UnlockRect();
    return D3D_OK;
}
} // namespace

HRESULT D3dx8Surface::LoadSurfaceResampled(IDirect3DSurface8* destSurface, const RECT* destRect, const void* src,
    D3DFORMAT srcFormat, UINT srcPitch, const RECT* srcRect, DWORD filterFlags, D3DCOLOR colorKey)
{
    D3DSURFACE_DESC desc;
    RECT dest;
    DWORD filter;
    HRESULT hr = CheckLoad(destSurface, destRect, src, srcFormat, srcPitch, srcRect, filterFlags, &desc, &dest, &filter);
    if (FAILED(hr))
    {
        return hr;
    }
    // This entry point always resamples, even when the sizes match.
    return Resample(destSurface, desc, dest, src, srcFormat, srcPitch, *srcRect, filter, colorKey);
}

HRESULT WINAPI D3DXLoadSurfaceFromMemory(LPDIRECT3DSURFACE8 pDestSurface, CONST struct tagPALETTEENTRY*,
    CONST RECT* pDestRect, LPCVOID pSrcMemory, D3DFORMAT SrcFormat, UINT SrcPitch, CONST struct tagPALETTEENTRY*,
    CONST RECT* pSrcRect, DWORD Filter, D3DCOLOR ColorKey)
{
    D3DSURFACE_DESC desc;
    RECT dest;
    DWORD filter;
    HRESULT hr = CheckLoad(pDestSurface, pDestRect, pSrcMemory, SrcFormat, SrcPitch, pSrcRect, Filter, &desc, &dest,
        &filter);
    if (FAILED(hr))
    {
        return hr;
    }
    UINT width = (UINT)(dest.right - dest.left);
    UINT height = (UINT)(dest.bottom - dest.top);
    // When the sizes differ the load resamples. When they match, the integer copy is used and the
    // filter has no effect.
    if (width != (UINT)(pSrcRect->right - pSrcRect->left) || height != (UINT)(pSrcRect->bottom - pSrcRect->top))
    {
        return Resample(pDestSurface, desc, dest, pSrcMemory, SrcFormat, SrcPitch, *pSrcRect, filter, ColorKey);
    }
    D3DLOCKED_RECT locked;
    hr = pDestSurface->LockRect(&locked, &dest, WriteLock(desc, dest));
    if (FAILED(hr))
    {
        return hr;
    }
    // Points at the top-left texel of the source rectangle.
    const BYTE* src = static_cast<const BYTE*>(pSrcMemory) + (size_t)pSrcRect->top * SrcPitch +
                      (size_t)pSrcRect->left * PixelBytes(SrcFormat);
    CopyConverted(src, SrcPitch, SrcFormat, static_cast<BYTE*>(locked.pBits), (UINT)locked.Pitch, desc.Format, width,
        height, ColorKey);
    pDestSurface->UnlockRect();
    return D3D_OK;
}

HRESULT WINAPI D3DXLoadSurfaceFromSurface(LPDIRECT3DSURFACE8 pDestSurface, CONST struct tagPALETTEENTRY* pDestPalette,
    CONST RECT* pDestRect, LPDIRECT3DSURFACE8 pSrcSurface, CONST struct tagPALETTEENTRY* pSrcPalette,
    CONST RECT* pSrcRect, DWORD Filter, D3DCOLOR ColorKey)
{
    if (!pDestSurface || !pSrcSurface)
    {
        return D3DERR_INVALIDCALL;
    }
    D3DSURFACE_DESC desc;
    pSrcSurface->GetDesc(&desc);
    RECT whole = {0, 0, (LONG)desc.Width, (LONG)desc.Height};
    D3DLOCKED_RECT locked;
    // The whole surface is locked read-only and copied, pitch included.
    HRESULT hr = pSrcSurface->LockRect(&locked, nullptr, D3DLOCK_READONLY);
    if (FAILED(hr))
    {
        return hr;
    }
    // A copy keeps the source readable while the destination (possibly the same texture) is locked.
    std::vector<BYTE> copy(static_cast<const BYTE*>(locked.pBits),
        static_cast<const BYTE*>(locked.pBits) + (size_t)locked.Pitch * desc.Height);
    UINT pitch = (UINT)locked.Pitch;
    pSrcSurface->UnlockRect();
    // A missing source rectangle means the whole surface. The palettes are passed on, but the
    // loads shown here do not read them.
    return D3DXLoadSurfaceFromMemory(pDestSurface, pDestPalette, pDestRect, copy.data(), desc.Format, pitch,
        pSrcPalette, pSrcRect ? pSrcRect : &whole, Filter, ColorKey);
}

namespace
{
// The filter D3DXFilterTexture applies for its argument: box by default, and without filtering
// the smaller levels still take the nearest texels.
DWORD MipFilter(DWORD filter)
{
    // Keeps the low 16 bits of the filter.
    DWORD chosen = filter == D3DX_DEFAULT ? D3DX_FILTER_BOX : (filter & 0xffff);
    return chosen == D3DX_FILTER_NONE ? D3DX_FILTER_POINT : chosen;
}

bool IntegerHalving(UINT upperWidth, UINT upperHeight, D3DFORMAT upperFormat, UINT lowerWidth, UINT lowerHeight,
    D3DFORMAT lowerFormat, DWORD filter)
{
    // Requires a point-to-box filter, one supported format on both levels and exact halving on
    // both sides; Halve then stands in for the resampling path.
    return filter >= D3DX_FILTER_POINT && filter <= D3DX_FILTER_BOX && upperFormat == lowerFormat &&
           PixelBytes(upperFormat) != 0 && Halves(upperWidth, lowerWidth) && Halves(upperHeight, lowerHeight);
}
} // namespace

bool D3dx8Surface::MipLevelHalves(UINT upperWidth, UINT upperHeight, UINT lowerWidth, UINT lowerHeight,
    D3DFORMAT format, DWORD filter)
{
    // Applies the same test to the filter D3DXFilterTexture would use.
    return IntegerHalving(upperWidth, upperHeight, format, lowerWidth, lowerHeight, format, MipFilter(filter));
}

unsigned D3dx8Surface::LimitVectorCode(unsigned widest)
{
    // Returns the previous limit so a caller can restore it.
    return VectorLimit.exchange(widest);
}

unsigned D3dx8Surface::VectorCodeLimit()
{
    return VectorLimit.load(std::memory_order_relaxed);
}

void D3dx8Surface::HalveMipRows(const BYTE* src, UINT srcPitch, UINT srcWidth, UINT srcHeight, BYTE* dst,
    UINT dstPitch, UINT width, UINT height, D3DFORMAT format, DWORD filter)
{
    // Applies the filter D3DXFilterTexture would use; only the point filter differs in the result.
    Halve(src, srcPitch, srcWidth, srcHeight, dst, dstPitch, width, height, format,
        MipFilter(filter) == D3DX_FILTER_POINT);
}

namespace
{
// One level from the one above: in integers when the sizes halve, else through the resampling path.
HRESULT FilterLevel(IDirect3DSurface8* lower, IDirect3DSurface8* upper, CONST struct tagPALETTEENTRY* palette,
    DWORD filter)
{
    D3DSURFACE_DESC up, low;
    upper->GetDesc(&up);
    lower->GetDesc(&low);
    // Sizes that do not halve go through surface loading with no colour key.
    if (!IntegerHalving(up.Width, up.Height, up.Format, low.Width, low.Height, low.Format, filter))
    {
        return D3DXLoadSurfaceFromSurface(lower, palette, nullptr, upper, palette, nullptr, filter, 0);
    }
    D3DLOCKED_RECT from, to;
    HRESULT hr = upper->LockRect(&from, nullptr, D3DLOCK_READONLY);
    if (FAILED(hr))
    {
        return hr;
    }
    // The lower level is locked with discard because Halve writes every texel. If its lock fails,
    // the upper lock is released first.
    hr = lower->LockRect(&to, nullptr, D3DLOCK_DISCARD);
    if (FAILED(hr))
    {
        upper->UnlockRect();
        return hr;
    }
    Halve(static_cast<const BYTE*>(from.pBits), (UINT)from.Pitch, up.Width, up.Height, static_cast<BYTE*>(to.pBits),
        (UINT)to.Pitch, low.Width, low.Height, up.Format, filter == D3DX_FILTER_POINT);
    lower->UnlockRect();
    upper->UnlockRect();
    return D3D_OK;
}
} // namespace

HRESULT WINAPI D3DXFilterTexture(LPDIRECT3DBASETEXTURE8 pBaseTexture, CONST struct tagPALETTEENTRY* pPalette,
    UINT SrcLevel, DWORD Filter)
{
    if (!pBaseTexture)
    {
        return D3DERR_INVALIDCALL;
    }
    // D3DX_DEFAULT means level 0. The source level itself is left unchanged.
    UINT first = SrcLevel == D3DX_DEFAULT ? 0 : SrcLevel;
    DWORD filter = MipFilter(Filter);
    DWORD levels = pBaseTexture->GetLevelCount();
    if (first >= levels)
    {
        return D3DERR_INVALIDCALL;
    }
    D3DRESOURCETYPE type = pBaseTexture->GetType();
    int faces = type == D3DRTYPE_CUBETEXTURE ? 6 : 1;
    if (type != D3DRTYPE_TEXTURE && type != D3DRTYPE_CUBETEXTURE)
    {
        return D3DERR_INVALIDCALL;
    }
    for (int face = 0; face < faces; ++face)
    {
        // Each level is made from the one just above it, so levels are filled in order. The first
        // error stops the loop.
        for (DWORD level = first + 1; level < levels; ++level)
        {
            IDirect3DSurface8* upper = nullptr;
            IDirect3DSurface8* lower = nullptr;
            if (type == D3DRTYPE_CUBETEXTURE)
            {
                IDirect3DCubeTexture8* cube = static_cast<IDirect3DCubeTexture8*>(pBaseTexture);
                cube->GetCubeMapSurface((D3DCUBEMAP_FACES)face, level - 1, &upper);
                cube->GetCubeMapSurface((D3DCUBEMAP_FACES)face, level, &lower);
            }
            else
            {
                IDirect3DTexture8* texture = static_cast<IDirect3DTexture8*>(pBaseTexture);
                texture->GetSurfaceLevel(level - 1, &upper);
                texture->GetSurfaceLevel(level, &lower);
            }
            HRESULT hr = FilterLevel(lower, upper, pPalette, filter);
            upper->Release();
            lower->Release();
            if (FAILED(hr))
            {
                return hr;
            }
        }
    }
    return D3D_OK;
}

UINT WINAPI D3DXGetFVFVertexSize(DWORD FVF)
{
    UINT size = 0;
    // The position type sets the base size: XYZRHW gives four floats, XYZ three, and each XYZBn
    // adds n blend weights. Example: XYZB2 gives 12 + 4 * ((8-6)/2 + 1) = 20.
    DWORD position = FVF & D3DFVF_POSITION_MASK;
    if (position == D3DFVF_XYZRHW)
    {
        size += 16;
    }
    else if (position != 0)
    {
        size += 12 + (position >= D3DFVF_XYZB1 ? 4 * ((position - D3DFVF_XYZB1) / 2 + 1) : 0);
    }
    if (FVF & D3DFVF_NORMAL)
    {
        size += 12;
    }
    if (FVF & D3DFVF_PSIZE)
    {
        size += 4;
    }
    if (FVF & D3DFVF_DIFFUSE)
    {
        size += 4;
    }
    if (FVF & D3DFVF_SPECULAR)
    {
        size += 4;
    }
    // At most eight coordinate sets are counted. Each set has two format bits starting at bit 16,
    // and the default case gives two floats.
    UINT sets = (FVF & D3DFVF_TEXCOUNT_MASK) >> D3DFVF_TEXCOUNT_SHIFT;
    for (UINT set = 0; set < sets && set < 8; ++set)
    {
        switch ((FVF >> (set * 2 + 16)) & 3)
        {
        case D3DFVF_TEXTUREFORMAT1:
            size += 4;
            break;
        case D3DFVF_TEXTUREFORMAT3:
            size += 12;
            break;
        case D3DFVF_TEXTUREFORMAT4:
            size += 16;
            break;
        default:
            size += 8;
            break;
        }
    }
    return size;
}
