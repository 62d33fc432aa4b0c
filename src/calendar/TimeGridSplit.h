#pragma once

#include <QRectF>
#include <functional>
#include <vector>

class EventCalendarView;

// The overlap split of one time-grid column: an Appointment whose box
// overlaps an Email/Call's (CalendarManager::isCrossRect) takes the left
// half, the Email/Call the right one; two Appointments or two Email/Calls
// stay over one another. The result is that of taking every Appointment A
// and within it every Email/Call B, both in list order, and splitting the
// pair when their boxes (as split so far) overlap; it is found by a sweep
// over the boxes sorted by their tops, so a day of thousands of items is
// laid out in O(n log n).
class TimeGridSplit
{
public:
    enum class Kind { Other, Appointment, EmailCall };
    struct Box {
        QRectF frame;
        Kind kind = Kind::Other;
        // An Appointment that may be split at all (the week grid's: its
        // start lies in the shown week).
        bool splits = true;
    };
    // The split boxes' widths: an Appointment keeps its x and takes
    // `appointment`; an Email/Call is placed `gap` right of it and takes
    // `emailCall`.
    struct Widths {
        double appointment = 0;
        double gap = 3;
        double emailCall = 0;
    };

    static void split(std::vector<Box> &boxes, const Widths &widths);
    // The split of a grid column's item views, in placement order; an
    // Appointment is split only where `splits` says so.
    static void splitViews(const std::vector<EventCalendarView *> &views,
                           const std::function<bool(EventCalendarView *)> &splits, const Widths &widths);
};
