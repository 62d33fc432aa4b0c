#pragma once

#include <QString>

// A group of calendars as the system calendar shows it: one account or the
// local calendars. Its identifier is its folder relative to the calendar
// root ("" for the root itself).
struct CalendarSource {
    enum class Kind { Local, Exchange, CalDAV };

    QString identifier;
    QString title;
    Kind kind = Kind::Local;

    bool operator==(const CalendarSource &) const = default;
};
