/*
 * Replaces the program's global operator new so that one chosen allocation can be made to throw.
 * The forms of new end in one of two helpers, plain or aligned, and both ask failNow() before they
 * turn to the C heap. Arming fills a handful of globals that failNow() reads on whichever thread
 * is allocating; a hit switches the arming off and leaves a mark for failed().
 */
#include "support/FailingAllocations.h"

#include <atomic>
#include <cstdlib>
#include <new>
#include <thread>

namespace
{
std::atomic<bool> g_armed{false};
std::atomic<bool> g_failed{false};
std::atomic<long long> g_left{0};
std::atomic<bool> g_otherThreads{false};
std::atomic<std::size_t> g_minSize{0};
std::thread::id g_armer;

bool failNow(std::size_t size)
{
    if (!g_armed.load(std::memory_order_relaxed) || size < g_minSize.load(std::memory_order_relaxed))
        return false;
    const bool mine = std::this_thread::get_id() == g_armer;
    // Equal means the wrong thread: for ThisThread the flag is false, so other threads leave here;
    // for OtherThreads it is true, so the arming thread does. Neither uses up the count.
    if (mine == g_otherThreads.load(std::memory_order_relaxed))
        return false;
    // With skip = 2 the matching allocations find 2, 1, then 0, and the third fails.
    if (g_left.fetch_sub(1) != 0)
        return false;
    // Switched off before the throw, so that allocations made while the failure is handled go
    // through.
    g_armed = false;
    g_failed = true;
    return true;
}

void *allocate(std::size_t size)
{
    if (failNow(size))
        throw std::bad_alloc();
    // malloc(0) may return null, which would pass for a shortage; one byte avoids that.
    if (void *p = std::malloc(size ? size : 1))
        return p;
    throw std::bad_alloc();
}

void *allocateAligned(std::size_t size, std::align_val_t align)
{
    if (failNow(size))
        throw std::bad_alloc();
    const std::size_t a = std::size_t(align);
    // The size is rounded up to a multiple of the alignment, as aligned_alloc asks: 40 bytes at 32
    // become 64.
    if (void *p = std::aligned_alloc(a, (size + a - 1) / a * a))
        return p;
    throw std::bad_alloc();
}
} // namespace

void FailingAllocations::arm(std::size_t skip, On on, std::size_t minSize)
{
    // Cleared first and set last: the settings in between are written while nothing is armed.
    g_armed = false;
    g_minSize = minSize;
    g_armer = std::this_thread::get_id();
    g_otherThreads = on == On::OtherThreads;
    g_left = (long long)skip;
    g_failed = false;
    g_armed = true;
}

void FailingAllocations::disarm()
{
    g_armed = false;
}

bool FailingAllocations::failed()
{
    return g_failed;
}

void *operator new(std::size_t size)
{
    return allocate(size);
}
void *operator new[](std::size_t size)
{
    return allocate(size);
}
void *operator new(std::size_t size, const std::nothrow_t &) noexcept
{
    try {
        return allocate(size);
    } catch (...) {
        // An exception may not leave a noexcept function, so an armed failure and a real shortage
        // both become null here.
        return nullptr;
    }
}
void *operator new[](std::size_t size, const std::nothrow_t &) noexcept
{
    try {
        return allocate(size);
    } catch (...) {
        return nullptr;
    }
}
void *operator new(std::size_t size, std::align_val_t align)
{
    return allocateAligned(size, align);
}
void *operator new[](std::size_t size, std::align_val_t align)
{
    return allocateAligned(size, align);
}
// free() takes back memory from malloc and aligned_alloc alike, so every form of delete can be the
// same.
void operator delete(void *p) noexcept
{
    std::free(p);
}
void operator delete[](void *p) noexcept
{
    std::free(p);
}
void operator delete(void *p, std::size_t) noexcept
{
    std::free(p);
}
void operator delete[](void *p, std::size_t) noexcept
{
    std::free(p);
}
void operator delete(void *p, std::align_val_t) noexcept
{
    std::free(p);
}
void operator delete[](void *p, std::align_val_t) noexcept
{
    std::free(p);
}
void operator delete(void *p, std::size_t, std::align_val_t) noexcept
{
    std::free(p);
}
void operator delete[](void *p, std::size_t, std::align_val_t) noexcept
{
    std::free(p);
}
