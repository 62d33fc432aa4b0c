#include "platform/calendar/IcalZones.h"

#include "platform/Log.h"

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

icaltimezone *systemZone(const char *tzid)
{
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
        if (!icaltimezone_set_component(zone, icalcomponent_new_clone(vtimezone))) {
            icaltimezone_free(zone, 1);
            return;
        }
        // Asking for the last year expands the zone through it.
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
