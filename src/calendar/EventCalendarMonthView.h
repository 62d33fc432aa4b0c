#pragma once

#include "calendar/EventCalendarView.h"

#include <QDateTime>

class EventMonthViewDelegate;

// A bar of the month grid; dragged from day to day, its row follows the
// pointer through "EventDragged".
class EventCalendarMonthView : public EventCalendarView
{
public:
    EventCalendarMonthView() = default;

    EventMonthViewDelegate *delegate() const { return m_delegate; }
    void setDelegate(EventMonthViewDelegate *delegate) { m_delegate = delegate; }
    QDateTime startDate;
    // The task a drag moves; saved by the grid at the release.
    CalendarItemTask &mutableEvent() { return m_event; }
    bool changesMonth() const { return m_changesMonth; }
    QPointF grabOffset() const { return m_grabOffset; }

    void mouseDown(const QPointF &point, int clickCount) override;
    void mouseDragged(const QPointF &point) override;
    void mouseUp(const QPointF &point) override;

protected:
    void selectedByMouse() override;

private:
    EventMonthViewDelegate *m_delegate = nullptr;
    QPointF m_grabOffset;
    QRectF m_frameAtDown;
    bool m_changesMonth = false;
};
