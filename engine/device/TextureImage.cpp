#include "TextureImage.h"

#include "CFile.h"

#include <crt.h>
#include <d3d8_blocks.h>
#include <d3dx8tex_internal.h>

#include <setjmp.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/mman.h>
#include <sys/stat.h>

#include <new>

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#endif

#include <jpeglib.h>
#include <jerror.h>

namespace Quendral
{
namespace Kernal
{
namespace
{
const unsigned TgaHeaderSize = 18;

unsigned char* Allocate(size_t bytes)
{
    return static_cast<unsigned char*>(::operator new(bytes, std::nothrow));
}

void Free(void* block)
{
    ::operator delete(block);
}

// False for an empty size or one above the reader's limit or the caller's.
bool SizeAccepted(unsigned width, unsigned height, uint64_t maxPixels)
{
    if (width < 1 || height < 1)
        return false;
    uint64_t pixels = static_cast<uint64_t>(width) * height;
    return pixels <= MaxImagePixels && pixels <= maxPixels;
}

const size_t PageBytes = 4096;

// Large blocks are the pixel memory of the Direct3D layer: on huge pages, and kept for reuse
// once freed until TrimSharedImageBuffers. Every block starts on a page.
unsigned char* AllocateBlock(size_t bytes)
{
    if (bytes < D3D8GL_LargeBlockBytes)
        return static_cast<unsigned char*>(::operator new(bytes, std::align_val_t(PageBytes), std::nothrow));
    return static_cast<unsigned char*>(D3D8GL_AllocateBlock(bytes));
}

void FreeBlock(unsigned char* block, size_t bytes)
{
    if (bytes < D3D8GL_LargeBlockBytes)
        ::operator delete(block, std::align_val_t(PageBytes));
    else
        D3D8GL_FreeBlock(block, bytes);
}

// A block that is kept between uses and only grows; nothing in it is filled.
class CGrowingBuffer
{
public:
    CGrowingBuffer() = default;
    CGrowingBuffer(const CGrowingBuffer&) = delete;
    CGrowingBuffer& operator=(const CGrowingBuffer&) = delete;
    ~CGrowingBuffer() { Release(); }

    unsigned char* Reserve(size_t bytes)
    {
        if (bytes > m_Capacity || m_Data == nullptr)
        {
            Release();
            m_Data = AllocateBlock(bytes > 0 ? bytes : 1);
            m_Capacity = m_Data != nullptr ? bytes : 0;
        }
        return m_Data;
    }

    size_t Capacity() const { return m_Capacity; }

    void Release()
    {
        FreeBlock(m_Data, m_Capacity);
        m_Data = nullptr;
        m_Capacity = 0;
    }

private:
    unsigned char* m_Data = nullptr;
    size_t m_Capacity = 0;
};

// What the device's loads reuse from one load to the next: the file's bytes and the colour image.
struct SSharedBuffers
{
    CGrowingBuffer file;
    CGrowingBuffer image;
};

// Made on first use and never destroyed: a device in static storage may close, and release the
// buffers, after every function-local static has been destroyed at exit.
SSharedBuffers& Shared()
{
    alignas(SSharedBuffers) static unsigned char storage[sizeof(SSharedBuffers)];
    static SSharedBuffers* buffers = new (storage) SSharedBuffers();
    return *buffers;
}

// Where a reader puts its image: the memory a target gives for the size, else the shared image
// buffer when there is one, else a new block.
struct SImageMemory
{
    CImageTarget* target = nullptr;
    CGrowingBuffer* shared = nullptr;
    bool given = false;      // the image is the target's memory
    bool rowsWanted = false; // the target may be told finished rows: nothing changes them later
};

uint32_t* AllocateImage(unsigned width, unsigned height, SImageMemory* memory)
{
    size_t pixels = static_cast<size_t>(width) * height;
    if (memory != nullptr && memory->target != nullptr)
    {
        uint32_t* pixelsOfTarget = memory->target->Pixels(width, height);
        if (pixelsOfTarget != nullptr)
        {
            memory->given = true;
            return pixelsOfTarget;
        }
    }
    if (memory != nullptr && memory->shared != nullptr)
        return reinterpret_cast<uint32_t*>(memory->shared->Reserve(pixels * 4));
    return reinterpret_cast<uint32_t*>(Allocate(pixels * 4));
}

// The target that wants the reader's finished rows, or null.
CImageTarget* RowsTarget(const SImageMemory* memory)
{
    if (memory == nullptr || !memory->given || !memory->rowsWanted || memory->target == nullptr)
        return nullptr;
    return memory->target->WantsRows() ? memory->target : nullptr;
}

void FreeImageOf(uint32_t* image, const SImageMemory* memory)
{
    if (memory == nullptr || (!memory->given && memory->shared == nullptr))
        Free(image);
}

// Where a read of bytes of a file from the position goes in the buffer, which it makes large
// enough: at the place within a page the file's bytes have (the buffer starts on a page). The
// system's string copy runs several times slower on some processors when its destination lies a
// few bytes past its source within a page, and a block placed by chance may give that.
unsigned char* ReadPlace(CGrowingBuffer& buffer, size_t bytes, size_t position)
{
    size_t place = position % PageBytes;
    unsigned char* data = buffer.Reserve(bytes + place);
    return data != nullptr ? data + place : nullptr;
}

const unsigned char* ReadWholeFile(const char* name, CGrowingBuffer& buffer, size_t* size)
{
    CFile file;
    if (name == nullptr || file.Open(name, true) != 0)
        return nullptr;
    unsigned bytes = file.GetSize();
    unsigned char* data = ReadPlace(buffer, bytes, 0);
    if (data == nullptr || (bytes > 0 && file.Read(data, bytes) != bytes))
        return nullptr;
    *size = bytes;
    return data;
}

// In alpha mode the image is replaced by its luminance map.
unsigned char* Finish(uint32_t* image, unsigned width, unsigned height, bool alphaMode)
{
    if (!alphaMode)
        return reinterpret_cast<unsigned char*>(image);
    unsigned char* map = MakeLuminanceMap(image, width, height);
    Free(image);
    return map;
}

uint32_t Argb(unsigned a, unsigned r, unsigned g, unsigned b)
{
    return (static_cast<uint32_t>(a) << 24) | (r << 16) | (g << 8) | b;
}

// One pixel of a 24 or 32-bit TGA: blue, green, red and, for 32 bits, alpha.
uint32_t TgaTrueColor(const unsigned char* p, unsigned bytes)
{
    return Argb(bytes == 4 ? p[3] : 255, p[2], p[1], p[0]);
}

uint32_t TgaPixel(const unsigned char* p, unsigned bytes)
{
    if (bytes == 2)
    {
        unsigned v = p[0] | (p[1] << 8);
        return Argb(128, ((v >> 10) & 31) * 8, ((v >> 5) & 31) * 8, (v & 31) * 8);
    }
    return TgaTrueColor(p, bytes);
}

// 24-bit pixels from the file's blue, green, red bytes, which are the words' bytes in memory
// order: read as words four pixels (three words) at a time.
void WidenBgrWords(const unsigned char* in, uint32_t* out, unsigned width)
{
    const uint32_t opaque = 0xFF000000u;
    unsigned x = 0;
    for (; x + 4 <= width; x += 4, in += 12)
    {
        uint32_t w0, w1, w2;
        memcpy(&w0, in, 4);
        memcpy(&w1, in + 4, 4);
        memcpy(&w2, in + 8, 4);
        out[x] = w0 | opaque;
        out[x + 1] = (w0 >> 24) | (w1 << 8) | opaque;
        out[x + 2] = (w1 >> 16) | (w2 << 16) | opaque;
        out[x + 3] = (w2 >> 8) | opaque;
    }
    for (; x < width; ++x, in += 3)
        out[x] = Argb(255, in[2], in[1], in[0]);
}

#if defined(__x86_64__) || defined(__i386__)
// The same, four pixels per 16-byte load; no load reaches past the row's last byte.
__attribute__((target("ssse3"))) void WidenBgrSsse3(const unsigned char* in, uint32_t* out, unsigned width)
{
    const __m128i spread = _mm_setr_epi8(0, 1, 2, -1, 3, 4, 5, -1, 6, 7, 8, -1, 9, 10, 11, -1);
    const __m128i opaque = _mm_set1_epi32(static_cast<int>(0xFF000000u));
    unsigned x = 0;
    for (; x + 6 <= width; x += 4)
    {
        __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in + static_cast<size_t>(x) * 3));
        __m128i words = _mm_or_si128(_mm_shuffle_epi8(bytes, spread), opaque);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + x), words);
    }
    WidenBgrWords(in + static_cast<size_t>(x) * 3, out + x, width - x);
}

// Eight pixels per step, from two 16-byte loads twelve bytes apart.
__attribute__((target("avx2"))) void WidenBgrAvx2(const unsigned char* in, uint32_t* out, unsigned width)
{
    const __m256i spread = _mm256_setr_epi8(0, 1, 2, -1, 3, 4, 5, -1, 6, 7, 8, -1, 9, 10, 11, -1, 0, 1, 2, -1, 3,
                                            4, 5, -1, 6, 7, 8, -1, 9, 10, 11, -1);
    const __m256i opaque = _mm256_set1_epi32(static_cast<int>(0xFF000000u));
    unsigned x = 0;
    for (; x + 10 <= width; x += 8)
    {
        const unsigned char* p = in + static_cast<size_t>(x) * 3;
        __m128i low = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
        __m128i high = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 12));
        __m256i bytes = _mm256_inserti128_si256(_mm256_castsi128_si256(low), high, 1);
        __m256i words = _mm256_or_si256(_mm256_shuffle_epi8(bytes, spread), opaque);
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + x), words);
    }
    // The last eight pixels of a row of eight or more in one more step, its loads ending at the
    // row's last byte: the upper half is loaded four bytes later and spread from its fifth byte.
    // What it writes again of the pixels before holds the same words.
    if (width >= 8 && x < width)
    {
        const __m256i spreadLast = _mm256_setr_epi8(0, 1, 2, -1, 3, 4, 5, -1, 6, 7, 8, -1, 9, 10, 11, -1, 4, 5, 6,
                                                    -1, 7, 8, 9, -1, 10, 11, 12, -1, 13, 14, 15, -1);
        unsigned last = width - 8;
        // At most one pixel lies before them.
        for (; x < last; ++x)
            out[x] = Argb(255, in[x * 3 + 2], in[x * 3 + 1], in[x * 3]);
        const unsigned char* p = in + static_cast<size_t>(last) * 3;
        __m128i low = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
        __m128i high = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 8));
        __m256i bytes = _mm256_inserti128_si256(_mm256_castsi128_si256(low), high, 1);
        __m256i words = _mm256_or_si256(_mm256_shuffle_epi8(bytes, spreadLast), opaque);
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + last), words);
        x = width;
    }
    // The compiler leaves the upper halves dirty before this tail call, and the older code below
    // then pays a state change on every row.
    _mm256_zeroupper();
    WidenBgrWords(in + static_cast<size_t>(x) * 3, out + x, width - x);
}
#endif

using WidenFunction = void (*)(const unsigned char*, uint32_t*, unsigned);

// The widest widening the processor and the layer's vector limit allow.
WidenFunction ChooseWiden()
{
    unsigned limit = D3dx8Surface::VectorCodeLimit();
#if defined(__x86_64__) || defined(__i386__)
    static const bool avx2 = __builtin_cpu_supports("avx2");
    static const bool ssse3 = __builtin_cpu_supports("ssse3");
    if (limit >= 2 && avx2)
        return WidenBgrAvx2;
    if (limit >= 1 && ssse3)
        return WidenBgrSsse3;
#endif
    (void)limit;
    return WidenBgrWords;
}

// Pixels of one depth, 32-bit ones copied as they are (their bytes are the words' bytes).
void ConvertTgaPixels(const unsigned char* in, unsigned bytes, uint32_t* out, unsigned width, WidenFunction widen)
{
    if (bytes == 4)
    {
        memcpy(out, in, static_cast<size_t>(width) * 4);
    }
    else if (bytes == 3)
    {
        widen(in, out, width);
    }
    else
    {
        for (unsigned x = 0; x < width; ++x, in += bytes)
            out[x] = TgaPixel(in, bytes);
    }
}

// One 24 or 32-bit pixel of a run-length file.
template <unsigned Bytes>
uint32_t TgaPixelOf(const unsigned char* p)
{
    if (Bytes == 4)
    {
        uint32_t word;
        memcpy(&word, p, 4);
        return word;
    }
    return 0xFF000000u | (static_cast<uint32_t>(p[2]) << 16) | (static_cast<uint32_t>(p[1]) << 8) | p[0];
}

// The pieces of run-length packets go in batches of eight pixels wherever the row has room for a
// whole batch and, for raw pixels, the data holds a whole batch's bytes: whatever a batch writes
// past its piece lies in the same row and is written again by the packets that follow, before
// the row is finished. Most packets are short, and a batch spares the branches of a loop of
// their own length.
const unsigned TgaBatch = 8;

void TgaRunPiece(uint32_t* out, unsigned count, unsigned room, uint32_t value)
{
    unsigned i = 0;
    for (; i < count && room - i >= TgaBatch; i += TgaBatch)
        for (unsigned k = 0; k < TgaBatch; ++k)
            out[i + k] = value;
    for (; i < count; ++i)
        out[i] = value;
}

// A raw piece; available is the data's bytes from in on, at least the piece's.
template <unsigned Bytes>
void TgaRawPiece(const unsigned char* in, uint32_t* out, unsigned count, unsigned room, size_t available,
                 WidenFunction widen)
{
    if (count >= 32)
    {
        ConvertTgaPixels(in, Bytes, out, count, widen);
        return;
    }
    // A batch of 24-bit pixels reads four bytes at each pixel, one past the last.
    const size_t batchBytes = TgaBatch * Bytes + (Bytes == 3 ? 1 : 0);
    unsigned i = 0;
    for (; i < count && room - i >= TgaBatch && available - static_cast<size_t>(i) * Bytes >= batchBytes;
         i += TgaBatch)
    {
        const unsigned char* p = in + static_cast<size_t>(i) * Bytes;
        for (unsigned k = 0; k < TgaBatch; ++k)
        {
            uint32_t word;
            memcpy(&word, p + k * Bytes, 4);
            out[i + k] = Bytes == 4 ? word : word | 0xFF000000u;
        }
    }
    for (; i < count; ++i)
        out[i] = TgaPixelOf<Bytes>(in + static_cast<size_t>(i) * Bytes);
}

// Run-length packets fill the rows from the bottom up, or from the top down when the file says
// its first row is the top; a packet may cross a row end and what runs past the last row is
// dropped. Each packet goes in pieces that end at a row's end; a target that wants finished rows
// is told each pair. Fails when the data ends before the image is full.
template <unsigned Bytes>
bool DecodeTgaRleOf(const unsigned char* data, size_t size, uint32_t* image, unsigned width, unsigned height,
                    bool topFirst, CImageTarget* rowsTarget)
{
    WidenFunction widen = ChooseWiden();
    const unsigned char* in = data;
    const unsigned char* end = data + size;
    unsigned row = topFirst ? 0 : height - 1;
    unsigned lastRow = topFirst ? height - 1 : 0;
    uint32_t* rowStart = image + static_cast<size_t>(row) * width;
    unsigned column = 0;
    uint64_t left = static_cast<uint64_t>(width) * height;
    while (left > 0)
    {
        if (in >= end)
            return false;
        unsigned header = *in++;
        unsigned count = (header & 0x7F) + 1;
        bool run = (header & 0x80) != 0;
        uint32_t value = 0;
        if (run)
        {
            if (static_cast<size_t>(end - in) < Bytes)
                return false;
            value = TgaPixelOf<Bytes>(in);
            in += Bytes;
        }
        while (count > 0 && left > 0)
        {
            unsigned piece = count < width - column ? count : width - column;
            uint32_t* out = rowStart + column;
            if (run)
            {
                TgaRunPiece(out, piece, width - column, value);
            }
            else
            {
                size_t available = static_cast<size_t>(end - in);
                if (available / Bytes < piece)
                    return false;
                TgaRawPiece<Bytes>(in, out, piece, width - column, available, widen);
                in += static_cast<size_t>(piece) * Bytes;
            }
            count -= piece;
            left -= piece;
            column += piece;
            if (column == width)
            {
                column = 0;
                // The pair is finished by its second row in file order.
                if (rowsTarget != nullptr && (height == 1 || (row & 1) == (topFirst ? 1u : 0u)))
                    rowsTarget->RowsDone(row & ~1u, height == 1 ? 1 : 2);
                if (row != lastRow)
                    row = topFirst ? row + 1 : row - 1;
                rowStart = image + static_cast<size_t>(row) * width;
            }
        }
    }
    return true;
}

bool DecodeTgaRle(const unsigned char* data, size_t size, unsigned bytes, uint32_t* image, unsigned width,
                  unsigned height, bool topFirst, CImageTarget* rowsTarget)
{
    if (bytes == 4)
        return DecodeTgaRleOf<4>(data, size, image, width, height, topFirst, rowsTarget);
    return DecodeTgaRleOf<3>(data, size, image, width, height, topFirst, rowsTarget);
}

// The JPEG memory source: the whole file in one buffer, never read past its end. When the
// decoder asks for more, it gets an end-of-image marker, as from libjpeg's own sources; a file
// whose claimed size its data could not fill is refused at that point instead.
struct JpegMemorySource
{
    jpeg_source_mgr manager;
    const unsigned char* data;
    size_t size;
    bool refuseAtEnd;
};

const JOCTET JpegEndOfImage[2] = {0xFF, JPEG_EOI};

void JpegMemInitSource(j_decompress_ptr info)
{
    JpegMemorySource* source = reinterpret_cast<JpegMemorySource*>(info->src);
    source->manager.next_input_byte = source->data;
    source->manager.bytes_in_buffer = source->size;
}

boolean JpegMemFillInputBuffer(j_decompress_ptr info)
{
    JpegMemorySource* source = reinterpret_cast<JpegMemorySource*>(info->src);
    if (source->refuseAtEnd)
        ERREXIT(info, JERR_INPUT_EOF);
    WARNMS(info, JWRN_JPEG_EOF);
    source->manager.next_input_byte = JpegEndOfImage;
    source->manager.bytes_in_buffer = 2;
    return TRUE;
}

void JpegMemSkipInputData(j_decompress_ptr info, long count)
{
    JpegMemorySource* source = reinterpret_cast<JpegMemorySource*>(info->src);
    if (count <= 0)
        return;
    size_t skip = static_cast<size_t>(count);
    if (skip <= source->manager.bytes_in_buffer)
    {
        source->manager.next_input_byte += skip;
        source->manager.bytes_in_buffer -= skip;
        return;
    }
    // Past the end: the next read gets the end marker.
    source->manager.next_input_byte += source->manager.bytes_in_buffer;
    source->manager.bytes_in_buffer = 0;
}

void JpegMemTermSource(j_decompress_ptr)
{
}

// Fatal errors jump back to the caller instead of ending the process; messages are not shown.
struct JpegErrorManager
{
    jpeg_error_mgr manager;
    jmp_buf back;
};

void JpegErrorExit(j_common_ptr info)
{
    longjmp(reinterpret_cast<JpegErrorManager*>(info->err)->back, 1);
}

void JpegSilentOutput(j_common_ptr)
{
}

void SetUpErrors(JpegErrorManager& errors)
{
    jpeg_std_error(&errors.manager);
    errors.manager.error_exit = JpegErrorExit;
    errors.manager.output_message = JpegSilentOutput;
}

// Encoders write about a dozen scans at most (libjpeg's progressive scripts ten for colour, six
// for grey), and every scan runs over the whole image, so a file of hundreds of small scans costs
// hundreds of decodes of its size. Files with more scans than this are refused.
const int MaxJpegScans = 32;
const unsigned MaxRecordedScans = MaxJpegScans + 1;

// Where a JPEG file's data lies: a walk over its markers, as the decoder reads them, up to the
// end-of-image marker. What follows that marker is never read and is not data.
struct SJpegLayout
{
    // The bytes from the first scan's coded data to the end-of-image marker (or to the end of a
    // file that has none).
    uint64_t data = 0;
    // The number of scans, and the component identifiers of the first MaxRecordedScans.
    unsigned scans = 0;
    unsigned char scanComponents[MaxRecordedScans][4] = {};
    unsigned char scanComponentCount[MaxRecordedScans] = {};
};

bool IsRestartMarker(unsigned marker)
{
    return marker >= 0xD0 && marker <= 0xD7;
}

SJpegLayout ReadJpegLayout(const unsigned char* bytes, size_t size)
{
    SJpegLayout layout;
    size_t at = 2;
    size_t firstData = 0;
    size_t end = size;
    bool haveData = false;
    while (at < size)
    {
        // The next marker: bytes before it are skipped, as the decoder skips them.
        while (at < size && bytes[at] != 0xFF)
            ++at;
        while (at < size && bytes[at] == 0xFF)
            ++at;
        if (at >= size)
            break;
        unsigned marker = bytes[at++];
        if (marker == JPEG_EOI)
        {
            end = at - 2;
            break;
        }
        if (marker == 0 || marker == 0x01 || marker == 0xD8 || IsRestartMarker(marker))
            continue;
        if (size - at < 2)
            break;
        size_t length = (static_cast<size_t>(bytes[at]) << 8) | bytes[at + 1];
        size_t segment = at + 2;
        at = size - at < length ? size : at + length;
        if (marker != 0xDA)
            continue;
        if (layout.scans < MaxRecordedScans)
        {
            unsigned count = segment < size ? bytes[segment] : 0;
            unsigned kept = count < 4 ? count : 4;
            layout.scanComponentCount[layout.scans] = static_cast<unsigned char>(kept);
            for (unsigned i = 0; i < kept && segment + 1 + 2 * i < size; ++i)
                layout.scanComponents[layout.scans][i] = bytes[segment + 1 + 2 * i];
        }
        ++layout.scans;
        if (!haveData)
        {
            firstData = at;
            haveData = true;
        }
        // The coded data runs to the first marker that is not a restart or a stuffed byte.
        while (at + 1 < size && !(bytes[at] == 0xFF && bytes[at + 1] != 0 && bytes[at + 1] != 0xFF &&
                                  !IsRestartMarker(bytes[at + 1])))
            ++at;
        if (at + 1 >= size)
            at = size;
    }
    layout.data = haveData && end > firstData ? end - firstData : 0;
    return layout;
}

// The decoder's memory for an image is its image array (4 bytes a pixel) and, for a file of
// several scans, a buffer of every block's coefficients (128 bytes a block and component) that
// it fills before any row comes out; its work is a pass over the blocks of each scan's components.
// Both are held to the file's data: Huffman-coded data spends at least a bit on every block of a
// first scan, and the densest real textures (flat skies) hold about 170 pixels a byte. A claim
// beyond these many bytes of memory or block passes per byte of data would be made up almost
// entirely from nothing (a decompression bomb) and is refused; refinement scans count, so a file
// of many scans over a large claim is refused too. At the bound a file of 100 KB takes about
// 100 MB and 3 M block passes. Small images pass whatever their data.
// Arithmetic coding can be far denser: a flat image takes a few bytes whatever its size, and its
// coder may leave out its last bytes, which the decoder makes up as zeros, so reaching the end of
// the data early is no sign of damage. An arithmetic-coded file may claim up to 4096 x 4096 pixels
// (for a progressive colour file, with its colour at the usual half resolution) whatever its data;
// beyond the bound it is refused when the decoder asks for more than the file holds (a file cut
// short, with no end marker) before the image is decoded.
const uint64_t MaxJpegMemoryPerByte = 1024;
const uint64_t MaxJpegBlockPassesPerByte = 32;

struct SJpegFloor
{
    uint64_t pixels;
    uint64_t memory;
    uint64_t blockPasses;
};

// A 512 x 512 image of any form and scan script.
const SJpegFloor JpegAlwaysAccepted = {512 * 512, 512 * 512 * 10, 512 * 512 / 64 * 3 * MaxJpegScans};
// A 4096 x 4096 grey or colour image of up to 7 bytes a pixel in the decoder (image array and
// coefficients of colour at half resolution), with passes over its blocks for libjpeg's
// progressive script and some more.
const SJpegFloor ArithmeticJpegAlwaysAccepted = {4096 * 4096, 4096 * 4096 * 7, 4096 * 4096 / 64 * 3 / 2 * 10};

// The bytes of the coefficient buffer the decoder makes for a file of several scans.
uint64_t JpegCoefficientBytes(const jpeg_decompress_struct& info)
{
    uint64_t blocks = 0;
    for (int i = 0; i < info.num_components; ++i)
    {
        const jpeg_component_info& c = info.comp_info[i];
        uint64_t h = static_cast<uint64_t>(c.h_samp_factor);
        uint64_t v = static_cast<uint64_t>(c.v_samp_factor);
        uint64_t across = (c.width_in_blocks + h - 1) / h * h;
        uint64_t down = (c.height_in_blocks + v - 1) / v * v;
        blocks += across * down;
    }
    return blocks * DCTSIZE2 * sizeof(JCOEF);
}

// The blocks the decoder passes over for one scan: a scan of one component runs over that
// component's blocks, one of several over whole units of every component's blocks. A component
// the frame does not have counts as all of them.
uint64_t JpegScanBlocks(const jpeg_decompress_struct& info, const unsigned char* ids, unsigned count)
{
    uint64_t perUnit = 0;
    const jpeg_component_info* only = nullptr;
    for (unsigned i = 0; i < count; ++i)
    {
        const jpeg_component_info* found = nullptr;
        for (int c = 0; c < info.num_components; ++c)
            if (info.comp_info[c].component_id == ids[i])
                found = &info.comp_info[c];
        if (found == nullptr)
            return JpegCoefficientBytes(info) / (DCTSIZE2 * sizeof(JCOEF));
        perUnit += static_cast<uint64_t>(found->h_samp_factor) * found->v_samp_factor;
        only = found;
    }
    if (count == 1)
        return static_cast<uint64_t>(only->width_in_blocks) * only->height_in_blocks;
    uint64_t unitWidth = static_cast<uint64_t>(info.max_h_samp_factor) * DCTSIZE;
    uint64_t unitHeight = static_cast<uint64_t>(info.max_v_samp_factor) * DCTSIZE;
    uint64_t units = (info.image_width + unitWidth - 1) / unitWidth * ((info.image_height + unitHeight - 1) / unitHeight);
    return units * perUnit;
}

bool JpegFits(uint64_t pixels, uint64_t memory, uint64_t passes, const SJpegFloor& floor)
{
    return pixels <= floor.pixels && memory <= floor.memory && passes <= floor.blockPasses;
}

// Whether the header's claims fit the file's data; an arithmetic-coded file beyond the data's
// bound but within its floor is marked to be refused when its data runs out.
bool JpegDataCanFill(const jpeg_decompress_struct& info, const SJpegLayout& layout, JpegMemorySource& source)
{
    if (layout.scans > static_cast<unsigned>(MaxJpegScans))
        return false;
    uint64_t pixels = static_cast<uint64_t>(info.image_width) * info.image_height;
    uint64_t memory = pixels * 4;
    if (jpeg_has_multiple_scans(const_cast<jpeg_decompress_struct*>(&info)))
        memory += JpegCoefficientBytes(info);
    uint64_t passes = 0;
    for (unsigned i = 0; i < layout.scans; ++i)
        passes += JpegScanBlocks(info, layout.scanComponents[i], layout.scanComponentCount[i]);
    bool dataFits = memory <= layout.data * MaxJpegMemoryPerByte && passes <= layout.data * MaxJpegBlockPassesPerByte;
    if (dataFits || JpegFits(pixels, memory, passes, JpegAlwaysAccepted))
        return true;
    if (info.arith_code == FALSE || !JpegFits(pixels, memory, passes, ArithmeticJpegAlwaysAccepted))
        return false;
    source.refuseAtEnd = true;
    return true;
}

// Fresh 4 KB pages cost a fault each, which for a large image costs more than decoding it; the
// decoder's large memory is asked for on huge pages. For an image array from operator new, the
// whole huge pages inside it.
void AskHugePages(void* block, size_t bytes)
{
    const uintptr_t huge = D3D8GL_LargeBlockBytes;
    uintptr_t start = (reinterpret_cast<uintptr_t>(block) + huge - 1) / huge * huge;
    uintptr_t end = (reinterpret_cast<uintptr_t>(block) + bytes) / huge * huge;
    if (block != nullptr && end > start)
        madvise(reinterpret_cast<void*>(start), end - start, MADV_HUGEPAGE);
}

// The coefficient arrays of a file of several scans, one per component and as large as the image,
// in fresh blocks of their own (D3D8GL_MapFreshBlock): their zeros are what the decoder asks of
// them, and they go when the decoder frees its image's memory. Any other memory stays with
// libjpeg's memory manager, whose methods these wrap.
struct SJpegWholeArray
{
    JDIMENSION rows;
    JDIMENSION maxAccess;
    size_t rowBytes;
    void* mapping;
    size_t bytes;
    JBLOCKARRAY rowStarts;
};

struct SJpegArrays
{
    jpeg_memory_mgr library;
    SJpegWholeArray arrays[MAX_COMPONENTS];
    unsigned count;

    SJpegWholeArray* Find(jvirt_barray_ptr array)
    {
        for (unsigned i = 0; i < count; ++i)
            if (reinterpret_cast<jvirt_barray_ptr>(&arrays[i]) == array)
                return &arrays[i];
        return nullptr;
    }

    void Release()
    {
        for (unsigned i = 0; i < count; ++i)
            if (arrays[i].mapping != nullptr)
                D3D8GL_UnmapFreshBlock(arrays[i].mapping, arrays[i].bytes);
        count = 0;
    }
};

SJpegArrays* ArraysOf(j_common_ptr info)
{
    return static_cast<SJpegArrays*>(info->client_data);
}

jvirt_barray_ptr JpegRequestArray(j_common_ptr info, int pool, boolean preZero, JDIMENSION blocksPerRow,
                                  JDIMENSION rows, JDIMENSION maxAccess)
{
    SJpegArrays* own = ArraysOf(info);
    size_t rowBytes = static_cast<size_t>(blocksPerRow) * sizeof(JBLOCK);
    if (pool != JPOOL_IMAGE || !preZero || rows == 0 || own->count == MAX_COMPONENTS)
        return own->library.request_virt_barray(info, pool, preZero, blocksPerRow, rows, maxAccess);
    SJpegWholeArray& array = own->arrays[own->count++];
    array = SJpegWholeArray{rows, maxAccess, rowBytes, nullptr, 0, nullptr};
    return reinterpret_cast<jvirt_barray_ptr>(&array);
}

void JpegRealizeArrays(j_common_ptr info)
{
    SJpegArrays* own = ArraysOf(info);
    own->library.realize_virt_arrays(info);
    for (unsigned i = 0; i < own->count; ++i)
    {
        SJpegWholeArray& array = own->arrays[i];
        if (array.mapping != nullptr)
            continue;
        array.bytes = array.rowBytes * array.rows;
        array.mapping = D3D8GL_MapFreshBlock(array.bytes);
        if (array.mapping == nullptr)
            ERREXIT(info, JERR_OUT_OF_MEMORY);
        array.rowStarts = static_cast<JBLOCKARRAY>(
            own->library.alloc_large(info, JPOOL_IMAGE, static_cast<size_t>(array.rows) * sizeof(JBLOCKROW)));
        for (JDIMENSION row = 0; row < array.rows; ++row)
            array.rowStarts[row] =
                reinterpret_cast<JBLOCKROW>(static_cast<unsigned char*>(array.mapping) + row * array.rowBytes);
    }
}

JBLOCKARRAY JpegAccessArray(j_common_ptr info, jvirt_barray_ptr pointer, JDIMENSION start, JDIMENSION count,
                            boolean writable)
{
    SJpegArrays* own = ArraysOf(info);
    SJpegWholeArray* array = own->Find(pointer);
    if (array == nullptr)
        return own->library.access_virt_barray(info, pointer, start, count, writable);
    if (array->rowStarts == nullptr || start > array->rows || count > array->rows - start || count > array->maxAccess)
        ERREXIT(info, JERR_BAD_VIRTUAL_ACCESS);
    return array->rowStarts + start;
}

void JpegFreePool(j_common_ptr info, int pool)
{
    SJpegArrays* own = ArraysOf(info);
    if (pool == JPOOL_IMAGE)
        own->Release();
    own->library.free_pool(info, pool);
}

void JpegSelfDestruct(j_common_ptr info)
{
    SJpegArrays* own = ArraysOf(info);
    own->Release();
    own->library.self_destruct(info);
}

void UseOwnArrays(jpeg_decompress_struct& info, SJpegArrays& arrays)
{
    arrays.library = *info.mem;
    arrays.count = 0;
    info.client_data = &arrays;
    info.mem->request_virt_barray = JpegRequestArray;
    info.mem->realize_virt_arrays = JpegRealizeArrays;
    info.mem->access_virt_barray = JpegAccessArray;
    info.mem->free_pool = JpegFreePool;
    info.mem->self_destruct = JpegSelfDestruct;
}

// Called by the decoder before each row of its input: refuses a file past the scan limit.
void JpegCountScans(j_common_ptr common)
{
    j_decompress_ptr info = reinterpret_cast<j_decompress_ptr>(common);
    if (info->input_scan_number > MaxJpegScans)
        ERREXIT(info, JERR_BAD_PROGRESSION);
}

// The decoder writes the image words itself: blue, green, red, alpha 255 in memory order.
#if defined(__BYTE_ORDER__) && __BYTE_ORDER__ == __ORDER_BIG_ENDIAN__
const J_COLOR_SPACE JpegImageWords = JCS_EXT_ARGB;
#else
const J_COLOR_SPACE JpegImageWords = JCS_EXT_BGRA;
#endif

// Grey and colour files (one or three components in a colour space the decoder converts).
bool JpegColorsAccepted(const jpeg_decompress_struct& info)
{
    if (info.num_components == 1)
        return info.jpeg_color_space == JCS_GRAYSCALE;
    return info.num_components == 3 && (info.jpeg_color_space == JCS_YCbCr || info.jpeg_color_space == JCS_RGB);
}

// Decodes into a new image array; null on any libjpeg error. Kept apart from the caller so
// that nothing with a destructor lives across the setjmp.
uint32_t* DecodeJpeg(const unsigned char* data, size_t size, unsigned* width, unsigned* height,
                     SImageMemory* shared, uint64_t maxPixels)
{
    jpeg_decompress_struct info;
    JpegErrorManager errors;
    JpegMemorySource source;
    jpeg_progress_mgr progress;
    SJpegArrays arrays;
    uint32_t* volatile image = nullptr;

    info.err = nullptr;
    SetUpErrors(errors);
    info.err = &errors.manager;
    if (setjmp(errors.back) != 0)
    {
        jpeg_destroy_decompress(&info);
        FreeImageOf(image, shared);
        return nullptr;
    }
    jpeg_create_decompress(&info);
    UseOwnArrays(info, arrays);
    memset(&source, 0, sizeof(source));
    source.manager.init_source = JpegMemInitSource;
    source.manager.fill_input_buffer = JpegMemFillInputBuffer;
    source.manager.skip_input_data = JpegMemSkipInputData;
    source.manager.resync_to_restart = jpeg_resync_to_restart;
    source.manager.term_source = JpegMemTermSource;
    source.data = data;
    source.size = size;
    info.src = &source.manager;
    memset(&progress, 0, sizeof(progress));
    progress.progress_monitor = JpegCountScans;
    info.progress = &progress;

    jpeg_read_header(&info, TRUE);
    if (!SizeAccepted(info.image_width, info.image_height, maxPixels) || !JpegColorsAccepted(info) ||
        !JpegDataCanFill(info, ReadJpegLayout(data, size), source))
    {
        jpeg_destroy_decompress(&info);
        return nullptr;
    }
    info.out_color_space = JpegImageWords;
    jpeg_start_decompress(&info);
    unsigned w = info.output_width;
    unsigned h = info.output_height;
    if (info.output_components != 4 || !SizeAccepted(w, h, maxPixels))
    {
        jpeg_destroy_decompress(&info);
        return nullptr;
    }
    image = AllocateImage(w, h, shared);
    if (image == nullptr)
    {
        jpeg_destroy_decompress(&info);
        return nullptr;
    }
    // Shared buffers and targets are pixel blocks, already on huge pages.
    if (shared == nullptr)
        AskHugePages(image, static_cast<size_t>(w) * h * 4);
    const unsigned RowsPerCall = 16;
    CImageTarget* rowsTarget = RowsTarget(shared);
    unsigned told = 0;
    while (info.output_scanline < h)
    {
        unsigned y = info.output_scanline;
        JSAMPROW rows[RowsPerCall];
        unsigned count = h - y < RowsPerCall ? h - y : RowsPerCall;
        for (unsigned i = 0; i < count; ++i)
            rows[i] = reinterpret_cast<JSAMPROW>(image + static_cast<size_t>(y + i) * w);
        if (jpeg_read_scanlines(&info, rows, count) == 0)
        {
            // The source never suspends, so no rows means a decoder that cannot go on.
            jpeg_destroy_decompress(&info);
            FreeImageOf(image, shared);
            return nullptr;
        }
        // Whole pairs of rows, and the last row of an image of one.
        unsigned done = info.output_scanline == h ? h : info.output_scanline & ~1u;
        if (rowsTarget != nullptr && done > told)
        {
            rowsTarget->RowsDone(told, done - told);
            told = done;
        }
    }
    // Only the image's own data is held to the bound: what follows it may be missing.
    source.refuseAtEnd = false;
    jpeg_finish_decompress(&info);
    jpeg_destroy_decompress(&info);
    *width = w;
    *height = h;
    return image;
}

long EncodeJpeg(FILE* file, const unsigned char* rgb, unsigned width, unsigned height, unsigned quality)
{
    jpeg_compress_struct info;
    JpegErrorManager errors;

    SetUpErrors(errors);
    info.err = &errors.manager;
    if (setjmp(errors.back) != 0)
    {
        jpeg_destroy_compress(&info);
        return 1;
    }
    jpeg_create_compress(&info);
    jpeg_stdio_dest(&info, file);
    info.image_width = width;
    info.image_height = height;
    info.input_components = 3;
    info.in_color_space = JCS_RGB;
    jpeg_set_defaults(&info);
    jpeg_set_quality(&info, static_cast<int>(quality > 100 ? 100 : quality), TRUE);
    jpeg_start_compress(&info, TRUE);
    while (info.next_scanline < height)
    {
        JSAMPROW rows[1] = {const_cast<unsigned char*>(rgb) + static_cast<size_t>(info.next_scanline) * width * 3};
        jpeg_write_scanlines(&info, rows, 1);
    }
    jpeg_finish_compress(&info);
    jpeg_destroy_compress(&info);
    return 0;
}
}

namespace
{
// Uncompressed rows go from the file through a band of the file buffer small enough to stay in
// the cache, and on into the image; a target that wants finished rows is told each band's.
const size_t TgaBandBytes = 128u << 10;

// The rows of a band: an even number, so that pairs of rows stay within a band.
unsigned TgaBandRows(size_t rowBytes, unsigned height)
{
    unsigned bandRows = static_cast<unsigned>(TgaBandBytes / rowBytes) & ~1u;
    if (bandRows < 2)
        bandRows = 2;
    return bandRows > height ? height : bandRows;
}

// The rows of a band from the file, from the row'th in file order; the target is told of them.
void ConvertTgaBand(const unsigned char* in, unsigned bytes, uint32_t* image, unsigned width, unsigned height,
                    bool topFirst, unsigned row, unsigned rows, WidenFunction widen, CImageTarget* rowsTarget)
{
    size_t rowBytes = static_cast<size_t>(width) * bytes;
    for (unsigned i = 0; i < rows; ++i, in += rowBytes)
    {
        unsigned fileRow = row + i;
        ConvertTgaPixels(in, bytes, image + static_cast<size_t>(topFirst ? fileRow : height - 1 - fileRow) * width,
                         width, widen);
    }
    if (rowsTarget != nullptr)
        rowsTarget->RowsDone(topFirst ? row : height - row - rows, rows);
}

bool ReadTgaRows(CFile& source, size_t offset, unsigned bytes, uint32_t* image, unsigned width, unsigned height,
                 bool topFirst, CGrowingBuffer& fileBuffer, CImageTarget* rowsTarget)
{
    size_t rowBytes = static_cast<size_t>(width) * bytes;
    unsigned bandRows = TgaBandRows(rowBytes, height);
    // Room for a band at any place within a page, so that the buffer grows once.
    if (bandRows < height && fileBuffer.Reserve(rowBytes * bandRows + PageBytes - 1) == nullptr)
        return false;
    WidenFunction widen = ChooseWiden();
    for (unsigned row = 0; row < height; row += bandRows)
    {
        unsigned rows = height - row < bandRows ? height - row : bandRows;
        unsigned want = static_cast<unsigned>(rowBytes * rows);
        unsigned char* band = ReadPlace(fileBuffer, want, offset + row * rowBytes);
        if (band == nullptr || source.Read(band, want) != want)
            return false;
        ConvertTgaBand(band, bytes, image, width, height, topFirst, row, rows, widen, rowsTarget);
    }
    return true;
}

// The same from a file read whole, in bands all the same.
void ConvertTgaRows(const unsigned char* data, unsigned bytes, uint32_t* image, unsigned width, unsigned height,
                    bool topFirst, CImageTarget* rowsTarget)
{
    size_t rowBytes = static_cast<size_t>(width) * bytes;
    unsigned bandRows = TgaBandRows(rowBytes, height);
    WidenFunction widen = ChooseWiden();
    for (unsigned row = 0; row < height; row += bandRows)
    {
        unsigned rows = height - row < bandRows ? height - row : bandRows;
        ConvertTgaBand(data + row * rowBytes, bytes, image, width, height, topFirst, row, rows, widen, rowsTarget);
    }
}

// The readers' common part: the file through the given buffer, the image into a new block or the
// shared one; the size goes to width and height.
uint32_t* ReadTga(const char* file, unsigned* width, unsigned* height, CGrowingBuffer& fileBuffer,
                  SImageMemory* shared, uint64_t maxPixels)
{
    CFile source;
    if (file == nullptr || source.Open(file, true) != 0)
        return nullptr;
    size_t size = source.GetSize();
    if (size < TgaHeaderSize)
        return nullptr;
    // A file of up to a megabyte is read whole in one call, header and all; a larger one after
    // its header, its rows a band at a time.
    const unsigned char* whole = nullptr;
    unsigned char h[TgaHeaderSize];
    if (size <= 8 * TgaBandBytes)
    {
        unsigned char* data = ReadPlace(fileBuffer, size, 0);
        if (data == nullptr || source.Read(data, static_cast<unsigned>(size)) != size)
            return nullptr;
        memcpy(h, data, TgaHeaderSize);
        whole = data;
    }
    else if (source.Read(h, TgaHeaderSize) != TgaHeaderSize)
        return nullptr;
    unsigned idLength = h[0];
    unsigned mapType = h[1];
    unsigned imageType = h[2];
    unsigned mapLength = h[5] | (h[6] << 8);
    unsigned mapEntryBits = h[7];
    unsigned w = h[12] | (h[13] << 8);
    unsigned ht = h[14] | (h[15] << 8);
    unsigned depth = h[16];
    // Bit 5 of the descriptor: the first row in the file is the top one.
    bool topFirst = (h[17] & 0x20) != 0;
    bool rle = imageType == 10;

    if (depth != 16 && depth != 24 && depth != 32)
        return nullptr;
    if (rle && depth == 16)
        return nullptr;
    if (!SizeAccepted(w, ht, maxPixels))
        return nullptr;
    size_t offset = TgaHeaderSize + idLength;
    if (mapType == 1)
        offset += (static_cast<size_t>(mapLength) * mapEntryBits + 7) / 8;
    if (offset > size)
        return nullptr;
    size_t available = size - offset;
    unsigned bytes = depth / 8;
    size_t pixels = static_cast<size_t>(w) * ht;
    // Uncompressed data must be all there; a run-length packet covers at most 128 pixels.
    if (!rle && available / bytes < pixels)
        return nullptr;
    if (rle && available / (1 + bytes) < (pixels + 127) / 128)
        return nullptr;
    if (whole == nullptr && source.SetPosition(static_cast<unsigned>(offset), CStream::StreamOriginBegin) != offset)
        return nullptr;

    uint32_t* image = AllocateImage(w, ht, shared);
    if (image == nullptr)
        return nullptr;
    bool read = false;
    if (rle)
    {
        const unsigned char* data = whole != nullptr ? whole + offset : nullptr;
        if (data == nullptr)
        {
            unsigned char* place = ReadPlace(fileBuffer, available, offset);
            if (place != nullptr && source.Read(place, static_cast<unsigned>(available)) == available)
                data = place;
        }
        read = data != nullptr && DecodeTgaRle(data, available, bytes, image, w, ht, topFirst, RowsTarget(shared));
    }
    else if (whole != nullptr)
    {
        ConvertTgaRows(whole + offset, bytes, image, w, ht, topFirst, RowsTarget(shared));
        read = true;
    }
    else
    {
        read = ReadTgaRows(source, offset, bytes, image, w, ht, topFirst, fileBuffer, RowsTarget(shared));
    }
    if (!read)
    {
        FreeImageOf(image, shared);
        return nullptr;
    }
    *width = w;
    *height = ht;
    return image;
}

uint32_t* ReadJpeg(const char* file, unsigned* width, unsigned* height, CGrowingBuffer& fileBuffer,
                   SImageMemory* shared, uint64_t maxPixels)
{
    size_t size = 0;
    const unsigned char* data = ReadWholeFile(file, fileBuffer, &size);
    if (data == nullptr)
        return nullptr;
    return DecodeJpeg(data, size, width, height, shared, maxPixels);
}

// The reader chosen by extension; null for any other extension.
uint32_t* ReadByExtension(const char* file, unsigned* width, unsigned* height, CGrowingBuffer& fileBuffer,
                          SImageMemory* shared, uint64_t maxPixels)
{
    if (file == nullptr)
        return nullptr;
    // Only the extension is split off, so a path of any length the file system takes is read.
    char ext[_MAX_EXT];
    _splitpath(file, nullptr, nullptr, nullptr, ext);
    if (_stricmp(ext, ".jpg") == 0)
        return ReadJpeg(file, width, height, fileBuffer, shared, maxPixels);
    if (_stricmp(ext, ".tga") == 0)
        return ReadTga(file, width, height, fileBuffer, shared, maxPixels);
    return nullptr;
}

using ImageReader = uint32_t* (*)(const char*, unsigned*, unsigned*, CGrowingBuffer&, SImageMemory*, uint64_t);

// One reader into a block of its own, finished for the alpha mode.
unsigned char* LoadWith(ImageReader read, const char* file, unsigned* width, unsigned* height, bool alphaMode,
                        uint64_t maxPixels = MaxImagePixels)
{
    if (file == nullptr || width == nullptr || height == nullptr)
        return nullptr;
    CGrowingBuffer data;
    unsigned w = 0;
    unsigned h = 0;
    uint32_t* image = read(file, &w, &h, data, nullptr, maxPixels);
    if (image == nullptr)
        return nullptr;
    *width = w;
    *height = h;
    return Finish(image, w, h, alphaMode);
}
}

unsigned char* LoadTgaImage(const char* file, unsigned* width, unsigned* height, bool alphaMode)
{
    return LoadWith(ReadTga, file, width, height, alphaMode);
}

unsigned char* LoadJpegImage(const char* file, unsigned* width, unsigned* height, bool alphaMode)
{
    return LoadWith(ReadJpeg, file, width, height, alphaMode);
}

unsigned char* LoadImageByExtension(const char* file, unsigned* width, unsigned* height, bool alphaMode)
{
    return LoadWith(ReadByExtension, file, width, height, alphaMode);
}

unsigned char* MakeLuminanceMap(const uint32_t* image, unsigned width, unsigned height)
{
    if (image == nullptr || width < 1 || height < 1)
        return nullptr;
    size_t count = static_cast<size_t>(width) * height;
    unsigned char* map = Allocate(count);
    if (map == nullptr)
        return nullptr;
    const float factor = 0.34f;
    for (size_t i = 0; i < count; ++i)
    {
        uint32_t p = image[i];
        float value = static_cast<float>((p & 0xFF) + ((p >> 8) & 0xFF) + ((p >> 16) & 0xFF)) * factor;
        if (value > 255.0f)
            value = 255.0f;
        if (value < 0.0f)
            value = 0.0f;
        map[i] = static_cast<unsigned char>(value);
    }
    return map;
}

bool MergeAlphaMap(uint32_t* image, unsigned width, unsigned height, const unsigned char* map, unsigned mapWidth,
                   unsigned mapHeight)
{
    if (image == nullptr || map == nullptr || width < 1 || height < 1 || mapWidth < 1 || mapHeight < 1)
        return false;
    float xStep = static_cast<float>(mapWidth) / static_cast<float>(width);
    float yStep = static_cast<float>(mapHeight) / static_cast<float>(height);
    double y = 0.0;
    for (unsigned row = 0; row < height; ++row, y += yStep)
    {
        unsigned mapRow = static_cast<unsigned>(y);
        if (mapRow > mapHeight - 1)
            mapRow = mapHeight - 1;
        double x = 0.0;
        uint32_t* out = image + static_cast<size_t>(row) * width;
        for (unsigned column = 0; column < width; ++column, x += xStep)
        {
            unsigned mapColumn = static_cast<unsigned>(x);
            if (mapColumn > mapWidth - 1)
                mapColumn = mapWidth - 1;
            uint32_t alpha = map[static_cast<size_t>(mapRow) * mapWidth + mapColumn];
            out[column] = (out[column] & 0x00FFFFFFu) | (alpha << 24);
        }
    }
    return true;
}

namespace
{
// The alpha image's brightness into the colour image's alpha; an alpha file that does not load
// leaves the image as it is.
void MergeAlphaFile(uint32_t* image, unsigned width, unsigned height, const char* alphaFile,
                    uint64_t maxPixels = MaxImagePixels)
{
    unsigned mapWidth = 0;
    unsigned mapHeight = 0;
    unsigned char* map = LoadWith(ReadByExtension, alphaFile, &mapWidth, &mapHeight, true, maxPixels);
    if (map != nullptr)
        MergeAlphaMap(image, width, height, map, mapWidth, mapHeight);
    Free(map);
}
}

uint32_t* LoadColorAndAlpha(const char* colorFile, const char* alphaFile, unsigned* width, unsigned* height)
{
    unsigned w = 0;
    unsigned h = 0;
    uint32_t* image = reinterpret_cast<uint32_t*>(LoadImageByExtension(colorFile, &w, &h, false));
    if (image == nullptr)
        return nullptr;
    if (w < 1 || h < 1)
    {
        Free(image);
        return nullptr;
    }
    if (alphaFile != nullptr)
        MergeAlphaFile(image, w, h, alphaFile);
    *width = w;
    *height = h;
    return image;
}

const uint32_t* LoadColorAndAlphaShared(const char* colorFile, const char* alphaFile, unsigned* width,
                                        unsigned* height, uint64_t maxPixels)
{
    return LoadColorAndAlphaInto(colorFile, alphaFile, width, height, nullptr, maxPixels);
}

const uint32_t* LoadColorAndAlphaInto(const char* colorFile, const char* alphaFile, unsigned* width,
                                      unsigned* height, CImageTarget* target, uint64_t maxPixels)
{
    if (width == nullptr || height == nullptr)
        return nullptr;
    SSharedBuffers& shared = Shared();
    unsigned w = 0;
    unsigned h = 0;
    SImageMemory memory;
    memory.target = target;
    memory.shared = &shared.image;
    // The alpha image is merged in after the colour image is read.
    memory.rowsWanted = alphaFile == nullptr;
    uint32_t* image = ReadByExtension(colorFile, &w, &h, shared.file, &memory, maxPixels);
    if (image == nullptr || w < 1 || h < 1)
        return nullptr;
    if (alphaFile != nullptr)
        MergeAlphaFile(image, w, h, alphaFile, maxPixels);
    *width = w;
    *height = h;
    return image;
}

void ReleaseSharedImageBuffers()
{
    Shared().file.Release();
    Shared().image.Release();
    D3D8GL_TrimBlocks();
}

size_t SharedImageBufferBytes()
{
    return Shared().file.Capacity() + Shared().image.Capacity();
}

void TrimSharedImageBuffers()
{
    // What a 1024 x 1024 image, or its uncompressed file, takes.
    const size_t kept = 4u << 20;
    SSharedBuffers& shared = Shared();
    if (shared.file.Capacity() > kept)
        shared.file.Release();
    if (shared.image.Capacity() > kept)
        shared.image.Release();
    // The large blocks that released textures and buffers left for reuse go back too.
    D3D8GL_TrimBlocks();
}

long WriteJpegFile(const char* path, const unsigned char* rgb, unsigned width, unsigned height, unsigned quality)
{
    if (path == nullptr || rgb == nullptr || width < 1 || height < 1)
        return 1;
    FILE* file = fopen(path, "wb");
    if (file == nullptr)
        return 1;
    long result = EncodeJpeg(file, rgb, width, height, quality);
    if (ferror(file))
        result = 1;
    if (fclose(file) != 0)
        result = 1;
    // A partial file goes; a device node such as /dev/full stays.
    struct stat status;
    if (result != 0 && stat(path, &status) == 0 && S_ISREG(status.st_mode))
        remove(path);
    return result;
}

long LoadTextureToMemory(const char* file, uint32_t** pixels, unsigned* width, unsigned* height)
{
    if (file == nullptr || pixels == nullptr || width == nullptr || height == nullptr)
        return 1;
    unsigned w = 0;
    unsigned h = 0;
    uint32_t* image = reinterpret_cast<uint32_t*>(LoadImageByExtension(file, &w, &h, false));
    if (image == nullptr)
        return 1;
    if (w < 1 || h < 1)
    {
        Free(image);
        return 1;
    }
    *pixels = image;
    *width = w;
    *height = h;
    return 0;
}
}
}
