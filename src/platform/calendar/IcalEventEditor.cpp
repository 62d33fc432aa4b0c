#include "platform/calendar/IcalEventEditor.h"
#include "platform/calendar/IcalZones.h"

#include "platform/Clock.h"
#include "platform/Log.h"
#include "platform/calendar/IcalEventFile.h"
#include "platform/calendar/IcalRule.h"
#include "platform/calendar/IcalText.h"
#include "platform/calendar/SeriesMove.h"
#include "platform/calendar/YearlyRuleWalk.h"

#include <QDate>
#include <QSet>
#include <QTimeZone>
#include <QUuid>
#include <algorithm>
#include <climits>
#include <cstdio>

namespace
{
using ical::text;

QString uidOf(icalcomponent *c)
{
    return text(icalcomponent_get_uid(c));
}

icalproperty *first(icalcomponent *c, icalproperty_kind kind)
{
    return icalcomponent_get_first_property(c, kind);
}

void removeAll(icalcomponent *c, icalproperty_kind kind)
{
    while (icalproperty *p = first(c, kind)) {
        icalcomponent_remove_property(c, p);
        icalproperty_free(p);
    }
}

std::optional<IcalTime> startOf(icalcomponent *c, const IcalZones &zones)
{
    QString error;
    return IcalTime::fromProperty(first(c, ICAL_DTSTART_PROPERTY), zones, &error);
}

std::optional<IcalTime> timeOf(icalproperty *p, const IcalZones &zones)
{
    QString error;
    // An RDATE given as a period stands for the occurrence at its start.
    if (p && icalproperty_isa(p) == ICAL_RDATE_PROPERTY) {
        const icaldatetimeperiodtype d = icalproperty_get_rdate(p);
        if (icaltime_is_null_time(d.time) && !icaltime_is_null_time(d.period.start)) {
            icalparameter *tzid = icalproperty_get_first_parameter(p, ICAL_TZID_PARAMETER);
            return IcalTime::fromValue(d.period.start, tzid ? icalparameter_get_tzid(tzid) : nullptr, zones,
                                       &error);
        }
    }
    return IcalTime::fromProperty(p, zones, &error);
}

QDateTime writtenEndOf(icalcomponent *c, const IcalTime &start, const IcalZones &zones);

// The component's end, as the reader computes it: a date event ending at
// or before its start lasts its one day.
QDateTime endOf(icalcomponent *c, const IcalTime &start, const IcalZones &zones)
{
    const QDateTime end = writtenEndOf(c, start, zones);
    if (start.isDate() && end <= start.toInstant())
        return start.toInstant().addDays(1);
    return end;
}

QDateTime writtenEndOf(icalcomponent *c, const IcalTime &start, const IcalZones &zones)
{
    const QDateTime s = start.toInstant();
    if (icalproperty *dtend = first(c, ICAL_DTEND_PROPERTY)) {
        if (const auto end = timeOf(dtend, zones))
            return end->toInstant();
        return s;
    }
    if (icalproperty *duration = first(c, ICAL_DURATION_PROPERTY)) {
        const icaldurationtype d = icalproperty_get_duration(duration);
        icaltimetype wall = start.wall;
        const QDate date = QDate(wall.year, wall.month, wall.day).addDays(d.weeks * 7 + d.days);
        wall.year = date.year();
        wall.month = date.month();
        wall.day = date.day();
        return start.instantOfWall(wall).addSecs(qint64(d.hours) * 3600 + d.minutes * 60 + d.seconds);
    }
    if (start.isDate())
        return s.addDays(1);
    return s;
}

// The end of the instance at instanceStart: the series' exact length, or its
// length in days for a date series.
QDateTime instanceEnd(icalcomponent *master, const IcalZones &zones, const IcalTime &start,
                      const QDateTime &instanceStart)
{
    const QDateTime end = endOf(master, start, zones);
    if (start.isDate())
        return instanceStart.addDays(start.toInstant().date().daysTo(end.date()));
    return instanceStart.addSecs(start.toInstant().secsTo(end));
}

bool setText(icalcomponent *c, icalproperty_kind kind, const QString &value)
{
    icalproperty *p = first(c, kind);
    const QString current = p ? text(icalvalue_get_text(icalproperty_get_value(p))) : QString();
    if (current == value)
        return false;
    if (value.isEmpty()) {
        removeAll(c, kind);
        return true;
    }
    if (!p) {
        p = icalproperty_new(kind);
        icalcomponent_add_property(c, p);
    }
    icalproperty_set_value(p, icalvalue_new_text(value.toUtf8().constData()));
    return true;
}

struct AlarmOf {
    EventAlarm alarm;
    icalcomponent *component;
};

QList<AlarmOf> alarmsOf(icalcomponent *c, qint64 durationSeconds, const IcalZones &zones)
{
    QList<AlarmOf> out;
    for (icalcomponent *alarm = icalcomponent_get_first_component(c, ICAL_VALARM_COMPONENT); alarm;
         alarm = icalcomponent_get_next_component(c, ICAL_VALARM_COMPONENT)) {
        icalproperty *trigger = first(alarm, ICAL_TRIGGER_PROPERTY);
        if (!trigger || IcalEventFile::isPlaceholderAlarm(alarm))
            continue;
        const icaltriggertype t = icalproperty_get_trigger(trigger);
        if (!icaltime_is_null_time(t.time)) {
            QString ignored;
            if (const auto when = IcalTime::fromValue(t.time, nullptr, zones, &ignored))
                out << AlarmOf{EventAlarm::absolute(when->toInstant()), alarm};
            continue;
        }
        qint64 offset = icaldurationtype_as_int(t.duration);
        icalparameter *related = icalproperty_get_first_parameter(trigger, ICAL_RELATED_PARAMETER);
        if (related && icalparameter_get_related(related) == ICAL_RELATED_END)
            offset += durationSeconds;
        out << AlarmOf{EventAlarm::relative(offset), alarm};
    }
    return out;
}

void retime(icalcomponent *valarm, const EventAlarm &alarm, qint64 durationSeconds);

icalcomponent *newAlarm(const EventAlarm &alarm, const QString &title, qint64 durationSeconds)
{
    // Another event's alarm copied: as written there, at this one's time.
    if (!alarm.written.isEmpty()) {
        if (icalcomponent *copy = icalcomponent_new_from_string(alarm.written.constData())) {
            if (icalcomponent_isa(copy) == ICAL_VALARM_COMPONENT) {
                retime(copy, alarm, durationSeconds);
                return copy;
            }
            icalcomponent_free(copy);
        }
    }
    icalcomponent *valarm = icalcomponent_new(ICAL_VALARM_COMPONENT);
    icalcomponent_add_property(valarm, icalproperty_new_action(ICAL_ACTION_DISPLAY));
    const QString description = title.isEmpty() ? QStringLiteral("Reminder") : title;
    icalcomponent_add_property(valarm, icalproperty_new_description(description.toUtf8().constData()));
    icaltriggertype trigger;
    trigger.time = icaltime_null_time();
    trigger.duration = icaldurationtype_null_duration();
    icalproperty *p = nullptr;
    if (alarm.isAbsolute()) {
        trigger.time = icaltime_from_timet_with_zone(time_t(alarm.absoluteDate.toSecsSinceEpoch()), 0,
                                                     icaltimezone_get_utc_timezone());
        p = icalproperty_new_trigger(trigger);
        icalproperty_add_parameter(p, icalparameter_new_value(ICAL_VALUE_DATETIME));
    } else {
        trigger.duration = icaldurationtype_from_int(int(*alarm.offsetSeconds));
        p = icalproperty_new_trigger(trigger);
    }
    icalcomponent_add_property(valarm, p);
    return valarm;
}

// The alarm rung at another time: only its TRIGGER's value is written
// anew, in its own form (RELATED=END kept), in its place; what else the
// alarm holds stays.
void retime(icalcomponent *valarm, const EventAlarm &alarm, qint64 durationSeconds)
{
    icalproperty *p = first(valarm, ICAL_TRIGGER_PROPERTY);
    if (!p) {
        p = icalproperty_new(ICAL_TRIGGER_PROPERTY);
        icalcomponent_add_property(valarm, p);
    }
    icalparameter *related = icalproperty_get_first_parameter(p, ICAL_RELATED_PARAMETER);
    const bool fromEnd = related && icalparameter_get_related(related) == ICAL_RELATED_END;
    icaltriggertype trigger;
    trigger.time = icaltime_null_time();
    trigger.duration = icaldurationtype_null_duration();
    icalproperty_remove_parameter_by_kind(p, ICAL_VALUE_PARAMETER);
    if (alarm.isAbsolute()) {
        trigger.time = icaltime_from_timet_with_zone(time_t(alarm.absoluteDate.toSecsSinceEpoch()), 0,
                                                     icaltimezone_get_utc_timezone());
        icalproperty_remove_parameter_by_kind(p, ICAL_RELATED_PARAMETER);
        icalproperty_set_trigger(p, trigger);
        icalproperty_add_parameter(p, icalparameter_new_value(ICAL_VALUE_DATETIME));
    } else {
        trigger.duration =
            icaldurationtype_from_int(int(*alarm.offsetSeconds - (fromEnd ? durationSeconds : 0)));
        icalproperty_set_trigger(p, trigger);
    }
}

icaltimetype utcNow()
{
    return icaltime_from_timet_with_zone(time_t(Clock::now().toSecsSinceEpoch()), 0,
                                         icaltimezone_get_utc_timezone());
}

QString systemZoneId()
{
    return QString::fromUtf8(QTimeZone::systemTimeZoneId());
}

icaltimezone *builtinZone(const QString &tzid)
{
    return IcalTime::builtinZone(tzid.toUtf8().constData());
}

// Names of UTC itself (no offset, ever), as systems name it.
bool isUtcZone(const QString &tzid)
{
    static const char *const names[] = {"UTC",           "Etc/UTC",   "Etc/UCT",       "UCT",   "Universal",
                                        "Etc/Universal", "Zulu",      "Etc/Zulu",      "GMT",   "Etc/GMT",
                                        "GMT0",          "Etc/GMT0",  "GMT+0",         "GMT-0", "Etc/GMT+0",
                                        "Etc/GMT-0",     "Greenwich", "Etc/Greenwich", "Z"};
    for (const char *name : names)
        if (tzid == QLatin1String(name))
            return true;
    return false;
}

// The value type a changed time is written in: dates for all-day, floating
// stays floating (so its overrides keep matching), else the system's zone.
EventRecurrenceId::ValueType formFor(bool allDay, const std::optional<IcalTime> &existing)
{
    if (allDay)
        return EventRecurrenceId::ValueType::Date;
    if (existing && existing->valueType == EventRecurrenceId::ValueType::Floating)
        return EventRecurrenceId::ValueType::Floating;
    // A user in UTC gets UTC times (...Z): a TZID=UTC names a zone no
    // VTIMEZONE of the file defines.
    return builtinZone(systemZoneId()) && !isUtcZone(systemZoneId()) ? EventRecurrenceId::ValueType::Zoned
                                                                     : EventRecurrenceId::ValueType::Utc;
}

constexpr int MaxRuleSteps = 100000;

// The wall-clock step of a plain rule (every few seconds, minutes or hours,
// no BY parts) on a timed start, else 0: its instances are counted out.
qint64 plainStep(const icalrecurrencetype &rule, const IcalTime &start)
{
    auto none = [](const short *parts) { return parts[0] == ICAL_RECURRENCE_ARRAY_MAX; };
    const qint64 unit = rule.freq == ICAL_SECONDLY_RECURRENCE   ? 1
                        : rule.freq == ICAL_MINUTELY_RECURRENCE ? 60
                        : rule.freq == ICAL_HOURLY_RECURRENCE   ? 3600
                                                                : 0;
    if (unit == 0 || start.isDate() || rule.rscale || !none(rule.by_second) || !none(rule.by_minute) ||
        !none(rule.by_hour) || !none(rule.by_day) || !none(rule.by_month_day) || !none(rule.by_year_day) ||
        !none(rule.by_week_no) || !none(rule.by_month) || !none(rule.by_set_pos))
        return 0;
    return unit * std::max<qint64>(1, rule.interval);
}

// The instances before k (the COUNT used); DTSTART counts as the first
// instance even when the rule does not give it. -1 when k lies further than
// the rule can be walked: a COUNT made from a guess would add or drop
// occurrences.
int ruleInstancesBefore(icalrecurrencetype rule, const IcalTime &start, const QDateTime &k)
{
    rule.until = icaltime_null_time();
    if (const qint64 step = plainStep(rule, start)) {
        // The instances whose wall-clock time lies before k's.
        const qint64 w0 = IcalTime::wallSeconds(start.wall);
        const qint64 wk = start.wallSecondsOfUtc(k.toSecsSinceEpoch());
        qint64 n = wk <= w0 ? 0 : (wk - w0 + step - 1) / step;
        if (rule.count > 0)
            n = std::min<qint64>(n, rule.count);
        return int(std::clamp<qint64>(n, 1, INT_MAX));
    }
    // The instances the reader counts: the yearly rules libical's iterator
    // gets wrong are walked by our own.
    std::optional<YearlyRuleWalk> own;
    if (YearlyRuleWalk::handles(rule))
        own.emplace(rule, start.wall);
    icalrecur_iterator *it = own ? nullptr : icalrecur_iterator_new(rule, start.wall);
    if (!it && !own)
        return 1;
    const QDateTime first = start.toInstant();
    int count = 0;
    bool sawFirst = false;
    bool over = false;
    for (int step = 0; step < MaxRuleSteps && !over; ++step) {
        icaltimetype wall = own ? own->next() : icalrecur_iterator_next(it);
        if (icaltime_is_null_time(wall)) {
            over = true;
            break;
        }
        wall.zone = nullptr;
        const QDateTime instant = start.instantOfWall(wall);
        if (step == 0 && instant != first) {
            ++count;
            if (rule.count > 0 && count >= rule.count) {
                over = true;
                break;
            }
        }
        sawFirst = sawFirst || instant == first;
        if (instant >= k) {
            over = true;
            break;
        }
        ++count;
        if (rule.count > 0 && count >= rule.count)
            over = true;
    }
    if (it)
        icalrecur_iterator_free(it);
    if (!over)
        return -1;
    return std::max(count, 1);
}

// The instants (UTC seconds) of the rule's instances from `from` on: from
// itself (an instance the caller names), through `through`, at most limit
// of them. The rule's pattern alone: its end is the file's business.
QList<qint64> instancesFrom(icalrecurrencetype rule, const IcalTime &start, const QDateTime &from,
                            qint64 through, qsizetype limit)
{
    rule.until = icaltime_null_time();
    rule.count = 0;
    const qint64 first = from.toSecsSinceEpoch();
    QList<qint64> out{first};
    icaltimetype fromWall = start.wallOfInstant(from);
    fromWall.zone = nullptr;
    std::optional<YearlyRuleWalk> own;
    icalrecur_iterator *it = nullptr;
    if (YearlyRuleWalk::handles(rule)) {
        own.emplace(rule, start.wall);
        own->setStart(fromWall);
    } else {
        it = icalrecur_iterator_new(rule, start.wall);
        if (it && !icalrecur_iterator_set_start(it, fromWall)) {
            icalrecur_iterator_free(it);
            it = icalrecur_iterator_new(rule, start.wall);
        }
        if (!it)
            return out;
    }
    for (int step = 0; step < MaxRuleSteps && out.size() < limit; ++step) {
        icaltimetype wall = own ? own->next() : icalrecur_iterator_next(it);
        if (icaltime_is_null_time(wall) || !IcalTime::isValidValue(wall))
            break;
        wall.zone = nullptr;
        const qint64 instant = start.utcSecondsOfWall(wall);
        if (instant <= first)
            continue;
        if (instant > through)
            break;
        out << instant;
    }
    if (it)
        icalrecur_iterator_free(it);
    return out;
}

// The rule as its instances have it: a single weekday, day of the month or
// month that the start gives anyway is left out, and the end too.
std::optional<SystemRecurrenceRule> patternOf(icalrecurrencetype rule, const IcalTime &start,
                                              bool anyAnchor = false)
{
    rule.until = icaltime_null_time();
    rule.count = 0;
    const auto read = IcalRule::toSystemRule(rule, start);
    if (!read)
        return std::nullopt;
    const QDate day(start.wall.year, start.wall.month, start.wall.day);
    using F = SystemRecurrenceRule::Frequency;
    auto days = read->daysOfTheWeek();
    auto monthDays = read->daysOfTheMonth();
    auto months = read->monthsOfTheYear();
    if (read->frequency() == F::Weekly && days && days->size() == 1 && days->first().weekNumber == 0 &&
        (anyAnchor || days->first().dayOfTheWeek == day.dayOfWeek() % 7 + 1))
        days.reset();
    // The days are a set: TH,TU is TU,TH.
    if (days)
        std::sort(days->begin(), days->end(), [](const auto &a, const auto &b) {
            return std::pair(a.weekNumber, a.dayOfTheWeek) < std::pair(b.weekNumber, b.dayOfTheWeek);
        });
    if (read->frequency() == F::Monthly && monthDays && monthDays->size() == 1 &&
        (anyAnchor || monthDays->first() == day.day()))
        monthDays.reset();
    if (read->frequency() == F::Yearly && months && months->size() == 1 &&
        (anyAnchor || months->first() == day.month()))
        months.reset();
    return SystemRecurrenceRule(read->frequency(), read->interval(), days, monthDays, months,
                                read->weeksOfTheYear(), read->daysOfTheYear(), read->setPositions(),
                                std::nullopt);
}

// Whether two rules, each from its start, repeat the same way (their ends aside).
bool samePattern(icalrecurrencetype a, const IcalTime &startA, icalrecurrencetype b, const IcalTime &startB)
{
    const auto pa = patternOf(a, startA);
    const auto pb = patternOf(b, startB);
    if (pa || pb)
        return pa && pb && *pa == *pb;
    // Rules finer than a day: as written.
    a.until = b.until = icaltime_null_time();
    a.count = b.count = 0;
    char *ta = icalrecurrencetype_as_string_r(&a);
    char *tb = icalrecurrencetype_as_string_r(&b);
    const bool same = ta && tb && qstrcmp(ta, tb) == 0;
    icalmemory_free_buffer(ta);
    icalmemory_free_buffer(tb);
    return same;
}

std::optional<icalrecurrencetype> ruleOf(icalcomponent *c)
{
    icalproperty *p = first(c, ICAL_RRULE_PROPERTY);
    return p ? std::optional(icalproperty_get_rrule(p)) : std::nullopt;
}

// RFC 5545 wants the UNTIL of a zoned or UTC series in UTC: a local one is
// made the same instant in UTC.
void untilInUtc(icalcomponent *c, const IcalZones &zones)
{
    icalproperty *p = first(c, ICAL_RRULE_PROPERTY);
    const auto start = startOf(c, zones);
    if (!p || !start ||
        (start->valueType != EventRecurrenceId::ValueType::Zoned &&
         start->valueType != EventRecurrenceId::ValueType::Utc))
        return;
    icalrecurrencetype r = icalproperty_get_rrule(p);
    if (icaltime_is_null_time(r.until) || icaltime_is_utc(r.until))
        return;
    if (const auto instant = SeriesMove::untilInstantOf(r, *start)) {
        r.until = SeriesMove::untilValue(*instant, *start);
        icalproperty_set_rrule(p, r);
    }
}

// The first instance the rule gives at or after `from` (DTSTART is the
// first one), within the rule's own end; nothing when it has none left
// there or cannot be walked that far.
std::optional<QDateTime> ruleInstanceFrom(const icalrecurrencetype &rule, const IcalTime &start,
                                          const QDateTime &from)
{
    if (start.toInstant() >= from)
        return start.toInstant();
    if (rule.count > 0) {
        const int before = ruleInstancesBefore(rule, start, from);
        if (before < 0 || before >= rule.count)
            return std::nullopt;
    }
    const QList<qint64> next =
        instancesFrom(rule, start, from.addSecs(-1), std::numeric_limits<qint64>::max(), 2);
    if (next.size() < 2)
        return std::nullopt;
    const QDateTime instant = QDateTime::fromSecsSinceEpoch(next[1], Qt::UTC);
    if (const auto until = SeriesMove::untilInstantOf(rule, start); until && instant > *until)
        return std::nullopt;
    return instant;
}

// The RDATE that lists the instant (its start, for a period); null: none.
icalproperty *listingDate(icalcomponent *m, const QDateTime &instant, const IcalZones &zones)
{
    for (icalproperty *p = first(m, ICAL_RDATE_PROPERTY); p;
         p = icalcomponent_get_next_property(m, ICAL_RDATE_PROPERTY))
        if (const auto t = timeOf(p, zones); t && t->toInstant() == instant)
            return p;
    return nullptr;
}

// The whole days from a's date to b's on the series' clock.
int daysBetween(const IcalTime &start, const QDateTime &a, const QDateTime &b)
{
    const icaltimetype wa = start.wallOfInstant(a);
    const icaltimetype wb = start.wallOfInstant(b);
    return int(QDate(wa.year, wa.month, wa.day).daysTo(QDate(wb.year, wb.month, wb.day)));
}

// A change to a series from an occurrence an RDATE lists and the rule does
// not give. The rule anchors on DTSTART, so the series goes on from the
// rule's next instance, moved as the occurrence moved, and the occurrence
// stays listed where the change puts it: an RDATE before DTSTART is an
// instance as any other to every reader, and DTSTART one the rule gives
// (a start off the rule is counted by some readers and not by others).
struct ListedStart {
    bool period = false;                   // the RDATE was a period
    std::optional<QDateTime> ruleInstance; // the rule's next, as it was; none: the rule ends before
    QDateTime start, end;                  // that instance as the change moves it
    int days = 0;                          // whole days the occurrence moved
};

std::optional<ListedStart> listedStart(icalcomponent *m, const icalrecurrencetype &rule,
                                       const IcalTime &start, const QDateTime &k, const Event &event,
                                       qint64 baseLength, const IcalZones &zones)
{
    icalproperty *date = listingDate(m, k, zones);
    // (A COUNT that cannot be walked to k is the caller's to refuse.)
    if (!date || (rule.count > 0 && start.toInstant() < k && ruleInstancesBefore(rule, start, k) < 0))
        return std::nullopt;
    const auto next = ruleInstanceFrom(rule, start, k);
    if (next && *next == k)
        return std::nullopt;
    ListedStart out;
    const icaldatetimeperiodtype d = icalproperty_get_rdate(date);
    out.period = icaltime_is_null_time(d.time);
    if (out.period) {
        // The occurrence lasts its period, the series' instances their own length.
        icalparameter *tzid = icalproperty_get_first_parameter(date, ICAL_TZID_PARAMETER);
        QString error;
        if (icaltime_is_null_time(d.period.end))
            baseLength = icaldurationtype_as_int(d.period.duration);
        else if (const auto e = IcalTime::fromValue(
                     d.period.end, tzid ? icalparameter_get_tzid(tzid) : nullptr, zones, &error))
            baseLength = k.secsTo(e->toInstant());
    }
    out.ruleInstance = next;
    out.days = daysBetween(start, k, event.start);
    if (!next)
        return out;
    if (event.allDay == start.isDate()) {
        // By the wall clock of the series: its hour stays its own.
        const qint64 move = IcalTime::wallSeconds(start.wallOfInstant(event.start)) -
                            IcalTime::wallSeconds(start.wallOfInstant(k));
        out.start = start.instantOfWall(IcalTime::wallFromSeconds(
            IcalTime::wallSeconds(start.wallOfInstant(*next)) + move, start.isDate()));
        out.end = instanceEnd(m, zones, start, out.start).addSecs(event.start.secsTo(event.end) - baseLength);
    } else {
        // Made all-day or timed: the change's times on the instance's day.
        out.start = QDateTime(next->toLocalTime().date().addDays(out.days), event.start.toLocalTime().time());
        out.end = out.start.addSecs(event.start.secsTo(event.end));
    }
    out.start = out.start.toLocalTime();
    out.end = std::max(out.start, out.end.toLocalTime());
    return out;
}

// The RDATE of the occurrence a change from a listed date puts where it
// wants it: date, a time of DTSTART's form; a period (whose own length
// stays) from it to end.
icalproperty *listedOccurrence(icalproperty *date, icalproperty *end)
{
    if (end) {
        icaldatetimeperiodtype d = icalproperty_get_rdate(date);
        d.period.start = d.time;
        d.period.end = icalproperty_get_rdate(end).time;
        d.period.duration = icaldurationtype_null_duration();
        d.time = icaltime_null_time();
        icalproperty_free(end);
        icalproperty_set_rdate(date, d);
        icalproperty_set_parameter(date, icalparameter_new_value(ICAL_VALUE_PERIOD));
    }
    return date;
}

// The series from `from` on moved by shift wall-clock seconds (see
// SeriesMove), where the change left the rule alone: the wanted rule is
// the series' pattern from the moved start, or the one the move writes.
// Nothing when the change made another rule; refused: it left the rule
// alone, and no series gives the instances moved so.
std::optional<SeriesMove::Moved> movedSeries(const icalrecurrencetype &oldRule, const IcalTime &start,
                                             const QDateTime &from, qint64 shift, const Event &event,
                                             bool *refused)
{
    *refused = false;
    const auto &wanted = event.recurrenceRule;
    const auto old = IcalRule::toSystemRule(oldRule, start);
    if (!wanted || !old || wanted->recurrenceEnd() != old->recurrenceEnd() || event.allDay != start.isDate())
        return std::nullopt;
    const icalrecurrencetype w = icalrecurrencetype_from_string(wanted->rfc5545Text().toUtf8().constData());
    auto moved = SeriesMove::move(start, oldRule, from, shift);
    // A single weekday, day of the month or month is the task's date's (in
    // the user's zone), no choice of the user's.
    const auto mine = patternOf(w, start, true);
    const bool alone = mine && (mine == patternOf(oldRule, start, true) ||
                                (moved && moved->rule && mine == patternOf(*moved->rule, start, true)));
    if (!alone)
        return std::nullopt;
    *refused = !moved;
    return moved;
}

const char *const NoRuleForTheMove =
    "No repeat rule gives every later occurrence moved so; the series was left as it is.";
} // namespace

QString IcalEventEditor::newUid()
{
    return QUuid::createUuid().toString(QUuid::WithoutBraces);
}

icalcomponent *IcalEventEditor::master(const QString &uid) const
{
    for (icalcomponent *c = icalcomponent_get_first_component(m_root, ICAL_VEVENT_COMPONENT); c;
         c = icalcomponent_get_next_component(m_root, ICAL_VEVENT_COMPONENT)) {
        if (uidOf(c) == uid && !first(c, ICAL_RECURRENCEID_PROPERTY))
            return c;
    }
    return nullptr;
}

QList<icalcomponent *> IcalEventEditor::overrides(const QString &uid) const
{
    QList<icalcomponent *> out;
    for (icalcomponent *c = icalcomponent_get_first_component(m_root, ICAL_VEVENT_COMPONENT); c;
         c = icalcomponent_get_next_component(m_root, ICAL_VEVENT_COMPONENT)) {
        if (uidOf(c) == uid && first(c, ICAL_RECURRENCEID_PROPERTY))
            out << c;
    }
    return out;
}

icalcomponent *IcalEventEditor::override(const QString &uid, const QDateTime &originalStart) const
{
    icalcomponent *m = master(uid);
    const auto start = m ? startOf(m, m_zones) : std::nullopt;
    // Of two revisions of it, the one the reader takes.
    icalcomponent *found = nullptr;
    for (icalcomponent *c : overrides(uid)) {
        const auto id = timeOf(first(c, ICAL_RECURRENCEID_PROPERTY), m_zones);
        if (id && (start ? id->namingInstanceOf(*start) : *id).toInstant() == originalStart &&
            (!found || IcalEventFile::isLaterRevision(c, found)))
            found = c;
    }
    return found;
}

bool IcalEventEditor::isFirstOccurrence(const Event &event) const
{
    if (!event.recurrenceId)
        return true;
    icalcomponent *m = master(event.uid);
    if (!m)
        return false;
    const auto start = startOf(m, m_zones);
    if (!start)
        return false;
    const QDateTime k = event.recurrenceId->originalStart;
    if (start->toInstant() == k)
        return true;
    // A date listed before DTSTART, and no earlier one.
    if (start->toInstant() < k || !listingDate(m, k, m_zones))
        return false;
    for (icalproperty *p = first(m, ICAL_RDATE_PROPERTY); p;
         p = icalcomponent_get_next_property(m, ICAL_RDATE_PROPERTY))
        if (const auto t = timeOf(p, m_zones); t && t->toInstant() < k)
            return false;
    return true;
}

icalcomponent *IcalEventEditor::governingRange(const QString &uid, const QDateTime &originalStart) const
{
    icalcomponent *from = nullptr;
    QDateTime fromId;
    for (icalcomponent *c : overrides(uid)) {
        icalproperty *id = first(c, ICAL_RECURRENCEID_PROPERTY);
        icalparameter *range = id ? icalproperty_get_first_parameter(id, ICAL_RANGE_PARAMETER) : nullptr;
        if (!range || icalparameter_get_range(range) != ICAL_RANGE_THISANDFUTURE)
            continue;
        const auto at = timeOf(id, m_zones);
        if (at && at->toInstant() < originalStart && (!fromId.isValid() || at->toInstant() > fromId)) {
            from = c;
            fromId = at->toInstant();
        }
    }
    return from;
}

QByteArray IcalEventEditor::takenOutText(const Event &occurrence) const
{
    if (!occurrence.recurrenceId)
        return {};
    const QDateTime original = occurrence.recurrenceId->originalStart;
    icalcomponent *own = override(occurrence.uid, original);
    if (!own)
        own = governingRange(occurrence.uid, original);
    if (!own)
        own = master(occurrence.uid);
    if (!own)
        return {};
    icalcomponent *c = icalcomponent_new_clone(own);
    // What makes it an instance of the series, and what a new event writes
    // of its own.
    for (icalproperty_kind kind :
         {ICAL_UID_PROPERTY, ICAL_RRULE_PROPERTY, ICAL_RDATE_PROPERTY, ICAL_EXDATE_PROPERTY,
          ICAL_EXRULE_PROPERTY, ICAL_RECURRENCEID_PROPERTY, ICAL_DTSTART_PROPERTY, ICAL_DTEND_PROPERTY,
          ICAL_DURATION_PROPERTY, ICAL_DTSTAMP_PROPERTY, ICAL_CREATED_PROPERTY, ICAL_LASTMODIFIED_PROPERTY,
          ICAL_SEQUENCE_PROPERTY, ICAL_XLICERROR_PROPERTY})
        removeAll(c, kind);
    // Its alarms are the event's own, carried as written and moved with it.
    while (icalcomponent *alarm = icalcomponent_get_first_component(c, ICAL_VALARM_COMPONENT)) {
        icalcomponent_remove_component(c, alarm);
        icalcomponent_free(alarm);
    }
    char *text = icalcomponent_as_ical_string_r(c);
    QByteArray out(text);
    icalmemory_free_buffer(text);
    icalcomponent_free(c);
    return out;
}

QList<QByteArray> IcalEventEditor::alarmTexts(const Event &event) const
{
    icalcomponent *c = event.recurrenceId ? override(event.uid, event.recurrenceId->originalStart) : nullptr;
    if (!c)
        c = master(event.uid);
    QList<QByteArray> out;
    if (!c)
        return out;
    for (const AlarmOf &a : alarmsOf(c, 0, m_zones)) {
        char *text = icalcomponent_as_ical_string_r(a.component);
        out << QByteArray(text);
        icalmemory_free_buffer(text);
    }
    return out;
}

IcalEventEditor::Base IcalEventEditor::valuesOf(icalcomponent *c, const QDateTime &start,
                                                const QDateTime &end, bool allDay) const
{
    auto textOf = [&](icalproperty_kind kind) {
        icalproperty *p = first(c, kind);
        return p ? text(icalvalue_get_text(icalproperty_get_value(p))) : QString();
    };
    Base base;
    base.known = true;
    base.start = start;
    base.end = end;
    base.allDay = allDay;
    base.title = textOf(ICAL_SUMMARY_PROPERTY);
    base.notes = textOf(ICAL_DESCRIPTION_PROPERTY);
    base.location = textOf(ICAL_LOCATION_PROPERTY);
    if (icalproperty *geo = first(c, ICAL_GEO_PROPERTY)) {
        const icalgeotype g = icalproperty_get_geo(geo);
        base.latitude = g.lat;
        base.longitude = g.lon;
    }
    for (const AlarmOf &a : alarmsOf(c, start.secsTo(end), m_zones))
        base.alarms << a.alarm;
    return base;
}

IcalEventEditor::Base IcalEventEditor::baseOf(icalcomponent *m, const IcalTime &start,
                                              const QDateTime &instance) const
{
    if (icalcomponent *o = override(uidOf(m), instance)) {
        if (const auto own = startOf(o, m_zones)) {
            Base base = valuesOf(o, own->toInstant(), endOf(o, *own, m_zones), own->isDate());
            // A "this and future" override's fields are the series' from
            // there on.
            icalproperty *id = first(o, ICAL_RECURRENCEID_PROPERTY);
            icalparameter *range = id ? icalproperty_get_first_parameter(id, ICAL_RANGE_PARAMETER) : nullptr;
            base.ofOverride = !range || icalparameter_get_range(range) != ICAL_RANGE_THISANDFUTURE;
            return base;
        }
    }
    return valuesOf(m, instance, instanceEnd(m, m_zones, start, instance), start.isDate());
}

unsigned IcalEventEditor::changedFields(const Base &base, const Event &event) const
{
    if (!base.known)
        return AllFields;
    unsigned fields = 0;
    if (base.title != event.title)
        fields |= Title;
    if (base.notes != event.notes)
        fields |= Notes;
    if (base.location != event.location)
        fields |= Location;
    if (base.latitude != event.latitude || base.longitude != event.longitude)
        fields |= Geo;
    if (base.alarms != event.alarms)
        fields |= Alarms;
    if (base.start != event.start || base.end != event.end || base.allDay != event.allDay)
        fields |= Times;
    return fields;
}

QList<qint64> IcalEventEditor::exceptionInstants(icalcomponent *m, const QDateTime &from) const
{
    QList<qint64> out;
    for (icalproperty *p = first(m, ICAL_EXDATE_PROPERTY); p;
         p = icalcomponent_get_next_property(m, ICAL_EXDATE_PROPERTY))
        if (const auto t = timeOf(p, m_zones); t && t->toInstant() >= from)
            out << t->toInstant().toSecsSinceEpoch();
    for (icalcomponent *o : overrides(uidOf(m)))
        if (const auto id = timeOf(first(o, ICAL_RECURRENCEID_PROPERTY), m_zones);
            id && id->toInstant() >= from)
            out << id->toInstant().toSecsSinceEpoch();
    return out;
}

void IcalEventEditor::carryOverride(icalcomponent *o, const Carry &carry, const Event &event,
                                    const IcalTime &form)
{
    const auto id = timeOf(first(o, ICAL_RECURRENCEID_PROPERTY), m_zones);
    const auto own = startOf(o, m_zones);
    if (!id || !own)
        return;
    bool changed = false;
    const qint64 was = id->toInstant().toSecsSinceEpoch();
    const qint64 now = carry.moved.value(was, was + carry.shift);
    const QDateTime instance = QDateTime::fromSecsSinceEpoch(now, Qt::UTC).toLocalTime();
    if (now != was) {
        // Another program's RANGE=THISANDFUTURE goes with the override.
        icalparameter *range = nullptr;
        if (icalproperty *p = first(o, ICAL_RECURRENCEID_PROPERTY))
            if (icalparameter *r = icalproperty_get_first_parameter(p, ICAL_RANGE_PARAMETER))
                range = icalparameter_new_clone(r);
        removeAll(o, ICAL_RECURRENCEID_PROPERTY);
        icalproperty *id = timeProperty(ICAL_RECURRENCEID_PROPERTY, instance, form.valueType, form.tzid);
        if (range)
            icalproperty_add_parameter(id, range);
        icalcomponent_add_property(o, id);
        changed = true;
    }
    bool timeChanged = false;
    const QDateTime ownStart = own->toInstant();
    const QDateTime ownEnd = endOf(o, *own, m_zones);
    // A field the override holds of its own is not the series' to change.
    const Base mine = valuesOf(o, ownStart, ownEnd, own->isDate());
    unsigned fields = carry.fields;
    if (mine.title != carry.base.title)
        fields &= ~unsigned(Title);
    if (mine.notes != carry.base.notes)
        fields &= ~unsigned(Notes);
    if (mine.location != carry.base.location)
        fields &= ~unsigned(Location);
    if (mine.latitude != carry.base.latitude || mine.longitude != carry.base.longitude)
        fields &= ~unsigned(Geo);
    if (mine.alarms != carry.base.alarms)
        fields &= ~unsigned(Alarms);
    Event wanted = event;
    if (fields & Times) {
        const qint64 length = event.start.secsTo(event.end);
        const qint64 baseLength = carry.base.start.secsTo(carry.base.end);
        const bool movedByHand = ownStart.toSecsSinceEpoch() != was || ownStart.secsTo(ownEnd) != baseLength;
        if (!movedByHand || own->isDate() != event.allDay) {
            // Where its instance now is, as long as the series' instances.
            wanted.start = instance;
            wanted.end = instance.addSecs(length);
        } else {
            // Moved by hand: as far from its instance as it was.
            wanted.start = instance.addSecs(ownStart.toSecsSinceEpoch() - was);
            wanted.end = wanted.start.addSecs(ownStart.secsTo(ownEnd) + length - baseLength);
        }
        if (wanted.start == ownStart && wanted.end == ownEnd && own->isDate() == event.allDay)
            fields &= ~unsigned(Times);
    }
    changed |= applyFields(o, wanted, &timeChanged, fields);
    if (changed)
        touch(o, timeChanged);
}

icalproperty *IcalEventEditor::carriedDate(icalproperty *p, const Carry &carry, const IcalTime &form)
{
    const auto t = timeOf(p, m_zones);
    // A period stays as listed (its end would be lost).
    if (!t ||
        (icalproperty_isa(p) == ICAL_RDATE_PROPERTY && icaltime_is_null_time(icalproperty_get_rdate(p).time)))
        return nullptr;
    const qint64 was = t->toInstant().toSecsSinceEpoch();
    const qint64 now = carry.moved.value(was, was + carry.shift);
    if (now == was)
        return nullptr;
    const QDateTime instant = QDateTime::fromSecsSinceEpoch(now, Qt::UTC).toLocalTime();
    // A whole excluded day stays a day.
    if (t->isDate())
        return timeProperty(icalproperty_isa(p), instant, EventRecurrenceId::ValueType::Date, QString());
    return timeProperty(icalproperty_isa(p), instant, form.valueType, form.tzid);
}

void IcalEventEditor::ensureTimeZone(const QString &tzid)
{
    for (icalcomponent *c = icalcomponent_get_first_component(m_root, ICAL_VTIMEZONE_COMPONENT); c;
         c = icalcomponent_get_next_component(m_root, ICAL_VTIMEZONE_COMPONENT)) {
        if (icalproperty *p = first(c, ICAL_TZID_PROPERTY); p && text(icalproperty_get_tzid(p)) == tzid)
            return;
    }
    icaltimezone *zone = builtinZone(tzid);
    if (!zone)
        return;
    icalcomponent *vtimezone = icalcomponent_new_clone(icaltimezone_get_component(zone));
    if (icalproperty *p = first(vtimezone, ICAL_TZID_PROPERTY))
        icalproperty_set_tzid(p, tzid.toUtf8().constData());
    icalcomponent_add_component(m_root, vtimezone);
    m_zones.insert(tzid.toUtf8().constData(), zone);
}

namespace
{
// libical's value setters take no year past 3000 and write such a time as
// 00000000T000000, which no reader takes back: the event would lose its
// date. Its reader keeps any four-digit year, so such a time is made from
// its text.
icalvalue *timeValue(const icaltimetype &t)
{
    if (icaltime_is_valid_time(t) || t.year < 1 || t.year > 9999)
        return t.is_date ? icalvalue_new_date(t) : icalvalue_new_datetime(t);
    char text[32];
    if (t.is_date)
        std::snprintf(text, sizeof text, "%04d%02d%02d", t.year, t.month, t.day);
    else
        std::snprintf(text, sizeof text, "%04d%02d%02dT%02d%02d%02d%s", t.year, t.month, t.day, t.hour,
                      t.minute, t.second, icaltime_is_utc(t) ? "Z" : "");
    return icalvalue_new_from_string(t.is_date ? ICAL_DATE_VALUE : ICAL_DATETIME_VALUE, text);
}
} // namespace

icalproperty *IcalEventEditor::timeProperty(icalproperty_kind kind, const QDateTime &instant,
                                            EventRecurrenceId::ValueType form, const QString &tzid)
{
    IcalTime value;
    value.valueType = form;
    value.tzid = tzid;
    if (form == EventRecurrenceId::ValueType::Zoned) {
        ensureTimeZone(tzid);
        value.zone = m_zones.find(tzid.toUtf8().constData());
        if (!value.zone)
            value.zone = builtinZone(tzid);
    } else if (form == EventRecurrenceId::ValueType::Utc) {
        value.zone = icaltimezone_get_utc_timezone();
    }
    icaltimetype t = value.wallOfInstant(instant);
    icalproperty *p = icalproperty_new(kind);
    if (form == EventRecurrenceId::ValueType::Date) {
        t.is_date = 1;
        icalproperty_set_value(p, timeValue(t));
        icalproperty_add_parameter(p, icalparameter_new_value(ICAL_VALUE_DATE));
        return p;
    }
    if (form == EventRecurrenceId::ValueType::Utc)
        t.zone = icaltimezone_get_utc_timezone();
    icalproperty_set_value(p, timeValue(t));
    if (form == EventRecurrenceId::ValueType::Zoned)
        icalproperty_add_parameter(p, icalparameter_new_tzid(tzid.toUtf8().constData()));
    return p;
}

void IcalEventEditor::setTimes(icalcomponent *vevent, const QDateTime &start, const QDateTime &end,
                               bool allDay, EventRecurrenceId::ValueType form, const QString &zone)
{
    removeAll(vevent, ICAL_DTSTART_PROPERTY);
    removeAll(vevent, ICAL_DTEND_PROPERTY);
    removeAll(vevent, ICAL_DURATION_PROPERTY);
    const QString tzid = zone.isEmpty() ? systemZoneId() : zone;
    icalcomponent_add_property(vevent, timeProperty(ICAL_DTSTART_PROPERTY, start, form, tzid));
    if (allDay) {
        // A day that ends at 23:59:59 ends at the next midnight.
        QDate endDate = end.time() == QTime(0, 0) ? end.date() : end.date().addDays(1);
        if (endDate <= start.date())
            endDate = start.date().addDays(1);
        icalcomponent_add_property(
            vevent, timeProperty(ICAL_DTEND_PROPERTY, QDateTime(endDate, QTime(0, 0)), form, tzid));
    } else {
        icalcomponent_add_property(vevent,
                                   timeProperty(ICAL_DTEND_PROPERTY, std::max(start, end), form, tzid));
    }
}

bool IcalEventEditor::applyFields(icalcomponent *vevent, const Event &event, bool *timeChanged,
                                  unsigned fields)
{
    bool changed = false;
    if (fields & Title)
        changed |= setText(vevent, ICAL_SUMMARY_PROPERTY, event.title);
    if (fields & Notes)
        changed |= setText(vevent, ICAL_DESCRIPTION_PROPERTY, event.notes);
    if (fields & Location)
        changed |= setText(vevent, ICAL_LOCATION_PROPERTY, event.location);

    icalproperty *geo = first(vevent, ICAL_GEO_PROPERTY);
    const icalgeotype current = geo ? icalproperty_get_geo(geo) : icalgeotype{0, 0};
    if ((fields & Geo) && (current.lat != event.latitude || current.lon != event.longitude)) {
        removeAll(vevent, ICAL_GEO_PROPERTY);
        if (event.latitude != 0 || event.longitude != 0)
            icalcomponent_add_property(vevent,
                                       icalproperty_new_geo(icalgeotype{event.latitude, event.longitude}));
        changed = true;
    }

    const auto start = startOf(vevent, m_zones);
    const QDateTime end = start ? endOf(vevent, *start, m_zones) : QDateTime();

    // Alarms: the wanted list in order, reusing the components that match so
    // that other programs' alarms keep what they hold.
    const QList<AlarmOf> alarms =
        start ? alarmsOf(vevent, start->toInstant().secsTo(end), m_zones) : QList<AlarmOf>();
    QList<EventAlarm> currentAlarms;
    for (const AlarmOf &a : alarms)
        currentAlarms << a.alarm;
    if ((fields & Alarms) && currentAlarms != event.alarms) {
        QList<AlarmOf> unused = alarms;
        QList<icalcomponent *> ordered;
        for (qsizetype i = 0; i < event.alarms.size(); ++i) {
            const EventAlarm &wanted = event.alarms.at(i);
            const auto match = std::find_if(unused.begin(), unused.end(),
                                            [&](const AlarmOf &a) { return a.alarm == wanted; });
            const auto atPlace =
                i < alarms.size()
                    ? std::find_if(unused.begin(), unused.end(),
                                   [&](const AlarmOf &a) { return a.component == alarms[i].component; })
                    : unused.end();
            if (match != unused.end()) {
                ordered << match->component;
                unused.erase(match);
            } else if (atPlace != unused.end()) {
                // The alarm in its place, rung at another time.
                retime(atPlace->component, wanted, event.start.secsTo(event.end));
                ordered << atPlace->component;
                unused.erase(atPlace);
            } else {
                ordered << newAlarm(wanted, event.title, event.start.secsTo(event.end));
            }
        }
        for (const AlarmOf &a : alarms)
            icalcomponent_remove_component(vevent, a.component);
        for (const AlarmOf &a : unused)
            icalcomponent_free(a.component);
        for (icalcomponent *c : ordered)
            icalcomponent_add_component(vevent, c);
        changed = true;
    }

    if ((fields & Times) && (!start || start->toInstant() != event.start || start->isDate() != event.allDay ||
                             end != event.end)) {
        setTimes(vevent, event.start, event.end, event.allDay, formFor(event.allDay, start));
        *timeChanged = true;
        changed = true;
    }
    return changed;
}

bool IcalEventEditor::applyRule(icalcomponent *vevent,
                                const std::shared_ptr<const SystemRecurrenceRule> &rule)
{
    const auto start = startOf(vevent, m_zones);
    if (!start)
        return false;
    icalproperty *rrule = first(vevent, ICAL_RRULE_PROPERTY);
    const auto current = rrule ? IcalRule::toSystemRule(icalproperty_get_rrule(rrule), *start) : std::nullopt;
    if ((!rule && !rrule) || (rule && current && *rule == *current))
        return false;
    // A rule no event can carry (every few hours, minutes or seconds): the
    // event's "no rule" says nothing of it, it stays as written.
    if (!rule && rrule && !current)
        return false;
    removeAll(vevent, ICAL_RRULE_PROPERTY);
    if (rule) {
        icalrecurrencetype r = icalrecurrencetype_from_string(rule->rfc5545Text().toUtf8().constData());
        if (rule->recurrenceEnd() && rule->recurrenceEnd()->hasEndDate() &&
            start->valueType != EventRecurrenceId::ValueType::Zoned &&
            start->valueType != EventRecurrenceId::ValueType::Utc) {
            // A date or floating series ends by a date or a floating time.
            icaltimetype until = start->wallOfInstant(rule->recurrenceEnd()->endDate());
            until.is_date = start->isDate() ? 1 : 0;
            r.until = until;
        }
        icalcomponent_add_property(vevent, icalproperty_new_rrule(r));
    }
    return true;
}

namespace
{
// The property an X-LIC-ERROR stands for, where libical dropped the whole
// line for a value it could not read ("... in DTSTAMP property. Removing
// entire property: ..."); empty for any other error.
QByteArray droppedPropertyOf(icalproperty *error)
{
    const QByteArray message(icalproperty_get_xlicerror(error) ? icalproperty_get_xlicerror(error) : "");
    const qsizetype end = message.indexOf(" property. Removing entire property");
    const qsizetype in = end < 0 ? -1 : message.lastIndexOf(" in ", end);
    return in < 0 ? QByteArray() : message.mid(in + 4, end - in - 4).trimmed().toUpper();
}

// An event holds each of these once (RFC 5545 3.6.1): one written anew
// stands in place of a line of the same name libical could not read,
// which is kept as written only while nothing replaces it.
void dropReplacedUnreadLines(icalcomponent *vevent)
{
    static const icalproperty_kind once[] = {
        ICAL_DTSTAMP_PROPERTY,   ICAL_UID_PROPERTY,          ICAL_CLASS_PROPERTY,
        ICAL_CREATED_PROPERTY,   ICAL_DESCRIPTION_PROPERTY,  ICAL_DTSTART_PROPERTY,
        ICAL_GEO_PROPERTY,       ICAL_LASTMODIFIED_PROPERTY, ICAL_LOCATION_PROPERTY,
        ICAL_ORGANIZER_PROPERTY, ICAL_PRIORITY_PROPERTY,     ICAL_SEQUENCE_PROPERTY,
        ICAL_STATUS_PROPERTY,    ICAL_SUMMARY_PROPERTY,      ICAL_TRANSP_PROPERTY,
        ICAL_URL_PROPERTY,       ICAL_RECURRENCEID_PROPERTY, ICAL_RRULE_PROPERTY,
        ICAL_DTEND_PROPERTY,     ICAL_DURATION_PROPERTY};
    // Gathered first: a look-up restarts the component's one iterator.
    QList<icalproperty *> errors;
    for (icalproperty *e = first(vevent, ICAL_XLICERROR_PROPERTY); e;
         e = icalcomponent_get_next_property(vevent, ICAL_XLICERROR_PROPERTY))
        errors << e;
    QList<icalproperty *> replaced;
    for (icalproperty *e : errors) {
        const QByteArray name = droppedPropertyOf(e);
        if (name.isEmpty())
            continue;
        const icalproperty_kind kind = icalproperty_string_to_kind(name.constData());
        if (std::find(std::begin(once), std::end(once), kind) != std::end(once) && first(vevent, kind))
            replaced << e;
    }
    for (icalproperty *e : replaced) {
        icalcomponent_remove_property(vevent, e);
        icalproperty_free(e);
    }
}
} // namespace

void IcalEventEditor::touch(icalcomponent *vevent, bool bumpSequence)
{
    const icaltimetype now = utcNow();
    if (icalproperty *p = first(vevent, ICAL_LASTMODIFIED_PROPERTY))
        icalproperty_set_lastmodified(p, now);
    else
        icalcomponent_add_property(vevent, icalproperty_new_lastmodified(now));
    if (icalproperty *p = first(vevent, ICAL_DTSTAMP_PROPERTY))
        icalproperty_set_dtstamp(p, now);
    else
        icalcomponent_add_property(vevent, icalproperty_new_dtstamp(now));
    if (bumpSequence) {
        if (icalproperty *p = first(vevent, ICAL_SEQUENCE_PROPERTY))
            icalproperty_set_sequence(p, icalproperty_get_sequence(p) + 1);
        else
            icalcomponent_add_property(vevent, icalproperty_new_sequence(1));
    }
    dropReplacedUnreadLines(vevent);
}

icalcomponent *IcalEventEditor::newFile(Event &event)
{
    icalcomponent *root = icalcomponent_new(ICAL_VCALENDAR_COMPONENT);
    icalcomponent_add_property(root, icalproperty_new_version("2.0"));
    icalcomponent_add_property(root, icalproperty_new_prodid(productId().toUtf8().constData()));
    IcalEventEditor editor(root);
    event.uid = newUid();
    // An occurrence taken out of its series keeps what the series held.
    icalcomponent *vevent = event.takenOutText.isEmpty()
                                ? nullptr
                                : icalcomponent_new_from_string(event.takenOutText.constData());
    if (vevent && icalcomponent_isa(vevent) != ICAL_VEVENT_COMPONENT) {
        icalcomponent_free(vevent);
        vevent = nullptr;
    }
    if (!vevent)
        vevent = icalcomponent_new(ICAL_VEVENT_COMPONENT);
    icalcomponent_add_property(vevent, icalproperty_new_uid(event.uid.toUtf8().constData()));
    icalcomponent_add_property(vevent, icalproperty_new_created(utcNow()));
    icalcomponent_add_property(vevent, icalproperty_new_sequence(0));
    icalcomponent_add_component(root, vevent);
    bool timeChanged = false;
    editor.applyFields(vevent, event, &timeChanged);
    editor.applyRule(vevent, event.recurrenceRule);
    editor.touch(vevent, false);
    return root;
}

bool IcalEventEditor::saveSeries(const Event &event, QString *error)
{
    icalcomponent *m = master(event.uid);
    if (!m) {
        *error = QStringLiteral("The event is no longer in its file.");
        return false;
    }
    const auto oldStart = startOf(m, m_zones);
    const auto oldRule = ruleOf(m);
    const QDateTime k = event.recurrenceId ? event.recurrenceId->originalStart
                        : oldStart         ? oldStart->toInstant()
                                           : QDateTime();
    // The occurrence as the user saw it, before its override goes: the
    // fields the change changed are the ones that reach the overrides.
    Carry carry;
    if (oldStart) {
        carry.base = baseOf(m, *oldStart, k);
        // A save of the whole series (no occurrence named) leaves them as they are.
        carry.fields = event.recurrenceId ? changedFields(carry.base, event) : 0;
    }
    // The series' first occurrence is a date listed before DTSTART, the
    // rule left as it was: DTSTART moves as the occurrence moved, which
    // stays listed (see listedStart).
    std::optional<ListedStart> listed =
        event.recurrenceId && oldRule && oldStart
            ? listedStart(m, *oldRule, *oldStart, k, event, carry.base.start.secsTo(carry.base.end), m_zones)
            : std::nullopt;
    // The occurrence moved, the rule left alone: the series moves with it.
    const qint64 shift = oldStart ? SeriesMove::wallShift(*oldStart, k, event.start) : 0;
    std::optional<SeriesMove::Moved> moved;
    bool refused = false;
    if (listed && listed->ruleInstance)
        moved = movedSeries(*oldRule, *oldStart, *listed->ruleInstance, shift, event, &refused);
    else if (!listed && oldRule && oldStart && event.start != k)
        moved = movedSeries(*oldRule, *oldStart, k, shift, event, &refused);
    if (refused) {
        m_refused = true;
        *error = QString::fromUtf8(NoRuleForTheMove);
        return false;
    }
    if (listed && !moved)
        listed.reset();
    if (event.recurrenceId) {
        // The series is written from this occurrence: its override goes
        // (every revision of it).
        while (icalcomponent *o = override(event.uid, event.recurrenceId->originalStart)) {
            icalcomponent_remove_component(m_root, o);
            icalcomponent_free(o);
        }
    }
    const unsigned fields = event.recurrenceId && carry.base.ofOverride ? carry.fields : AllFields;
    bool timeChanged = false;
    if (moved) {
        const QDateTime from = listed ? *listed->ruleInstance : k;
        bool changed = applyFields(m, event, &timeChanged, fields & ~unsigned(Times));
        const qint64 length = listed ? listed->start.secsTo(listed->end) : event.start.secsTo(event.end);
        changed |= placeMoved(m, *moved, *oldStart, length, event.allDay);
        carry.shift = from.secsTo(oldStart->withWall(moved->start).toInstant());
        mapExceptions(m, carry, *oldStart, from, shift);
        // The listed occurrence goes where the change put it.
        if (listed)
            carry.moved.insert(k.toSecsSinceEpoch(), event.start.toSecsSinceEpoch());
        for (icalcomponent *o : overrides(event.uid))
            carryOverride(o, carry, event, *oldStart);
        icalproperty *listedDate = listed && (event.start != k || event.end != carry.base.end)
                                       ? listingDate(m, k, m_zones)
                                       : nullptr;
        if (listedDate) {
            icalcomponent_remove_property(m, listedDate);
            icalproperty_free(listedDate);
        }
        carryDates(m, carry, *oldStart);
        if (listedDate)
            icalcomponent_add_property(
                m, listedOccurrence(
                       timeProperty(ICAL_RDATE_PROPERTY, event.start, oldStart->valueType, oldStart->tzid),
                       listed->period && !oldStart->isDate()
                           ? timeProperty(ICAL_RDATE_PROPERTY, event.end, oldStart->valueType, oldStart->tzid)
                           : nullptr));
        addMovedDates(m, *moved, *oldStart);
        if (changed)
            touch(m, true);
        return true;
    }
    const bool changed = applyFields(m, event, &timeChanged, fields);
    const bool ruleChanged = applyRule(m, event.recurrenceRule);
    untilInUtc(m, m_zones);
    const auto newStart = startOf(m, m_zones);
    const auto newRule = ruleOf(m);
    const bool timeOfDayChanged =
        !oldStart || oldStart->isDate() != event.allDay || oldStart->toInstant().time() != event.start.time();
    if (oldRule && oldStart && newRule && newStart && samePattern(*oldRule, *oldStart, *newRule, *newStart)) {
        // The same instances (made all-day or timed, perhaps): the
        // exceptions go with them.
        carry.shift = k.secsTo(newStart->toInstant());
        carry.fields &= ~unsigned(Times) | (timeChanged ? unsigned(Times) : 0u);
        for (icalcomponent *o : overrides(event.uid))
            carryOverride(o, carry, event, *newStart);
        carryDates(m, carry, *newStart);
    } else if (oldRule && (ruleChanged || timeOfDayChanged)) {
        // Another rule: overrides and exceptions name instances it may not have.
        for (icalcomponent *o : overrides(event.uid)) {
            icalcomponent_remove_component(m_root, o);
            icalcomponent_free(o);
        }
        removeAll(m, ICAL_EXDATE_PROPERTY);
    }
    if (changed || ruleChanged)
        touch(m, timeChanged || ruleChanged);
    return true;
}

bool IcalEventEditor::placeMoved(icalcomponent *vevent, const SeriesMove::Moved &moved, const IcalTime &form,
                                 qint64 length, bool allDay)
{
    const auto was = startOf(vevent, m_zones);
    const QString wasRule = [&] {
        icalproperty *p = first(vevent, ICAL_RRULE_PROPERTY);
        return p ? QString::fromUtf8(icalproperty_get_value_as_string(p)) : QString();
    }();
    const QDateTime start = form.withWall(moved.start).toInstant().toLocalTime();
    const QDateTime wasEnd = was ? endOf(vevent, *was, m_zones) : QDateTime();
    // In the series' own zone and form, wherever the user is.
    setTimes(vevent, start, start.addSecs(length), allDay, form.valueType, form.tzid);
    removeAll(vevent, ICAL_RRULE_PROPERTY);
    if (moved.rule)
        icalcomponent_add_property(vevent, icalproperty_new_rrule(*moved.rule));
    icalproperty *p = first(vevent, ICAL_RRULE_PROPERTY);
    const QString nowRule = p ? QString::fromUtf8(icalproperty_get_value_as_string(p)) : QString();
    return !was || was->toInstant() != start || wasEnd != endOf(vevent, *was, m_zones) ||
           wasRule != nowRule || !moved.dates.isEmpty();
}

void IcalEventEditor::addMovedDates(icalcomponent *vevent, const SeriesMove::Moved &moved,
                                    const IcalTime &form)
{
    for (const icaltimetype &wall : moved.dates)
        icalcomponent_add_property(vevent, timeProperty(ICAL_RDATE_PROPERTY, form.withWall(wall).toInstant(),
                                                        form.valueType, form.tzid));
}

void IcalEventEditor::mapExceptions(icalcomponent *m, Carry &carry, const IcalTime &start,
                                    const QDateTime &from, qint64 shift) const
{
    QList<qint64> instants = exceptionInstants(m, from);
    for (icalproperty *p = first(m, ICAL_RDATE_PROPERTY); p;
         p = icalcomponent_get_next_property(m, ICAL_RDATE_PROPERTY))
        if (const auto t = timeOf(p, m_zones); t && t->toInstant() >= from)
            instants << t->toInstant().toSecsSinceEpoch();
    for (qint64 was : std::as_const(instants))
        carry.moved.insert(
            was,
            SeriesMove::moved(start, QDateTime::fromSecsSinceEpoch(was, Qt::UTC), shift).toSecsSinceEpoch());
}

void IcalEventEditor::carryDates(icalcomponent *vevent, const Carry &carry, const IcalTime &form)
{
    QList<icalproperty *> dates;
    for (icalproperty_kind kind : {ICAL_EXDATE_PROPERTY, ICAL_RDATE_PROPERTY})
        for (icalproperty *p = first(vevent, kind); p; p = icalcomponent_get_next_property(vevent, kind))
            dates << p;
    for (icalproperty *p : dates) {
        if (icalproperty *moved = carriedDate(p, carry, form)) {
            icalcomponent_remove_property(vevent, p);
            icalproperty_free(p);
            icalcomponent_add_property(vevent, moved);
        }
    }
}

bool IcalEventEditor::saveOccurrence(const Event &event, QString *error)
{
    const QDateTime original = event.recurrenceId->originalStart;
    icalcomponent *o = override(event.uid, original);
    bool created = false;
    if (!o) {
        icalcomponent *m = master(event.uid);
        const auto start = m ? startOf(m, m_zones) : std::nullopt;
        if (!m || !start) {
            *error = QStringLiteral("The event is no longer in its file.");
            return false;
        }
        // An instance a "this and future" override of another program
        // governs starts as that override has it.
        icalcomponent *from = m;
        QDateTime fromId;
        for (icalcomponent *c : overrides(event.uid)) {
            icalproperty *id = first(c, ICAL_RECURRENCEID_PROPERTY);
            icalparameter *range = id ? icalproperty_get_first_parameter(id, ICAL_RANGE_PARAMETER) : nullptr;
            if (!range || icalparameter_get_range(range) != ICAL_RANGE_THISANDFUTURE)
                continue;
            const auto at = timeOf(id, m_zones);
            if (at && at->toInstant() < original && (!fromId.isValid() || at->toInstant() > fromId)) {
                from = c;
                fromId = at->toInstant();
            }
        }
        o = icalcomponent_new_clone(from);
        removeAll(o, ICAL_RRULE_PROPERTY);
        removeAll(o, ICAL_RDATE_PROPERTY);
        removeAll(o, ICAL_EXDATE_PROPERTY);
        removeAll(o, ICAL_RECURRENCEID_PROPERTY);
        icalcomponent_add_property(
            o, timeProperty(ICAL_RECURRENCEID_PROPERTY, original, start->valueType, start->tzid));
        // The instance as the series has it, so that only real changes count.
        const QDateTime end = instanceEnd(m, m_zones, *start, original);
        removeAll(o, ICAL_DTSTART_PROPERTY);
        removeAll(o, ICAL_DTEND_PROPERTY);
        removeAll(o, ICAL_DURATION_PROPERTY);
        icalcomponent_add_property(
            o, timeProperty(ICAL_DTSTART_PROPERTY, original, start->valueType, start->tzid));
        icalcomponent_add_property(o, timeProperty(ICAL_DTEND_PROPERTY, end, start->valueType, start->tzid));
        icalcomponent_add_component(m_root, o);
        created = true;
    }
    bool timeChanged = false;
    const bool changed = applyFields(o, event, &timeChanged);
    if (changed || created)
        touch(o, timeChanged);
    return true;
}

int IcalEventEditor::endSeriesBefore(icalcomponent *m, const QDateTime &k)
{
    const auto start = startOf(m, m_zones);
    int used = 0;
    if (start && start->toInstant() >= k) {
        // Every instance of the rule lies from k on (k is a date listed
        // before DTSTART): the series keeps the dates listed before k, the
        // first of them its start.
        icalproperty *earliest = nullptr;
        QDateTime at;
        for (icalproperty *p = first(m, ICAL_RDATE_PROPERTY); p;
             p = icalcomponent_get_next_property(m, ICAL_RDATE_PROPERTY))
            if (const auto t = timeOf(p, m_zones);
                t && t->toInstant() < k && (!earliest || t->toInstant() < at)) {
                earliest = p;
                at = t->toInstant();
            }
        if (!earliest)
            return -1;
        const icaldatetimeperiodtype d = icalproperty_get_rdate(earliest);
        QDateTime end = instanceEnd(m, m_zones, *start, at);
        if (icaltime_is_null_time(d.time)) {
            // A period: its own end.
            icalparameter *tzid = icalproperty_get_first_parameter(earliest, ICAL_TZID_PARAMETER);
            QString error;
            if (icaltime_is_null_time(d.period.end))
                end = at.addSecs(icaldurationtype_as_int(d.period.duration));
            else if (const auto e = IcalTime::fromValue(
                         d.period.end, tzid ? icalparameter_get_tzid(tzid) : nullptr, m_zones, &error))
                end = e->toInstant();
        }
        removeAll(m, ICAL_RRULE_PROPERTY);
        removeAll(m, ICAL_DTSTART_PROPERTY);
        removeAll(m, ICAL_DTEND_PROPERTY);
        removeAll(m, ICAL_DURATION_PROPERTY);
        icalcomponent_remove_property(m, earliest);
        icalproperty_free(earliest);
        icalcomponent_add_property(m, timeProperty(ICAL_DTSTART_PROPERTY, at, start->valueType, start->tzid));
        icalcomponent_add_property(m, timeProperty(ICAL_DTEND_PROPERTY, end, start->valueType, start->tzid));
    }
    if (icalproperty *rrule = first(m, ICAL_RRULE_PROPERTY); rrule && start) {
        icalrecurrencetype r = icalproperty_get_rrule(rrule);
        if (r.count > 0) {
            used = ruleInstancesBefore(r, *start, k);
            if (used < 0)
                return -1;
            r.count = used;
        } else {
            const QDateTime last = k.addSecs(-1);
            icaltimetype until;
            switch (start->valueType) {
            case EventRecurrenceId::ValueType::Date:
                // The date before the instance's.
                until = icaltime_null_time();
                {
                    const icaltimetype day = start->wallOfInstant(k);
                    const QDate previous = QDate(day.year, day.month, day.day).addDays(-1);
                    until.year = previous.year();
                    until.month = previous.month();
                    until.day = previous.day();
                }
                until.is_date = 1;
                break;
            case EventRecurrenceId::ValueType::Floating:
                until = start->wallOfInstant(last);
                until.zone = nullptr;
                break;
            default:
                until = icaltime_from_timet_with_zone(time_t(last.toSecsSinceEpoch()), 0,
                                                      icaltimezone_get_utc_timezone());
            }
            r.until = until;
        }
        icalproperty_set_rrule(rrule, r);
    }
    for (icalproperty_kind kind : {ICAL_EXDATE_PROPERTY, ICAL_RDATE_PROPERTY}) {
        QList<icalproperty *> gone;
        for (icalproperty *p = first(m, kind); p; p = icalcomponent_get_next_property(m, kind)) {
            const auto t = timeOf(p, m_zones);
            if (t && t->toInstant() >= k)
                gone << p;
        }
        for (icalproperty *p : gone) {
            icalcomponent_remove_property(m, p);
            icalproperty_free(p);
        }
    }
    for (icalcomponent *o : overrides(uidOf(m))) {
        const auto id = timeOf(first(o, ICAL_RECURRENCEID_PROPERTY), m_zones);
        if (id && id->toInstant() >= k) {
            icalcomponent_remove_component(m_root, o);
            icalcomponent_free(o);
        }
    }
    return used;
}

icalcomponent *IcalEventEditor::splitSeries(Event &event, QString *error, const QString &uidOfNew)
{
    icalcomponent *m = master(event.uid);
    const auto start = m ? startOf(m, m_zones) : std::nullopt;
    if (!m || !start) {
        *error = QStringLiteral("The event is no longer in its file.");
        return nullptr;
    }
    const QDateTime k = event.recurrenceId->originalStart;
    const std::optional<icalrecurrencetype> oldRule = ruleOf(m);
    const auto oldSystemRule = oldRule ? IcalRule::toSystemRule(*oldRule, *start) : std::nullopt;
    // The occurrence as the user saw it: the fields the change changed are
    // the ones that reach the overrides that go with the new series.
    Carry carry;
    carry.base = baseOf(m, *start, k);
    carry.fields = changedFields(carry.base, event);
    const auto &wanted = event.recurrenceRule;
    // A rule no event can carry (finer than a day) goes on as written.
    const bool beyondEvents = !wanted && oldRule && !oldSystemRule;
    // An occurrence only an RDATE lists, the series' rule left as it was:
    // the rule goes on from its next instance (see listedStart).
    std::optional<ListedStart> listed =
        oldRule ? listedStart(m, *oldRule, *start, k, event, carry.base.start.secsTo(carry.base.end), m_zones)
                : std::nullopt;
    // The occurrence moved, the rule left alone: the later ones move with it.
    const qint64 shift = SeriesMove::wallShift(*start, k, event.start);
    std::optional<SeriesMove::Moved> moved;
    bool refused = false;
    auto moveFrom = [&](const QDateTime &from) {
        if (beyondEvents) {
            moved = SeriesMove::move(*start, *oldRule, from, shift);
            refused = !moved;
        } else {
            moved = movedSeries(*oldRule, *start, from, shift, event, &refused);
        }
    };
    if (listed && listed->ruleInstance)
        moveFrom(*listed->ruleInstance);
    else if (!listed && oldRule && event.start != k)
        moveFrom(k);
    if (refused) {
        m_refused = true;
        *error = QString::fromUtf8(NoRuleForTheMove);
        return nullptr;
    }
    if (listed &&
        (listed->ruleInstance
             ? !moved
             : !beyondEvents && !(wanted && samePattern(*oldRule, *start,
                                                        icalrecurrencetype_from_string(
                                                            wanted->rfc5545Text().toUtf8().constData()),
                                                        *start))))
        listed.reset();
    // The instance the new series' rule goes on from, as it was.
    const QDateTime from = listed && listed->ruleInstance ? *listed->ruleInstance : k;
    if (moved)
        mapExceptions(m, carry, *start, from, shift);

    icalcomponent *root = icalcomponent_new(ICAL_VCALENDAR_COMPONENT);
    icalcomponent_add_property(root, icalproperty_new_version("2.0"));
    icalcomponent_add_property(root, icalproperty_new_prodid(productId().toUtf8().constData()));
    for (icalcomponent *z = icalcomponent_get_first_component(m_root, ICAL_VTIMEZONE_COMPONENT); z;
         z = icalcomponent_get_next_component(m_root, ICAL_VTIMEZONE_COMPONENT))
        icalcomponent_add_component(root, icalcomponent_new_clone(z));
    IcalEventEditor editor(root);

    icalcomponent *next = icalcomponent_new_clone(m);
    // The exceptions from k on go with the new series (the one at k is the
    // occurrence the change starts from).
    // An RDATE of k itself goes too: the new series' DTSTART stands for it.
    QList<icalproperty *> dates;
    for (icalproperty_kind kind : {ICAL_EXDATE_PROPERTY, ICAL_RDATE_PROPERTY})
        for (icalproperty *p = first(next, kind); p; p = icalcomponent_get_next_property(next, kind))
            if (const auto t = timeOf(p, m_zones);
                !t || t->toInstant() < k || (kind == ICAL_RDATE_PROPERTY && t->toInstant() == k))
                dates << p;
    for (icalproperty *p : dates) {
        icalcomponent_remove_property(next, p);
        icalproperty_free(p);
    }
    QList<icalcomponent *> laterOverrides;
    for (icalcomponent *o : overrides(event.uid)) {
        const auto id = timeOf(first(o, ICAL_RECURRENCEID_PROPERTY), m_zones);
        // The one at k too when the change names the instance and not
        // the override: it stays where another program moved it.
        if (id && (id->toInstant() > k || (id->toInstant() == k && !event.isDetached)))
            laterOverrides << icalcomponent_new_clone(o);
    }
    // The change names the override itself (its occurrence moved by a
    // drag): what it holds of its own stays on that occurrence.
    icalcomponent *own = event.isDetached && carry.base.ofOverride ? override(event.uid, k) : nullptr;
    own = own ? icalcomponent_new_clone(own) : nullptr;
    removeAll(next, ICAL_RECURRENCEID_PROPERTY);
    removeAll(next, ICAL_UID_PROPERTY);
    removeAll(next, ICAL_SEQUENCE_PROPERTY);
    // Lines libical could not read stay in the file they were written in.
    removeAll(next, ICAL_XLICERROR_PROPERTY);
    for (icalcomponent *o : laterOverrides)
        removeAll(o, ICAL_XLICERROR_PROPERTY);
    const QString uid = uidOfNew.isEmpty() ? newUid() : uidOfNew;
    icalcomponent_add_property(next, icalproperty_new_uid(uid.toUtf8().constData()));
    icalcomponent_add_property(next, icalproperty_new_sequence(0));
    // The instance as it was, so that only the event's changes are applied.
    removeAll(next, ICAL_DTSTART_PROPERTY);
    removeAll(next, ICAL_DTEND_PROPERTY);
    removeAll(next, ICAL_DURATION_PROPERTY);
    icalcomponent_add_component(root, next);
    icalcomponent_add_property(
        next, editor.timeProperty(ICAL_DTSTART_PROPERTY, from, start->valueType, start->tzid));
    icalcomponent_add_property(next,
                               editor.timeProperty(ICAL_DTEND_PROPERTY, instanceEnd(m, m_zones, *start, from),
                                                   start->valueType, start->tzid));

    const int used = endSeriesBefore(m, k);
    if (used < 0) {
        for (icalcomponent *o : laterOverrides)
            icalcomponent_free(o);
        if (own)
            icalcomponent_free(own);
        icalcomponent_free(root);
        *error = QStringLiteral("The series counts more occurrences than can be walked.");
        return nullptr;
    }
    touch(m, true);

    bool timeChanged = false;
    const unsigned fields = carry.base.ofOverride ? carry.fields : AllFields;
    auto adopt = [&](icalcomponent *o) {
        removeAll(o, ICAL_UID_PROPERTY);
        icalcomponent_add_property(o, icalproperty_new_uid(uid.toUtf8().constData()));
        icalcomponent_add_component(root, o);
    };
    std::optional<IcalTime> newStart;
    std::optional<icalrecurrencetype> newRule;
    if (moved) {
        // In the series' own zone, its rule moved with its instances: the
        // exceptions and overrides go with theirs.
        editor.applyFields(next, event, &timeChanged, fields & ~unsigned(Times));
        const qint64 length = listed ? listed->start.secsTo(listed->end) : event.start.secsTo(event.end);
        editor.placeMoved(next, *moved, *start, length, event.allDay);
        carry.shift = from.secsTo(start->withWall(moved->start).toInstant());
        // The listed occurrence goes where the change put it.
        if (listed)
            carry.moved.insert(k.toSecsSinceEpoch(), event.start.toSecsSinceEpoch());
        editor.carryDates(next, carry, *start);
        if (listed)
            icalcomponent_add_property(
                next,
                listedOccurrence(
                    editor.timeProperty(ICAL_RDATE_PROPERTY, event.start, start->valueType, start->tzid),
                    listed->period && !start->isDate()
                        ? editor.timeProperty(ICAL_RDATE_PROPERTY, event.end, start->valueType, start->tzid)
                        : nullptr));
        editor.addMovedDates(next, *moved, *start);
        for (icalcomponent *o : laterOverrides) {
            adopt(o);
            editor.carryOverride(o, carry, event, *start);
        }
    } else {
        editor.applyFields(next, event, &timeChanged, fields);
        const bool sameEnd =
            wanted && oldSystemRule && wanted->recurrenceEnd() == oldSystemRule->recurrenceEnd();
        const auto nextStart = startOf(next, editor.m_zones);
        const bool sameRule =
            sameEnd && nextStart && event.start == k &&
            samePattern(*oldRule, *start,
                        icalrecurrencetype_from_string(wanted->rfc5545Text().toUtf8().constData()),
                        *nextStart);
        if (listed) {
            // No instance of the rule is left: the dates listed alone.
            removeAll(next, ICAL_RRULE_PROPERTY);
        } else if (sameRule || beyondEvents) {
            // The rule as written, its end kept: a COUNT has the instances left.
            if (oldRule->count > 0) {
                icalproperty *rrule = first(next, ICAL_RRULE_PROPERTY);
                icalrecurrencetype r = icalproperty_get_rrule(rrule);
                r.count = std::max(1, oldRule->count - used);
                icalproperty_set_rrule(rrule, r);
            }
        } else if (sameEnd && oldRule->count > 0) {
            // The same count with another pattern or start: the instances left.
            editor.applyRule(next,
                             std::make_shared<const SystemRecurrenceRule>(
                                 wanted->frequency(), wanted->interval(), wanted->daysOfTheWeek(),
                                 wanted->daysOfTheMonth(), wanted->monthsOfTheYear(),
                                 wanted->weeksOfTheYear(), wanted->daysOfTheYear(), wanted->setPositions(),
                                 RecurrenceEnd::withOccurrenceCount(std::max(1, oldRule->count - used))));
        } else {
            editor.applyRule(next, wanted);
        }
        untilInUtc(next, editor.m_zones);
        newStart = startOf(next, editor.m_zones);
        newRule = ruleOf(next);
    }
    if (moved) {
        // Carried above.
    } else if (listed) {
        // Only listed dates are left: they, their exceptions and overrides
        // go with the new series as listed.
        for (icalcomponent *o : laterOverrides)
            adopt(o);
    } else if (oldRule && newStart && newRule && samePattern(*oldRule, *start, *newRule, *newStart)) {
        // The same instances (made all-day or timed, perhaps): the
        // exceptions go with them.
        carry.shift = k.secsTo(newStart->toInstant());
        editor.carryDates(next, carry, *newStart);
        for (icalcomponent *o : laterOverrides) {
            adopt(o);
            editor.carryOverride(o, carry, event, *newStart);
        }
    } else if (oldRule || newRule) {
        // Another rule: the exceptions name instances it may not have.
        removeAll(next, ICAL_EXDATE_PROPERTY);
        removeAll(next, ICAL_RDATE_PROPERTY);
        for (icalcomponent *o : laterOverrides)
            icalcomponent_free(o);
    } else {
        // A series of listed dates alone: the dates from k on, their
        // exceptions and overrides go with the new series as listed.
        for (icalcomponent *o : laterOverrides) {
            removeAll(o, ICAL_UID_PROPERTY);
            icalcomponent_add_property(o, icalproperty_new_uid(uid.toUtf8().constData()));
            icalcomponent_add_component(root, o);
        }
    }
    if (own) {
        const auto begins = startOf(next, editor.m_zones);
        const Base series = editor.valuesOf(next, event.start, event.end, event.allDay);
        const Base mine = editor.valuesOf(own, event.start, event.end, event.allDay);
        if (begins && (mine.title != series.title || mine.notes != series.notes ||
                       mine.location != series.location || mine.latitude != series.latitude ||
                       mine.longitude != series.longitude || mine.alarms != series.alarms)) {
            removeAll(own, ICAL_UID_PROPERTY);
            removeAll(own, ICAL_RECURRENCEID_PROPERTY);
            removeAll(own, ICAL_XLICERROR_PROPERTY);
            icalcomponent_add_property(own, icalproperty_new_uid(uid.toUtf8().constData()));
            // The occurrence a listed date stands for is that date.
            icalcomponent_add_property(own, editor.timeProperty(ICAL_RECURRENCEID_PROPERTY,
                                                                from != k ? event.start : begins->toInstant(),
                                                                begins->valueType, begins->tzid));
            icalcomponent_add_component(root, own);
            bool changed = false;
            editor.applyFields(own, event, &changed, carry.fields | Times);
            editor.touch(own, true);
            own = nullptr;
        }
    }
    if (own)
        icalcomponent_free(own);
    editor.touch(next, false);
    event.uid = uid;
    event.recurrenceId.reset();
    event.isDetached = false;
    return root;
}

bool IcalEventEditor::removeOccurrence(const Event &event, QString *error)
{
    const QDateTime original = event.recurrenceId->originalStart;
    icalcomponent *m = master(event.uid);
    if (icalcomponent *o = override(event.uid, original)) {
        icalcomponent_remove_component(m_root, o);
        if (!m || !passRangeOn(m, o, original))
            icalcomponent_free(o);
        // Its older revisions go with it.
        while (icalcomponent *older = override(event.uid, original)) {
            icalcomponent_remove_component(m_root, older);
            icalcomponent_free(older);
        }
    } else if (!m) {
        *error = QStringLiteral("The event is no longer in its file.");
        return false;
    }
    if (m && !namesInstance(m, original)) {
        // Another program moved the series since the occurrence was read:
        // an EXDATE of that time would exclude nothing, and there is no
        // such occurrence left to remove.
        Log::line(QStringLiteral("removing an occurrence of %@: %@ is no instance of its series now"),
                  event.uid, original.toString(Qt::ISODate));
        return true;
    }
    if (m) {
        // Excluded already (by another program): one EXDATE is enough.
        bool excluded = false;
        for (icalproperty *p = first(m, ICAL_EXDATE_PROPERTY); p && !excluded;
             p = icalcomponent_get_next_property(m, ICAL_EXDATE_PROPERTY))
            if (const auto t = timeOf(p, m_zones))
                excluded = t->toInstant() == original;
        if (const auto start = startOf(m, m_zones); start && !excluded) {
            icalcomponent_add_property(
                m, timeProperty(ICAL_EXDATE_PROPERTY, original, start->valueType, start->tzid));
            touch(m, false);
        }
    }
    return true;
}

bool IcalEventEditor::namesInstance(icalcomponent *m, const QDateTime &original) const
{
    const auto start = startOf(m, m_zones);
    // A day's instance may be named by a date-time of any zone: told apart
    // by the reader, not here.
    if (!start || start->isDate() || start->toInstant() == original)
        return true;
    for (icalproperty *p = first(m, ICAL_RDATE_PROPERTY); p;
         p = icalcomponent_get_next_property(m, ICAL_RDATE_PROPERTY))
        if (const auto t = timeOf(p, m_zones); !t || t->toInstant() == original)
            return true;
    for (icalproperty *p = first(m, ICAL_EXDATE_PROPERTY); p;
         p = icalcomponent_get_next_property(m, ICAL_EXDATE_PROPERTY))
        if (const auto t = timeOf(p, m_zones); t && t->toInstant() == original)
            return true;
    const auto rule = ruleOf(m);
    if (!rule)
        return false;
    const qint64 at = original.toSecsSinceEpoch();
    if (const qint64 step = plainStep(*rule, *start)) {
        const qint64 along = start->wallSecondsOfUtc(at) - IcalTime::wallSeconds(start->wall);
        return along >= 0 && along % step == 0;
    }
    // Walked from the start: an iterator set to start elsewhere loses the
    // phase of an interval.
    const QList<qint64> walked = instancesFrom(*rule, *start, start->toInstant(), at, MaxRuleSteps);
    // A rule too long to walk that far cannot be told: as it was.
    return walked.contains(at) || (walked.last() < at && walked.size() >= MaxRuleSteps - 1);
}

bool IcalEventEditor::passRangeOn(icalcomponent *m, icalcomponent *o, const QDateTime &original)
{
    icalproperty *id = first(o, ICAL_RECURRENCEID_PROPERTY);
    icalparameter *range = id ? icalproperty_get_first_parameter(id, ICAL_RANGE_PARAMETER) : nullptr;
    if (!range || icalparameter_get_range(range) != ICAL_RANGE_THISANDFUTURE)
        return false;
    const auto start = startOf(m, m_zones);
    const auto rule = ruleOf(m);
    const auto own = startOf(o, m_zones);
    if (!start || !rule || !own)
        return false;
    const int before = rule->count > 0 ? ruleInstancesBefore(*rule, *start, original) : 0;
    if (before < 0)
        return false;
    const auto until = SeriesMove::untilInstantOf(*rule, *start);
    QSet<qint64> taken;
    for (icalproperty *p = first(m, ICAL_EXDATE_PROPERTY); p;
         p = icalcomponent_get_next_property(m, ICAL_EXDATE_PROPERTY))
        if (const auto t = timeOf(p, m_zones))
            taken << t->toInstant().toSecsSinceEpoch();
    for (icalcomponent *c : overrides(uidOf(m)))
        if (const auto t = timeOf(first(c, ICAL_RECURRENCEID_PROPERTY), m_zones))
            taken << t->toInstant().toSecsSinceEpoch();
    // The first later instance of its own: excluded ones and those with an
    // override of their own need no range.
    const QList<qint64> later =
        instancesFrom(*rule, *start, original, std::numeric_limits<qint64>::max(), 1000);
    std::optional<qint64> next;
    for (qsizetype i = 1; i < later.size() && !next; ++i) {
        if ((rule->count > 0 && before + i >= rule->count) || (until && later[i] > until->toSecsSinceEpoch()))
            break;
        if (!taken.contains(later[i]))
            next = later[i];
    }
    if (!next)
        return false;
    const QDateTime ownStart = own->toInstant();
    const QDateTime ownEnd = endOf(o, *own, m_zones);
    const QDateTime instance = QDateTime::fromSecsSinceEpoch(*next, Qt::UTC);
    const QDateTime newStart = instance.addSecs(original.secsTo(ownStart));
    removeAll(o, ICAL_RECURRENCEID_PROPERTY);
    removeAll(o, ICAL_DTSTART_PROPERTY);
    removeAll(o, ICAL_DTEND_PROPERTY);
    removeAll(o, ICAL_DURATION_PROPERTY);
    icalproperty *moved = timeProperty(ICAL_RECURRENCEID_PROPERTY, instance, start->valueType, start->tzid);
    icalproperty_add_parameter(moved, icalparameter_new_range(ICAL_RANGE_THISANDFUTURE));
    icalcomponent_add_property(o, moved);
    icalcomponent_add_property(o, timeProperty(ICAL_DTSTART_PROPERTY, newStart, own->valueType, own->tzid));
    icalcomponent_add_property(o, timeProperty(ICAL_DTEND_PROPERTY, newStart.addSecs(ownStart.secsTo(ownEnd)),
                                               own->valueType, own->tzid));
    icalcomponent_add_component(m_root, o);
    touch(o, true);
    return true;
}

bool IcalEventEditor::truncateSeries(const Event &event, QString *error)
{
    icalcomponent *m = master(event.uid);
    if (!m) {
        *error = QStringLiteral("The event is no longer in its file.");
        return false;
    }
    if (endSeriesBefore(m, event.recurrenceId->originalStart) < 0) {
        *error = QStringLiteral("The series counts more occurrences than can be walked.");
        return false;
    }
    touch(m, true);
    return true;
}

bool IcalEventEditor::removeUid(const QString &uid)
{
    QList<icalcomponent *> gone;
    bool othersLeft = false;
    for (icalcomponent *c = icalcomponent_get_first_component(m_root, ICAL_ANY_COMPONENT); c;
         c = icalcomponent_get_next_component(m_root, ICAL_ANY_COMPONENT)) {
        const icalcomponent_kind kind = icalcomponent_isa(c);
        if (kind == ICAL_VEVENT_COMPONENT && uidOf(c) == uid)
            gone << c;
        else if (kind != ICAL_VTIMEZONE_COMPONENT)
            othersLeft = true;
    }
    for (icalcomponent *c : gone) {
        icalcomponent_remove_component(m_root, c);
        icalcomponent_free(c);
    }
    return !othersLeft;
}
