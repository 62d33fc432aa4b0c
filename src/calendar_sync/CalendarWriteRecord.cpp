#include "calendar_sync/CalendarWriteRecord.h"

#include "calendar_sync/CalendarEvent.h"
#include "calendar_sync/CalendarWritePending.h"
#include "platform/Localization.h"
#include "platform/Log.h"
#include "platform/calendar/EventStore.h"
#include "platform/objectstore/StoreUndoLog.h"
#include "store/DBWorker.h"
#include "store/EntityTask.h"

#include <QUuid>
#include <utility>

namespace
{
// The last commit's plan when it was left waiting.
QString &lastWaiting()
{
    static QString id;
    return id;
}

PutBackJournal::Entry entryOf(const QString &id, const std::vector<EventFileWrite> &plan,
                              const std::vector<EventFileChange> &files, bool waiting)
{
    PutBackJournal::Entry entry;
    entry.id = id;
    entry.run = PutBackJournal::thisRun();
    entry.write = true;
    entry.changes = files;
    entry.planned = plan;
    entry.waiting = waiting;
    return entry;
}

QString unrecordedError()
{
    return QMLocalized("the record of the change could not be written to the application folder");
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
    // One file is replaced whole by its rename: it needs a record only
    // when it cannot be written.
    if (plan.size() < 2)
        return true;
    if (PutBackJournal::put(entryOf(*id, plan, files, false)))
        return true;
    // Kept in memory, waiting, and recorded with the journal's next write.
    PutBackJournal::put(entryOf(*id, plan, files, true));
    lastWaiting() = *id;
    *error = unrecordedError();
    CalendarWritePending::tellFailure(*error);
    return false;
}

void CalendarWriteRecord::end(const QString &id, const std::vector<EventFileWrite> &plan,
                              const std::vector<EventFileChange> &files, bool whole, const QString &error)
{
    if (whole) {
        if (plan.size() >= 2)
            PutBackJournal::remove(id);
        return;
    }
    PutBackJournal::put(entryOf(id, plan, files, true));
    lastWaiting() = id;
    Log::line(QStringLiteral("calendar: a change's files wait to be written as planned: %@"), error);
    CalendarWritePending::tellFailure(error, files);
}

void CalendarWriteRecord::forgetLastWaiting()
{
    lastWaiting().clear();
}

QString CalendarWriteRecord::waitFor(EntityTask *task, const QString &link)
{
    const QString id = std::exchange(lastWaiting(), QString());
    if (id.isEmpty() || !task)
        return QString();
    for (PutBackJournal::Entry entry : PutBackJournal::entries()) {
        if (entry.id != id)
            continue;
        if (!entry.tasks.contains(task->identifier()))
            entry.tasks << task->identifier();
        if (!link.isEmpty())
            entry.link = link;
        PutBackJournal::put(entry);
        return id;
    }
    return QString();
}

void CalendarWriteRecord::waitToRemove(const Event &event, RepeatSpan span)
{
    // Planned and left waiting by its commit: written from that plan.
    if (!lastWaiting().isEmpty() || event.uid.isEmpty())
        return;
    const QString calendar =
        event.storedCalendarIdentifier.isEmpty() ? event.calendarIdentifier : event.storedCalendarIdentifier;
    PutBackJournal::Entry entry =
        entryOf(QUuid::createUuid().toString(QUuid::WithoutBraces), {},
                {{calendar, event.fileName, std::nullopt, std::nullopt, {event.uid}}}, true);
    entry.removal = QVariantMap{{QStringLiteral("uid"), event.uid},
                                {QStringLiteral("calendar"), calendar},
                                {QStringLiteral("start"), event.start},
                                {QStringLiteral("occurrence"), bool(event.recurrenceId)},
                                {QStringLiteral("span"), repeatSpanNumber(span)}};
    PutBackJournal::put(entry);
    Log::line(QStringLiteral("calendar: the removal of %@ waits until its file can be read"), event.uid);
}

namespace
{
// The removal waiting in the entry, planned now over its file as it is.
CalendarWriteRecord::Outcome planRemoval(const PutBackJournal::Entry &entry)
{
    const auto events = CalendarEvent::eventStore();
    const QString uid = entry.removal.value(QStringLiteral("uid")).toString();
    const QString calendar = entry.removal.value(QStringLiteral("calendar")).toString();
    const QDateTime start = entry.removal.value(QStringLiteral("start")).toDateTime();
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
            for (const Event &e : events->events(start.addSecs(-1), start.addSecs(1), calendars))
                if (e.uid == uid && e.start == start)
                    event = e;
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
        PutBackJournal::remove(entry.id);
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
} // namespace

CalendarWriteRecord::Outcome CalendarWriteRecord::writeWaiting(PutBackJournal::Entry entry)
{
    if (entry.planned.empty() && !entry.removal.isEmpty())
        return planRemoval(entry);
    const auto events = CalendarEvent::eventStore();
    QString error;
    bool changed = false;
    for (const EventFileWrite &w : entry.planned) {
        std::optional<QByteArray> now;
        if (!events->readFileText(w.calendar, w.fileName, &now, &error)) {
            error = error.isEmpty() ? QStringLiteral("The calendar's files could not be read.") : error;
            break;
        }
        if (now != w.expect && now != w.text) {
            Log::line(QStringLiteral("calendar: %@ changed since its write was planned"), w.fileName);
            changed = true;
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
    if (error.isEmpty() && changed) {
        // Nothing of it is written over another program's change: the
        // tasks that waited for it are written again from their edit.
        PutBackJournal::remove(entry.id);
        for (EntityTask *t : waitingTasks())
            CalendarWritePending::forgetPlan(t);
        return Outcome::Changed;
    }
    if (error.isEmpty()) {
        entry.run = PutBackJournal::thisRun();
        entry.waiting = false;
        if (!PutBackJournal::put(entry) && entry.planned.size() >= 2)
            error = unrecordedError();
        else if (!events->writeFiles(entry.planned, &error) && error.isEmpty())
            error = QStringLiteral("The calendar's files could not be written.");
    }
    if (!error.isEmpty()) {
        entry.waiting = true;
        PutBackJournal::put(entry);
        Log::line(QStringLiteral("calendar: a change's files still wait to be written: %@"), error);
        CalendarWritePending::tellFailure(error);
        return Outcome::Waiting;
    }
    PutBackJournal::remove(entry.id);
    CalendarWritePending::noteSuccess();
    // Written at last: its tasks are linked to what it wrote; never a step
    // of the user's.
    std::optional<StoreUndoLog::Pause> notThisStep;
    if (store)
        notThisStep.emplace(store);
    for (EntityTask *t : waitingTasks()) {
        if (!entry.link.isEmpty())
            t->setCalendarID(entry.link);
        CalendarWritePending::clear(t);
    }
    return Outcome::Written;
}
