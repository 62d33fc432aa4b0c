/*
 * Works out the dates of yearly recurrence rules one year at a time. datesOfYear finds the days,
 * fillYear adds the times of day and applies BYSETPOS, and next() hands out the sorted results,
 * stepping to a later year once they are used up. handles() tells which rules belong here and is
 * to be asked first. Times are wall-clock seconds without a zone, and the rule's count and end
 * date are not looked at.
 */
#include "platform/calendar/YearlyRuleWalk.h"

#include "platform/calendar/IcalTime.h"

#include <algorithm>

namespace
{
// libical ends a list with ICAL_RECURRENCE_ARRAY_MAX, so that marker in first place means the rule
// part is absent.
bool has(const short *parts)
{
    return parts[0] != ICAL_RECURRENCE_ARRAY_MAX;
}

// The bound N is needed as well as the marker, in case a list fills its whole array.
template <size_t N> std::vector<int> partsOf(const short (&parts)[N])
{
    std::vector<int> out;
    for (size_t i = 0; i < N && parts[i] != ICAL_RECURRENCE_ARRAY_MAX; ++i)
        out.push_back(parts[i]);
    return out;
}

// libical counts weekdays from Sunday (1), Qt from Monday (1).
int qtWeekday(int icalWeekday)
{
    return icalWeekday == ICAL_SUNDAY_WEEKDAY ? 7 : icalWeekday - 1;
}

// The first day of week 1 of a year: the week (starting on weekStart) that
// holds at least four days of the year, that is 4 January.
QDate firstWeekStart(int year, int weekStart)
{
    const QDate jan4(year, 1, 4);
    // With weeks from Monday, 4 January 2026 is a Sunday (7): (7 - 1 + 7) % 7 = 6 days back gives
    // 29 December 2025. With weeks from Sunday it is 0 days back.
    return jan4.addDays(-((jan4.dayOfWeek() - weekStart + 7) % 7));
}

// A day counted from the front (1 first) or the back (-1 last) of n days,
// as a 0-based index, or -1 when there is no such day.
int indexOf(int position, int n)
{
    if (position > 0 && position <= n)
        return position - 1;
    // Of 31 days, -1 gives index 30 and -31 gives 0. Position 0 falls through both tests and gives
    // -1.
    if (position < 0 && -position <= n)
        return n + position;
    return -1;
}

struct Weekday {
    int weekday;  // Qt's
    int position; // 0 for every one
};
} // namespace

bool YearlyRuleWalk::handles(const icalrecurrencetype &rule)
{
    if (rule.freq != ICAL_YEARLY_RECURRENCE || rule.rscale)
        return false;
    // BYMONTHDAY=13 alone is taken; with BYMONTH beside it, it is not, unless the rule also has
    // week numbers.
    return has(rule.by_week_no) || (has(rule.by_month_day) && !has(rule.by_month));
}

// The interval is kept at 1 or more: zero would divide by zero in setStart() and keep next() in
// the same year forever.
YearlyRuleWalk::YearlyRuleWalk(const icalrecurrencetype &rule, const icaltimetype &dtstart)
    : m_rule(rule), m_dtstart(dtstart), m_interval(std::max<int>(1, rule.interval)), m_year(dtstart.year)
{
    m_dtstart.zone = nullptr;
    m_from = IcalTime::wallSeconds(m_dtstart);
    fillYear(m_year);
}

void YearlyRuleWalk::setStart(const icaltimetype &from)
{
    // A start before DTSTART is raised to it, so no instance comes before the event's own
    // beginning.
    m_from = std::max(IcalTime::wallSeconds(m_dtstart), IcalTime::wallSeconds(from));
    // A year's weeks may begin in the December before: its period starts a
    // year early.
    const int target = std::max(m_dtstart.year, from.year - 1);
    // Rounds down to a year the interval really hits. From DTSTART in 2020 with interval 3, a
    // start in 2028 has target 2027, and 7 / 3 * 3 = 6 gives 2026. Going back a year also catches
    // week 53 of 2020, which runs to 3 January 2021.
    m_year = m_dtstart.year + (target - m_dtstart.year) / m_interval * m_interval;
    // Forgets the last instance handed out, or a start set further back would have its results
    // skipped.
    m_handedOne = false;
    fillYear(m_year);
}

icaltimetype YearlyRuleWalk::next()
{
    for (;;) {
        while (m_next < m_instances.size()) {
            const qint64 at = m_instances[m_next++];
            // Skips what lies before the start, and keeps the results strictly ascending from one
            // year to the next.
            if (at < m_from || (m_handedOne && at <= m_last))
                continue;
            m_last = at;
            m_handedOne = true;
            return IcalTime::wallFromSeconds(at, m_dtstart.is_date);
        }
        // Tested before the step, so that no step leads past 9999. This also ends the search for a
        // rule that never matches a day.
        if (m_year > 9999 - m_interval)
            return icaltime_null_time();
        m_year += m_interval;
        fillYear(m_year);
    }
}

// One rule part makes the candidate days: week numbers first, else year days, else month days. The
// other parts only filter them.
std::vector<QDate> YearlyRuleWalk::datesOfYear(int year) const
{
    const std::vector<int> months = partsOf(m_rule.by_month);
    const std::vector<int> monthDays = partsOf(m_rule.by_month_day);
    const std::vector<int> yearDays = partsOf(m_rule.by_year_day);
    std::vector<Weekday> weekdays;
    // libical packs weekday and position into one number: -1SU becomes weekday 7 with position -1.
    for (const int day : partsOf(m_rule.by_day))
        weekdays.push_back({qtWeekday(icalrecurrencetype_day_day_of_week(short(day))),
                            icalrecurrencetype_day_position(short(day))});
    const QDate yearStart(year, 1, 1);
    const int daysInYear = yearStart.daysInYear();

    auto inMonths = [&](const QDate &d) {
        return months.empty() || std::any_of(months.begin(), months.end(), [&](int m) {
                   return icalrecurrencetype_month_month(short(m)) == d.month();
               });
    };
    // A position the month lacks, such as 31 in April, gives -1, which equals no day's index.
    auto inMonthDays = [&](const QDate &d) {
        return monthDays.empty() || std::any_of(monthDays.begin(), monthDays.end(), [&](int md) {
                   return indexOf(md, d.daysInMonth()) == d.day() - 1;
               });
    };
    // Days of week 1 or of the last week may lie in a neighbouring year, where this year's day
    // numbers do not apply, so they are turned down.
    auto inYearDays = [&](const QDate &d) {
        return yearDays.empty() ||
               (d.year() == year && std::any_of(yearDays.begin(), yearDays.end(), [&](int yd) {
                    return indexOf(yd, daysInYear) == d.dayOfYear() - 1;
                }));
    };
    // BYDAY limiting a set: the weekday, and with a position its place among
    // those weekdays of the month (when BYMONTH is given) or of the year.
    auto inWeekdays = [&](const QDate &d) {
        if (weekdays.empty())
            return true;
        return std::any_of(weekdays.begin(), weekdays.end(), [&](const Weekday &w) {
            if (w.weekday != d.dayOfWeek())
                return false;
            if (w.position == 0)
                return true;
            const bool inMonth = !months.empty();
            const int index = inMonth ? d.day() - 1 : d.dayOfYear() - 1;
            const int length = inMonth ? d.daysInMonth() : d.daysInYear();
            // Counts in steps of seven from both ends. The 18th of a 30-day month has index 17: 17
            // / 7 + 1 = 3 makes it the third of its weekday, and (29 - 17) / 7 + 1 = 2 the second
            // from last.
            const int fromFront = index / 7 + 1;
            const int fromBack = -((length - 1 - index) / 7 + 1);
            return w.position == fromFront || w.position == fromBack;
        });
    };

    std::vector<QDate> dates;
    if (has(m_rule.by_week_no)) {
        const int weekStart =
            qtWeekday(m_rule.week_start == ICAL_NO_WEEKDAY ? ICAL_MONDAY_WEEKDAY : m_rule.week_start);
        const QDate first = firstWeekStart(year, weekStart);
        // The distance between two first weeks gives 52 or 53. For 2020 it runs from 30 December
        // 2019 to 4 January 2021, 371 days or 53 weeks, so week -1 is week 53.
        const int weeks = int(first.daysTo(firstWeekStart(year + 1, weekStart)) / 7);
        const int dtstartWeekday = QDate(m_dtstart.year, m_dtstart.month, m_dtstart.day).dayOfWeek();
        for (const int w : partsOf(m_rule.by_week_no)) {
            const int index = indexOf(w, weeks);
            // Week 53 in a year of 52 weeks gives no date and does not run over into the next
            // year.
            if (index < 0)
                continue;
            for (int k = 0; k < 7; ++k) {
                const QDate d = first.addDays(qint64(index) * 7 + k);
                // Without BYDAY the week gives DTSTART's weekday; a position
                // means nothing within one week.
                const bool weekday =
                    weekdays.empty() ? d.dayOfWeek() == dtstartWeekday
                                     : std::any_of(weekdays.begin(), weekdays.end(), [&](const Weekday &wd) {
                                           return wd.weekday == d.dayOfWeek();
                                       });
                // The month tested is the day's own: with BYMONTH=1, week 1 of 2026 loses 29 to 31
                // December 2025.
                if (weekday && inMonths(d) && inYearDays(d) && inMonthDays(d))
                    dates.push_back(d);
            }
        }
    } else if (!yearDays.empty()) {
        for (const int yd : yearDays) {
            const int index = indexOf(yd, daysInYear);
            // Day 366 is dropped in an ordinary year; day -1 is 31 December in every year.
            if (index < 0)
                continue;
            const QDate d = yearStart.addDays(index);
            if (inMonths(d) && inMonthDays(d) && inWeekdays(d))
                dates.push_back(d);
        }
    } else if (!monthDays.empty()) {
        for (int month = 1; month <= 12; ++month) {
            const QDate monthStart(year, month, 1);
            if (!inMonths(monthStart))
                continue;
            for (const int md : monthDays) {
                const int index = indexOf(md, monthStart.daysInMonth());
                // A month without such a day is passed over: 31 gives seven dates a year, and -1
                // gives the last day of all twelve months.
                if (index < 0)
                    continue;
                const QDate d = monthStart.addDays(index);
                if (inWeekdays(d))
                    dates.push_back(d);
            }
        }
    }
    // The rule may list its days in any order and name one twice, as 31 and -1 do in January. A
    // double would shift the BYSETPOS count.
    std::sort(dates.begin(), dates.end());
    dates.erase(std::unique(dates.begin(), dates.end()), dates.end());
    return dates;
}

void YearlyRuleWalk::fillYear(int year)
{
    m_instances.clear();
    m_next = 0;
    // The list is already empty here, so next() finds nothing in such a year and moves on or ends.
    if (year < 1 || year > 9999)
        return;
    std::vector<int> hours = partsOf(m_rule.by_hour);
    std::vector<int> minutes = partsOf(m_rule.by_minute);
    std::vector<int> seconds = partsOf(m_rule.by_second);
    // A time part the rule leaves out comes from DTSTART: with only BYHOUR=9, a start at 14:30:00
    // gives 9:30:00.
    if (hours.empty())
        hours.push_back(m_dtstart.hour);
    if (minutes.empty())
        minutes.push_back(m_dtstart.minute);
    if (seconds.empty())
        seconds.push_back(m_dtstart.second);
    for (const QDate &d : datesOfYear(year)) {
        icaltimetype day = icaltime_null_time();
        day.year = d.year();
        day.month = d.month();
        day.day = d.day();
        day.is_date = 1;
        const qint64 base = IcalTime::wallSeconds(day);
        // An all-day event has one instance per date, whatever hours, minutes or seconds the rule
        // lists.
        if (m_dtstart.is_date) {
            m_instances.push_back(base);
            continue;
        }
        // Every combination is made: 9:30:00 adds 34200 seconds to the day's base. A second of 60
        // is held at 59 to stay within its minute.
        for (const int h : hours)
            for (const int m : minutes)
                for (const int s : seconds)
                    m_instances.push_back(base + qint64(h) * 3600 + m * 60 + std::min(s, 59));
    }
    std::sort(m_instances.begin(), m_instances.end());
    // Seconds 59 and 60 both end up as 59, so equal instances can occur even though the dates are
    // distinct.
    m_instances.erase(std::unique(m_instances.begin(), m_instances.end()), m_instances.end());
    // BYSETPOS picks among the period's instances.
    const std::vector<int> positions = partsOf(m_rule.by_set_pos);
    // Positions count over the whole year, including instances before the start that next() will
    // skip. With four instances, 4 and -1 pick the same one, hence the second removal of doubles,
    // and 5 picks none.
    if (!positions.empty()) {
        std::vector<qint64> picked;
        for (const int p : positions) {
            const int index = indexOf(p, int(m_instances.size()));
            if (index >= 0)
                picked.push_back(m_instances[size_t(index)]);
        }
        std::sort(picked.begin(), picked.end());
        picked.erase(std::unique(picked.begin(), picked.end()), picked.end());
        m_instances = std::move(picked);
    }
}
