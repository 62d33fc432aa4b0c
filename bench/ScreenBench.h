#pragma once

// Timing a screen the way its user waits for it: from the action to the
// last paint it causes, with what the action posted (layouts, deferred
// updates, queued calls) run before the clock stops.

#include "BenchSupport.h"

#include "app/AppWiring.h"
#include "store/SearchRowsRepair.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEvent>
#include <QEventLoop>
#include <QMouseEvent>
#include <QObject>
#include <QPointer>
#include <QTimer>
#include <QWidget>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>

namespace bench
{
// Runs the events the last action posted, and those they post in turn, as
// the event loop does before the screen shows the result.
inline void settle()
{
    for (int pass = 0; pass < 3; ++pass) {
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents();
    }
}

// A left-button press at a point of the widget, as the user's click begins.
inline void press(QWidget *widget, const QPointF &at)
{
    QMouseEvent event(QEvent::MouseButtonPress, at, widget->mapToGlobal(at), Qt::LeftButton, Qt::LeftButton,
                      Qt::NoModifier);
    QApplication::sendEvent(widget, &event);
}

// Counts the paints of a widget.
class PaintWatch : public QObject
{
public:
    explicit PaintWatch(QWidget *watched) : m_watched(watched) { watched->installEventFilter(this); }
    ~PaintWatch() override
    {
        if (m_watched)
            m_watched->removeEventFilter(this);
    }
    int paints() const { return m_paints; }
    bool eventFilter(QObject *, QEvent *event) override
    {
        m_paints += event->type() == QEvent::Paint;
        return false;
    }

private:
    QPointer<QWidget> m_watched;
    int m_paints = 0;
};

// Milliseconds from action until target (shown by it, or already shown) has
// painted and what was posted meanwhile has run. Gives up after 5 s with a
// message (the figure then says so).
inline double untilPainted(QWidget *target, const std::function<void()> &action)
{
    PaintWatch watch(target);
    const double t0 = clockMs();
    action();
    settle();
    QElapsedTimer limit;
    limit.start();
    while (watch.paints() == 0 && limit.elapsed() < 5000)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 5);
    if (watch.paints() == 0)
        std::fprintf(stderr, "  %s was not painted within 5 s\n", qPrintable(target->objectName()));
    return clockMs() - t0;
}

// The steady clock in nanoseconds (CLOCK_MONOTONIC, as a spawning parent's).
inline qint64 steadyNs()
{
    return std::chrono::duration_cast<std::chrono::nanoseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// Whether o is inside a widget of the class (or is one).
inline bool inside(QObject *o, const char *className)
{
    for (; o; o = o->parent())
        if (o->inherits(className))
            return true;
    return false;
}

// The application of a screen bench: notes when each paint ends (on the
// steady clock and on clockMs()), and whether a paint of the awaited kind
// came, so that a step is timed to the end of the last paint it caused.
// With QM_BENCH_TRACE set, every paint and timer, and any event over 2 ms,
// goes to stderr (where a step's time goes).
class ScreenApp : public QApplication
{
public:
    ScreenApp(int &argc, char **argv) : QApplication(argc, argv) {}
    static ScreenApp *instance() { return dynamic_cast<ScreenApp *>(QCoreApplication::instance()); }

    std::function<bool(QObject *)> awaited;
    // Told of every paint once it has ended (what a bench follows across steps).
    std::function<void(QObject *)> painted;
    bool awaitedPainted = false;
    int paints = 0;
    qint64 lastPaintEndNs = 0;
    double lastPaintEndMs = 0;
    const bool trace = qEnvironmentVariableIsSet("QM_BENCH_TRACE");
    // Set on the steady clock: the longest event begun since then (what a
    // screen's late work, e.g. a photo read on a worker, costs the window).
    qint64 longestFromNs = 0;
    qint64 longestSinceNs = 0;

    bool notify(QObject *receiver, QEvent *event) override
    {
        const bool paint = event->type() == QEvent::Paint;
        const qint64 begin = trace || longestFromNs ? steadyNs() : 0;
        // Named before: the event may delete the receiver.
        const QByteArray name =
            trace ? QByteArray(receiver->metaObject()->className()) + ' ' + receiver->objectName().toUtf8()
                  : QByteArray();
        const int type = int(event->type());
        const bool awaitedKind = paint && awaited && awaited(receiver);
        QPointer<QObject> alive(receiver);
        const bool result = QApplication::notify(receiver, event);
        if (longestFromNs && begin >= longestFromNs)
            longestSinceNs = std::max(longestSinceNs, steadyNs() - begin);
        if (paint) {
            ++paints;
            lastPaintEndNs = steadyNs();
            lastPaintEndMs = clockMs();
            awaitedPainted = awaitedPainted || awaitedKind;
            if (painted && alive)
                painted(receiver);
        }
        if (trace && (paint || type == QEvent::Timer || steadyNs() - begin > 2'000'000))
            std::fprintf(stderr, "%.3f %s %d %.2f ms\n", double(steadyNs()) / 1e6, name.constData(), type,
                         double(steadyNs() - begin) / 1e6);
        return result;
    }
};

// A step timed until its screen was complete: from the action to the end
// of its last paint (or to the moment what it waited for was there, if
// later), on clockMs(); that end on the steady clock; the paints it caused.
struct Complete {
    double ms = 0;
    double endMs = 0; // that end on clockMs()
    qint64 endNs = 0;
    int paints = 0;
    bool complete = false; // false: given up (the figure then says nothing)
};

// Runs action, then the app's event loop until the screen is complete, as
// its user waits for it: a widget `awaited` accepts has been painted,
// `ready` holds (what the screen waits for besides, e.g. rows read on a
// thread), what was posted has run, and nothing more was painted for
// quietMs. Gives up after limitMs without the awaited paint or without a
// pause in the paints, saying so on stderr. Needs a ScreenApp.
inline Complete untilComplete(const char *step, const std::function<void()> &action,
                              const std::function<bool(QObject *)> &awaited,
                              const std::function<bool()> &ready = {}, int quietMs = 250, int limitMs = 20000)
{
    ScreenApp *app = ScreenApp::instance();
    if (!app)
        qFatal("untilComplete needs a bench::ScreenApp");
    app->awaited = awaited;
    app->awaitedPainted = !awaited;
    const int paints0 = app->paints;
    const qint64 startNs = steadyNs();
    const double startMs = clockMs();
    app->lastPaintEndNs = startNs;
    app->lastPaintEndMs = startMs;
    if (action)
        action();
    const qint64 quiet = qint64(quietMs) * 1'000'000, limit = qint64(limitMs) * 1'000'000;
    Complete out;
    // Since when ready() holds; what held before the action's own work ran
    // adds nothing.
    qint64 readyNs = 0;
    double readyMs = 0;
    bool waitedForReady = false;
    QEventLoop loop;
    QTimer tick;
    tick.setInterval(1);
    const auto check = [&] {
        const qint64 now = steadyNs();
        if (!ready || ready()) {
            if (!readyNs) {
                readyNs = waitedForReady ? now : startNs;
                readyMs = waitedForReady ? clockMs() : startMs;
            }
        } else {
            readyNs = 0;
            waitedForReady = true;
        }
        if (app->awaitedPainted && readyNs && now - std::max(app->lastPaintEndNs, readyNs) >= quiet) {
            out.complete = true;
            loop.quit();
        } else if (now - startNs > limit) {
            std::fprintf(stderr, "  %s: %s within %d ms\n", step,
                         !app->awaitedPainted ? "the awaited paint did not come"
                         : readyNs            ? "the paints did not pause"
                                              : "what the screen waits for did not come",
                         limitMs);
            loop.quit();
        }
    };
    QObject::connect(&tick, &QTimer::timeout, &loop, check);
    tick.start();
    loop.exec();
    app->awaited = nullptr;
    out.endNs = std::max(app->lastPaintEndNs, readyNs);
    out.endMs = std::max(app->lastPaintEndMs, readyMs);
    out.ms = out.endMs - startMs;
    out.paints = app->paints - paints0;
    return out;
}

// Runs the app until nothing was painted for quietMs: what a step left
// behind (a late layout, a popover's fade) is over before the next begins.
inline void quietFor(int quietMs, int limitMs = 20000)
{
    untilComplete("settling", {}, {}, {}, quietMs, limitMs);
}

// The app as its main() sets it up once the application is made: its
// names, its look, every upward slot and screen and the store-open hook
// (the search texts read from the moment a store opens).
inline void setUpAsApp()
{
    QApplication::setApplicationName(QStringLiteral("Quillmate"));
    QApplication::setOrganizationName(QStringLiteral("Quillmate"));
    QApplication::setQuitOnLastWindowClosed(false);
    AppWiring::installAppearance();
    AppWiring::install();
    SearchRowsRepair::setReadDelay(1500);
}

// A figure beside its goal.
inline void goalLine(const char *what, double ms, double goal, const QString &extra = QString())
{
    std::printf("  %-48s %9.3f ms  goal <= %3.0f ms %-6s %s\n", what, ms, goal, verdict(ms, goal),
                qPrintable(extra));
}
} // namespace bench
