#pragma once

class DaysControllerButton;
class EventCalendarView;

// Told which part of the previous/Today/next control was clicked.
class DaysControllerButtonDelegate
{
public:
    virtual ~DaysControllerButtonDelegate() = default;
    // number: -1 previous, 0 Today, +1 next; item view none from the control.
    virtual void daysControllerSelectButton(DaysControllerButton *control, int number,
                                            EventCalendarView *eventCalendarView) = 0;
};
