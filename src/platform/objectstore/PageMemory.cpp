#include "platform/objectstore/PageMemory.h"

#include "platform/objectstore/HostTuning.h"

#include <cstdint>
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
