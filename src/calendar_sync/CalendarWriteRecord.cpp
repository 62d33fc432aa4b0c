#include "calendar_sync/CalendarWriteRecord.h"

#include "calendar_sync/CalendarEvent.h"
#include "calendar_sync/CalendarFileUndo.h"
#include "calendar_sync/CalendarWritePending.h"
#include "platform/Localization.h"
#include "platform/Log.h"
#include "platform/calendar/EventFileWriter.h"
#include "platform/calendar/EventStore.h"
#include "platform/calendar/IcalEventFile.h"
#include "platform/objectstore/StoreUndoLog.h"
#include "store/DBWorker.h"
#include "store/EntityTask.h"

#include <QHash>
#include <QUuid>
#include <algorithm>
#include <libical/ical.h>
#include <utility>

namespace
{
// A removal left waiting by a change by hand, kept in its undo step.
struct RemovalStep : StoreUndoLog::Outside {
    PutBackJournal::Entry entry;
};

// The master of the series of that UID in that file (any file when none is
// named) of those calendars, as the store holds it now.
std::optional<Event> seriesMasterIn(EventStore &events, const QString &uid, const QString &file,
                                    const QStringList &calendars)
{
    for (const Event &e : events.eventsWithExternalIdentifier(uid))
        if (!e.isDetached && (e.recurrenceRule || e.repeats) && (file.isEmpty() || e.fileName == file) &&
            calendars.contains(e.calendarIdentifier))
            return e;
    return std::nullopt;
}

// The last commit's plan when it was left waiting.
QString &lastWaiting()
{
    static QString id;
    return id;
}

PutBackJournal::Entry entryOf(const QString &id, std::vector<EventFileWrite> plan,
                              std::vector<EventFileChange> files, bool waiting)
{
    PutBackJournal::Entry entry;
    entry.id = id;
    entry.run = PutBackJournal::thisRun();
    entry.write = true;
    entry.changes = std::move(files);
    entry.planned = std::move(plan);
    entry.waiting = waiting;
    return entry;
}

// The plan of a change written to its end leaves the store with the write,
// not with some later save: left there, a crash would have the next launch
// apply it again over what another program wrote since, and tell that as
// a change of the other program's.
void commitWritten()
{
    [[maybe_unused]] const StoreError saved = DBWorker::saveContextSoon();
}

QString unrecordedError(const QString &why)
{
    return QMLocalized("the change could not be saved: %1").arg(why);
}

// Whether the text holds these UIDs and no other.
bool sameUidsAs(const QByteArray &text, const QStringList &uids)
{
    QString ignored;
    const auto parsed = IcalEventFile::parse(text, &ignored);
    return parsed && parsed->uids() == uids;
}

void tellNotWritten(const QString &reason)
{
    Log::line(QStringLiteral("calendar: a planned file was left as another program wrote it: %@"), reason);
    if (CalendarFileUndo::told)
        CalendarFileUndo::told(
            QMLocalized("A change could not be written to the calendar: %1.").arg(reason),
            QMLocalized("The calendar keeps what the other program wrote; the next sync brings the tasks in "
                        "line with it."));
}
} // namespace

std::shared_ptr<CalendarWriteRecord> CalendarWriteRecord::shared()
{
    static const auto record = std::make_shared<CalendarWriteRecord>();
    return record;
}

bool CalendarWriteRecord::begin(const std::vector<EventFileWrite> &plan,
                                const std::vector<EventFileChange> &files, QString *id, QString *error)
{
    lastWaiting().clear();
    *id = QUuid::createUuid().toString(QUuid::WithoutBraces);
    // Committed with the change (pending in the store now) before any file
    // is touched, one file as well: a crash before its rename finishes it
    // at the next launch, and never leaves a file written for a change the
    // store does not hold (a series cut while its task keeps the rule).
    QString why;
    if (PutBackJournal::put(entryOf(*id, plan, files, false), PutBackJournal::Commit::Now, &why))
        return true;
    // The store cannot be written: nothing is, the plan waits pending with
    // the change, and the store's failure was told as every failed save.
    PutBackJournal::put(entryOf(*id, plan, files, true));
    lastWaiting() = *id;
    *error = unrecordedError(why);
    CalendarWritePending::noteToldElsewhere();
    return false;
}

void CalendarWriteRecord::end(const QString &id, const std::vector<EventFileWrite> &plan,
                              const std::vector<EventFileChange> &files, bool whole, const QString &error)
{
    if (whole) {
        PutBackJournal::remove(id);
        commitWritten();
        return;
    }
    PutBackJournal::put(entryOf(id, plan, files, true));
    lastWaiting() = id;
    Log::line(QStringLiteral("calendar: a change's files wait to be written as planned: %@"), error);
    CalendarWritePending::tellFailure(error, files);
}

EventWriteRecord::Apart CalendarWriteRecord::writeApart(const std::vector<EventFileWrite> &plan,
                                                        const std::vector<EventFileChange> &files,
                                                        QString *error)
{
    if (plan.size() <= CalendarFileUndo::AtOnce)
        return Apart::No;
    lastWaiting().clear();
    const QString id = QUuid::createUuid().toString(QUuid::WithoutBraces);
    // Committed with the change, its log synced on the store's thread: the
    // first file is removed once it is on the disk.
    QString why;
    if (!PutBackJournal::put(entryOf(id, plan, files, false), PutBackJournal::Commit::Soon, &why)) {
        PutBackJournal::put(entryOf(id, plan, files, true));
        lastWaiting() = id;
        *error = unrecordedError(why);
        CalendarWritePending::noteToldElsewhere();
        return Apart::Failed;
    }
    CalendarFileUndo::writeApart(id, plan);
    return Apart::Taken;
}

void CalendarWriteRecord::forgetLastWaiting()
{
    lastWaiting().clear();
}

bool CalendarWriteRecord::lastLeftWaiting()
{
    return !lastWaiting().isEmpty();
}

QString CalendarWriteRecord::waitFor(EntityTask *task, const QString &link)
{
    const QString id = std::exchange(lastWaiting(), QString());
    if (id.isEmpty() || !task)
        return QString();
    for (const auto &held : PutBackJournal::sharedEntries()) {
        if (held->id != id)
            continue;
        PutBackJournal::Entry entry = *held;
        if (!entry.tasks.contains(task->identifier()))
            entry.tasks << task->identifier();
        if (!link.isEmpty())
            entry.link = link;
        PutBackJournal::put(entry);
        return id;
    }
    return QString();
}

namespace
{
QVariantMap removalOf(const Event &event, const QString &calendar, RepeatSpan span)
{
    QVariantMap removal{{QStringLiteral("uid"), event.uid},
                        {QStringLiteral("calendar"), calendar},
                        {QStringLiteral("start"), event.start},
                        {QStringLiteral("occurrence"), bool(event.recurrenceId)},
                        {QStringLiteral("span"), repeatSpanNumber(span)},
                        {QStringLiteral("title"), event.title}};
    // An occurrence is found again by the instance it is and its series'
    // start as read now: another program may move the series (or that one
    // occurrence) before the removal can be written.
    if (event.recurrenceId) {
        removal.insert(QStringLiteral("instance"), event.recurrenceId->originalStart);
        removal.insert(QStringLiteral("file"), event.fileName);
        if (const auto master = seriesMasterIn(*CalendarEvent::eventStore(), event.uid, event.fileName,
                                               {event.calendarIdentifier}))
            removal.insert(QStringLiteral("seriesStart"), master->start);
    }
    return removal;
}
} // namespace

void CalendarWriteRecord::waitToRemove(const Event &event, RepeatSpan span)
{
    if (event.uid.isEmpty())
        return;
    const QString calendar =
        event.storedCalendarIdentifier.isEmpty() ? event.calendarIdentifier : event.storedCalendarIdentifier;
    if (!lastWaiting().isEmpty()) {
        // Planned and left waiting by its commit: written from that plan.
        // The removal is kept with a plan of its one file, to be planned
        // again over the file should another program write it first (its
        // planned text, merged over a moved or cut series, would exclude
        // an occurrence that is no longer there).
        for (const auto &waiting : PutBackJournal::sharedEntries())
            if (waiting->id == lastWaiting() && waiting->planned.size() == 1 &&
                waiting->planned.front().fileName == event.fileName && waiting->removal.isEmpty()) {
                PutBackJournal::Entry kept = *waiting;
                kept.removal = removalOf(event, calendar, span);
                PutBackJournal::put(kept);
                break;
            }
        return;
    }
    PutBackJournal::Entry entry =
        entryOf(QUuid::createUuid().toString(QUuid::WithoutBraces), {},
                {{calendar, event.fileName, std::nullopt, std::nullopt, {event.uid}}}, true);
    entry.removal = removalOf(event, calendar, span);
    PutBackJournal::put(entry);
    Log::line(QStringLiteral("calendar: the removal of %@ waits until its file can be read"), event.uid);
    // A change by hand: its Undo takes the waiting removal back, its Redo
    // makes it wait again.
    if (StoreUndoLog *log = StoreUndoLog::of(DBWorker::store()); log && log->isRecording()) {
        auto step = std::make_shared<RemovalStep>();
        step->entry = entry;
        log->recordOutside(std::move(step));
    }
}

void CalendarWriteRecord::followReplay(const StoreUndoLog::Replay &replay)
{
    for (const auto &o : replay.outside) {
        const auto *step = dynamic_cast<const RemovalStep *>(o.get());
        if (!step)
            continue;
        if (replay.undone)
            PutBackJournal::remove(step->entry.id);
        else
            PutBackJournal::put(step->entry);
    }
}

namespace
{
// The occurrence a waiting removal takes out, as its file holds it now: the
// instance it was, else that instance moved with its series (another
// program moved the whole series meanwhile). None when the series no longer
// has it (cancelled, or the series ended before it): nothing is excluded.
std::optional<Event> occurrenceNow(EventStore &events, const QVariantMap &removal,
                                   const QStringList &calendars)
{
    const QString uid = removal.value(QStringLiteral("uid")).toString();
    QString file = removal.value(QStringLiteral("file")).toString();
    // Another program gave the file a new name: the one file of these
    // calendars that holds the UID now.
    if (!file.isEmpty()) {
        QStringList holding;
        for (const Event &e : events.eventsWithExternalIdentifier(uid))
            if (calendars.contains(e.calendarIdentifier) && !holding.contains(e.fileName))
                holding << e.fileName;
        if (holding.size() == 1)
            file = holding.front();
    }
    const QDateTime start = removal.value(QStringLiteral("start")).toDateTime();
    const QDateTime instance = removal.value(QStringLiteral("instance")).toDateTime();
    const QDateTime seriesStart = removal.value(QStringLiteral("seriesStart")).toDateTime();
    QDateTime moved;
    if (instance.isValid() && seriesStart.isValid())
        if (const auto master = seriesMasterIn(events, uid, file, calendars);
            master && master->start.isValid() && master->start != seriesStart)
            moved = instance.addSecs(seriesStart.secsTo(master->start));
    // (An occurrence the other program moved alone may be far from its
    // instance: a year each side finds it.)
    QDateTime from = start;
    QDateTime to = start;
    for (const QDateTime &t : {instance, moved})
        if (t.isValid()) {
            from = std::min(from, t);
            to = std::max(to, t);
        }
    QList<Event> occurrences;
    for (const Event &e :
         events.occurrencesWithExternalIdentifier(uid, from.addDays(-366), to.addDays(366), calendars))
        if (file.isEmpty() || e.fileName == file)
            occurrences << e;
    for (const QDateTime &wanted : {instance, moved})
        if (wanted.isValid())
            for (const Event &e : occurrences)
                if (e.recurrenceId && e.recurrenceId->originalStart == wanted)
                    return e;
    // (A removal kept before its instance was: by its start alone.)
    if (!instance.isValid())
        for (const Event &e : occurrences)
            if (e.start == start)
                return e;
    return std::nullopt;
}

// The removal waiting in the entry, planned now over its file as it is.
CalendarWriteRecord::Outcome planRemoval(const PutBackJournal::Entry &entry)
{
    const auto events = CalendarEvent::eventStore();
    const QString uid = entry.removal.value(QStringLiteral("uid")).toString();
    const QString calendar = entry.removal.value(QStringLiteral("calendar")).toString();
    const RepeatSpan span = repeatSpanFromNumber(entry.removal.value(QStringLiteral("span")).toInt());
    const auto find = [&] {
        // A calendar known only by its title while it could not be listed
        // has another identifier once listed: its UID finds the event.
        const bool anywhere = !events->calendarWithIdentifier(calendar);
        QStringList calendars{calendar};
        if (anywhere) {
            calendars.clear();
            for (const SystemCalendar &c : CalendarEvent::getAllAccessCalendars())
                calendars << c.identifier;
        }
        std::optional<Event> event;
        if (entry.removal.value(QStringLiteral("occurrence")).toBool()) {
            event = occurrenceNow(*events, entry.removal, calendars);
        } else {
            for (const Event &e : events->eventsWithExternalIdentifier(uid))
                if (calendars.contains(e.calendarIdentifier))
                    event = e;
        }
        return event;
    };
    // A calendar whose folder could not be listed: its events are not known.
    const auto unlisted = [&] {
        const auto c = events->calendarWithIdentifier(calendar);
        return c && c->readErrors && c->unreadableFiles.isEmpty();
    };
    std::optional<Event> event = find();
    if (!event && unlisted()) {
        // Listed since the last read, maybe: read again before it counts.
        events->refresh();
        event = find();
        if (!event && unlisted()) {
            Log::line(QStringLiteral("calendar: the removal of %@ still waits for its calendar to be read"),
                      uid);
            return CalendarWriteRecord::Outcome::Waiting;
        }
    }
    if (!event) {
        // Gone already (another program removed it): nothing is left to do.
        // A series no file holds any more is told, as every waiting change
        // whose file went.
        PutBackJournal::remove(entry.id);
        if (const QString title = entry.removal.value(QStringLiteral("title")).toString();
            !title.isEmpty() && events->eventsWithExternalIdentifier(uid).isEmpty())
            tellNotWritten(QMLocalized("another program removed “%1” since").arg(title));
        return CalendarWriteRecord::Outcome::Written;
    }
    lastWaiting().clear();
    QString error;
    const bool removed = events->remove(*event, span, true, &error);
    if (!removed && lastWaiting().isEmpty()) {
        events->discardPending();
        Log::line(QStringLiteral("calendar: a removal still waits: %@"), error);
        CalendarWritePending::tellFailure(error);
        return CalendarWriteRecord::Outcome::Waiting;
    }
    // Written, or planned and waiting as its plan.
    PutBackJournal::remove(entry.id);
    if (removed)
        CalendarWritePending::noteSuccess();
    return removed ? CalendarWriteRecord::Outcome::Written : CalendarWriteRecord::Outcome::Waiting;
}

// A move into another calendar (the file made there, the same file removed
// here): what another program wrote meanwhile into the file left behind
// goes along into the new one, which is then removed as it is now.
void carryIntoMovedFiles(std::vector<EventFileWrite> &planned, EventStore &events)
{
    for (EventFileWrite &made : planned) {
        if (made.expect || !made.text)
            continue;
        for (EventFileWrite &left : planned) {
            // (A move that edits the event too is no move alone: its
            // file is not carried.)
            if (!left.expect || left.text || left.calendar == made.calendar ||
                left.fileName != made.fileName || *left.expect != *made.text)
                continue;
            std::optional<QByteArray> now;
            QString error;
            if (!events.readFileText(left.calendar, left.fileName, &now, &error) || !now ||
                *now == *left.expect)
                continue;
            Log::line(QStringLiteral("calendar: %@ changed since its move was planned; moved as it is now"),
                      left.fileName);
            // Written there already (the plan stopped before the removal):
            // written again as the file left behind is now.
            std::optional<QByteArray> there;
            if (events.readFileText(made.calendar, made.fileName, &there, &error) && there == made.text)
                made.expect = there;
            made.text = now;
            left.expect = now;
        }
    }
}
} // namespace

namespace
{
// The one file of the calendar that holds the change's UIDs now, its own
// name gone: another program (a phone's sync tool, by a temporary file and
// a rename) gave the event a new file. Looked for again after a read of
// the folder when the store knows of none. Nothing when no file holds them,
// or more than one does: the change is written nowhere then.
std::optional<QString> fileHoldingNow(EventStore &events, const EventFileWrite &w,
                                      const std::vector<EventIntent> &intents,
                                      const std::vector<std::pair<QString, QString>> &heldElsewhere)
{
    QStringList uids;
    for (const EventIntent &i : intents)
        if (!uids.contains(i.uid))
            uids << i.uid;
    const auto find = [&]() -> std::optional<QString> {
        QStringList held;
        for (const QString &uid : std::as_const(uids)) {
            QStringList ofUid;
            for (const Event &e : events.eventsWithExternalIdentifier(uid)) {
                const QString calendar =
                    e.storedCalendarIdentifier.isEmpty() ? e.calendarIdentifier : e.storedCalendarIdentifier;
                // A file that held the event already when the change was made
                // (a sync tool's conflict copy) is another program's, not ours renamed.
                const bool before = std::find(heldElsewhere.begin(), heldElsewhere.end(),
                                              std::pair(calendar, e.fileName)) != heldElsewhere.end();
                if (calendar == w.calendar && e.fileName != w.fileName && !e.fileName.isEmpty() && !before &&
                    !ofUid.contains(e.fileName))
                    ofUid << e.fileName;
            }
            if (ofUid.size() != 1 || (!held.isEmpty() && held != ofUid))
                return std::nullopt;
            held = ofUid;
        }
        if (held.isEmpty())
            return std::nullopt;
        return held.front();
    };
    if (uids.isEmpty())
        return std::nullopt;
    if (const auto found = find())
        return found;
    events.refresh();
    return find();
}
} // namespace

CalendarWriteRecord::Outcome CalendarWriteRecord::writeWaiting(PutBackJournal::Entry entry)
{
    carryIntoMovedFiles(entry.planned, *CalendarEvent::eventStore());
    // A plan that keeps the user's changes is made again from them alone.
    // (A task's edit that another edit waits behind is still planned again
    // from the task's mark, with the later edit.)
    bool editWaitsBehind = false;
    if (ObjectStore *records = DBWorker::store())
        for (const QString &identifier : entry.tasks)
            if (auto *t = records->recordForIdentifier<EntityTask>(identifier);
                t && !t->isDeleted() && CalendarWritePending::waitsFor(t->identifier(), entry.id) &&
                CalendarWritePending::keepsEditFields(t))
                editWaitsBehind = true;
    const bool byIntents =
        !editWaitsBehind && std::any_of(entry.changes.begin(), entry.changes.end(),
                                        [](const EventFileChange &c) { return !c.intents.empty(); });
    if (!byIntents && !entry.removal.isEmpty() && entry.planned.size() == 1) {
        // A removal's one file written by another program since it was
        // planned: the removal is planned again over the file as it is.
        const EventFileWrite &w = entry.planned.front();
        std::optional<QByteArray> now;
        QString error;
        if (CalendarEvent::eventStore()->readFileText(w.calendar, w.fileName, &now, &error) &&
            now != w.expect && now != w.text) {
            Log::line(QStringLiteral("calendar: %@ changed since its removal was planned; planned again"),
                      w.fileName);
            entry.planned.clear();
        }
    }
    if (entry.planned.empty() && !entry.removal.isEmpty())
        return planRemoval(entry);
    const auto events = CalendarEvent::eventStore();
    QString error;
    // Each file over what it holds now: as planned where it holds what the
    // plan expected (or holds the plan's change already); where another
    // program wrote it since, the user's changes made again over it by the
    // one writer, what that program wrote kept; left as it is, and told,
    // where they no longer fit or the plan keeps none (an earlier
    // version's).
    std::vector<EventFileWrite> writes;
    QStringList notWritten;
    bool theirs = false; // another program wrote one of the files since
    bool begun = false;  // a file holds the plan's change already
    // A split's new series, made again with the user's changes of the file
    // it was split from: by its file.
    QHash<std::pair<QString, QString>, std::optional<QByteArray>> remade;
    for (const EventFileWrite &planned : entry.planned) {
        EventFileWrite w = planned;
        if (const auto again = remade.constFind(std::pair(w.calendar, w.fileName));
            again != remade.constEnd())
            w.text = *again;
        // Its calendar is gone (another program removed the folder): there
        // is nothing to write it in; its tasks are kept outside it.
        if (events->calendarsListed() && !events->calendarWithIdentifier(w.calendar)) {
            Log::line(QStringLiteral("calendar: %@ was planned in a calendar that is gone"), w.fileName);
            continue;
        }
        std::optional<QByteArray> now;
        if (!events->readFileText(w.calendar, w.fileName, &now, &error)) {
            error = error.isEmpty() ? QStringLiteral("The calendar's files could not be read.") : error;
            break;
        }
        // Another program wrote the file since: the user's changes of it
        // are made again over what it holds now (one writer for every
        // try), or nothing of the change is written.
        const EventFileChange *made = nullptr;
        for (const EventFileChange &c : entry.changes)
            if (c.calendar == w.calendar && c.fileName == w.fileName && !c.intents.empty())
                made = &c;
        // (One that holds the change already, another program's lines
        // beside it, was written before the plan stopped.)
        const std::vector<EventIntent> madeIntents = made ? made->intents : std::vector<EventIntent>{};
        if (!byIntents)
            made = nullptr;
        // Renamed by another program since: the change goes to the file
        // that holds its event now.
        if (made && w.expect && !now)
            if (const auto moved = fileHoldingNow(*events, w, made->intents, made->heldElsewhere)) {
                std::optional<QByteArray> there;
                if (!events->readFileText(w.calendar, *moved, &there, &error)) {
                    error =
                        error.isEmpty() ? QStringLiteral("The calendar's files could not be read.") : error;
                    break;
                }
                if (there) {
                    Log::line(QStringLiteral("calendar: %@ is %@ now; the change is written there"),
                              w.fileName, *moved);
                    w.fileName = *moved;
                    now = std::move(there);
                }
            }
        if (made && w.expect && w.text && now && now != w.expect && now != w.text &&
            EventFileWriter::holdsAlready(*now, *w.expect, *w.text, made->intents)) {
            begun = true;
            continue;
        }
        if (made && w.expect && now != w.expect && now != w.text) {
            theirs = true;
            std::vector<EventIntent> intents = made->intents;
            EventFileWriter::Rewritten over;
            QString why;
            if (!EventFileWriter::applyOver(now, intents, &over, &why)) {
                notWritten << why;
                continue;
            }
            Log::line(QStringLiteral("calendar: %@ changed since its write was planned; the change is made "
                                     "again over it"),
                      w.fileName);
            const std::optional<QByteArray> text =
                over.file ? std::optional(over.file->serialize()) : std::nullopt;
            if (text != now)
                writes.push_back({w.calendar, w.fileName, now, text});
            for (const auto &split : over.splits)
                for (const EventFileWrite &later : entry.planned)
                    if (!later.expect && later.text && later.calendar == w.calendar &&
                        sameUidsAs(*later.text, split->uids()))
                        remade.insert(std::pair(later.calendar, later.fileName), split->serialize());
            continue;
        }
        if (now == w.text || (w.expect && w.text && now &&
                              EventFileWriter::holdsAlready(*now, *w.expect, *w.text, madeIntents))) {
            begun = begun || w.expect != w.text;
        } else if (now == w.expect) {
            writes.push_back({w.calendar, w.fileName, now, w.text});
        } else {
            // Another program wrote (or removed) the file since, and the
            // plan keeps no change of the user's to make again over it.
            theirs = true;
            const QString title = CalendarWriteRecord::titleIn(w.expect ? w.expect : now);
            const QString name = title.isEmpty() ? w.fileName : title;
            notWritten << (now ? EventFileWriter::changedSince(name) : EventFileWriter::removedSince(name));
        }
    }
    ObjectStore *store = DBWorker::store();
    auto waitingTasks = [&] {
        std::vector<EntityTask *> out;
        if (store)
            for (const QString &identifier : entry.tasks)
                if (auto *t = store->recordForIdentifier<EntityTask>(identifier); t && !t->isDeleted())
                    out.push_back(t);
        return out;
    };
    // A task's edit over files another program wrote since: its plan was
    // made from them as they were (a split's new series from the old
    // series' rule), and merging each file alone would write a new series
    // beside an old one the other program extended. The edit is planned
    // again over the files as they are now, from the fields the user
    // changed (its mark keeps them). One whose first files are written
    // already is finished from its plan.
    if (theirs && !begun && error.isEmpty() && !byIntents) {
        std::vector<EntityTask *> again;
        for (EntityTask *t : waitingTasks())
            if (CalendarWritePending::waitsFor(t->identifier(), entry.id) &&
                CalendarWritePending::keepsEditFields(t))
                again.push_back(t);
        if (!again.empty()) {
            Log::line(QStringLiteral("calendar: a waiting change's files were written by another program "
                                     "since; it is planned again over them"));
            PutBackJournal::remove(entry.id);
            for (EntityTask *t : again)
                CalendarWritePending::forgetPlan(t);
            return Outcome::Again;
        }
    }
    // The files of one change go together (a split's new series is never
    // written beside an old one left uncut): where one cannot be written
    // as the change asks, none is, and the calendar keeps what the other
    // program wrote, as the user is told. Files a change only removes
    // whole (a delete of many tasks) are each an event of its own.
    const bool together = std::any_of(entry.planned.begin(), entry.planned.end(),
                                      [](const EventFileWrite &w) { return w.text.has_value(); });
    if (!notWritten.isEmpty() && together) {
        Log::line(QStringLiteral("calendar: a waiting change is left unwritten, whole"));
        writes.clear();
    }
    if (error.isEmpty()) {
        entry.run = PutBackJournal::thisRun();
        entry.waiting = false;
        QString why;
        // Thousands (a delete of many tasks): apart from the window, as its
        // first try was, once the store's log is on the disk.
        const bool apart = entry.tasks.isEmpty() && writes.size() > CalendarFileUndo::AtOnce;
        if (!PutBackJournal::put(entry,
                                 apart                ? PutBackJournal::Commit::Soon
                                 : writes.size() >= 2 ? PutBackJournal::Commit::Now
                                                      : PutBackJournal::Commit::WithChange,
                                 &why)) {
            error = unrecordedError(why);
            CalendarWritePending::noteToldElsewhere();
        } else if (apart) {
            // What could not be written is told now.
            for (const QString &reason : std::as_const(notWritten))
                tellNotWritten(reason);
            CalendarFileUndo::writeApart(entry.id, writes);
            return Outcome::Writing;
        } else if (!writes.empty() && !events->writeFiles(writes, &error) && error.isEmpty())
            error = QStringLiteral("The calendar's files could not be written.");
    }
    if (!error.isEmpty()) {
        // Planned again over the files as they are then: those written are
        // as planned by then.
        entry.waiting = true;
        PutBackJournal::put(entry);
        Log::line(QStringLiteral("calendar: a change's files still wait to be written: %@"), error);
        CalendarWritePending::tellFailure(error);
        return Outcome::Waiting;
    }
    PutBackJournal::remove(entry.id);
    CalendarWritePending::noteSuccess();
    for (const QString &reason : std::as_const(notWritten))
        tellNotWritten(reason);
    // Written at last: its tasks are linked to what it wrote; never a step
    // of the user's. The next sync brings them in line with a file left as
    // another program wrote it.
    std::optional<StoreUndoLog::Pause> notThisStep;
    if (store)
        notThisStep.emplace(store);
    for (EntityTask *t : waitingTasks()) {
        // Held whole: the task stays linked to the event it had.
        if (!entry.link.isEmpty() && (notWritten.isEmpty() || !together))
            t->setCalendarID(entry.link);
        CalendarWritePending::planWritten(t);
    }
    commitWritten();
    return notWritten.isEmpty() ? Outcome::Written : Outcome::Changed;
}

void CalendarWriteRecord::tellKeptTheirs(const QString &reason)
{
    tellNotWritten(reason);
}

QString CalendarWriteRecord::titleIn(const std::optional<QByteArray> &text)
{
    return text ? EventFileWriter::titleIn(*text) : QString();
}
