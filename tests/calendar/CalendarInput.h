#pragma once

#include "calendar/CalendarItemsView.h"
#include "calendar/EventCalendarView.h"

#include <QApplication>
#include <QDateTime>
#include <QMouseEvent>

// Input and look-ups the calendar screen tests share.

// A mouse event of the type at pos in w: the button held from the press
// until the release, none on a move.
inline void mouse(QWidget *w, QEvent::Type type, QPointF pos, Qt::MouseButton button = Qt::LeftButton)
{
    const Qt::MouseButtons buttons =
        type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::MouseButtons(button);
    QMouseEvent e(type, pos, w->mapToGlobal(pos), type == QEvent::MouseMove ? Qt::NoButton : button, buttons,
                  Qt::NoModifier);
    QApplication::sendEvent(w, &e);
}

// A local time in 2026.
inline QDateTime d26(int mo, int d, int h = 0, int mi = 0, int s = 0)
{
    return QDateTime(QDate(2026, mo, d), QTime(h, mi, s));
}

// The grid's item of that title; none without one.
inline EventCalendarView *itemTitled(const CalendarItemsView &grid, const QString &title)
{
    for (EventCalendarView *v : grid.items())
        if (v->title == title)
            return v;
    return nullptr;
}
