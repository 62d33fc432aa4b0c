#pragma once

#include "platform/calendar/Event.h"
#include "platform/calendar/EventIntent.h"
#include "platform/calendar/IcalTime.h"
#include "platform/calendar/SeriesMove.h"

#include <QHash>
#include <QString>
#include <libical/ical.h>

// Edits the parsed tree of one .ics file in place, so that whatever other
// programs wrote (attendees, categories, X- properties, unknown components,
// their alarms, unrelated overrides) survives. Only properties whose value
// differs from the event's are touched; a changed component gets
// LAST-MODIFIED and DTSTAMP now and SEQUENCE + 1 when its time or rule
// changed. Series are split for "this and all future", never written with
// RANGE=THISANDFUTURE. A change to a series from one occurrence on keeps the
// EXDATEs and overrides from there on: moved with the instances they name
// when the change moves them, and given the fields the change changed.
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
    // here and answers the new series' file (new UID, written into event;
    // uidOfNew when given: the same split made again).
    icalcomponent *splitSeries(Event &event, QString *error, const QString &uidOfNew = QString());
    // Removes one occurrence (EXDATE, its override gone).
    bool removeOccurrence(const Event &event, QString *error);
    // Ends the series before the occurrence (no new file).
    bool truncateSeries(const Event &event, QString *error);
    // Removes every component of the UID; answers whether the file holds
    // nothing else and should be deleted.
    bool removeUid(const QString &uid);

    // The VEVENT an occurrence has as its own (its override, the "this and
    // future" override governing it, else the master), without UID, times,
    // rule, dates and stamps: what a new event taken out of the series
    // keeps. Empty when the file holds no such series.
    QByteArray takenOutText(const Event &occurrence) const;

    // The last change failed for good: the file as it is can never take it
    // (a move no repeat rule gives, on a series without end).
    bool refusedForGood() const { return m_refused; }

    // Whether the event names the series' first occurrence (or a single).
    bool isFirstOccurrence(const Event &event) const;
    bool holdsUid(const QString &uid) const { return master(uid) != nullptr; }
    // The texts of the event's (or occurrence's) alarms, in order.
    QList<QByteArray> alarmTexts(const Event &event) const;

    static QString productId() { return QStringLiteral("-//Quillmate//Quillmate//EN"); }
    static QString newUid();

    // The fields of an event a change can touch: a change's own (the rule
    // is written apart, by saveSeries).
    using enum EventIntent::Field;

private:
    // The instance a change to the series starts from, as it was: its
    // component (an override, or the master) and its times.
    struct Base {
        QDateTime start;
        QDateTime end;
        bool allDay = false;
        QString title, notes, location;
        double latitude = 0, longitude = 0;
        QList<EventAlarm> alarms;
        bool known = false;
        // The instance's own override gave them: a field the change left
        // as it was is the override's, not the series'.
        bool ofOverride = false;
    };
    // What the change from this instance on does to its exceptions: where
    // each instance from it lands (by its place among the instances from
    // there on), which fields reach the overrides.
    struct Carry {
        Base base;
        unsigned fields = 0;
        QHash<qint64, qint64> moved; // old instant -> new, both UTC seconds
        qint64 shift = 0;            // of the first instance, for one that names no instance
    };
    Base baseOf(icalcomponent *masterComponent, const IcalTime &start, const QDateTime &instance) const;
    unsigned changedFields(const Base &base, const Event &event) const;
    // The fields (but the times) of a component, as a Base holds them.
    Base valuesOf(icalcomponent *c, const QDateTime &start, const QDateTime &end, bool allDay) const;
    // Where each EXDATE, RDATE and override instance of the master from
    // `from` on goes when the series moves by shift wall-clock seconds.
    void mapExceptions(icalcomponent *masterComponent, Carry &carry, const IcalTime &start,
                       const QDateTime &from, qint64 shift) const;
    // The EXDATEs and RDATEs of vevent moved with their instances.
    void carryDates(icalcomponent *vevent, const Carry &carry, const IcalTime &form);
    // The moved series' DTSTART, DTEND (length on) and rule, in the form and
    // zone of the series' start; answers whether they changed.
    bool placeMoved(icalcomponent *vevent, const SeriesMove::Moved &moved, const IcalTime &form,
                    qint64 length, bool allDay);
    // The moved series' listed dates, when no rule gives them.
    void addMovedDates(icalcomponent *vevent, const SeriesMove::Moved &moved, const IcalTime &form);
    // The instants of the UID's EXDATEs and overrides from `from` on.
    QList<qint64> exceptionInstants(icalcomponent *masterComponent, const QDateTime &from) const;
    // An override taken to where its instance went, with the change's
    // fields where it held what the occurrence changed held (its own title,
    // notes, ... stay); form is the series' DTSTART, whose form its
    // RECURRENCE-ID takes.
    void carryOverride(icalcomponent *o, const Carry &carry, const Event &event, const IcalTime &form);
    // An EXDATE or RDATE moved with its instance; null when it stays as it is.
    icalproperty *carriedDate(icalproperty *p, const Carry &carry, const IcalTime &form);
    // Whether the original start names an instance of the master's series
    // (its start, a listed date, an instance of its rule, or one excluded).
    bool namesInstance(icalcomponent *m, const QDateTime &original) const;
    icalcomponent *master(const QString &uid) const;
    icalcomponent * override(const QString &uid, const QDateTime &originalStart) const;
    QList<icalcomponent *> overrides(const QString &uid) const;
    // The latest RANGE=THISANDFUTURE override before the instance, which
    // governs it (null: none).
    icalcomponent *governingRange(const QString &uid, const QDateTime &originalStart) const;
    // Writes the event's fields; answers whether anything changed.
    bool applyFields(icalcomponent *vevent, const Event &event, bool *timeChanged,
                     unsigned fields = AllFields);
    bool applyRule(icalcomponent *vevent, const std::shared_ptr<const SystemRecurrenceRule> &rule);
    // In the user's zone unless a tzid is given.
    void setTimes(icalcomponent *vevent, const QDateTime &start, const QDateTime &end, bool allDay,
                  EventRecurrenceId::ValueType form, const QString &tzid = QString());
    void touch(icalcomponent *vevent, bool bumpSequence);
    // Another program's RANGE=THISANDFUTURE override o, taken out of the
    // tree, stands for the instances after its own: put back from the next
    // one, which it moves as it moved its own. False when it names no later
    // instance (or is no such override): it is not put back.
    bool passRangeOn(icalcomponent *m, icalcomponent *o, const QDateTime &original);
    // Ends the master's rule before the instance at k and removes its
    // overrides, EXDATEs and RDATEs from k on. Answers the instances before k
    // (the COUNT used); -1 when they cannot be counted (nothing changed).
    int endSeriesBefore(icalcomponent *masterComponent, const QDateTime &k);
    icalproperty *timeProperty(icalproperty_kind kind, const QDateTime &instant,
                               EventRecurrenceId::ValueType form, const QString &tzid);
    void ensureTimeZone(const QString &tzid);

    icalcomponent *m_root;
    IcalZones m_zones; // of the VTIMEZONEs of m_root
    bool m_refused = false;
};
