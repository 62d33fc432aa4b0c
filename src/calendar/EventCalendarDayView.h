#pragma once

#include "calendar/EventCalendarView.h"

class EventViewDelegate;

// An item of the day and week views: a box of a time grid (types 0 and 2),
// of the day's all-day strip (1) or a bar of the week's all-day strip (3).
// A press near the top or bottom edge (the left or right edge of a bar)
// grabs that edge; elsewhere it grabs the box for moving.
class EventCalendarDayView : public EventCalendarView
{
public:
    enum CalendarType { DayGrid = 0, DayAllDay = 1, WeekGrid = 2, WeekAllDay = 3 };

    EventCalendarDayView(int calendarType, const CalendarItemTask &event);

    int calendarType() const { return m_calendarType; }
    EventViewDelegate *delegate() const { return m_delegate; }
    void setDelegate(EventViewDelegate *delegate) { m_delegate = delegate; }

    bool topResize() const { return m_topResize; }
    bool bottomResize() const { return m_bottomResize; }
    bool leftResize() const { return m_leftResize; }
    bool rightResize() const { return m_rightResize; }
    // A drag has happened since the last mouse-up.
    bool changes() const { return m_changes; }
    QPointF grabOffset() const { return m_grabOffset; }

    void mouseDown(const QPointF &point, int clickCount) override;
    void mouseDragged(const QPointF &point) override;
    void mouseUp(const QPointF &point) override;
    Qt::CursorShape cursorAt(const QPointF &point) const override;

protected:
    void selectedByMouse() override;

private:
    int m_calendarType;
    EventViewDelegate *m_delegate = nullptr;
    QPointF m_grabOffset;
    QRectF m_frameAtDown;
    bool m_topResize = false;
    bool m_bottomResize = false;
    bool m_leftResize = false;
    bool m_rightResize = false;
    bool m_changes = false;
};
