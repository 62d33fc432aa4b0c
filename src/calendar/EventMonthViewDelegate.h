#pragma once

#include <QPointF>

class EventCalendarView;

// What a month row hears from its bars; the defaults do nothing.
class EventMonthViewDelegate
{
public:
    virtual ~EventMonthViewDelegate() = default;
    virtual void eventViewSelectedItem(EventCalendarView *view) { (void)view; }
    virtual void eventViewMouseUp(EventCalendarView *view) { (void)view; }
    virtual void eventViewChangePosition(EventCalendarView *view, const QPointF &point)
    {
        (void)view;
        (void)point;
    }
};
