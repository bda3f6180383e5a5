// Pixel memory: large blocks on huge pages, and the freed ones kept for reuse.
#include "d3d8_blocks.h"

#include <cstdint>
#include <cstdlib>
#include <mutex>
#include <new>

#include <sys/mman.h>

namespace D3D8GL
{
// D3D8GL_TrimBlocks calls this last, so one trim gives back both the kept blocks and the GL
// textures the devices keep.
void TrimAllKeptTextures();
} // namespace D3D8GL

namespace
{
const size_t SmallPage = 4096;
const size_t MaxKept = 32;

// Rounds up to whole 4 KB pages, the length every mapping and unmapping uses: 2 MB plus 1 byte
// becomes 2 MB plus 4096. Allocation and freeing round the same byte count the same way, so a kept
// block is found again under this rounded size.
size_t MappedBytes(size_t bytes)
{
    return (bytes + SmallPage - 1) / SmallPage * SmallPage;
}

// Maps one huge page more than asked, then unmaps the slack before and after the first huge-page
// boundary inside it, so the block starts aligned and huge pages can back it from its first byte.
// With 2 MB pages and the mapping at 3 MB, aligned is 4 MB: 1 MB is cut from the front, and the
// tail from 4 MB plus size, 3 + 2 - 4 = 1 MB long, from the back. MADV_HUGEPAGE is advice only;
// the block works without it.
void* Map(size_t size)
{
    const size_t huge = D3D8GL_LargeBlockBytes;
    void* mapped = mmap(nullptr, size + huge, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (mapped == MAP_FAILED)
    {
        return nullptr;
    }
    uintptr_t start = reinterpret_cast<uintptr_t>(mapped);
    uintptr_t aligned = (start + huge - 1) / huge * huge;
    if (aligned > start)
    {
        munmap(mapped, aligned - start);
    }
    if (start + huge > aligned)
    {
        munmap(reinterpret_cast<void*>(aligned + size), start + huge - aligned);
    }
    madvise(reinterpret_cast<void*>(aligned), size, MADV_HUGEPAGE);
    return reinterpret_cast<void*>(aligned);
}

struct SKept
{
    void* block;
    size_t size;
};

// The freed large blocks, oldest first. Made on first use and never destroyed, so that memory
// freed by static destructors at exit still finds it.
struct SKeptBlocks
{
    std::mutex lock;
    SKept blocks[MaxKept];
    size_t count = 0;
    size_t bytes = 0;

    // Shifts the later entries down so the list stays oldest first, and takes the size off bytes
    // so bytes stays the sum of the sizes held.
    void RemoveAt(size_t i)
    {
        bytes -= blocks[i].size;
        for (size_t j = i + 1; j < count; ++j)
        {
            blocks[j - 1] = blocks[j];
        }
        --count;
    }
};

SKeptBlocks& Kept()
{
    // Raw static bytes filled by placement new: no destructor is ever registered for them.
    alignas(SKeptBlocks) static unsigned char storage[sizeof(SKeptBlocks)];
    static SKeptBlocks* kept = new (storage) SKeptBlocks();
    return *kept;
}
} // namespace

void* D3D8GL_AllocateBlock(size_t bytes)
{
    // A request of 0 asks malloc for 1 byte, so a block of at least one byte comes back.
    if (bytes < D3D8GL_LargeBlockBytes)
    {
        return malloc(bytes > 0 ? bytes : 1);
    }
    size_t size = MappedBytes(bytes);
    SKeptBlocks& kept = Kept();
    {
        std::lock_guard<std::mutex> guard(kept.lock);
        // Searches newest first and takes only an exact size match, since each kept block is later
        // unmapped with the length it is listed under.
        for (size_t i = kept.count; i-- > 0;)
        {
            if (kept.blocks[i].size == size)
            {
                void* block = kept.blocks[i].block;
                kept.RemoveAt(i);
                return block;
            }
        }
    }
    // Mapped outside the lock; a reused block keeps its old contents, a fresh mapping reads zeros.
    return Map(size);
}

void D3D8GL_FreeBlock(void* block, size_t bytes)
{
    if (bytes < D3D8GL_LargeBlockBytes)
    {
        free(block);
        return;
    }
    if (!block)
    {
        return;
    }
    size_t size = MappedBytes(bytes);
    // A block bigger than the whole bound is never kept and is unmapped at once.
    if (size <= D3D8GL_KeptBlockLimit)
    {
        SKeptBlocks& kept = Kept();
        void* dropped[MaxKept];
        size_t droppedSizes[MaxKept];
        size_t drops = 0;
        {
            std::lock_guard<std::mutex> guard(kept.lock);
            // The oldest go to make room.
            while (kept.count > 0 && (kept.count == MaxKept || kept.bytes + size > D3D8GL_KeptBlockLimit))
            {
                // With the 96 MB bound, 90 MB kept and 8 MB freed, the oldest blocks go until the
                // rest plus 8 MB fit: dropping a 4 MB block leaves 86 + 8 = 94 MB.
                dropped[drops] = kept.blocks[0].block;
                droppedSizes[drops++] = kept.blocks[0].size;
                kept.RemoveAt(0);
            }
            kept.blocks[kept.count++] = {block, size};
            kept.bytes += size;
        }
        // The dropped blocks are unmapped after the lock is released, so no other thread waits on
        // munmap. The arrays have room for MaxKept entries, and the loop removes at most the kept
        // count.
        for (size_t i = 0; i < drops; ++i)
        {
            munmap(dropped[i], droppedSizes[i]);
        }
        return;
    }
    munmap(block, size);
}

void* D3D8GL_MapFreshBlock(size_t bytes)
{
    return Map(MappedBytes(bytes > 0 ? bytes : 1));
}

void D3D8GL_UnmapFreshBlock(void* block, size_t bytes)
{
    if (block)
    {
        munmap(block, MappedBytes(bytes > 0 ? bytes : 1));
    }
}

void D3D8GL_TrimBlocks(void)
{
    SKeptBlocks& kept = Kept();
    SKept blocks[MaxKept];
    size_t count = 0;
    {
        std::lock_guard<std::mutex> guard(kept.lock);
        // Copies the whole list and empties it under the lock, then unmaps outside it.
        count = kept.count;
        for (size_t i = 0; i < count; ++i)
        {
            blocks[i] = kept.blocks[i];
        }
        kept.count = 0;
        kept.bytes = 0;
    }
    for (size_t i = 0; i < count; ++i)
    {
        munmap(blocks[i].block, blocks[i].size);
    }
    D3D8GL::TrimAllKeptTextures();
}

size_t D3D8GL_KeptBlockBytes(void)
{
    SKeptBlocks& kept = Kept();
    std::lock_guard<std::mutex> guard(kept.lock);
    return kept.bytes;
}
