#include "platform/objectstore/PageMemory.h"

#include "platform/objectstore/HostTuning.h"

#include <cstdint>
#include <cstring>
#include <sys/mman.h>
#include <unistd.h>

void PageMemory::prefault(const void *begin, size_t bytes)
{
#ifdef MADV_POPULATE_WRITE
    if (!HostTuning::enabled())
        return;
    static const size_t page = size_t(sysconf(_SC_PAGESIZE));
    if (!begin || bytes < 4 * page)
        return;
    // Whole pages only: the first and last may hold other data, which a
    // write fault, like this call, leaves as it is.
    const uintptr_t from = uintptr_t(begin) / page * page;
    const uintptr_t to = (uintptr_t(begin) + bytes + page - 1) / page * page;
    // Refused (an older system, a mapping that cannot be written): the pages
    // fault one by one as before.
    ::madvise(reinterpret_cast<void *>(from), to - from, MADV_POPULATE_WRITE);
#else
    (void)begin;
    (void)bytes;
#endif
}

void PageMemory::giveBack(void *begin, size_t bytes)
{
    static const uintptr_t page = uintptr_t(sysconf(_SC_PAGESIZE));
    if (!begin)
        return;
    const uintptr_t from = (uintptr_t(begin) + page - 1) / page * page;
    const uintptr_t to = (uintptr_t(begin) + bytes) / page * page;
    if (from < to)
        ::madvise(reinterpret_cast<void *>(from), to - from, MADV_DONTNEED);
}

void PageMemory::clear(void *begin, size_t bytes)
{
    static const uintptr_t page = uintptr_t(sysconf(_SC_PAGESIZE));
    if (!begin || bytes == 0)
        return;
    const uintptr_t at = uintptr_t(begin);
    const uintptr_t from = (at + page - 1) / page * page;
    const uintptr_t to = (at + bytes) / page * page;
    if (from >= to) {
        std::memset(begin, 0, bytes);
        return;
    }
    std::memset(begin, 0, from - at);
    std::memset(reinterpret_cast<void *>(to), 0, at + bytes - to);
    // Refused (memory locked in place): written like the ends.
    if (::madvise(reinterpret_cast<void *>(from), to - from, MADV_DONTNEED) != 0)
        std::memset(reinterpret_cast<void *>(from), 0, to - from);
}
