#pragma once

#include <QPointF>

class EventCalendarView;

// What a time grid or all-day strip hears from its items. Every operation
// is optional: the defaults do nothing.
class EventViewDelegate
{
public:
    virtual ~EventViewDelegate() = default;
    // The item's task became the only selected task.
    virtual void eventViewSelectedItem(EventCalendarView *view) { (void)view; }
    // A drag of the item ended (before the position report).
    virtual void eventViewMouseUp(EventCalendarView *view) { (void)view; }
    // A drag changed the item's frame: the grid turns it into dates.
    virtual void eventViewChangePosition(EventCalendarView *view, const QPointF &point)
    {
        (void)view;
        (void)point;
    }
};
