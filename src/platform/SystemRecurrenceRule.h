#pragma once

#include "platform/RecurrenceEnd.h"

#include <QList>
#include <QString>
#include <optional>

// The system calendar's recurrence rule: what an event of the system calendar
// carries. A plain value; the calendar layer maps it to and from iCalendar.
// Each list is either absent or present (and then may be empty).
class SystemRecurrenceRule
{
public:
    enum class Frequency { Daily = 0, Weekly = 1, Monthly = 2, Yearly = 3 };

    // A weekday (1 Sunday ... 7 Saturday) with an optional week number
    // (-53..-1 from the end, 1..53 from the start, 0 for none).
    struct DayOfWeek {
        int dayOfTheWeek = 1;
        int weekNumber = 0;
        bool operator==(const DayOfWeek &) const = default;
    };

    using Numbers = std::optional<QList<int>>;

    SystemRecurrenceRule(Frequency frequency, qint64 interval, std::optional<QList<DayOfWeek>> daysOfTheWeek,
                         Numbers daysOfTheMonth, Numbers monthsOfTheYear, Numbers weeksOfTheYear,
                         Numbers daysOfTheYear, Numbers setPositions, std::optional<RecurrenceEnd> end);

    Frequency frequency() const { return m_frequency; }
    qint64 interval() const { return m_interval; }
    const std::optional<QList<DayOfWeek>> &daysOfTheWeek() const { return m_daysOfTheWeek; }
    const Numbers &daysOfTheMonth() const { return m_daysOfTheMonth; }
    const Numbers &monthsOfTheYear() const { return m_monthsOfTheYear; }
    const Numbers &weeksOfTheYear() const { return m_weeksOfTheYear; }
    const Numbers &daysOfTheYear() const { return m_daysOfTheYear; }
    const Numbers &setPositions() const { return m_setPositions; }
    const std::optional<RecurrenceEnd> &recurrenceEnd() const { return m_end; }

    // The RFC 5545 recurrence text of the rule, without "RRULE:".
    QString rfc5545Text() const;
    // A readable description that holds the RFC 5545 text after " RRULE ".
    QString description() const;

    bool operator==(const SystemRecurrenceRule &other) const;

    // RRULE code of a weekday number ("SU" for 1 ... "SA" for 7); empty when
    // the number is outside 1..7.
    static QString weekdayCode(int dayOfTheWeek);
    // "yyyyMMdd'T'HHmmss'Z'" in UTC with ASCII digits, whatever the locale.
    static QString utcDateTimeText(const QDateTime &moment);

private:
    Frequency m_frequency;
    qint64 m_interval;
    std::optional<QList<DayOfWeek>> m_daysOfTheWeek;
    Numbers m_daysOfTheMonth;
    Numbers m_monthsOfTheYear;
    Numbers m_weeksOfTheYear;
    Numbers m_daysOfTheYear;
    Numbers m_setPositions;
    std::optional<RecurrenceEnd> m_end;
};
