#include "platform/calendar/IcalZones.h"

#include "platform/Log.h"

#include <QDate>
#include <QDateTime>
#include <QList>
#include <QMutex>
#include <atomic>
#include <memory>
#include <mutex>
#include <unordered_map>

namespace
{
// One definition's zone, made and expanded once; never freed (zones of
// the same definition are shared by every file for the launch).
struct SharedZone {
    std::once_flag made;
    icaltimezone *zone = nullptr;
    bool unusable = false; // no onsets and no system zone of the TZID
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

// libical's iterator searches on for a yearly rule of BYMONTH, BYMONTHDAY
// and BYDAY whose days never meet (a Horde zone's "first Sunday among the
// 15th to the 21st"): about a second for each such observance, whatever
// year the zone is expanded to. Such a rule's onsets are counted out here,
// as RDATEs through the last year libical expands, in the clone handed to
// libical (the file's own definition stays as written).
void countOutMonthDayRules(icalcomponent *vtimezone)
{
    for (icalcomponent *c = icalcomponent_get_first_component(vtimezone, ICAL_ANY_COMPONENT); c;
         c = icalcomponent_get_next_component(vtimezone, ICAL_ANY_COMPONENT)) {
        if (icalcomponent_count_properties(c, ICAL_RRULE_PROPERTY) != 1)
            continue;
        icalproperty *rruleProperty = icalcomponent_get_first_property(c, ICAL_RRULE_PROPERTY);
        icalproperty *startProperty = icalcomponent_get_first_property(c, ICAL_DTSTART_PROPERTY);
        if (!rruleProperty || !startProperty)
            continue;
        const icalrecurrencetype rule = icalproperty_get_rrule(rruleProperty);
        if (rule.freq != ICAL_YEARLY_RECURRENCE || rule.interval > 1 || rule.count != 0 || rule.rscale ||
            isEmpty(rule.by_month) || isEmpty(rule.by_month_day) || isEmpty(rule.by_day) ||
            !isEmpty(rule.by_year_day) || !isEmpty(rule.by_week_no) || !isEmpty(rule.by_set_pos) ||
            !isEmpty(rule.by_hour) || !isEmpty(rule.by_minute) || !isEmpty(rule.by_second))
            continue;
        const icaltimetype start = icalproperty_get_dtstart(startProperty);
        if (icaltime_is_null_time(start) || start.is_date ||
            !QDate::isValid(start.year, start.month, start.day))
            continue;
        const QTime time(start.hour, start.minute, start.second);
        const QDateTime first(QDate(start.year, start.month, start.day), time, Qt::UTC);
        // Wall clock times, compared as if in UTC; a UTC UNTIL is the wall
        // clock of the offset before the onset, as libical reads it.
        QDateTime until;
        if (!icaltime_is_null_time(rule.until)) {
            const icaltimetype u = rule.until;
            if (!QDate::isValid(u.year, u.month, u.day))
                continue;
            until = u.is_date ? QDateTime(QDate(u.year, u.month, u.day), QTime(23, 59, 59), Qt::UTC)
                              : QDateTime(QDate(u.year, u.month, u.day), QTime(u.hour, u.minute, u.second),
                                          Qt::UTC);
            if (!u.is_date && icaltime_is_utc(u)) {
                int offset = 0;
                if (icalproperty *p = icalcomponent_get_first_property(c, ICAL_TZOFFSETFROM_PROPERTY))
                    offset = icalproperty_get_tzoffsetfrom(p);
                else if (icalproperty *p = icalcomponent_get_first_property(c, ICAL_TZOFFSETTO_PROPERTY))
                    offset = icalproperty_get_tzoffsetto(p);
                until = until.addSecs(offset);
            }
        }
        constexpr int LastYear = 2582; // libical's last
        const int lastYear = until.isValid() ? std::min(until.date().year(), LastYear) : LastYear;
        QList<QDateTime> onsets;
        for (int year = start.year; year <= lastYear; ++year) {
            for (int i = 0; i < ICAL_BY_MONTH_SIZE && rule.by_month[i] != ICAL_RECURRENCE_ARRAY_MAX; ++i) {
                const int month = icalrecurrencetype_month_month(rule.by_month[i]);
                const QDate firstDay(year, month, 1);
                if (!firstDay.isValid())
                    continue;
                for (int d = 1; d <= firstDay.daysInMonth(); ++d) {
                    const QDateTime onset(QDate(year, month, d), time, Qt::UTC);
                    if (onset <= first || (until.isValid() && onset > until) || !namesDay(rule, onset.date()))
                        continue;
                    onsets << onset;
                }
            }
        }
        icalcomponent_remove_property(c, rruleProperty);
        icalproperty_free(rruleProperty);
        for (const QDateTime &onset : std::as_const(onsets)) {
            icaldatetimeperiodtype rdate{};
            rdate.time = icaltime_null_time();
            rdate.time.year = onset.date().year();
            rdate.time.month = onset.date().month();
            rdate.time.day = onset.date().day();
            rdate.time.hour = onset.time().hour();
            rdate.time.minute = onset.time().minute();
            rdate.time.second = onset.time().second();
            rdate.period = icalperiodtype_null_period();
            icalcomponent_add_property(c, icalproperty_new_rdate(rdate));
        }
    }
}

icaltimezone *systemZone(const char *tzid)
{
    IcalZones::prepareBuiltins();
    if (icaltimezone *zone = icaltimezone_get_builtin_timezone_from_tzid(tzid))
        return zone;
    return icaltimezone_get_builtin_timezone(tzid);
}

icaltimezone *sharedZone(icalcomponent *vtimezone, const char *tzid, bool *unusable)
{
    const QByteArray text = textOf(vtimezone);
    SharedZone *shared = nullptr;
    {
        Definitions &d = definitions();
        QMutexLocker lock(&d.mutex);
        std::unique_ptr<SharedZone> &slot = d.byText[text.toStdString()];
        if (!slot)
            slot = std::make_unique<SharedZone>();
        shared = slot.get();
    }
    // Another thread meeting the definition meanwhile waits for this one.
    std::call_once(shared->made, [&] {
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
        countOutMonthDayRules(definition);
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
    });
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
        return; // the first definition of a TZID counts, as libical's look-up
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

icaltimezone *IcalZones::find(const char *tzid) const
{
    return tzid ? m_byTzid.value(QByteArrayView(tzid).toByteArray()) : nullptr;
}

bool IcalZones::isUnusable(const char *tzid) const
{
    return tzid && m_unusable.contains(QByteArrayView(tzid).toByteArray());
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
