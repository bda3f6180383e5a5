/*
 * Replaces the global operator new and delete so the program keeps a running total of held bytes
 * and its highest value since ResetPeak. Each block counts as the size malloc_usable_size reports,
 * which can exceed the request, and the same figure is subtracted on release. Zero-byte requests
 * take one byte; throwing forms throw std::bad_alloc on failure, nothrow forms return null.
 */
#include "AllocationCounter.h"

#include <malloc.h>
#include <stdlib.h>

#include <atomic>
#include <new>

namespace
{
std::atomic<size_t> held{0};
std::atomic<size_t> peak{0};

void* Counted(void* block)
{
    if (block == nullptr)
        return nullptr;
    size_t now = held.fetch_add(malloc_usable_size(block)) + malloc_usable_size(block);
    size_t high = peak.load();
    // compare_exchange_weak reloads high when it fails, so the loop ends once peak is at least
    // now, even while other threads raise it.
    while (now > high && !peak.compare_exchange_weak(high, now))
    {
    }
    return block;
}

void* Allocate(size_t size)
{
    void* block = Counted(malloc(size > 0 ? size : 1));
    if (block == nullptr)
        throw std::bad_alloc();
    return block;
}

void Release(void* block) noexcept
{
    if (block == nullptr)
        return;
    held.fetch_sub(malloc_usable_size(block));
    free(block);
}
}

namespace AllocationCounter
{
size_t Current()
{
    return held.load();
}

void ResetPeak()
{
    peak.store(held.load());
}

size_t Peak()
{
    return peak.load();
}
}

void* operator new(size_t size)
{
    return Allocate(size);
}

void* operator new[](size_t size)
{
    return Allocate(size);
}

void* operator new(size_t size, const std::nothrow_t&) noexcept
{
    return Counted(malloc(size > 0 ? size : 1));
}

void* operator new[](size_t size, const std::nothrow_t&) noexcept
{
    return Counted(malloc(size > 0 ? size : 1));
}

void operator delete(void* block) noexcept
{
    Release(block);
}

void operator delete[](void* block) noexcept
{
    Release(block);
}

void operator delete(void* block, size_t) noexcept
{
    Release(block);
}

void operator delete[](void* block, size_t) noexcept
{
    Release(block);
}

void operator delete(void* block, const std::nothrow_t&) noexcept
{
    Release(block);
}

void operator delete[](void* block, const std::nothrow_t&) noexcept
{
    Release(block);
}
