#pragma once

class CalendarSegment;

// Told when the Day/Week/Month switch selects another segment.
class CalendarSegmentDelegate
{
public:
    virtual ~CalendarSegmentDelegate() = default;
    virtual void segmentController(CalendarSegment *control, int selectItem)
    {
        (void)control;
        (void)selectItem;
    }
};
