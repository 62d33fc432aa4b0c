#include "platform/calendar/SeriesMove.h"

#include "platform/calendar/YearlyRuleWalk.h"

#include <QDate>
#include <algorithm>
#include <limits>
#include <memory>
#include <vector>

namespace
{
constexpr int MaxSteps = 100000;
// The instances compared from the moved one on: a rule that gives these
// as asked gives the rest so too (a month's end or a leap day shows within
// them), and a series with an end of no more is compared whole.
constexpr qsizetype MaxCompared = 1000;
constexpr qint64 Day = 86400;

bool none(const short *parts)
{
    return parts[0] == ICAL_RECURRENCE_ARRAY_MAX;
}

qsizetype sizeOf(const short *parts, qsizetype capacity)
{
    qsizetype n = 0;
    while (n < capacity && parts[n] != ICAL_RECURRENCE_ARRAY_MAX)
        ++n;
    return n;
}

// A rule's instances as wall seconds in its zone, from DTSTART, its end
// applied.
struct Walls {
    std::vector<qint64> walls; // those at or after `from`
    bool complete = false;     // the series ends within them
    bool walked = true;        // false: the steps ran out before it was walked
    int before = 0;            // the instances before `from`
};

// asReader: DTSTART is the first instance whether the rule gives it or
// not, as the app's reader and RFC 5545 count it; else the instances
// libical's iterator gives, which leaves out a DTSTART off the rule.
Walls expand(const IcalTime &start, icalrecurrencetype rule, bool asReader, qint64 from, qsizetype limit,
             qint64 through)
{
    Walls out;
    const qint64 first = IcalTime::wallSeconds(start.wall);
    const int count = rule.count;
    const auto until = SeriesMove::untilInstantOf(rule, start);
    rule.count = 0;
    rule.until = icaltime_null_time();
    std::optional<YearlyRuleWalk> own;
    std::unique_ptr<icalrecur_iterator, decltype(&icalrecur_iterator_free)> it(nullptr,
                                                                               &icalrecur_iterator_free);
    if (YearlyRuleWalk::handles(rule))
        own.emplace(rule, start.wall);
    else
        it.reset(icalrecur_iterator_new(rule, start.wall));
    if (!own && !it) {
        out.walked = false;
        return out;
    }
    // Without a COUNT the instances before `from` need not be walked.
    bool fromStart = true;
    if (count == 0 && from > first + 7 * Day) {
        icaltimetype at = IcalTime::wallFromSeconds(from - Day, start.isDate());
        if (own) {
            own->setStart(at);
            fromStart = false;
        } else if (icalrecur_iterator_set_start(it.get(), at)) {
            fromStart = false;
        } else {
            it.reset(icalrecur_iterator_new(rule, start.wall));
        }
    }
    int produced = 0;
    auto take = [&](qint64 wall) {
        // False once the series or the look is over.
        if (count > 0 && produced >= count) {
            out.complete = true;
            return false;
        }
        if (until && start.utcSecondsOfWallSeconds(wall) > until->toSecsSinceEpoch()) {
            out.complete = true;
            return false;
        }
        if (wall > through)
            return false;
        ++produced;
        if (wall < from) {
            ++out.before;
            return true;
        }
        out.walls.push_back(wall);
        return qsizetype(out.walls.size()) < limit;
    };
    for (int step = 0;; ++step) {
        if (step >= MaxSteps) {
            out.walked = false;
            return out;
        }
        icaltimetype t = own ? own->next() : icalrecur_iterator_next(it.get());
        if (icaltime_is_null_time(t) || !IcalTime::isValidValue(t)) {
            out.complete = true;
            return out;
        }
        t.zone = nullptr;
        const qint64 wall = IcalTime::wallSeconds(t);
        if (step == 0 && fromStart && asReader && wall != first && !take(first))
            return out;
        if (!take(wall))
            return out;
    }
}

int weekdayMoved(int day, qint64 days)
{
    return int(((day - 1 + days) % 7 + 7) % 7) + 1;
}

// Days of a month or year moved by days, each keeping its sign (counted
// from the start or from the end); false when one leaves its range.
bool moveDays(short *parts, qsizetype capacity, qint64 days, int limit)
{
    for (qsizetype i = 0; i < capacity && parts[i] != ICAL_RECURRENCE_ARRAY_MAX; ++i) {
        const qint64 moved = parts[i] + days;
        if ((parts[i] > 0 && (moved < 1 || moved > limit)) ||
            (parts[i] < 0 && (moved > -1 || moved < -limit)))
            return false;
        parts[i] = short(moved);
    }
    return true;
}

// The days of the month (or year) an n-th weekday falls on: the 2nd is
// among the 8th to the 14th, the last among the 7 last days.
void daysOfPosition(int position, qint64 shift, QList<int> &days)
{
    const int firstDay = position > 0 ? 7 * (position - 1) + 1 : 7 * position;
    for (int d = 0; d < 7; ++d)
        days << int(firstDay + d + shift);
}

// The rule's pattern with its days moved by days: plain weekdays, days of
// the month and of the year, and (weekStart) the week's start. Nothing
// when a day leaves its range.
std::optional<icalrecurrencetype> movedDays(icalrecurrencetype r, qint64 days, bool weekStart)
{
    bool numbered = false;
    for (qsizetype i = 0; i < ICAL_BY_DAY_SIZE && r.by_day[i] != ICAL_RECURRENCE_ARRAY_MAX; ++i)
        numbered = numbered || icalrecurrencetype_day_position(r.by_day[i]) != 0;
    if (numbered) {
        // An n-th weekday moved is another weekday on the days it now
        // falls on: the Wednesday after the 2nd Tuesday is the Wednesday
        // among the 9th to the 15th.
        const bool ofMonth =
            r.freq == ICAL_MONTHLY_RECURRENCE || (r.freq == ICAL_YEARLY_RECURRENCE && !none(r.by_month));
        const bool ofYear = r.freq == ICAL_YEARLY_RECURRENCE && none(r.by_month) && none(r.by_week_no);
        if ((!ofMonth && !ofYear) || !none(r.by_month_day) || !none(r.by_year_day) || !none(r.by_set_pos))
            return std::nullopt;
        int weekday = 0;
        QList<int> on;
        for (qsizetype i = 0; i < ICAL_BY_DAY_SIZE && r.by_day[i] != ICAL_RECURRENCE_ARRAY_MAX; ++i) {
            const int day = int(icalrecurrencetype_day_day_of_week(r.by_day[i]));
            const int position = icalrecurrencetype_day_position(r.by_day[i]);
            if (position == 0 || (weekday != 0 && day != weekday))
                return std::nullopt;
            weekday = day;
            daysOfPosition(position, days, on);
        }
        std::sort(on.begin(), on.end());
        on.erase(std::unique(on.begin(), on.end()), on.end());
        const int limit = ofMonth ? 31 : 366;
        short *target = ofMonth ? r.by_month_day : r.by_year_day;
        const qsizetype capacity = ofMonth ? ICAL_BY_MONTHDAY_SIZE : ICAL_BY_YEARDAY_SIZE;
        if (on.size() >= capacity)
            return std::nullopt;
        for (qsizetype i = 0; i < on.size(); ++i) {
            if (on[i] == 0 || on[i] > limit || on[i] < -limit || (on[i] < 0) != (on.first() < 0))
                return std::nullopt;
            target[i] = short(on[i]);
        }
        target[on.size()] = ICAL_RECURRENCE_ARRAY_MAX;
        r.by_day[0] = short(weekdayMoved(weekday, days));
        r.by_day[1] = ICAL_RECURRENCE_ARRAY_MAX;
    } else {
        for (qsizetype i = 0; i < ICAL_BY_DAY_SIZE && r.by_day[i] != ICAL_RECURRENCE_ARRAY_MAX; ++i)
            r.by_day[i] = short(weekdayMoved(int(icalrecurrencetype_day_day_of_week(r.by_day[i])), days));
        if (!moveDays(r.by_month_day, ICAL_BY_MONTHDAY_SIZE, days, 31) ||
            !moveDays(r.by_year_day, ICAL_BY_YEARDAY_SIZE, days, 366))
            return std::nullopt;
    }
    if (weekStart) {
        const int from = r.week_start == ICAL_NO_WEEKDAY ? int(ICAL_MONDAY_WEEKDAY) : int(r.week_start);
        r.week_start = icalrecurrencetype_weekday(weekdayMoved(from, days));
    }
    return r;
}

// A numbered weekday moved by whole weeks: the 2nd Tuesday a week later is
// the 3rd.
std::optional<icalrecurrencetype> movedPositions(icalrecurrencetype r, qint64 days)
{
    if (days % 7 != 0 || days == 0)
        return std::nullopt;
    const int weeks = int(days / 7);
    for (qsizetype i = 0; i < ICAL_BY_DAY_SIZE && r.by_day[i] != ICAL_RECURRENCE_ARRAY_MAX; ++i) {
        const int day = int(icalrecurrencetype_day_day_of_week(r.by_day[i]));
        const int position = icalrecurrencetype_day_position(r.by_day[i]);
        const int moved = position + weeks;
        if (position == 0 || moved == 0 || (moved > 0) != (position > 0) || std::abs(moved) > 5)
            return std::nullopt;
        r.by_day[i] = short(moved > 0 ? day + 8 * moved : -(day + 8 * -moved));
    }
    return r;
}

bool sameRule(const icalrecurrencetype &a, const icalrecurrencetype &b)
{
    char *ta = icalrecurrencetype_as_string_r(const_cast<icalrecurrencetype *>(&a));
    char *tb = icalrecurrencetype_as_string_r(const_cast<icalrecurrencetype *>(&b));
    const bool same = ta && tb && qstrcmp(ta, tb) == 0;
    icalmemory_free_buffer(ta);
    icalmemory_free_buffer(tb);
    return same;
}
} // namespace

QDateTime SeriesMove::moved(const IcalTime &start, const QDateTime &instant, qint64 shift)
{
    const qint64 wall = start.wallSecondsOfUtc(instant.toSecsSinceEpoch()) + shift;
    return QDateTime::fromSecsSinceEpoch(start.utcSecondsOfWallSeconds(wall), Qt::UTC);
}

qint64 SeriesMove::wallShift(const IcalTime &start, const QDateTime &a, const QDateTime &b)
{
    return start.wallSecondsOfUtc(b.toSecsSinceEpoch()) - start.wallSecondsOfUtc(a.toSecsSinceEpoch());
}

std::optional<QDateTime> SeriesMove::untilInstantOf(const icalrecurrencetype &rule, const IcalTime &start)
{
    if (icaltime_is_null_time(rule.until))
        return std::nullopt;
    icaltimetype until = rule.until;
    if (start.isDate() && !until.is_date && icaltime_is_utc(until))
        until = IcalTime::untilOfDates(until);
    IcalTime value = start;
    if (value.isDate())
        value.valueType = EventRecurrenceId::ValueType::Floating;
    if (until.is_date) {
        // Through the last second of that day in the series' zone.
        const QDate next = QDate(until.year, until.month, until.day).addDays(1);
        icaltimetype wall = until;
        wall.is_date = 0;
        wall.zone = nullptr;
        wall.year = next.year();
        wall.month = next.month();
        wall.day = next.day();
        wall.hour = wall.minute = wall.second = 0;
        return value.instantOfWall(wall).addSecs(-1);
    }
    if (icaltime_is_utc(until))
        return QDateTime::fromSecsSinceEpoch(icaltime_as_timet(until), Qt::UTC);
    until.zone = nullptr;
    return value.instantOfWall(until);
}

icaltimetype SeriesMove::untilValue(const QDateTime &instant, const IcalTime &start)
{
    if (start.valueType == EventRecurrenceId::ValueType::Date ||
        start.valueType == EventRecurrenceId::ValueType::Floating) {
        icaltimetype until = start.wallOfInstant(instant);
        until.zone = nullptr;
        until.is_date = start.isDate() ? 1 : 0;
        return until;
    }
    return icaltime_from_timet_with_zone(time_t(instant.toSecsSinceEpoch()), 0,
                                         icaltimezone_get_utc_timezone());
}

std::optional<SeriesMove::Moved> SeriesMove::move(const IcalTime &start, const icalrecurrencetype &rule,
                                                  const QDateTime &from, qint64 shift)
{
    if (start.isDate() && shift % Day != 0)
        return std::nullopt;
    const qint64 fromWall = start.wallSecondsOfUtc(from.toSecsSinceEpoch());
    const Walls old = expand(start, rule, true, fromWall, MaxCompared, std::numeric_limits<qint64>::max());
    if (!old.walked || old.walls.empty() || old.walls.front() != fromWall)
        return std::nullopt;
    std::vector<qint64> wanted;
    wanted.reserve(old.walls.size());
    for (qint64 w : old.walls)
        wanted.push_back(w + shift);
    const bool whole = old.complete;
    const bool ends = rule.count > 0 || !icaltime_is_null_time(rule.until);

    Moved out;
    out.start = IcalTime::wallFromSeconds(wanted.front(), start.isDate());
    const IcalTime newStart = start.withWall(out.start);

    // The end the new rule keeps: the instances left, or UNTIL at the last
    // one moved.
    auto withEnd = [&](icalrecurrencetype r) {
        r.count = 0;
        r.until = icaltime_null_time();
        if (rule.count > 0) {
            r.count = rule.count - old.before;
        } else if (!icaltime_is_null_time(rule.until)) {
            const QDateTime last =
                whole
                    ? QDateTime::fromSecsSinceEpoch(newStart.utcSecondsOfWallSeconds(wanted.back()), Qt::UTC)
                    : moved(start, *untilInstantOf(rule, start), shift);
            r.until = untilValue(last, newStart);
        }
        return r;
    };
    // A DTSTART off the rule, as another program wrote it, moved from its
    // first occurrence stays so: the app reads it as it read it before.
    const qint64 firstWall = IcalTime::wallSeconds(start.wall);
    bool offRule = false;
    if (fromWall == firstWall) {
        const Walls given = expand(start, rule, false, fromWall, 1, fromWall);
        offRule = given.walked && given.walls.empty();
    }
    // The rule gives exactly the instances wanted, DTSTART the first of
    // them, for libical's iterator and for the app's reader alike.
    auto gives = [&](const icalrecurrencetype &r) {
        const qint64 through = whole ? std::numeric_limits<qint64>::max() : wanted.back();
        for (const bool asReader : {false, true}) {
            const Walls now =
                expand(newStart, r, asReader, wanted.front(), qsizetype(wanted.size()) + 1, through);
            std::vector<qint64> expected = wanted;
            if (offRule && !asReader)
                expected.erase(expected.begin());
            if (!now.walked || now.walls != expected || (whole && !now.complete))
                return false;
        }
        return true;
    };

    // Whole days the instances' dates move (each instance has DTSTART's
    // time of day, unless the rule gives hours of its own).
    const icaltimetype was = IcalTime::wallFromSeconds(fromWall, start.isDate());
    const qint64 days =
        QDate(was.year, was.month, was.day).daysTo(QDate(out.start.year, out.start.month, out.start.day));
    QList<icalrecurrencetype> candidates;
    if (days == 0)
        candidates << rule;
    for (const bool weekStart : {false, true})
        if (const auto r = movedDays(rule, days, weekStart))
            candidates << *r;
    if (const auto r = movedPositions(rule, days))
        candidates << *r;
    candidates << rule;
    QList<icalrecurrencetype> tried;
    for (const icalrecurrencetype &candidate : std::as_const(candidates)) {
        const icalrecurrencetype r = withEnd(candidate);
        if (std::any_of(tried.begin(), tried.end(), [&](const auto &t) { return sameRule(t, r); }))
            continue;
        tried << r;
        if (gives(r)) {
            out.rule = r;
            return out;
        }
    }
    // No rule gives them: a series with an end lists its dates.
    if (!ends || !whole)
        return std::nullopt;
    for (size_t i = 1; i < wanted.size(); ++i)
        out.dates << IcalTime::wallFromSeconds(wanted[i], start.isDate());
    return out;
}
