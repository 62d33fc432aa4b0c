/*
 * Decides once per process whether memory tuning is on, and passes huge-page advice to the system
 * only while it is. The first call to enabled() or setEnabled() settles the flag from the
 * environment or, failing that, from a timed page-fault probe; later calls only read or overwrite
 * it.
 */
#include "platform/objectstore/HostTuning.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <sys/mman.h>
#include <unistd.h>

namespace
{
std::atomic<bool> &flag()
{
    static std::atomic<bool> on = HostTuning::decide(std::getenv("QM_HOST_TUNING"), &HostTuning::pageFaultNs);
    return on;
}
} // namespace

bool HostTuning::decide(const char *setting, double (*faultNs)())
{
    // Only exactly "1" or "0" decides; a value such as "yes" is measured like an unset one.
    if (setting && std::strcmp(setting, "1") == 0)
        return true;
    if (setting && std::strcmp(setting, "0") == 0)
        return false;
    // A failed measurement gives 0, below the threshold, so tuning stays off.
    return faultNs && faultNs() >= DearFaultNs;
}

double HostTuning::pageFaultNs()
{
    const size_t page = size_t(sysconf(_SC_PAGESIZE));
    constexpr size_t Pages = 32;
    double least = 0;
    // Three rounds, the least kept: a round the thread was put aside in
    // reads dearer than faults are.
    for (int round = 0; round < 3; ++round) {
        // Mapped anew each round, since pages already written would not fault again.
        void *memory = ::mmap(nullptr, Pages * page, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        if (memory == MAP_FAILED)
            return 0;
        // Volatile, so the compiler cannot drop writes nobody reads.
        auto *bytes = static_cast<volatile char *>(memory);
        const auto from = std::chrono::steady_clock::now();
        for (size_t i = 0; i < Pages; ++i)
            bytes[i * page] = 1;
        const auto to = std::chrono::steady_clock::now();
        ::munmap(memory, Pages * page);
        // 64000 ns over 32 pages gives 2000, just dear enough.
        const double each = std::chrono::duration<double, std::nano>(to - from).count() / Pages;
        least = round == 0 ? each : std::min(least, each);
    }
    return least;
}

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
