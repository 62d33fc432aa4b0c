#include "platform/objectstore/HostTuning.h"

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <sys/mman.h>

namespace
{
std::atomic<bool> &flag()
{
    static std::atomic<bool> on = [] {
        const char *value = std::getenv("QM_HOST_TUNING");
        return value && std::strcmp(value, "1") == 0;
    }();
    return on;
}
} // namespace

bool HostTuning::enabled()
{
    return flag().load(std::memory_order_relaxed);
}

void HostTuning::setEnabled(bool on)
{
    flag().store(on, std::memory_order_relaxed);
}

void HostTuning::adviseHugePages(void *memory, size_t bytes)
{
#ifdef MADV_HUGEPAGE
    if (memory && enabled())
        ::madvise(memory, bytes, MADV_HUGEPAGE);
#else
    (void)memory;
    (void)bytes;
#endif
}
