#ifndef QUENDRAL_TEXTUREIMAGE_H
#define QUENDRAL_TEXTUREIMAGE_H

#include "QuendralExport.h"

#include <stddef.h>
#include <stdint.h>

namespace Quendral
{
namespace Kernal
{
// The engine's image readers. An image array is width x height 32-bit ARGB words, rows from
// the top, raw storage from the global operator new that the receiver frees with operator
// delete; a luminance map is width x height bytes. Files are read through CFile, so they may come from
// the current archive. Every reader fails with null, never ends the process, and never reads
// outside the file's bytes.

// Largest image a reader accepts, in pixels; larger ones fail before anything is allocated.
const uint32_t MaxImagePixels = 8192u * 8192u;

// A TGA file (uncompressed 16/24/32 bits or run-length 24/32 bits), rows from the bottom up
// unless bit 5 of its descriptor says the first is the top, or in alpha mode its luminance map.
QUENDRAL_API unsigned char* LoadTgaImage(const char* file, unsigned* width, unsigned* height, bool alphaMode);
// A JPEG file with one or three components, or in alpha mode its luminance map. A JPEG whose
// claimed size would take the decoder more memory or passes over its blocks (every scan counts)
// than its data, up to the end-of-image marker, could plausibly fill fails before anything of its
// size is allocated, as does one of more scans than encoders write; images up to 512 x 512 pass
// whatever their data. An arithmetic-coded file, which may be far denser, fails only beyond
// 4096 x 4096 pixels of grey or colour (a progressive colour one with its colour at half
// resolution, as encoders write it) or when it is cut short. A file cut short in the scan still
// loads, its missing rows made up by the decoder.
QUENDRAL_API unsigned char* LoadJpegImage(const char* file, unsigned* width, unsigned* height, bool alphaMode);
// The reader chosen by extension (".jpg" or ".tga", any case); null for any other.
QUENDRAL_API unsigned char* LoadImageByExtension(const char* file, unsigned* width, unsigned* height,
                                                 bool alphaMode);

// (blue + green + red) x 0.34 per pixel, clamped to a byte; null for a null image or size 0.
QUENDRAL_API unsigned char* MakeLuminanceMap(const uint32_t* image, unsigned width, unsigned height);
// Writes the map, scaled by nearest neighbour, into the image's alpha bytes.
QUENDRAL_API bool MergeAlphaMap(uint32_t* image, unsigned width, unsigned height, const unsigned char* map,
                                unsigned mapWidth, unsigned mapHeight);
// The colour image with the alpha image's brightness merged in when alphaFile names a
// loadable image; null when the colour image cannot be read or is empty.
QUENDRAL_API uint32_t* LoadColorAndAlpha(const char* colorFile, const char* alphaFile, unsigned* width,
                                         unsigned* height);

// The same, read into buffers that these calls share and keep from one call to the next, so that
// loads allocate nothing once the buffers have grown to their images. The image stays valid until
// the next call, ReleaseSharedImageBuffers or TrimSharedImageBuffers; null on failure. Images, and
// alpha images, of more than maxPixels pixels fail (a colour image) or are left out (an alpha
// image) before they are decoded. Main thread only.
QUENDRAL_API const uint32_t* LoadColorAndAlphaShared(const char* colorFile, const char* alphaFile,
                                                     unsigned* width, unsigned* height,
                                                     uint64_t maxPixels = MaxImagePixels);

// Memory a reader may decode into, asked for once the image's size is known.
class CImageTarget
{
public:
    virtual ~CImageTarget() = default;
    // width x height words in rows of width words that the image is written into whole, or null
    // to have it read into the shared image buffer.
    virtual uint32_t* Pixels(unsigned width, unsigned height) = 0;
    // Whether the target wants to see the rows of its memory as they are finished, to use them
    // while they are in the cache. A target wants them only for images of even height or of one
    // row.
    virtual bool WantsRows() { return false; }
    // Rows [first, first + count) of its memory are final. Each row is told once; the ranges start
    // at an even row and hold an even number of rows, except on an image of one row.
    virtual void RowsDone(unsigned first, unsigned count) {}
};

// LoadColorAndAlphaShared, decoding into the target's memory where it gives some (the image
// returned is then that memory; the alpha image is merged into it).
QUENDRAL_API const uint32_t* LoadColorAndAlphaInto(const char* colorFile, const char* alphaFile, unsigned* width,
                                                   unsigned* height, CImageTarget* target,
                                                   uint64_t maxPixels = MaxImagePixels);
// Frees the shared buffers.
QUENDRAL_API void ReleaseSharedImageBuffers();
// The bytes the shared buffers hold.
QUENDRAL_API size_t SharedImageBufferBytes();
// Frees those of the shared buffers that have grown beyond what usual loads need (more than a
// 1024 x 1024 image), so that a much larger load does not keep its memory; the image of the last
// call may go with them. The device calls it when its host pumps messages, which ends a burst of
// loads: the loads of a burst reuse the large buffers instead of mapping them again.
QUENDRAL_API void TrimSharedImageBuffers();

// Writes top-down RGB rows (3 bytes a pixel) as a baseline JPEG file; 1 on any failure, and
// then no file is left behind.
QUENDRAL_API long WriteJpegFile(const char* path, const unsigned char* rgb, unsigned width, unsigned height,
                                unsigned quality);

// A new image array of the file (no alpha image) and its size; the caller frees the array.
QUENDRAL_API long LoadTextureToMemory(const char* file, uint32_t** pixels, unsigned* width, unsigned* height);
}
}

#endif
