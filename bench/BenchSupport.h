#pragma once

// Timing helpers shared by the benchmark programs.

#include "platform/Clock.h"

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <functional>
#include <initializer_list>
#include <vector>

namespace bench
{
// The benchmarks see the time zone as the app does: pinned at start.
inline const bool systemTimeZonePinned = (Clock::pinSystemTimeZone(), true);

inline double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
}

// Runs fn `runs` times and returns the median duration in milliseconds.
inline double medianMs(int runs, const std::function<void()> &fn)
{
    std::vector<double> times;
    for (int i = 0; i < runs; ++i) {
        const auto t0 = std::chrono::steady_clock::now();
        fn();
        times.push_back(
            std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count());
    }
    return median(times);
}

// The store sizes named on the command line, or the defaults.
inline std::vector<int> sizes(int argc, char **argv, std::initializer_list<int> defaults)
{
    std::vector<int> out;
    for (int i = 1; i < argc; ++i)
        out.push_back(std::atoi(argv[i]));
    return out.empty() ? std::vector<int>(defaults) : out;
}
} // namespace bench
