#pragma once

#include "platform/SystemRecurrenceRule.h"

#include <QString>
#include <QStringList>
#include <optional>

// Reads RRULE text (with or without "RRULE:") into a system-calendar rule:
// daily to yearly, the interval, the day, month-day, month, week-number,
// year-day and set-position lists and an end by date or by count. Other
// parts are not read and do not disturb the reading. Bad entries are left
// out one by one; a list left empty is absent.
class RecurrenceParser
{
public:
    explicit RecurrenceParser(const QString &ruleString) : ruleString(ruleString) {}

    std::optional<SystemRecurrenceRule> parsedRule() const;

    std::optional<SystemRecurrenceRule::Frequency> frequency() const;
    qint64 interval() const;
    std::optional<QList<SystemRecurrenceRule::DayOfWeek>> daysOfTheWeek() const;
    // The list after key ("BYMONTHDAY=" ...), entries within [min, max]
    // without 0 (months: 1..12).
    SystemRecurrenceRule::Numbers numberList(const QString &key, int min, int max) const;
    std::optional<RecurrenceEnd> recurrenceEnd() const;
    // The comma-separated pieces of the first value after key (matched
    // without regard to case); none when the key does not occur.
    std::optional<QStringList> matchedPieces(const QString &key, bool weekdayCharacters) const;

    QString ruleString;

private:
    QStringView text() const;
};
