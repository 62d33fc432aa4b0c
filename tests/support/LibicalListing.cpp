/*
 * Expands the events of a folder's .ics files into one sorted list of starts inside a half-open
 * window. Each file is parsed on its own, its VEVENTs are grouped by UID, and a master's rule and
 * extra dates become instants in epoch seconds. Excluded dates and then overrides take instants
 * out again, which works only because every time goes through the same conversion to seconds.
 */
#include "support/LibicalListing.h"

#include <QDir>
#include <QFile>
#include <QHash>
#include <algorithm>
#include <libical/ical.h>
#include <optional>

namespace
{
// A VTIMEZONE in the file wins over a built-in zone of the same name. Null means the property has
// no TZID or the name is unknown, and secondsOf then reads the value as UTC or local time. The
// zone is borrowed, so it is not freed here.
icaltimezone *zoneOf(icalcomponent *root, icalproperty *p)
{
    icalparameter *tzid = icalproperty_get_first_parameter(p, ICAL_TZID_PARAMETER);
    if (!tzid)
        return nullptr;
    const char *name = icalparameter_get_tzid(tzid);
    if (icaltimezone *own = icalcomponent_get_timezone(root, name))
        return own;
    return icaltimezone_get_builtin_timezone(name);
}

// A time value as an instant: UTC, in its zone, or (floating, a date) in
// the local zone.
qint64 secondsOf(icaltimetype t, icaltimezone *zone)
{
    if (icaltime_is_utc(t))
        return qint64(icaltime_as_timet(t));
    if (zone)
        return qint64(icaltime_as_timet_with_zone(t, zone));
    // Local means the TZ of the process: the date 2026-10-12 under America/Los_Angeles (UTC-7
    // then) becomes 07:00 UTC that day.
    const QDateTime local(QDate(t.year, t.month, t.day),
                          t.is_date ? QTime(0, 0) : QTime(t.hour, t.minute, t.second));
    return local.toSecsSinceEpoch();
}

// Both members borrow from the parsed root. Without a master there are no starts, so the overrides
// match nothing and are skipped.
struct Series {
    icalcomponent *master = nullptr;
    QList<icalcomponent *> overrides;
};
} // namespace

QList<LibicalListing::Occurrence> LibicalListing::folder(const QString &path, const QDateTime &from,
                                                         const QDateTime &to)
{
    QList<Occurrence> out;
    const qint64 first = from.toSecsSinceEpoch();
    const qint64 last = to.toSecsSinceEpoch();
    for (const QString &name : QDir(path).entryList({QStringLiteral("*.ics")}, QDir::Files)) {
        QFile f(path + QLatin1Char('/') + name);
        if (!f.open(QIODevice::ReadOnly))
            continue;
        const QByteArray text = f.readAll();
        icalcomponent *root = icalparser_parse_string(text.constData());
        if (!root)
            continue;
        QHash<QString, Series> series;
        // Keeps each UID once in file order, as a QHash iterates in no fixed order.
        QList<QString> order;
        for (icalcomponent *c = icalcomponent_get_first_component(root, ICAL_VEVENT_COMPONENT); c;
             c = icalcomponent_get_next_component(root, ICAL_VEVENT_COMPONENT)) {
            const QString uid = QString::fromUtf8(icalcomponent_get_uid(c));
            if (!series.contains(uid))
                order << uid;
            if (icalcomponent_get_first_property(c, ICAL_RECURRENCEID_PROPERTY))
                series[uid].overrides << c;
            else
                series[uid].master = c;
        }
        for (const QString &uid : std::as_const(order)) {
            const Series &s = series[uid];
            QList<qint64> starts;
            if (icalcomponent *m = s.master) {
                icalproperty *dtstart = icalcomponent_get_first_property(m, ICAL_DTSTART_PROPERTY);
                icaltimezone *zone = zoneOf(root, dtstart);
                icaltimetype start = icalproperty_get_dtstart(dtstart);
                if (zone)
                    start.zone = zone;
                if (icalproperty *rrule = icalcomponent_get_first_property(m, ICAL_RRULE_PROPERTY)) {
                    icalrecur_iterator *it = icalrecur_iterator_new(icalproperty_get_rrule(rrule), start);
                    // A rule with neither COUNT nor UNTIL has no end, so the window's end stops
                    // the loop and the step cap bounds it. Starts before the window are kept too,
                    // because an override may move one of them into it.
                    for (int step = 0; it && step < 100000; ++step) {
                        const icaltimetype t = icalrecur_iterator_next(it);
                        if (icaltime_is_null_time(t))
                            break;
                        const qint64 at = secondsOf(t, zone);
                        if (at >= last)
                            break;
                        starts << at;
                    }
                    if (it)
                        icalrecur_iterator_free(it);
                } else {
                    starts << secondsOf(start, zone);
                }
                for (icalproperty *p = icalcomponent_get_first_property(m, ICAL_RDATE_PROPERTY); p;
                     p = icalcomponent_get_next_property(m, ICAL_RDATE_PROPERTY)) {
                    const icaldatetimeperiodtype d = icalproperty_get_rdate(p);
                    // An RDATE may be a period instead of a plain time; its time is then null and
                    // the period's start counts.
                    const icaltimetype t = icaltime_is_null_time(d.time) ? d.period.start : d.time;
                    starts << secondsOf(t, zoneOf(root, p));
                }
                // Exclusion goes by instant, not by text: 10:00 in Berlin in winter and 09:00Z are
                // the same start. It runs after RDATE, so added dates can be excluded too.
                for (icalproperty *p = icalcomponent_get_first_property(m, ICAL_EXDATE_PROPERTY); p;
                     p = icalcomponent_get_next_property(m, ICAL_EXDATE_PROPERTY))
                    starts.removeAll(secondsOf(icalproperty_get_exdate(p), zoneOf(root, p)));
            }
            for (icalcomponent *o : s.overrides) {
                icalproperty *id = icalcomponent_get_first_property(o, ICAL_RECURRENCEID_PROPERTY);
                const qint64 was = secondsOf(icalproperty_get_recurrenceid(id), zoneOf(root, id));
                // The RECURRENCE-ID names the original start, so an override of an occurrence that
                // EXDATE took out adds nothing.
                if (!starts.contains(was))
                    continue;
                // The original goes even if the new start lies outside the window; otherwise the
                // occurrence would still be listed at its old time.
                starts.removeAll(was);
                icalproperty *dtstart = icalcomponent_get_first_property(o, ICAL_DTSTART_PROPERTY);
                const qint64 at = secondsOf(icalproperty_get_dtstart(dtstart), zoneOf(root, dtstart));
                if (at >= first && at < last)
                    out.append({uid, QDateTime::fromSecsSinceEpoch(at, Qt::UTC),
                                QString::fromUtf8(icalcomponent_get_summary(o))});
            }
            const QString title =
                s.master ? QString::fromUtf8(icalcomponent_get_summary(s.master)) : QString();
            for (qint64 at : std::as_const(starts))
                if (at >= first && at < last)
                    out.append({uid, QDateTime::fromSecsSinceEpoch(at, Qt::UTC), title});
        }
        // Frees every component and property used above, so the results hold Qt copies of their
        // text.
        icalcomponent_free(root);
    }
    std::sort(out.begin(), out.end(), [](const Occurrence &a, const Occurrence &b) {
        // Title and UID break ties between equal starts, which keeps the order the same from run
        // to run.
        return std::tie(a.start, a.title, a.uid) < std::tie(b.start, b.title, b.uid);
    });
    return out;
}
