#pragma once

#include <vector>

#include "platform/Resumable.h"
#include "platform/calendar/Event.h"
#include "platform/calendar/IcalTime.h"

#include <QByteArray>
#include <QDateTime>
#include <QDeadlineTimer>
#include <QHash>
#include <QList>
#include <QSet>
#include <QString>
#include <libical/ical.h>
#include <memory>
#include <optional>

// One parsed .ics file of a calendar folder: its events grouped by UID (a
// master with its RECURRENCE-ID overrides) and their expansion into the
// occurrences of a window. Immutable once parsed; owns the libical tree.
class IcalEventFile
{
public:
    ~IcalEventFile();
    IcalEventFile(const IcalEventFile &) = delete;
    IcalEventFile &operator=(const IcalEventFile &) = delete;

    // Nothing, with the reason, when the file is unreadable: libical gives no
    // calendar (a file cut short) or no event can be used. An event whose
    // DTSTART, DTEND, DURATION, RECURRENCE-ID or RRULE did not parse, names an
    // impossible date or ends past the year 9999 cannot be used: its series is
    // left out (unusableUids), the file's other events are read. An event
    // without UID is left out alone. Several VCALENDARs in one file are read
    // as one.
    static std::shared_ptr<const IcalEventFile> parse(const QByteArray &bytes, QString *error);
    // parse() in two steps. The first reads the text into a libical tree
    // (nothing when it holds no calendar) and, given zones, the zones of its
    // VTIMEZONEs (expanding a definition met for the first time: see
    // IcalZones); files can be read on several threads at once. The second,
    // on one thread, reads the events out of it; it owns root, and takes
    // zones (else finds them itself).
    static icalcomponent *parseText(const QByteArray &bytes, IcalZones *zones = nullptr);
    static std::shared_ptr<const IcalEventFile> fromParsedText(icalcomponent *root, const QByteArray &bytes,
                                                               QString *error, IcalZones *zones = nullptr);
    // The text with every lone CR (and CR CR LF) made a CR LF line end, and
    // without empty lines.
    static QByteArray withLineEnds(const QByteArray &bytes);
    // A file cut short (being written, or left so): a VCALENDAR begun and
    // not ended, or a last line that is the start of a BEGIN:VCALENDAR.
    // libical reads the calendars before it as a whole file; such a file is
    // unreadable instead.
    static bool isCutShort(const QByteArray &bytes);
    // A hash of each VCALENDAR of the text, as written (a stream of them is
    // read as one), from its BEGIN line (in upper case) to the next one's:
    // of its length and the text at its ends.
    static std::vector<size_t> calendarHashes(const QByteArray &bytes);
    // The same over a tree we built or edited (no text is parsed); owns root.
    // An edit names the file it was made from (keptFrom): the text is that
    // file's, changed only in the lines of what the edit changed (see
    // IcalLineEditor); a tree built anew is written in libical's form.
    // changedUids: the edit changed the events of these UIDs alone (see
    // IcalLineEditor::write).
    static std::shared_ptr<const IcalEventFile>
    fromComponent(icalcomponent *root, QString *error, const IcalEventFile *keptFrom = nullptr,
                  const std::optional<QSet<QByteArray>> &changedUids = std::nullopt);
    // The text the file is written as: as read, or as the edit left it.
    QByteArray serialize() const;
    // An alarm switched off as Apple writes it (ACTION:NONE, often with a
    // trigger in 1976): no alert; kept in the file as written.
    static bool isPlaceholderAlarm(icalcomponent *valarm);
    // Of two revisions of one override, a is the later: the higher
    // SEQUENCE, then the later DTSTAMP.
    static bool isLaterRevision(icalcomponent *a, icalcomponent *b);

    // Singles overlapping [start, end] and every occurrence of each series
    // overlapping it. Calendar and file fields are left empty.
    QList<Event> occurrences(const QDateTime &start, const QDateTime &end) const;
    // Those of one UID alone, in the same order, without expanding the
    // file's other series.
    QList<Event> occurrencesOf(const QString &uid, const QDateTime &start, const QDateTime &end) const;
    // occurrences() a slice at a time: one runaway series takes a good part
    // of a frame to expand. run() goes on until they are all made or the
    // deadline passed (looked at every few instances, so each call moves
    // on); the same events as occurrences(), in the same order.
    class Expansion
    {
    public:
        Expansion(std::shared_ptr<const IcalEventFile> file, const QDateTime &start, const QDateTime &end);
        Expansion(const Expansion &) = delete;
        Expansion &operator=(const Expansion &) = delete;
        // True once over.
        bool run(QDeadlineTimer deadline);
        // The occurrences, once run() said it is over.
        QList<Event> take() { return std::move(m_out); }

    private:
        std::shared_ptr<const IcalEventFile> m_file; // kept alive while expanded
        QDeadlineTimer m_deadline;
        QList<Event> m_out;
        Resumable m_work; // last: it refers to the members above
    };
    // Each stored component at its own dates (a master once, by its DTSTART).
    QList<Event> storedEvents() const;
    // Those of one UID alone, in the same order, found by the file's index
    // of its UIDs: a file may hold tens of thousands of events, and copying
    // them all to find one held the window for a second.
    QList<Event> storedEventsOf(const QString &uid) const;
    // How many of those are of this UID; lone: one, of no series (no rule
    // or RDATE, no overrides).
    qsizetype storedCountOf(const QString &uid, bool *lone) const;
    // The event of this UID a change names: with no original start, the
    // single event or the series by its first instance; else the series'
    // instance first starting then (its override, wherever it moved).
    // Nothing when the file holds no such event or instance (cancelled,
    // excluded, or no instance of the series as it is now).
    std::optional<Event> instanceOf(const QString &uid, const std::optional<QDateTime> &originalStart) const;
    QStringList uids() const;
    // The same one at a time (a file may hold tens of thousands).
    qsizetype uidCount() const { return m_series.size(); }
    const QString &uidAt(qsizetype i) const { return m_series.at(i).uid; }
    // The series left out because one of their events cannot be used; such
    // a file has parse errors (it is never written back).
    const QStringList &unusableUids() const { return m_unusableUids; }
    // Events left out without a UID to name them.
    int eventsWithoutUid() const { return m_eventsWithoutUid; }
    // Some event of the file is left out (the file is never written back).
    bool hasLeftOutEvents() const { return !m_unusableUids.isEmpty() || m_eventsWithoutUid > 0; }
    // The left-out events as the log names them.
    QString leftOutText() const;
    // Whether the series of this UID has any instance left.
    bool hasInstances(const QString &uid) const;
    // libical replaced something it could not parse by an X-LIC-ERROR or
    // dropped an unknown component inside another one: writing the tree back
    // would lose what the other program wrote.
    bool hasParseErrors() const { return m_parseErrors; }
    bool hasKeptBlocks() const { return !m_keptBlocks.isEmpty(); }
    // The calendar holds events and time zones alone (no to-do, journal
    // or other component libical knows).
    bool holdsEventsAndZonesOnly() const { return m_eventsAndZonesOnly; }
    icalcomponent *root() const { return m_root; }
    // The text the tree was read from or is written as (see m_text).
    const QByteArray &readText() const { return m_text; }
    const IcalZones &zones() const { return m_zones; }

    // Steps of one series' expansion are capped; the cap is logged.
    static constexpr int MaxRecurrenceSteps = 100000;
    // The instances every expansion so far looked at (iterator steps, or
    // instances counted out): the work of expanding, for tests and benches.
    static quint64 instancesLookedAt();
    // Instances of one series kept in a window: the latest ones up to the end
    // of today and the first ones after it.
    static constexpr int MaxPastInstances = 500;
    static constexpr int MaxFutureInstances = 500;

private:
    struct Duration {
        qint64 exactSeconds = 0;
        int nominalDays = 0;
    };
    struct Component {
        icalcomponent *component = nullptr;
        IcalTime start;
        Duration duration;
        std::optional<IcalTime> recurrenceId;
        // RECURRENCE-ID;RANGE=THISANDFUTURE: the override stands for every
        // later instance too (RFC 5545 3.2.13), moved as it moved its own.
        bool thisAndFuture = false;
        // STATUS:CANCELLED: the instance (or a single event) is not held.
        bool cancelled = false;
        Event base; // every field but the dates
    };
    struct Series {
        QString uid;
        std::optional<Component> master;
        QList<Component> overrides;
        bool repeats = false;
        std::shared_ptr<const SystemRecurrenceRule> rule;
    };
    // The series of a UID (one per UID), or nothing.
    const Series *seriesOf(const QString &uid) const;
    void storedEventsOf(const Series &series, QList<Event> *out) const;

    // The DESCRIPTION and LOCATION of each VEVENT as its text writes them
    // (null where it has none), blanks at their ends kept.
    struct WrittenTexts {
        QString description;
        QString location;
    };
    static QList<WrittenTexts> writtenTextsOf(const QByteArray &text);
    IcalEventFile() = default;
    bool load(QString *error);
    void keepUnknownComponents(const QByteArray &bytes);
    bool readComponent(icalcomponent *component, Component *out, QString *error) const;
    static QDateTime endOf(const IcalTime &start, const icaltimetype &wall, const QDateTime &startInstant,
                           const Duration &duration);
    Event eventAt(const Series &series, const Component &component, const QDateTime &start,
                  const QDateTime &end) const;
    // Every series of the file; stops where it stands once the deadline passed.
    Resumable expandAll(QDateTime start, QDateTime end, QList<Event> *out,
                        const QDeadlineTimer &deadline) const;
    Resumable expand(const Series &series, QDateTime start, QDateTime end, QList<Event> *out,
                     const QDeadlineTimer &deadline) const;

    icalcomponent *m_root = nullptr;
    IcalZones m_zones;
    QList<Series> m_series;
    // Where each UID's series is in m_series.
    QHash<QString, qsizetype> m_seriesOfUid;
    bool m_parseErrors = false;
    bool m_eventsAndZonesOnly = false;
    // Components directly in the VCALENDAR that libical drops (unknown
    // names); the text keeps them where they stand.
    QList<QByteArray> m_keptBlocks;
    // An event's lines libical cannot read (it holds an X-LIC-ERROR in
    // their place): libical's text of that X-LIC-ERROR -> the lines as
    // written, which a component written anew holds in its place.
    QHash<QByteArray, QByteArray> m_unreadLines;
    // The X-LIC-ERRORs of events (no key property named) that load() found;
    // the file can be written only when each has its line kept.
    QList<icalproperty *> m_unread;
    void keepUnreadLinesOf(const QByteArray &text);
    // Sets m_parseErrors when an unread line has no text kept.
    void checkUnreadLines();
    QStringList m_unusableUids;
    int m_eventsWithoutUid = 0;
    QList<WrittenTexts> m_writtenTexts; // while loading
    // The text libical read (its lone CRs made line ends, up to a NUL), or
    // the text an edit or a new tree is written as.
    QByteArray m_text;
};
