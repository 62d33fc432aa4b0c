#include "platform/HeapPolicy.h"

#include <mutex>

#ifdef __GLIBC__
#include <malloc.h>
#endif

namespace
{
// Blocks from this size on are mapped on their own (glibc's first bar).
constexpr int kMappedFrom = 128 * 1024;
// Free memory at the top of a heap is kept up to this much: given back at
// glibc's first bar (128 KiB), the heaps shrank and grew again at every
// turn, and each page faulted in anew cost the launch a tenth of a second.
constexpr int kKeptAtTop = 32 * 1024 * 1024;
// glibc's highest bar on a 64-bit system, and the top of a heap it keeps
// beside it before giving any back.
constexpr int kRoomyMappedFrom = 32 * 1024 * 1024;
constexpr int kRoomyKeptAtTop = 2 * kRoomyMappedFrom;

std::mutex roomyLock;
int roomyCount = 0;

void setBars(int mappedFrom, int keptAtTop)
{
#ifdef __GLIBC__
    mallopt(M_MMAP_THRESHOLD, mappedFrom);
    mallopt(M_TRIM_THRESHOLD, keptAtTop);
#else
    (void)mappedFrom;
    (void)keptAtTop;
#endif
}
} // namespace

void HeapPolicy::applyForApp()
{
#ifdef __GLIBC__
    // glibc gives each thread that allocates a heap of its own, up to eight
    // per core: the store's and the search's readers (a dozen threads at
    // launch) left as many part-empty heaps resident. A few heaps serve
    // them without waiting on each other much.
    mallopt(M_ARENA_MAX, 4);
#endif
    const std::lock_guard<std::mutex> hold(roomyLock);
    if (roomyCount == 0)
        setBars(kMappedFrom, kKeptAtTop);
}

HeapPolicy::Roomy::Roomy()
{
    const std::lock_guard<std::mutex> hold(roomyLock);
    if (roomyCount++ == 0)
        setBars(kRoomyMappedFrom, kRoomyKeptAtTop);
}

HeapPolicy::Roomy::~Roomy()
{
    const std::lock_guard<std::mutex> hold(roomyLock);
    if (--roomyCount == 0)
        setBars(kMappedFrom, kKeptAtTop);
}
