#pragma once

#include <QDateTime>
#include <QString>

// Which instance of a series an event is: the instance's original start
// with the value type its series' DTSTART uses, so that a write can name
// the instance exactly as the file does.
struct EventRecurrenceId {
    enum class ValueType { Date, Floating, Utc, Zoned };

    QDateTime originalStart;
    ValueType valueType = ValueType::Utc;
    // The TZID for a zoned value.
    QString timeZoneId;

    bool operator==(const EventRecurrenceId &) const = default;
};
