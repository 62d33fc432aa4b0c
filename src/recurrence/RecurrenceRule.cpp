/*
 * Builds rule values and tells which common repeat shape, if any, a rule has. The shape tests
 * compare the frequency, the interval and at most one list, some of them against an occurrence
 * date that is first turned into local time and read in the rule's own calendar. A custom rule is
 * defined as one that fails the other tests, so a new shape has to be added there too. Reading
 * RRULE text and wording a sentence are handed on to RRule and RecurrenceRuleText.
 */
#include "recurrence/RecurrenceRule.h"

#include "platform/Clock.h"
#include "recurrence/RRule.h"
#include "recurrence/RecurrenceRuleText.h"

RecurrenceRule::RecurrenceRule(RecurrenceFrequency frequency) : frequency(frequency), startDate(Clock::now())
{
}

std::optional<RecurrenceRule> RecurrenceRule::fromRRuleText(const QString &text)
{
    return RRule::parseRRuleText(text);
}

RecurrenceRule RecurrenceRule::weekdayPreset()
{
    RecurrenceRule rule(RecurrenceFrequency::Weekly);
    rule.byweekday = {Weekday::Monday, Weekday::Tuesday, Weekday::Wednesday, Weekday::Thursday,
                      Weekday::Friday};
    return rule;
}

int RecurrenceRule::weekdayOf(const QDateTime &moment) const
{
    // Qt returns 0 as the weekday of an invalid date; that 0 is passed on to mean "no weekday".
    const int qtDay = moment.toLocalTime().date().dayOfWeek(calendar);
    return qtDay > 0 ? Weekday::fromQtDayOfWeek(qtDay) : 0;
}

int RecurrenceRule::dayOfMonthOf(const QDateTime &moment) const
{
    return moment.toLocalTime().date().day(calendar);
}

int RecurrenceRule::monthOf(const QDateTime &moment) const
{
    return moment.toLocalTime().date().month(calendar);
}

bool RecurrenceRule::isDailyRecurrence() const
{
    return frequency == RecurrenceFrequency::Daily && interval == 1;
}

bool RecurrenceRule::isWeekdayRecurrence() const
{
    if (frequency != RecurrenceFrequency::Weekly || interval != 1)
        return false;
    // A sorted copy makes the order of the rule's list irrelevant and leaves the rule itself
    // unchanged.
    QList<int> days = byweekday;
    Weekday::sortMondayFirst(days);
    return days == QList<int>{Weekday::Monday, Weekday::Tuesday, Weekday::Wednesday, Weekday::Thursday,
                              Weekday::Friday};
}

bool RecurrenceRule::isWeeklyShape(qint64 requiredInterval, const QDateTime &occurrenceDate) const
{
    if (frequency != RecurrenceFrequency::Weekly || interval != requiredInterval)
        return false;
    // Without a list the day is implied by the date, so any date fits. With interval 2 and the
    // list {4}, only a Wednesday is biweekly.
    if (byweekday.isEmpty())
        return true;
    if (byweekday.size() != 1)
        return false;
    const int weekday = weekdayOf(occurrenceDate);
    // The fields are unchecked, so a list holding 0 must not match an invalid date.
    return weekday != 0 && byweekday.first() == weekday;
}

bool RecurrenceRule::isWeeklyRecurrence(const QDateTime &occurrenceDate) const
{
    return isWeeklyShape(1, occurrenceDate);
}

bool RecurrenceRule::isBiWeeklyRecurrence(const QDateTime &occurrenceDate) const
{
    return isWeeklyShape(2, occurrenceDate);
}

bool RecurrenceRule::isMonthlyRecurrence(const QDateTime &occurrenceDate) const
{
    if (frequency != RecurrenceFrequency::Monthly || interval != 1)
        return false;
    if (bymonthday.isEmpty())
        return true;
    if (bymonthday.size() != 1)
        return false;
    const int day = dayOfMonthOf(occurrenceDate);
    // Days are compared as plain numbers: -1 does not match, even on the last day of a month.
    return day > 0 && bymonthday.first() == day;
}

bool RecurrenceRule::isYearlyRecurrence(const QDateTime &occurrenceDate) const
{
    if (frequency != RecurrenceFrequency::Yearly || interval != 1)
        return false;
    if (bymonth.isEmpty())
        return true;
    if (bymonth.size() != 1)
        return false;
    const int month = monthOf(occurrenceDate);
    return month > 0 && bymonth.first() == month;
}

bool RecurrenceRule::isCustomRecurrence(const QDateTime &occurrenceDate) const
{
    return !(isDailyRecurrence() || isWeekdayRecurrence() || isWeeklyRecurrence(occurrenceDate) ||
             isBiWeeklyRecurrence(occurrenceDate) || isMonthlyRecurrence(occurrenceDate) ||
             isYearlyRecurrence(occurrenceDate));
}

std::optional<QString> RecurrenceRule::readableText(RecurrencePickerLanguage language,
                                                    const QDateTime &occurrenceDate) const
{
    return RecurrenceRuleText::readableText(*this, language, occurrenceDate);
}
