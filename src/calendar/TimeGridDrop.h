#pragma once

#include "store/TaskValues.h"

#include <QDateTime>
#include <optional>

// Where a moved or resized time-grid item's task lands: the new start and
// due from the box's edges. An edge whose y did not change keeps its stored
// time (moved by the days the box changed column), so reading an edge back
// from pixels never shifts a time the user did not touch.
class TimeGridDrop
{
public:
    struct Input {
        TaskType type = TaskType::Appointment;
        QDateTime start;   // stored (invalid: none)
        QDateTime due;     // stored
        QDateTime baseDay; // the day of the box's column
        int dayShift = 0;  // columns the box moved sideways
        double oldTop = 0; // the box as placed
        double oldBottom = 0;
        double newTop = 0; // the box as dropped
        double newBottom = 0;
        bool moved = false;    // moved, not resized
        bool weekGrid = false; // an Email/Call's start follows its due there
        double rowHeight = 35;
        QDateTime alert; // stored (invalid: none)
        QDateTime secondAlert;
    };
    // A moved item's alerts move with it: the same time before its start (its
    // due for an Email/Call), as a calendar's alarm relative to the start
    // does. A resize leaves them where they are.
    struct Output {
        QDateTime start;
        QDateTime due;
        QDateTime alert;
        QDateTime secondAlert;
    };

    static Output drop(const Input &in);
    // An Email/Call's time to the nearest quarter hour (7 minutes down, 8 up).
    static QDateTime quarterHour(const QDateTime &time);

private:
    static Output droppedDates(const Input &in);
};
