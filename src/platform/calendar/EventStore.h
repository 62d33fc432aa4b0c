#pragma once

#include "platform/calendar/CalendarAuthorization.h"
#include "platform/calendar/CalendarSource.h"
#include "platform/calendar/Event.h"
#include "platform/calendar/EventFileChanges.h"
#include "platform/calendar/EventWriteRecord.h"
#include "platform/calendar/RepeatSpan.h"
#include "platform/calendar/SystemCalendar.h"

#include <QDateTime>
#include <QDeadlineTimer>
#include <QList>
#include <QStringList>
#include <functional>
#include <memory>
#include <optional>
#include <utility>

// The system calendar as the program sees it: its sources, calendars and
// events. Calendars and events are values taken at the last refresh().
//
// Writes wait for commit() unless asked to commit at once. A commit over
// several files is planned whole first (each file's text before and after)
// and, with a write record given, recorded before the first file is
// touched; each file is then replaced atomically, one after the other, and
// the first that fails stops the rest, which wait in the record to be
// written from the plan. Queries see committed files only.
class EventStore
{
public:
    virtual ~EventStore() = default;

    virtual CalendarAuthorization authorizationStatus() const = 0;
    // Where the calendars are looked for, as the user would find it
    // (empty: nowhere the user can look).
    virtual QString location() const { return {}; }
    // Asks for access to the events. The answer always comes later, by a
    // queued call on the main thread, never inside this call.
    virtual void requestAccess(std::function<void(bool granted)> answer) = 0;

    // Reads the system calendar afresh (sources, calendars, changed files).
    virtual void refresh() = 0;
    // A store never refreshed: its sources and calendars as they are now,
    // without reading a file of their events (the first question about
    // events reads them all, as refresh() does). Once refreshed, a store
    // answers as it did.
    virtual void refreshCalendars() { refresh(); }
    // refresh() a little at a time: what it would read is read ahead, then
    // taken in by a refresh() of its own. Until then every answer stands as
    // at the last refresh. True once that refresh is done; false when the
    // deadline passed first (call again).
    virtual bool refreshInSteps(QDeadlineTimer deadline)
    {
        (void)deadline;
        refresh();
        return true;
    }

    virtual QList<CalendarSource> sources() const = 0;
    // Every calendar of every source, in store order.
    virtual QList<SystemCalendar> calendars() const = 0;
    virtual std::optional<SystemCalendar> calendarWithIdentifier(const QString &identifier) const = 0;
    virtual std::optional<CalendarSource> sourceWithIdentifier(const QString &identifier) const = 0;
    // The system's default calendar for new events, if any.
    virtual std::optional<SystemCalendar> defaultCalendarForNewEvents() const = 0;

    // The single events overlapping [start, end] and every occurrence of each
    // series overlapping it, in the given calendars.
    virtual QList<Event> events(const QDateTime &start, const QDateTime &end,
                                const QStringList &calendarIdentifiers) = 0;
    // Does the work of that question ahead, a little at a time: true once
    // events() will answer it without expanding a series; false when the
    // deadline passed first (call again). A series is expanded a slice at a
    // time, a few instances at least each call, so it always moves on and
    // one runaway series never holds a call long past its deadline.
    virtual bool prepareEvents(const QDateTime &start, const QDateTime &end,
                               const QStringList &calendarIdentifiers, QDeadlineTimer deadline)
    {
        (void)start, (void)end, (void)calendarIdentifiers, (void)deadline;
        return true;
    }
    // What events() answers of the events with this UID alone, in the same
    // order: a store that indexes its UIDs reads that event's file only,
    // never the calendars' other events.
    virtual QList<Event> occurrencesWithExternalIdentifier(const QString &uid, const QDateTime &start,
                                                           const QDateTime &end,
                                                           const QStringList &calendarIdentifiers)
    {
        QList<Event> out;
        for (const Event &e : events(start, end, calendarIdentifiers))
            if (e.uid == uid)
                out << e;
        return out;
    }
    // Every stored event with this UID in any calendar, chosen or not, at its
    // own dates (a series once, by its first instance; overrides apart).
    // One UID in two files or calendars gives both; they are never merged.
    virtual QList<Event> eventsWithExternalIdentifier(const QString &uid) = 0;
    // The stored event of this UID in these calendars when it is the only
    // one and no series (no rule, no overrides), named alone: its calendar,
    // file and UID, no fields or dates (what its removal needs). Nothing
    // otherwise: eventsWithExternalIdentifier tells. A store that indexes
    // its UIDs answers without making the events.
    virtual std::optional<Event> loneEventNamed(const QString &uid, const QStringList &calendarIdentifiers)
    {
        std::optional<Event> lone;
        for (const Event &e : eventsWithExternalIdentifier(uid)) {
            if (!calendarIdentifiers.contains(e.calendarIdentifier))
                continue;
            if (lone || e.repeats || e.hasRecurrenceRules() || e.isDetached || e.recurrenceId)
                return std::nullopt;
            lone = e;
        }
        return lone;
    }
    // Every stored event of one calendar at its own dates, whatever the date
    // (a series once; its overrides apart, naming the same file).
    virtual QList<Event> storedEvents(const QString &calendarIdentifier) = 0;

    // An unsaved event of the calendar; saving one without a calendar fails.
    virtual Event newEvent(const QString &calendarIdentifier) = 0;
    // An unsaved event for an occurrence about to be taken out of its
    // series: saved, it keeps what the series says of that occurrence
    // beyond the event's fields (here: nothing more).
    virtual Event newEventTakenOut(const Event &occurrence)
    {
        return newEvent(occurrence.calendarIdentifier);
    }
    // Writes the event: a single event or a whole series as it is; for an
    // occurrence, this one (ThisEvent) or this and all future (FutureEvents,
    // which splits the series unless it is the first). The event learns its
    // file and, after a split, the new series' UID. A changed calendar moves
    // the file there (an occurrence alone cannot move).
    virtual bool save(Event &event, RepeatSpan span, bool commit, QString *error) = 0;
    virtual bool remove(const Event &event, RepeatSpan span, bool commit, QString *error) = 0;
    // Whether the last save, remove or move failed on a file this store
    // will never write as it is (parts it cannot read): no later try
    // writes it, unlike a full disk or a folder that cannot be written.
    bool refusedForGood() const { return m_refusedForGood; }
    // Whether the calendar's own place is gone now (another program removed
    // its folder since it was last listed); asked after a write that failed.
    virtual bool calendarRemovedSince(const QString &identifier) const
    {
        (void)identifier;
        return false;
    }
    // Gives a stored occurrence's alarms their VALARM text as its file holds
    // it, so that a new event made from it writes them the same.
    virtual void takeWrittenAlarms(Event &occurrence) { (void)occurrence; }
    virtual bool commit(QString *error) = 0;
    // commit() of many files at once (a delete of many tasks): planned and
    // recorded as commit() plans them, then written apart from the caller
    // when the write record takes the plan (EventWriteRecord::writeApart):
    // queries see the files as they were until each is written. A store
    // that writes nothing apart commits at once.
    virtual bool commitApart(QString *error) { return commit(error); }
    // Drops the writes waiting for a commit (a change that could not be
    // planned whole writes nothing).
    virtual void discardPending() {}
    // Who records each commit's plan (nothing: none is recorded).
    void setWriteRecord(std::shared_ptr<EventWriteRecord> record) { m_writeRecord = std::move(record); }
    EventWriteRecord *writeRecord() const { return m_writeRecord.get(); }
    // The calendars the app's own records name (identifier and title, as
    // far as known), asked for only when the calendars cannot be listed
    // and no listing is remembered: they stand, unreadable for now, rather
    // than none at all.
    virtual void setNamedCalendars(std::function<QList<SystemCalendar>()> named) { (void)named; }
    // False while the calendars are the ones last known, the place that
    // holds them could not be listed: no calendar is known to be gone.
    virtual bool calendarsListed() const { return true; }
    // The calendar settings file that cannot be read now (the calendars are
    // kept as they were); empty while it reads.
    virtual QString unreadableSettings() const { return {}; }
    // Moves the event's file, with every occurrence, to another calendar.
    virtual bool moveEvent(Event &event, const QString &calendarIdentifier, bool commit, QString *error) = 0;
    // Puts files back as changes left them: each file's text before the
    // change (toBefore) or after it. A file that still holds the other text
    // gets it exactly; one another program wrote since gets the change taken
    // back (or made again) over what it holds now by the one writer
    // (EventFileWriter::putBack). When any file cannot be, or a write fails,
    // it answers false with the reason (a failure part way leaves the files
    // before it written). A store without files cannot.
    bool putFilesBack(const std::vector<EventFileChange> &changes, bool toBefore, QString *error);
    // What putFilesBack would write over the files as they are now. A file
    // another program removed since the change wrote it is left removed,
    // and then nothing else is written either (a conflict); one found under
    // another name (by its UIDs, in a file that did not hold them when the
    // change was made) is changed where it is.
    PutBackPlan planPutBack(const std::vector<EventFileChange> &changes, bool toBefore);
    // planPutBack in three parts, so that the files of thousands of changes
    // are read and planned apart from the window: their texts read (any
    // thread), the missing ones looked for under other names (the store's
    // thread; only when needsLookingFor), then planned (any thread).
    struct PutBackFile {
        QString calendar;
        QString fileName;
        std::optional<QByteArray> text;
        bool standsElsewhere = false;
    };
    // Reads a calendar's file as readFileText does, on any thread, apart
    // from the store's own state.
    using FileReader = std::function<bool(const QString &calendarIdentifier, const QString &fileName,
                                          std::optional<QByteArray> *text, QString *error)>;
    // Empty: the store reads its files on its own thread only.
    virtual FileReader fileReader() { return {}; }
    static bool readPutBackFiles(const std::vector<EventFileChange> &changes, const FileReader &read,
                                 std::vector<PutBackFile> *files, QString *error);
    static bool needsLookingFor(const std::vector<EventFileChange> &changes,
                                const std::vector<PutBackFile> &files);
    bool lookElsewhere(const std::vector<EventFileChange> &changes, std::vector<PutBackFile> *files,
                       QString *error);
    static PutBackPlan putBackOver(const std::vector<EventFileChange> &changes, bool toBefore,
                                   const std::vector<PutBackFile> &files);
    // What a calendar's file holds now (nothing: no such file); false, with
    // the reason, when it cannot be read.
    // The calendar and name of a file holding one of the UIDs, other than
    // the files the changes name and those that held it already when the
    // change was made (the same event in another calendar, a conflict copy).
    std::optional<std::pair<QString, QString>>
    fileHolding(const QStringList &uids, const std::vector<EventFileChange> &besides,
                const std::vector<std::pair<QString, QString>> &heldAlready = {});
    virtual bool readFileText(const QString &calendarIdentifier, const QString &fileName,
                              std::optional<QByteArray> *text, QString *error)
    {
        (void)calendarIdentifier, (void)fileName, (void)text;
        if (error)
            *error = QStringLiteral("This calendar keeps no files to put back.");
        return false;
    }
    // Writes each file as planned, in order, once every folder can be
    // written and each file still holds what it held when planned (or
    // already what it is to hold); else nothing is written. A write that
    // fails stops there: the files before it stay written.
    virtual bool writeFiles(const std::vector<EventFileWrite> &files, QString *error)
    {
        (void)files;
        if (error)
            *error = QStringLiteral("This calendar keeps no files to put back.");
        return false;
    }

    // writeFiles apart from the caller, for a write of thousands that
    // would hold the window: begun here (false: nothing can be written,
    // nothing was), then followed by writeFilesStep until it answers Done
    // or Failed; after a step that answers More, progressed is called (on
    // this thread, from its event loop) once there is more to follow.
    // Each file is checked as writeFiles checks it just before it is
    // written; one that fails stops the rest (the files before it stay
    // written). Meanwhile any other write, or read of a file to edit it,
    // first waits for the rest: nothing interleaves with it.
    enum class FilesStep { More, Done, Failed };
    // (Here: written whole at once, the outcome told by the first step.)
    virtual bool beginWriteFiles(const std::vector<EventFileWrite> &files, QString *error,
                                 std::function<void()> progressed)
    {
        (void)error, (void)progressed;
        m_filesResult = writeFiles(files, &m_filesError);
        return true;
    }
    // Failed as well when no write was begun (or another store's was).
    virtual FilesStep writeFilesStep(QDeadlineTimer deadline, QString *error)
    {
        (void)deadline;
        const std::optional<bool> result = std::exchange(m_filesResult, std::nullopt);
        if (result && *result)
            return FilesStep::Done;
        if (error)
            *error = result ? m_filesError : QStringLiteral("No write of the calendar's files is under way.");
        return FilesStep::Failed;
    }
    // Stops a write begun by beginWriteFiles before its next file (the one
    // under way is finished), takes in what was written and ends it: how
    // many of its files, from the first, were seen to; those after them
    // were not touched. Nothing when no write can be stopped (none under
    // way, or one written whole at once).
    virtual std::optional<size_t> stopWriteFiles() { return std::nullopt; }

    // Calendar changes are written at once.
    virtual std::optional<SystemCalendar> createCalendar(const QString &sourceIdentifier,
                                                         const QString &title, QString *error) = 0;
    virtual bool renameCalendar(const QString &identifier, const QString &title, QString *error) = 0;
    // Only a calendar that holds no events can be removed.
    virtual bool removeCalendar(const QString &identifier, QString *error) = 0;

protected:
    bool m_refusedForGood = false;

private:
    std::shared_ptr<EventWriteRecord> m_writeRecord;
    std::optional<bool> m_filesResult;
    QString m_filesError;
};
