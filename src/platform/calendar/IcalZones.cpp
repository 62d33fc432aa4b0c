#include "platform/calendar/IcalZones.h"

#include "platform/Clock.h"
#include "platform/Log.h"

#include <QDate>
#include <QDateTime>
#include <QList>
#include <QMutex>
#include <atomic>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

namespace
{
// One definition's zone, made and expanded once; never freed (zones of
// the same definition are shared by every file for the launch).
struct SharedZone {
    std::once_flag made;
    icaltimezone *zone = nullptr;
    bool unusable = false; // no onsets and no system zone of the TZID
    // Some rule's onsets counted through these years only (0: none cut).
    int firstYear = 0;
    int lastYear = 0;
};

std::atomic<int> expanded{0};

struct Definitions {
    QMutex mutex;
    std::unordered_map<std::string, std::unique_ptr<SharedZone>> byText;
};

Definitions &definitions()
{
    static Definitions *d = new Definitions; // outlives every reader thread
    return *d;
}

QByteArray textOf(icalcomponent *c)
{
    char *text = icalcomponent_as_ical_string_r(c);
    QByteArray out(text);
    icalmemory_free_buffer(text);
    return out;
}

// A built-in zone whose definition is the file's own: libical's zone serves.
// Only a definition libical wrote (ours, or another program's on libical)
// names its location; others are not looked up.
icaltimezone *builtinWithText(const char *tzid, const QByteArray &text)
{
    if (!text.contains("X-LIC-LOCATION:"))
        return nullptr;
    IcalZones::prepareBuiltins();
    icaltimezone *builtin = icaltimezone_get_builtin_timezone_from_tzid(tzid);
    if (!builtin)
        builtin = icaltimezone_get_builtin_timezone(tzid);
    if (!builtin)
        return nullptr;
    icalcomponent *c = icaltimezone_get_component(builtin);
    if (!c)
        return nullptr;
    // Written into a file under the file's TZID (see IcalEventEditor).
    icalcomponent *named = icalcomponent_new_clone(c);
    if (icalproperty *p = icalcomponent_get_first_property(named, ICAL_TZID_PROPERTY))
        icalproperty_set_tzid(p, tzid);
    const bool same = textOf(named) == text;
    icalcomponent_free(named);
    return same ? builtin : nullptr;
}

bool isEmpty(const short *parts)
{
    return parts[0] == ICAL_RECURRENCE_ARRAY_MAX;
}

// Whether a yearly observance's day, in one of its months, is one its rule
// names: a day of BYMONTHDAY that is a weekday of BYDAY (an ordinal counting
// within the month).
bool namesDay(const icalrecurrencetype &rule, const QDate &day)
{
    const int length = day.daysInMonth();
    bool monthDay = false;
    for (int i = 0; i < ICAL_BY_MONTHDAY_SIZE && rule.by_month_day[i] != ICAL_RECURRENCE_ARRAY_MAX; ++i) {
        const int v = rule.by_month_day[i];
        monthDay = monthDay || (v > 0 ? day.day() == v : day.day() == length + 1 + v);
    }
    if (!monthDay)
        return false;
    for (int i = 0; i < ICAL_BY_DAY_SIZE && rule.by_day[i] != ICAL_RECURRENCE_ARRAY_MAX; ++i) {
        const int weekday = int(icalrecurrencetype_day_day_of_week(rule.by_day[i])); // 1 Sunday .. 7 Saturday
        const int position = icalrecurrencetype_day_position(rule.by_day[i]);
        if (day.dayOfWeek() != (weekday == 1 ? 7 : weekday - 1))
            continue;
        if (position == 0 || (position > 0 && (day.day() - 1) / 7 + 1 == position) ||
            (position < 0 && (length - day.day()) / 7 + 1 == -position))
            return true;
    }
    return false;
}

// A yearly rule of BYMONTH, BYMONTHDAY and BYDAY: libical's iterator
// searches on for one whose days never meet (a Horde zone's "first Sunday
// among the 15th to the 21st"), about a second for each such observance,
// whatever year the zone is expanded to. Its onsets are counted out here.
bool isMonthDayRule(const icalrecurrencetype &rule)
{
    return rule.freq == ICAL_YEARLY_RECURRENCE && rule.interval <= 1 && rule.count == 0 && !rule.rscale &&
           !isEmpty(rule.by_month) && !isEmpty(rule.by_month_day) && !isEmpty(rule.by_day) &&
           isEmpty(rule.by_year_day) && isEmpty(rule.by_week_no) && isEmpty(rule.by_set_pos) &&
           isEmpty(rule.by_hour) && isEmpty(rule.by_minute) && isEmpty(rule.by_second);
}

QDateTime wallOf(const icaltimetype &t)
{
    return QDateTime(QDate(t.year, t.month, t.day), QTime(t.hour, t.minute, t.second), Qt::UTC);
}

// A rule's onsets, wall clock times compared as if in UTC.
struct Onsets {
    icalcomponent *observance = nullptr;
    icalproperty *rrule = nullptr;
    icalrecurrencetype rule{};
    icaltimetype start{};
    QDateTime until; // invalid: none

    // The onsets of a month-day rule in these years.
    QList<QDateTime> monthDayOnsets(int firstYear, int lastYear) const
    {
        const QDateTime first = wallOf(start);
        const QTime time = first.time();
        QList<QDateTime> out;
        for (int year = std::max(firstYear, start.year); year <= lastYear; ++year) {
            for (int i = 0; i < ICAL_BY_MONTH_SIZE && rule.by_month[i] != ICAL_RECURRENCE_ARRAY_MAX; ++i) {
                const int month = icalrecurrencetype_month_month(rule.by_month[i]);
                const QDate firstDay(year, month, 1);
                if (!firstDay.isValid())
                    continue;
                for (int d = 1; d <= firstDay.daysInMonth(); ++d) {
                    const QDateTime onset(QDate(year, month, d), time, Qt::UTC);
                    if (onset <= first || (until.isValid() && onset > until) || !namesDay(rule, onset.date()))
                        continue;
                    out << onset;
                }
            }
        }
        return out;
    }

    // The onsets of any other rule in these years, by libical's iterator;
    // at most `most` of them, and no more than `steps` looked at.
    QList<QDateTime> iteratedOnsets(int firstYear, int lastYear, int most, int steps) const
    {
        QList<QDateTime> out;
        icalrecur_iterator *it = icalrecur_iterator_new(rule, start);
        if (!it)
            return out;
        if (rule.count == 0 && firstYear > start.year) {
            icaltimetype from = icaltime_null_time();
            from.year = firstYear;
            from.month = 1;
            from.day = 1;
            icalrecur_iterator_set_start(it, from); // without COUNT, libical goes there at once
        }
        const QDateTime first = wallOf(start);
        for (int step = 0; step < steps && out.size() < most; ++step) {
            const icaltimetype t = icalrecur_iterator_next(it);
            if (icaltime_is_null_time(t) || t.year > lastYear || !QDate::isValid(t.year, t.month, t.day))
                break;
            const QDateTime onset = wallOf(t);
            if (t.year >= firstYear && onset > first && (!until.isValid() || onset <= until))
                out << onset;
        }
        icalrecur_iterator_free(it);
        return out;
    }

    QList<QDateTime> onsets(int firstYear, int lastYear, int most, int steps) const
    {
        return isMonthDayRule(rule) ? monthDayOnsets(firstYear, lastYear)
                                    : iteratedOnsets(firstYear, lastYear, most, steps);
    }
};

std::optional<Onsets> onsetsOf(icalcomponent *observance, icalproperty *rrule)
{
    Onsets o;
    o.observance = observance;
    o.rrule = rrule;
    icalproperty *startProperty = icalcomponent_get_first_property(observance, ICAL_DTSTART_PROPERTY);
    if (!startProperty)
        return std::nullopt;
    o.rule = icalproperty_get_rrule(o.rrule);
    o.start = icalproperty_get_dtstart(startProperty);
    if (icaltime_is_null_time(o.start) || o.start.is_date ||
        !QDate::isValid(o.start.year, o.start.month, o.start.day))
        return std::nullopt;
    // A UTC UNTIL is the wall clock of the offset before the onset, as
    // libical reads it.
    if (!icaltime_is_null_time(o.rule.until)) {
        const icaltimetype u = o.rule.until;
        if (!QDate::isValid(u.year, u.month, u.day))
            return std::nullopt;
        o.until =
            u.is_date ? QDateTime(QDate(u.year, u.month, u.day), QTime(23, 59, 59), Qt::UTC) : wallOf(u);
        if (!u.is_date && icaltime_is_utc(u)) {
            int offset = 0;
            if (icalproperty *p = icalcomponent_get_first_property(observance, ICAL_TZOFFSETFROM_PROPERTY))
                offset = icalproperty_get_tzoffsetfrom(p);
            else if (icalproperty *p = icalcomponent_get_first_property(observance, ICAL_TZOFFSETTO_PROPERTY))
                offset = icalproperty_get_tzoffsetto(p);
            o.until = o.until.addSecs(offset);
        }
    }
    return o;
}

// The observance's rule given as RDATEs of these onsets instead.
void replaceRule(const Onsets &o, const QList<QDateTime> &onsets)
{
    icalcomponent_remove_property(o.observance, o.rrule);
    icalproperty_free(o.rrule);
    for (const QDateTime &onset : onsets) {
        icaldatetimeperiodtype rdate{};
        rdate.time = icaltime_null_time();
        rdate.time.year = onset.date().year();
        rdate.time.month = onset.date().month();
        rdate.time.day = onset.date().day();
        rdate.time.hour = onset.time().hour();
        rdate.time.minute = onset.time().minute();
        rdate.time.second = onset.time().second();
        rdate.period = icalperiodtype_null_period();
        icalcomponent_add_property(o.observance, icalproperty_new_rdate(rdate));
    }
}

// A real zone changes its offset a few times a year at most, so its whole
// history is kept. A rule asking for more (a small hand-made block can ask
// for every day of a thousand years: millions of onsets, gigabytes) is
// counted only through the years given, those the sync window needs; out
// of them its observance keeps the offset of the onset before. The others
// of month-day rules are counted out through the last year libical
// expands. In the clone handed to libical (the file's own definition stays
// as written); true when some rule was cut to the years.
bool countOutDearRules(icalcomponent *vtimezone, int firstYear, int lastYear)
{
    constexpr int MostOnsetsAYear = 4;
    constexpr int LastYear = 2582; // libical's last
    // What a rule gives the years at most (a rule of hours or minutes is
    // no zone's): every day of them, a few times over.
    constexpr int MostOnsets = 20'000;
    constexpr int MostSteps = 1'000'000;
    bool cut = false;
    for (icalcomponent *c = icalcomponent_get_first_component(vtimezone, ICAL_ANY_COMPONENT); c;
         c = icalcomponent_get_next_component(vtimezone, ICAL_ANY_COMPONENT)) {
        // Each rule of the observance (libical expands every one).
        std::vector<icalproperty *> rules;
        for (icalproperty *p = icalcomponent_get_first_property(c, ICAL_RRULE_PROPERTY); p;
             p = icalcomponent_get_next_property(c, ICAL_RRULE_PROPERTY))
            rules.push_back(p);
        for (icalproperty *rrule : rules) {
            const std::optional<Onsets> o = onsetsOf(c, rrule);
            if (!o)
                continue;
            // The onsets of the rule's first whole year tell how dear it is.
            const int sample = o->start.year + 1;
            const bool dear =
                o->onsets(sample, sample, MostOnsetsAYear + 1, MostSteps).size() > MostOnsetsAYear;
            if (dear) {
                Log::line(
                    "calendar: a time zone changes its offset more than %@ times a year; its changes are "
                    "counted from %@ to %@ only",
                    QString::number(MostOnsetsAYear), QString::number(firstYear), QString::number(lastYear));
                replaceRule(*o, o->onsets(firstYear, lastYear, MostOnsets, MostSteps));
                cut = true;
            } else if (isMonthDayRule(o->rule)) {
                replaceRule(*o, o->monthDayOnsets(o->start.year, LastYear));
            }
        }
    }
    return cut;
}

icaltimezone *systemZone(const char *tzid)
{
    IcalZones::prepareBuiltins();
    if (icaltimezone *zone = icaltimezone_get_builtin_timezone_from_tzid(tzid))
        return zone;
    return icaltimezone_get_builtin_timezone(tzid);
}

SharedZone *slotOf(const std::string &key)
{
    Definitions &d = definitions();
    QMutexLocker lock(&d.mutex);
    std::unique_ptr<SharedZone> &slot = d.byText[key];
    if (!slot)
        slot = std::make_unique<SharedZone>();
    return slot.get();
}

void make(SharedZone *shared, icalcomponent *vtimezone, const char *tzid, const QByteArray &text,
          int firstYear, int lastYear)
{
    // Without onsets libical gives the zone no change at all: every time
    // in it would be read as UTC.
    if (!IcalZones::hasOnsets(vtimezone)) {
        shared->zone = systemZone(tzid);
        shared->unusable = !shared->zone;
        if (shared->zone)
            Log::line("calendar: time zone %@ is defined without onsets; the system's zone of that "
                      "name is used",
                      QString::fromUtf8(tzid));
        else
            Log::line("calendar: time zone %@ is defined without onsets and the system has no zone of "
                      "that name; its times cannot be read",
                      QString::fromUtf8(tzid));
        return;
    }
    if (icaltimezone *builtin = builtinWithText(tzid, text)) {
        shared->zone = builtin;
        return;
    }
    icaltimezone *zone = icaltimezone_new();
    icalcomponent *definition = icalcomponent_new_clone(vtimezone);
    if (countOutDearRules(definition, firstYear, lastYear)) {
        shared->firstYear = firstYear;
        shared->lastYear = lastYear;
    }
    if (!icaltimezone_set_component(zone, definition)) {
        icaltimezone_free(zone, 1);
        return;
    }
    // Asking for the last year expands the zone through it. (Every
    // later expansion would start again from the first observance, a
    // new rule iterator for each: dearer than the years it saves.)
    icaltimetype last = icaltime_null_time();
    last.year = IcalZones::LastExpandedYear;
    last.month = 12;
    last.day = 31;
    int daylight = 0;
    icaltimezone_get_utc_offset_of_utc_time(zone, &last, &daylight);
    expanded.fetch_add(1, std::memory_order_relaxed);
    shared->zone = zone;
}

icaltimezone *sharedZone(icalcomponent *vtimezone, const char *tzid, bool *unusable)
{
    const QByteArray text = textOf(vtimezone);
    // The years the sync window needs: 31 days back, a year ahead at most,
    // and their ends' neighbours.
    const int thisYear = Clock::now().date().year();
    const int firstYear = thisYear - 1;
    const int lastYear = thisYear + 2;
    SharedZone *shared = slotOf(text.toStdString());
    // Another thread meeting the definition meanwhile waits for this one.
    std::call_once(shared->made, [&] { make(shared, vtimezone, tzid, text, firstYear, lastYear); });
    if (shared->firstYear && (firstYear < shared->firstYear || lastYear > shared->lastYear)) {
        // A definition cut to other years (a clock set elsewhere, a launch
        // across a new year): made again for these.
        shared = slotOf(text.toStdString() + "\n@" + std::to_string(firstYear));
        std::call_once(shared->made, [&] { make(shared, vtimezone, tzid, text, firstYear, lastYear); });
    }
    *unusable = shared->unusable;
    return shared->zone;
}
} // namespace

bool IcalZones::hasOnsets(icalcomponent *vtimezone)
{
    int observances = 0;
    for (icalcomponent *c = icalcomponent_get_first_component(vtimezone, ICAL_ANY_COMPONENT); c;
         c = icalcomponent_get_next_component(vtimezone, ICAL_ANY_COMPONENT)) {
        const icalcomponent_kind kind = icalcomponent_isa(c);
        if (kind != ICAL_XSTANDARD_COMPONENT && kind != ICAL_XDAYLIGHT_COMPONENT)
            continue;
        ++observances;
        // Without TZOFFSETFROM libical takes the offset to for the one before
        // (some programs write a zone without changes so): an onset still.
        icalproperty *start = icalcomponent_get_first_property(c, ICAL_DTSTART_PROPERTY);
        if (!start || icaltime_is_null_time(icalproperty_get_dtstart(start)) ||
            !icalcomponent_get_first_property(c, ICAL_TZOFFSETTO_PROPERTY))
            return false;
    }
    return observances > 0;
}

IcalZones::IcalZones(icalcomponent *root)
{
    if (!root)
        return;
    for (icalcomponent *c = icalcomponent_get_first_component(root, ICAL_VTIMEZONE_COMPONENT); c;
         c = icalcomponent_get_next_component(root, ICAL_VTIMEZONE_COMPONENT))
        add(c);
}

void IcalZones::add(icalcomponent *vtimezone)
{
    icalproperty *p = icalcomponent_get_first_property(vtimezone, ICAL_TZID_PROPERTY);
    const char *tzid = p ? icalproperty_get_tzid(p) : nullptr;
    if (!tzid || !*tzid || m_byTzid.contains(QByteArray(tzid)) || m_unusable.contains(QByteArray(tzid)))
        return; // one definition a TZID (a file's later ones leave its tree when it is read)
    bool unusable = false;
    if (icaltimezone *zone = sharedZone(vtimezone, tzid, &unusable))
        m_byTzid.insert(QByteArray(tzid), zone);
    else if (unusable)
        m_unusable.insert(QByteArray(tzid));
}

void IcalZones::insert(const char *tzid, icaltimezone *zone)
{
    if (tzid && *tzid && zone && !m_byTzid.contains(QByteArray(tzid)) &&
        !m_unusable.contains(QByteArray(tzid)))
        m_byTzid.insert(QByteArray(tzid), zone);
}

// libical takes the blanks from the ends of a VTIMEZONE's TZID but keeps
// them in a TZID parameter (Outlook writes "TZID: 1" and "TZID= 1"): a name
// is the zone the file defines, whatever blanks surround it.
icaltimezone *IcalZones::find(const char *tzid) const
{
    if (!tzid)
        return nullptr;
    const QByteArray name = QByteArrayView(tzid).toByteArray();
    if (icaltimezone *zone = m_byTzid.value(name))
        return zone;
    const QByteArray trimmed = name.trimmed();
    return trimmed.size() != name.size() ? m_byTzid.value(trimmed) : nullptr;
}

bool IcalZones::isUnusable(const char *tzid) const
{
    if (!tzid)
        return false;
    const QByteArray name = QByteArrayView(tzid).toByteArray();
    return m_unusable.contains(name) || (!m_byTzid.contains(name) && m_unusable.contains(name.trimmed()));
}

int IcalZones::expansions()
{
    return expanded.load(std::memory_order_relaxed);
}

void IcalZones::prepareBuiltins()
{
    static std::once_flag once;
    std::call_once(once, [] { icaltimezone_get_builtin_timezones(); });
}
