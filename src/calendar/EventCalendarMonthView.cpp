/*
 * Handles the mouse on a month bar. The bar does not set its own frame here: a drag only posts the
 * pointer's place within the bar, and the release tells the delegate that the drag has ended and
 * whether the bar now has another position. A press must come first, as it selects the bar and
 * readies it for moving.
 */
#include "calendar/EventCalendarMonthView.h"

#include "calendar/EventMonthViewDelegate.h"
#include "platform/NotificationCenter.h"

void EventCalendarMonthView::selectedByMouse()
{
    if (m_delegate)
        m_delegate->eventViewSelectedItem(this);
}

void EventCalendarMonthView::mouseDown(const QPointF &point, int clickCount)
{
    EventCalendarView::mouseDown(point, clickCount);
    // Lifted above every other row's bars: drawn last in the month grid.
    bringToFront();
    selected = true;
    m_eventMoved = true;
    m_grabOffset = QPointF(0, point.y() - m_frame.top());
    m_frameAtDown = m_frame;
}

void EventCalendarMonthView::mouseDragged(const QPointF &point)
{
    if (isReadOnly()) {
        alertReadOnlyOnce();
        return;
    }
    if (!canChange())
        return;
    m_changesMonth = true;
    selected = true;
    m_eventMoved = true;
    redraw();
    // y counts upwards from the bar's bottom: with the top at 200, a height of 17 and the pointer
    // at 205, it is 12.
    const QPointF own(point.x() - m_frame.left(), m_frame.height() - (point.y() - m_frame.top()));
    NotificationCenter::defaultCenter().post(
        QStringLiteral("EventDragged"),
        QVariantList{own.x(), own.y(), QVariant::fromValue<EventCalendarView *>(this)});
}

void EventCalendarMonthView::mouseUp(const QPointF &)
{
    m_alerted = false;
    if (isDone() || isReadOnly() || isRefusedRepeating())
        return;
    bringToFront();
    if (m_changesMonth && m_delegate)
        m_delegate->eventViewMouseUp(this);
    const QPointF origin = m_frame.topLeft();
    // Remembered after a plain click as well; the delegate hears of it only after a drag.
    if (origin != lastPosition) {
        lastPosition = origin;
        if (m_changesMonth && m_delegate)
            m_delegate->eventViewChangePosition(this, origin);
    }
    m_changesMonth = false;
    m_eventMoved = false;
}
