#pragma once

// Timing a screen the way its user waits for it: from the action to the
// last paint it causes, with what the action posted (layouts, deferred
// updates, queued calls) run before the clock stops.

#include "BenchSupport.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEvent>
#include <QEventLoop>
#include <QMouseEvent>
#include <QObject>
#include <QPointer>
#include <QWidget>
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

// A figure beside its goal.
inline void goalLine(const char *what, double ms, double goal, const QString &extra = QString())
{
    std::printf("  %-48s %9.3f ms  goal <= %3.0f ms %-6s %s\n", what, ms, goal, verdict(ms, goal),
                qPrintable(extra));
}
} // namespace bench
