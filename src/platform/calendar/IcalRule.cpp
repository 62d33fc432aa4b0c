/*
 * Turns a libical recurrence rule into the program's own rule value in one pass: frequency first,
 * then the weekdays, then the end, then the numeric BY lists. An unsupported frequency stops the
 * conversion before anything else is read. The series' start matters only to the end, where it
 * decides how an UNTIL becomes an instant.
 */
#include "platform/calendar/IcalRule.h"

namespace
{
template <std::size_t N> SystemRecurrenceRule::Numbers numbers(const short (&values)[N], bool months = false)
{
    QList<int> out;
    // A full array carries no terminator, so the bound N has to be tested before the element is
    // read.
    for (std::size_t i = 0; i < N && values[i] != ICAL_RECURRENCE_ARRAY_MAX; ++i)
        out << (months ? icalrecurrencetype_month_month(values[i]) : values[i]);
    // An absent BY part is passed on as no value, not as an empty list.
    if (out.isEmpty())
        return std::nullopt;
    return out;
}
} // namespace

std::optional<SystemRecurrenceRule> IcalRule::toSystemRule(const icalrecurrencetype &rule,
                                                           const IcalTime &dtstart)
{
    SystemRecurrenceRule::Frequency frequency;
    switch (rule.freq) {
    case ICAL_DAILY_RECURRENCE:
        frequency = SystemRecurrenceRule::Frequency::Daily;
        break;
    case ICAL_WEEKLY_RECURRENCE:
        frequency = SystemRecurrenceRule::Frequency::Weekly;
        break;
    case ICAL_MONTHLY_RECURRENCE:
        frequency = SystemRecurrenceRule::Frequency::Monthly;
        break;
    case ICAL_YEARLY_RECURRENCE:
        frequency = SystemRecurrenceRule::Frequency::Yearly;
        break;
    default:
        return std::nullopt;
    }
    std::optional<QList<SystemRecurrenceRule::DayOfWeek>> days;
    for (int i = 0; i < ICAL_BY_DAY_SIZE && rule.by_day[i] != ICAL_RECURRENCE_ARRAY_MAX; ++i) {
        if (!days)
            days.emplace();
        SystemRecurrenceRule::DayOfWeek day;
        day.dayOfTheWeek = int(icalrecurrencetype_day_day_of_week(rule.by_day[i]));
        // The position is signed, and 0 where the rule gives none: -1FR yields Friday with -1,
        // plain FR yields Friday with 0.
        day.weekNumber = icalrecurrencetype_day_position(rule.by_day[i]);
        days->append(day);
    }
    std::optional<RecurrenceEnd> end;
    if (!icaltime_is_null_time(rule.until)) {
        icaltimetype until = rule.until;
        if (dtstart.isDate() && !until.is_date && icaltime_is_utc(until))
            until = IcalTime::untilOfDates(until);
        QDateTime endDate;
        if (until.is_date) {
            IcalTime value = dtstart;
            // With the date flag cleared the time fields count, so UNTIL=20240310 ends at 23:59:59
            // on 10 March.
            until.is_date = 0;
            until.hour = 23;
            until.minute = 59;
            until.second = 59;
            if (value.isDate())
                value.valueType = EventRecurrenceId::ValueType::Floating;
            endDate = value.instantOfWall(until);
        } else if (icaltime_is_utc(until)) {
            endDate = QDateTime::fromSecsSinceEpoch(icaltime_as_timet(until), Qt::UTC).toLocalTime();
        } else {
            IcalTime value = dtstart;
            if (value.isDate())
                value.valueType = EventRecurrenceId::ValueType::Floating;
            endDate = value.instantOfWall(until);
        }
        end = RecurrenceEnd::withEndDate(endDate);
    } else if (rule.count > 0) {
        // UNTIL wins over COUNT; with neither, the end stays unset.
        end = RecurrenceEnd::withOccurrenceCount(rule.count);
    }
    return SystemRecurrenceRule(frequency, rule.interval, days, numbers(rule.by_month_day),
                                numbers(rule.by_month, true), numbers(rule.by_week_no),
                                numbers(rule.by_year_day), numbers(rule.by_set_pos), end);
}
