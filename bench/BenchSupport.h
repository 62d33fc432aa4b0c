#pragma once

// Timing helpers shared by the benchmark programs.

#include "platform/Clock.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QString>
#include <QTemporaryDir>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <ctime>
#include <cstdio>
#include <cstring>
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

// A clock in milliseconds: wall time, or with QM_BENCH_CPU set the CPU time
// of the whole process (every thread), which stays steady on a machine that
// others are loading (wall time there mostly measures waiting for a core);
// QM_BENCH_CPU=thread takes the calling thread's alone (what the interface's
// thread spends, without the work of the threads beside it).
inline double clockMs()
{
    static const char *const cpu = std::getenv("QM_BENCH_CPU");
    if (cpu) {
        timespec ts{};
        clock_gettime(std::strcmp(cpu, "thread") == 0 ? CLOCK_THREAD_CPUTIME_ID : CLOCK_PROCESS_CPUTIME_ID, &ts);
        return double(ts.tv_sec) * 1e3 + double(ts.tv_nsec) / 1e6;
    }
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// Runs fn `runs` times and returns the median duration in milliseconds.
inline double medianMs(int runs, const std::function<void()> &fn)
{
    std::vector<double> times;
    for (int i = 0; i < runs; ++i) {
        const double t0 = clockMs();
        fn();
        times.push_back(clockMs() - t0);
    }
    return median(times);
}

// The process's resident memory now and its peak so far, in MB (from
// /proc/self/status; 0 where it cannot be read).
inline double statusMb(const char *key)
{
    std::FILE *f = std::fopen("/proc/self/status", "r");
    if (!f)
        return 0;
    char line[256];
    double kb = 0;
    const size_t n = std::strlen(key);
    while (std::fgets(line, sizeof line, f))
        if (std::strncmp(line, key, n) == 0 && line[n] == ':')
            kb = std::atof(line + n + 1);
    std::fclose(f);
    return kb / 1024.0;
}
inline double residentMb()
{
    return statusMb("VmRSS");
}
inline double peakMb()
{
    return statusMb("VmHWM");
}

// The CPU time of the whole process in milliseconds, whatever QM_BENCH_CPU says.
inline double cpuMs()
{
    timespec ts{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
    return double(ts.tv_sec) * 1e3 + double(ts.tv_nsec) / 1e6;
}

// A figure beside its goal: "ok" when it meets it, "MISSED" when not.
inline const char *verdict(double figure, double goal)
{
    return figure <= goal ? "ok" : "MISSED";
}

// The store sizes named on the command line, or the defaults.
inline std::vector<int> sizes(int argc, char **argv, std::initializer_list<int> defaults)
{
    std::vector<int> out;
    for (int i = 1; i < argc; ++i)
        out.push_back(std::atoi(argv[i]));
    return out.empty() ? std::vector<int>(defaults) : out;
}
// Data and settings folders of the run's own inside `dir`, and no display
// unless one is asked for: set before the QApplication is made.
inline void useFreshFolders(const QTemporaryDir &dir)
{
    qputenv("XDG_DATA_HOME", dir.path().toUtf8() + "/data");
    qputenv("XDG_CONFIG_HOME", dir.path().toUtf8() + "/config");
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
}

// An application (QCoreApplication or QApplication) whose every event
// delivery from the loop is timed: the longest one is the longest the loop
// was held at a time (events sent from inside another one belong to it).
template <class Base> class TimedApplication : public Base
{
public:
    using Base::Base;
    qint64 longestNs = 0;
    // The longest in the thread's own CPU time: what the event's work took,
    // whatever else the machine ran meanwhile.
    qint64 longestCpuNs = 0;
    bool notify(QObject *receiver, QEvent *event) override
    {
        if (m_depth > 0)
            return Base::notify(receiver, event);
        ++m_depth;
        QElapsedTimer t;
        t.start();
        const qint64 cpuBefore = threadCpuNs();
        const bool done = Base::notify(receiver, event);
        longestNs = std::max(longestNs, t.nsecsElapsed());
        longestCpuNs = std::max(longestCpuNs, threadCpuNs() - cpuBefore);
        --m_depth;
        return done;
    }
    static qint64 threadCpuNs()
    {
        timespec ts{};
        clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
        return qint64(ts.tv_sec) * 1000000000 + ts.tv_nsec;
    }

private:
    int m_depth = 0;
};

// One figure of a screen bench: what, milliseconds, and a note.
inline void line(const char *what, double ms, const QString &extra = QString())
{
    std::printf("  %-48s %9.3f ms  %s\n", what, ms, qPrintable(extra));
}
} // namespace bench
