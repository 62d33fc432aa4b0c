#pragma once

// Figures of what the user sees, taken several times on a machine others
// may load: the load beside them, their median and their worst, each
// beside the goal.

#include "BenchSupport.h"

#include <algorithm>
#include <cstdio>
#include <vector>

namespace bench
{
// The system's load over the last minute (0 where it cannot be read).
inline double loadAverage()
{
    double load = 0;
    if (std::FILE *f = std::fopen("/proc/loadavg", "r")) {
        if (std::fscanf(f, "%lf", &load) != 1)
            load = 0;
        std::fclose(f);
    }
    return load;
}

// Starts the process's peak memory (VmHWM) again from what it holds now,
// so that a step's own peak can be read; false where Linux does not let it.
inline bool resetPeak()
{
    std::FILE *f = std::fopen("/proc/self/clear_refs", "w");
    if (!f)
        return false;
    const bool ok = std::fputs("5", f) >= 0;
    return std::fclose(f) == 0 && ok;
}

// A figure's runs: median and worst, each with its verdict, and the load.
inline void seenLine(const char *what, const std::vector<double> &runs, double goal, const char *extra = "")
{
    const double worst = runs.empty() ? 0 : *std::max_element(runs.begin(), runs.end());
    const double mid = median(runs);
    std::printf(
        "  %-48s median %8.2f ms %-6s worst %8.2f ms %-6s goal <= %3.0f ms  (%zu runs, load %.1f) %s\n", what,
        mid, verdict(mid, goal), worst, verdict(worst, goal), goal, runs.size(), loadAverage(), extra);
    std::fflush(stdout);
}
} // namespace bench
