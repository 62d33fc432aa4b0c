#pragma once

#include <cstddef>

// Tuning of the store's large arrays for the machine it runs on: advised
// onto the system's huge pages, and mapped in one call before they are
// filled instead of page by page (see PageMemory). Either pays only where a
// page fault is dear (some virtual machines); on an ordinary machine the
// load takes as long without, so it is off unless asked for: QM_HOST_TUNING=1
// in the environment, or setEnabled(true) before the first store opens.
class HostTuning
{
public:
    static bool enabled();
    static void setEnabled(bool on);

    // Asks the system for huge pages under [memory, memory + bytes) when
    // tuning is on; the memory is the same either way.
    static void adviseHugePages(void *memory, size_t bytes);
};
