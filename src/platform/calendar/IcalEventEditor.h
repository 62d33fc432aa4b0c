#pragma once

#include "platform/calendar/Event.h"
#include "platform/calendar/IcalTime.h"

#include <QString>
#include <libical/ical.h>

// Edits the parsed tree of one .ics file in place, so that whatever other
// programs wrote (attendees, categories, X- properties, unknown components,
// their alarms, unrelated overrides) survives. Only properties whose value
// differs from the event's are touched; a changed component gets
// LAST-MODIFIED and DTSTAMP now and SEQUENCE + 1 when its time or rule
// changed. Series are split for "this and all future", never written with
// RANGE=THISANDFUTURE.
class IcalEventEditor
{
public:
    // Edits root, which the caller owns.
    explicit IcalEventEditor(icalcomponent *root) : m_root(root), m_zones(root) {}

    // A new VCALENDAR with our PRODID and one VEVENT for the event, with a
    // new UID (written back into the event).
    static icalcomponent *newFile(Event &event);

    // A single event, or a whole series from its first occurrence.
    bool saveSeries(const Event &event, QString *error);
    // One occurrence: adds or replaces its override.
    bool saveOccurrence(const Event &event, QString *error);
    // This and all future from a later occurrence: ends the series before it
    // here and answers the new series' file (new UID, written into event).
    icalcomponent *splitSeries(Event &event, QString *error);
    // Removes one occurrence (EXDATE, its override gone).
    bool removeOccurrence(const Event &event, QString *error);
    // Ends the series before the occurrence (no new file).
    bool truncateSeries(const Event &event, QString *error);
    // Removes every component of the UID; answers whether the file holds
    // nothing else and should be deleted.
    bool removeUid(const QString &uid);

    // Whether the event names the series' first occurrence (or a single).
    bool isFirstOccurrence(const Event &event) const;
    bool holdsUid(const QString &uid) const { return master(uid) != nullptr; }

    static QString productId() { return QStringLiteral("-//Quillmate//Quillmate//EN"); }
    static QString newUid();

private:
    icalcomponent *master(const QString &uid) const;
    icalcomponent * override(const QString &uid, const QDateTime &originalStart) const;
    QList<icalcomponent *> overrides(const QString &uid) const;
    // Writes the event's fields; answers whether anything changed.
    bool applyFields(icalcomponent *vevent, const Event &event, bool *timeChanged);
    bool applyRule(icalcomponent *vevent, const std::shared_ptr<const SystemRecurrenceRule> &rule);
    void setTimes(icalcomponent *vevent, const QDateTime &start, const QDateTime &end, bool allDay,
                  EventRecurrenceId::ValueType form);
    void touch(icalcomponent *vevent, bool bumpSequence);
    // Ends the master's rule before the instance at k and removes its
    // overrides, EXDATEs and RDATEs from k on. Answers the instances before k
    // (the COUNT used).
    int endSeriesBefore(icalcomponent *masterComponent, const QDateTime &k);
    icalproperty *timeProperty(icalproperty_kind kind, const QDateTime &instant,
                               EventRecurrenceId::ValueType form, const QString &tzid);
    void ensureTimeZone(const QString &tzid);

    icalcomponent *m_root;
    IcalZones m_zones; // of the VTIMEZONEs of m_root
};
