#pragma once

#include "platform/UpwardSlot.h"

#include <QColor>
#include <QString>
#include <functional>
#include <optional>

// What the calendar views ask of the system calendar about a task's
// calendar. The calendar bridge sets these where the app is wired; unset,
// they answer none (no such calendar).
struct CalendarLookups {
    // The colour of the calendar with this identifier text.
    static inline UpwardSlot<std::optional<QColor>(const QString &calendarID)> colorOfCalendar{
        "CalendarLookups::colorOfCalendar"};
    // The colour of the calendar new tasks go to.
    static inline UpwardSlot<std::optional<QColor>()> defaultCalendarColor{
        "CalendarLookups::defaultCalendarColor"};

    static void reset()
    {
        colorOfCalendar = nullptr;
        defaultCalendarColor = nullptr;
    }
};
