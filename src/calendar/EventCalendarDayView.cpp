/*
 * Turns mouse presses on a calendar box into a resize or a move. The press records which edge was
 * grabbed, or the body; the drag reads those flags to change the frame or post notifications; the
 * release reports to the delegate and ends the drag, so the three must come in that order. Points
 * arrive in the host view's coordinates, with y growing downwards.
 */
#include "calendar/EventCalendarDayView.h"

#include "calendar/CalendarItemsView.h"
#include "calendar/EventViewDelegate.h"
#include "platform/NotificationCenter.h"

#include <QPointer>

namespace
{

void post(const char *name, const QVariant &object = QVariant())
{
    NotificationCenter::defaultCenter().post(QString::fromLatin1(name), object);
}

QVariant pointAndItem(const QPointF &point, EventCalendarView *item)
{
    return QVariantList{point.x(), point.y(), QVariant::fromValue(item)};
}

} // namespace

EventCalendarDayView::EventCalendarDayView(int calendarType, const CalendarItemTask &event)
    : m_calendarType(calendarType)
{
    setEvent(event);
}

void EventCalendarDayView::selectedByMouse()
{
    if (m_delegate)
        m_delegate->eventViewSelectedItem(this);
}

void EventCalendarDayView::mouseDown(const QPointF &point, int clickCount)
{
    EventCalendarView::mouseDown(point, clickCount);
    const qreal w = m_frame.width();
    const qreal h = m_frame.height();
    // Distance from the top edge; the item's own y runs upwards (h - down).
    const qreal down = point.y() - m_frame.top();
    const qreal up = h - down;
    const qreal x = point.x() - m_frame.left();
    m_leftResize = m_rightResize = false;
    m_topResize = m_bottomResize = false;
    // The first edge tested wins where the zones overlap: left on a narrow bar, bottom on a low
    // box.
    if (m_calendarType == WeekAllDay) {
        m_leftResize = x < kEdgeZone;
        m_rightResize = !m_leftResize && x > w - kEdgeZone;
        m_eventMoved = !m_leftResize && !m_rightResize;
    } else if (up < kEdgeZone) {
        m_bottomResize = true;
    } else if (up > h - kEdgeZone) {
        m_topResize = true;
    } else {
        m_eventMoved = true;
    }
    // Keeps the box from jumping under the pointer: grabbed 20 below its top and dragged to 500,
    // it gets its top at 480.
    m_grabOffset = QPointF(0, down);
    m_frameAtDown = m_frame;
}

void EventCalendarDayView::mouseDragged(const QPointF &point)
{
    if (isReadOnly()) {
        alertReadOnlyOnce();
        return;
    }
    // A task that cannot change does not follow the pointer at all.
    if (!canChange())
        return;
    m_changes = true;
    selected = true;
    redraw();
    // Turns null if the host is destroyed while a notification is being handled; the checks after
    // the posts then end the drag step.
    QPointer<CalendarItemsView> host(m_host);
    const qreal gridHeight = m_host ? m_host->height() : 0;

    if (m_calendarType == WeekAllDay) {
        if (m_leftResize || m_rightResize) {
            m_eventMoved = false;
            post("EventResize",
                 QVariantList{m_leftResize ? -1 : 1, QVariant::fromValue<EventCalendarView *>(this)});
        } else {
            m_eventMoved = true;
            const QPointF own(point.x() - m_frame.left(), m_frame.height() - (point.y() - m_frame.top()));
            post("EventDragged", pointAndItem(own, this));
        }
        if (!host)
            return;
    }

    // An edge grabbed on a box that may not be resized falls through to the move below.
    if ((m_topResize || m_bottomResize) && allowResizeView()) {
        const qreal top = m_frame.top();
        if (m_bottomResize) {
            qreal height = std::max(point.y() - top, minRowHeight);
            // The grid's limit comes after the minimum and so overrides it: in a grid of 1000 with
            // the top at 900, the height is at most 99.
            height = std::min(height, gridHeight - top - 1);
            setFrame({m_frame.x(), top, m_frame.width(), height});
            post("EventCalendarChanged", top + height);
        } else {
            // Taken from the frame at the press, as m_frame changes with the drag: if the bottom
            // was at 200, a new top of 120 gives a height of 80, unless minRowHeight is more.
            const qreal bottomAtDown = m_frameAtDown.top() + m_frameAtDown.height();
            qreal newTop = std::min(point.y() - m_grabOffset.y(), bottomAtDown - 1);
            newTop = std::max<qreal>(newTop, 1);
            const qreal height = std::max(bottomAtDown - newTop, minRowHeight);
            setFrame({m_frame.x(), newTop, m_frame.width(), height});
            post("EventCalendarChanged", newTop);
        }
        return;
    }

    if (!enableDrag())
        return;
    const qreal h = m_frame.height();
    if (m_frame.top() < 0 || m_frame.top() > gridHeight - h)
        return;
    m_eventMoved = true;
    qreal newTop = std::min(point.y() - m_grabOffset.y(), gridHeight - h - 1);
    newTop = std::max<qreal>(newTop, 0);
    setFrame({m_frame.x(), newTop, m_frame.width(), h});
    post("EventCalendarChanged", newTop);
    if (!host)
        return;
    // Here the point is in the host's coordinates, while EventDragged carries one measured from
    // the box's left and bottom edges.
    if (point.x() > m_frame.x() + m_frame.width())
        post("WentRightBorder", pointAndItem(point, this));
    else if (point.x() < m_frame.x())
        post("WentLeftBorder", pointAndItem(point, this));
}

void EventCalendarDayView::mouseUp(const QPointF &)
{
    m_alerted = false;
    if (isRefusedRepeating())
        return;
    bringToFront();
    if (m_changes && m_delegate)
        m_delegate->eventViewMouseUp(this);
    const QPointF origin = m_frame.topLeft();
    const QPointF farCorner = m_frame.bottomRight();
    // Both corners are compared because pulling the bottom edge leaves the top left one in place.
    // The position is remembered after a plain click too, but reported only after a drag.
    if (origin != lastPosition || farCorner != lastPositionMax) {
        lastPosition = origin;
        lastPositionMax = farCorner;
        if (m_changes && m_delegate)
            m_delegate->eventViewChangePosition(this, origin);
    }
    m_eventMoved = false;
    m_changes = false;
    post("EventCalendarHideLabel");
}

Qt::CursorShape EventCalendarDayView::cursorAt(const QPointF &point) const
{
    const qreal x = point.x() - m_frame.left();
    const qreal down = point.y() - m_frame.top();
    if (m_calendarType == WeekAllDay) {
        const bool atEdge = x < kEdgeZone || x > m_frame.width() - kEdgeZone;
        return atEdge && !isDone() && !isReadOnly() ? Qt::SizeHorCursor : Qt::ArrowCursor;
    }
    // The same bands as in mouseDown, where the lower one is written as up < kEdgeZone.
    const bool atEdge = down < kEdgeZone || down > m_frame.height() - kEdgeZone;
    return atEdge && allowResizeView() && !isReadOnly() ? Qt::SizeVerCursor : Qt::ArrowCursor;
}
