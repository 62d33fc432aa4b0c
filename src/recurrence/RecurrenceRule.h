#pragma once

#include "platform/RecurrenceEnd.h"
#include "recurrence/RecurrenceFrequency.h"
#include "recurrence/RecurrencePickerLanguage.h"
#include "recurrence/Weekday.h"

#include <QCalendar>
#include <QDateTime>
#include <QList>
#include <optional>

// A recurrence rule in the terms of RFC 5545, as a plain value. It checks
// none of its fields: the RRULE codec and the presets apply the ranges.
class RecurrenceRule
{
public:
    // Interval 1, week starting Monday, start now (the app clock), no end,
    // every list empty, the user's calendar.
    explicit RecurrenceRule(RecurrenceFrequency frequency);

    // The rule that RRule::parseRRuleText reads from text, unchanged.
    static std::optional<RecurrenceRule> fromRRuleText(const QString &text);

    // Weekly on Monday to Friday.
    static RecurrenceRule weekdayPreset();

    // Classifiers of the common shapes; each reads frequency, interval and
    // at most one list, and the occurrence date in the rule's calendar.
    bool isDailyRecurrence() const;
    bool isWeekdayRecurrence() const;
    bool isWeeklyRecurrence(const QDateTime &occurrenceDate) const;
    bool isBiWeeklyRecurrence(const QDateTime &occurrenceDate) const;
    bool isMonthlyRecurrence(const QDateTime &occurrenceDate) const;
    bool isYearlyRecurrence(const QDateTime &occurrenceDate) const;
    bool isCustomRecurrence(const QDateTime &occurrenceDate) const;

    // The rule as one sentence in language; none for a rule without text.
    std::optional<QString> readableText(RecurrencePickerLanguage language,
                                        const QDateTime &occurrenceDate) const;

    // Date components of a moment in this rule's calendar (local time):
    // weekday 1 Sunday ... 7 Saturday, day of the month, month.
    int weekdayOf(const QDateTime &moment) const;
    int dayOfMonthOf(const QDateTime &moment) const;
    int monthOf(const QDateTime &moment) const;

    QCalendar calendar;
    RecurrenceFrequency frequency;
    qint64 interval = 1;
    int firstDayOfWeek = Weekday::Monday;
    QDateTime startDate;
    std::optional<RecurrenceEnd> recurrenceEnd;
    QList<qint64> bysetpos;
    QList<qint64> byyearday;
    QList<qint64> bymonth;
    QList<qint64> byweekno;
    QList<qint64> bymonthday;
    QList<int> byweekday;
    QList<qint64> byhour;
    QList<qint64> byminute;
    QList<qint64> bysecond;

private:
    bool isWeeklyShape(qint64 requiredInterval, const QDateTime &occurrenceDate) const;
};
