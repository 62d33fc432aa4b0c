#pragma once

// The event loop's longest events, as its user feels them.

#include <QApplication>
#include <QElapsedTimer>
#include <QThread>
#include <algorithm>
#include <cstdio>
#include <ctime>
#include <functional>

namespace bench
{
// The app whose every event delivery from the loop is timed: the longest
// one is the longest the loop was held at a time (events sent from inside
// another one belong to it).
class TimedApplication : public QApplication
{
public:
    using QApplication::QApplication;
    qint64 longestNs = 0;
    // The longest in the thread's own CPU time: what the event's work took,
    // whatever else the machine ran meanwhile.
    qint64 longestCpuNs = 0;
    // How many events were over a frame (16 ms), by the wall clock and by
    // the thread's CPU time.
    int overFrame = 0;
    int overFrameCpu = 0;
    // With QM_BENCH_TRACE set, each event over 16 ms (or over the number of
    // milliseconds it is set to), by the wall clock or by the CPU time, is
    // printed to stderr, marked "busy" while busy() says so, with the time
    // the thread waited for a CPU meanwhile (a busy machine's share of the
    // wall clock: what is left was spent blocked, on a lock or the disk) and
    // the monotonic clock at its end (to find it in `perf record -k
    // CLOCK_MONOTONIC` or `strace -ttt` output of the same run).
    const bool trace = qEnvironmentVariableIsSet("QM_BENCH_TRACE");
    const int traceMs = qEnvironmentVariableIntValue("QM_BENCH_TRACE");
    const bool tracePaints = qEnvironmentVariableIsSet("QM_BENCH_PAINTS");
    const qint64 traceNs = qint64(traceMs > 0 ? traceMs : 16) * 1'000'000;
    std::function<bool()> busy;
    // The end of the last event that did work (over 2 ms), on the monotonic
    // clock: what an action left behind (a list's reload after a window
    // closed) is over once none came for a while.
    qint64 lastWorkEndNs = 0;
    // The longest of the events delivered while busy() said so as they
    // began (a calendar pass's steps beside what else the loop ran).
    qint64 longestBusyNs = 0;
    qint64 longestBusyCpuNs = 0;
    // The longest of the events delivered while after() said so as they
    // began (what a calendar pass left to the loop once over).
    std::function<bool()> after;
    qint64 longestAfterNs = 0;
    qint64 longestAfterCpuNs = 0;
    int overFrameAfter = 0;
    int overFrameAfterCpu = 0;
    // The longest of the events delivered while first() said so as they
    // began (the launch until its window's first frame).
    std::function<bool()> first;
    qint64 longestFirstNs = 0;
    qint64 longestFirstCpuNs = 0;
    // The longest of the events whose receiver has this name (a calendar
    // pass's step timer: "inboundSyncStep").
    QString namedReceiver;
    qint64 longestNamedNs = 0;
    qint64 longestNamedCpuNs = 0;
    // Told of each event as it ends, with its receiver's name and its
    // wall-clock time (a row's median of them).
    std::function<void(const QString &receiver, qint64 ns)> delivered;
    bool notify(QObject *receiver, QEvent *event) override
    {
        // Only the window's loop is timed: other threads' loops (the
        // session bus's, a pool's) deliver through here too.
        // With QM_BENCH_PAINTS set, each widget's paint inside an event of
        // the loop over 0.3 ms is printed to stderr: which widget a long
        // paint of the window spent its time in.
        if (m_depth > 0 && tracePaints && event->type() == QEvent::Paint &&
            QThread::currentThread() == thread()) {
            const QByteArray n =
                QByteArray(receiver->metaObject()->className()) + ' ' + receiver->objectName().toUtf8();
            QElapsedTimer pt;
            pt.start();
            const bool r = QApplication::notify(receiver, event);
            if (pt.nsecsElapsed() > 300000)
                std::fprintf(stderr, "  paint %s %.2f ms\n", n.constData(), double(pt.nsecsElapsed()) / 1e6);
            return r;
        }
        if (m_depth > 0 || QThread::currentThread() != thread())
            return QApplication::notify(receiver, event);
        ++m_depth;
        const bool wasBusy = busy && busy();
        const bool wasAfter = after && after();
        const bool wasFirst = first && first();
        const bool named = !namedReceiver.isEmpty() && receiver->objectName() == namedReceiver;
        // Taken before: the event may delete the receiver.
        const QString receiverName = delivered ? receiver->objectName() : QString();
        QElapsedTimer t;
        t.start();
        const qint64 cpuBefore = threadCpuNs();
        const qint64 queuedBefore = trace ? threadQueuedNs() : 0;
        // Named before: the event may delete the receiver.
        const QByteArray name =
            trace ? QByteArray(receiver->metaObject()->className()) + ' ' + receiver->objectName().toUtf8() +
                        ' ' + QByteArray::number(int(event->type())) + " in " +
                        (receiver->parent() ? receiver->parent()->metaObject()->className() : "nothing") +
                        (wasBusy ? " busy" : "")
                  : QByteArray();
        const bool done = QApplication::notify(receiver, event);
        const qint64 cpu = threadCpuNs() - cpuBefore;
        if (trace && (t.nsecsElapsed() > traceNs || cpu > traceNs))
            std::fprintf(stderr,
                         "long event: %s %.1f ms (CPU %.1f ms, waiting for a CPU %.1f ms) ending at %.6f\n",
                         name.constData(), double(t.nsecsElapsed()) / 1e6, double(cpu) / 1e6,
                         double(threadQueuedNs() - queuedBefore) / 1e6, monotonicSeconds());
        overFrame += t.nsecsElapsed() > FrameNs;
        overFrameCpu += cpu > FrameNs;
        longestNs = std::max(longestNs, t.nsecsElapsed());
        if (t.nsecsElapsed() > WorkNs)
            lastWorkEndNs = monotonicNs();
        longestCpuNs = std::max(longestCpuNs, cpu);
        if (delivered)
            delivered(receiverName, t.nsecsElapsed());
        if (named) {
            longestNamedNs = std::max(longestNamedNs, t.nsecsElapsed());
            longestNamedCpuNs = std::max(longestNamedCpuNs, cpu);
        }
        if (wasBusy) {
            longestBusyNs = std::max(longestBusyNs, t.nsecsElapsed());
            longestBusyCpuNs = std::max(longestBusyCpuNs, cpu);
        }
        if (wasFirst) {
            longestFirstNs = std::max(longestFirstNs, t.nsecsElapsed());
            longestFirstCpuNs = std::max(longestFirstCpuNs, cpu);
        }
        if (wasAfter) {
            longestAfterNs = std::max(longestAfterNs, t.nsecsElapsed());
            longestAfterCpuNs = std::max(longestAfterCpuNs, cpu);
            overFrameAfter += t.nsecsElapsed() > FrameNs;
            overFrameAfterCpu += cpu > FrameNs;
        }
        --m_depth;
        return done;
    }
    static qint64 monotonicNs()
    {
        timespec ts{};
        clock_gettime(CLOCK_MONOTONIC, &ts);
        return qint64(ts.tv_sec) * 1000000000 + ts.tv_nsec;
    }
    static double monotonicSeconds()
    {
        timespec ts{};
        clock_gettime(CLOCK_MONOTONIC, &ts);
        return double(ts.tv_sec) + double(ts.tv_nsec) / 1e9;
    }
    static qint64 threadCpuNs()
    {
        timespec ts{};
        clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
        return qint64(ts.tv_sec) * 1000000000 + ts.tv_nsec;
    }

    // The time the thread was runnable but not running, from the
    // scheduler's statistics (0 where there are none).
    static qint64 threadQueuedNs()
    {
        unsigned long long running = 0, queued = 0;
        if (std::FILE *f = std::fopen("/proc/thread-self/schedstat", "r")) {
            if (std::fscanf(f, "%llu %llu", &running, &queued) != 2)
                queued = 0;
            std::fclose(f);
        }
        return qint64(queued);
    }

private:
    static constexpr qint64 FrameNs = 16'000'000;
    static constexpr qint64 WorkNs = 2'000'000;
    int m_depth = 0;
};
} // namespace bench
