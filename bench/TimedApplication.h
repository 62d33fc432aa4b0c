#pragma once

// The event loop's longest events, as its user feels them.

#include <QApplication>
#include <QElapsedTimer>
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
    // With QM_BENCH_TRACE set, each event over 16 ms is printed to stderr,
    // marked "busy" while busy() says so.
    const bool trace = qEnvironmentVariableIsSet("QM_BENCH_TRACE");
    std::function<bool()> busy;
    bool notify(QObject *receiver, QEvent *event) override
    {
        if (m_depth > 0)
            return QApplication::notify(receiver, event);
        ++m_depth;
        QElapsedTimer t;
        t.start();
        const qint64 cpuBefore = threadCpuNs();
        // Named before: the event may delete the receiver.
        const QByteArray name =
            trace ? QByteArray(receiver->metaObject()->className()) + ' ' + receiver->objectName().toUtf8() +
                        ' ' + QByteArray::number(int(event->type())) + " in " +
                        (receiver->parent() ? receiver->parent()->metaObject()->className() : "nothing") +
                        (busy && busy() ? " busy" : "")
                  : QByteArray();
        const bool done = QApplication::notify(receiver, event);
        if (trace && t.nsecsElapsed() > 16'000'000)
            std::fprintf(stderr, "long event: %s %.1f ms\n", name.constData(),
                         double(t.nsecsElapsed()) / 1e6);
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
} // namespace bench
