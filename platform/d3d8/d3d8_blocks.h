#ifndef D3D8_BLOCKS_H
#define D3D8_BLOCKS_H

// Memory for pixels: surfaces' system copies and the engine's image buffers. Blocks of
// D3D8GL_LargeBlockBytes or more are mapped on their own from a boundary of that size and asked
// for on huge pages, as every fresh 4 KB page costs a fault. A freed large block is kept for the
// next block of its size, up to D3D8GL_KeptBlockLimit bytes in all, so a burst of loads and
// releases does not map and fault its memory again; to make room the oldest go. The bound holds
// the large levels of a 4096 x 4096 32-bit chain. D3D8GL_TrimBlocks gives the kept blocks back.
// Smaller blocks are the heap's.
#include <stddef.h>

#include <platform_export.h>

#define D3D8GL_LargeBlockBytes ((size_t)2 << 20)
#define D3D8GL_KeptBlockLimit ((size_t)96 << 20)

// A block of bytes (at least one) whose contents are undefined: a kept block holds what it was
// last given; null when there is no memory.
PLATFORM_EXTERN_C PLATFORM_API void* D3D8GL_AllocateBlock(size_t bytes);
// Frees a block D3D8GL_AllocateBlock gave for the same bytes; null does nothing.
PLATFORM_EXTERN_C PLATFORM_API void D3D8GL_FreeBlock(void* block, size_t bytes);
// Unmaps every kept block and deletes every kept GL texture.
PLATFORM_EXTERN_C PLATFORM_API void D3D8GL_TrimBlocks(void);
// The bytes of the kept blocks.
PLATFORM_EXTERN_C PLATFORM_API size_t D3D8GL_KeptBlockBytes(void);

// A block of bytes (at least one) mapped on its own as a large block is, never kept, so it reads
// zeros; null when there is no memory. D3D8GL_UnmapFreshBlock gives it back.
PLATFORM_EXTERN_C PLATFORM_API void* D3D8GL_MapFreshBlock(size_t bytes);
// Unmaps a block D3D8GL_MapFreshBlock gave for the same bytes; null does nothing.
PLATFORM_EXTERN_C PLATFORM_API void D3D8GL_UnmapFreshBlock(void* block, size_t bytes);

// Released textures' GL storage kept by each device for the next texture of its kind; the trim
// above gives it back too, making each device's context current for that.
#define D3D8GL_KeptTextureLimit ((size_t)96 << 20)
// The bytes of the GL textures kept, over all devices.
PLATFORM_EXTERN_C PLATFORM_API size_t D3D8GL_KeptTextureBytes(void);

#endif
