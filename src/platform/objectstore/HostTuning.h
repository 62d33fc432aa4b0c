#pragma once

#include <cstddef>

// Tuning of the store's large arrays for the machine it runs on: advised
// onto the system's huge pages, and mapped in one call before they are
// filled instead of page by page (see PageMemory). Either pays only where a
// page fault is dear (a virtual machine where each fault leaves the guest):
// there a quarter of the store's load goes to faults, and huge pages take
// about a third off the load for a few MB more. On an ordinary machine the
// load takes as long without, and the memory is kept. So tuning is on where
// a page fault is measured dear at its first use: QM_HOST_TUNING=1 or 0 in
// the environment decides instead, as does setEnabled() before the first
// store opens.
class HostTuning
{
public:
    static bool enabled();
    static void setEnabled(bool on);

    // Asks the system for huge pages under [memory, memory + bytes) when
    // tuning is on; the memory is the same either way.
    static void adviseHugePages(void *memory, size_t bytes);

    // What one page fault costs here, in nanoseconds: the least of a few
    // rounds of fresh pages each written once. 0 where it cannot be told.
    static double pageFaultNs();

    // A fault this dear or dearer makes tuning pay: a few times what one
    // costs on an ordinary machine, clearing the page included.
    static constexpr double DearFaultNs = 2000;

    // Whether tuning is on, given QM_HOST_TUNING's value (null: not set)
    // and what a page fault costs (asked only where the value leaves it
    // open).
    static bool decide(const char *setting, double (*faultNs)());
};
