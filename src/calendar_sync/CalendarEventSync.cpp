// The inbound half of CalendarEvent: the events of the chosen calendars
// inside the sync window made into tasks, the look-ups the task writers use,
// and the reconciliation of calendars changed between two activations.

#include "calendar_sync/CalendarEvent.h"
#include "calendar_sync/CalendarWritePending.h"
#include "calendar_sync/EventTaskDates.h"
#include "calendar_sync/InboundSyncPass.h"
#include "calendar_sync/InboundSyncRun.h"

#include "platform/Clock.h"
#include "platform/Log.h"
#include "platform/UserDefaults.h"
#include "platform/calendar/EventStore.h"
#include "platform/objectstore/StoreUndoLog.h"
#include "recurrence/RecurrenceRuleConversion.h"
#include "store/CalendarSyncSettings.h"
#include "store/DBWorker.h"
#include "store/DayBounds.h"
#include "store/EntityCategory.h"
#include "store/EntityLocation.h"
#include "store/EntityTask.h"
#include "store/TaskByEventIndex.h"
#include "store/TaskValues.h"

#include <QHash>
#include <QSet>
#include <algorithm>
#include <cmath>

namespace
{
QString trimmedTitle(const QString &title)
{
    qsizetype from = 0, to = title.size();
    auto blank = [](QChar c) { return c == QLatin1Char(' ') || c == QLatin1Char('\t'); };
    while (from < to && blank(title.at(from)))
        ++from;
    while (to > from && blank(title.at(to - 1)))
        --to;
    return title.mid(from, to - from);
}

double truncatedToMicro(double degrees)
{
    return std::trunc(degrees * 1000000.0) / 1000000.0;
}
} // namespace

// ---------------------------------------------------------------- copying

void CalendarEvent::syncEvent(const Event &e, EntityTask *t)
{
    if (!t || t->isDeleted())
        return;
    t->setTitle(trimmedTitle(e.title));
    // The file it stands for, among others of the same UID.
    if (!e.fileName.isEmpty())
        t->setEventFile(e.fileName);

    if (e.location.isEmpty()) {
        t->setLocation(nullptr);
    } else {
        const double latitude = truncatedToMicro(e.latitude);
        const double longitude = truncatedToMicro(e.longitude);
        // The first record that matches; the others are other tasks' places.
        const auto found = DBWorker::getLocationsByLatitude(latitude, longitude, e.location);
        EntityLocation *place = found.empty() ? nullptr : found.front();
        if (!place) {
            place = t->store()->create<EntityLocation>();
            place->setTitle(e.location);
            place->setLatitude(latitude);
            place->setLongitude(longitude);
        }
        t->setLocation(place);
    }
    t->setDetails(e.notes);

    const EventTaskDates d = EventTaskDates::of(e);
    t->setType(d.type);
    t->setStartDate(d.start);
    t->setDueDate(d.due);

    // A relative alarm counts from the event's start, which an event over
    // several days does not give its task (its first day's start).
    const QDateTime anchor = e.start.isValid() ? e.start : d.type == TaskType::EmailCall ? d.due : d.start;
    auto alertOf = [&](int i) -> QDateTime {
        if (i >= e.alarms.size())
            return QDateTime();
        const EventAlarm &a = e.alarms.at(i);
        if (a.isAbsolute())
            return a.absoluteDate;
        return anchor.isValid() ? anchor.addSecs(*a.offsetSeconds) : QDateTime();
    };
    t->setAlert(alertOf(0));
    t->setSecondAlert(alertOf(1));
    t->setDueSomeDay(false);

    const auto calendar = eventStore()->calendarWithIdentifier(e.calendarIdentifier);
    if (calendar) {
        t->setCalendarTitle(calendar->title);
        t->setTypeCalendarID(identifierOfCalendar(*calendar));
        const QColor color = getColorOfCalendar(*calendar);
        t->setColorCalendarR(color.redF());
        t->setColorCalendarG(color.greenF());
        t->setColorCalendarB(color.blueF());
        t->setColorCalendarA(color.alphaF());
    }
    const bool ownEvent = e.attendees.isEmpty() || (e.organizer && e.organizer->isCurrentUser);
    t->setAllowsContentModifications(calendar && calendar->allowsContentModifications && ownEvent);
}

// ---------------------------------------------------------------- look-ups

QList<Event> CalendarEvent::getEventsWithEventIdentifier(const QString &externalIdentifier,
                                                         const QList<Event> &events)
{
    QList<Event> out;
    for (const Event &e : events)
        if (e.externalIdentifier() == externalIdentifier)
            out << e;
    std::stable_sort(out.begin(), out.end(),
                     [](const Event &a, const Event &b) { return a.start < b.start; });
    return out;
}

QList<Event> CalendarEvent::eventsWithExternalIdentifier(const QString &externalIdentifier)
{
    if (DBWorker::isSample() || !hasAccesToCalendar())
        return {};
    const QList<SystemCalendar> chosen = getAllAccessCalendars();
    if (chosen.isEmpty())
        return {};
    // The chosen calendars' window, as the sync asks it, of this event alone:
    // the store finds it by its UID, never by going through the calendars'
    // every event.
    QStringList identifiers;
    for (const SystemCalendar &c : chosen)
        identifiers << c.identifier;
    return getEventsWithEventIdentifier(
        externalIdentifier, eventStore()->occurrencesWithExternalIdentifier(
                                externalIdentifier, syncWindowStart(), syncWindowEnd(), identifiers));
}

QList<Event> CalendarEvent::eventsOfTaskFile(const EntityTask *task, const QList<Event> &events)
{
    if (!task || events.size() < 2)
        return events;
    const auto oneFile = [](const QList<Event> &list) {
        return std::all_of(list.begin(), list.end(), [&](const Event &e) {
            return e.fileName == list.first().fileName &&
                   e.calendarIdentifier == list.first().calendarIdentifier;
        });
    };
    if (oneFile(events))
        return events;
    QList<Event> own = events;
    if (const auto calendar = calendarOfIdentifier(task->typeCalendarID())) {
        QList<Event> inCalendar;
        for (const Event &e : events)
            if (e.calendarIdentifier == calendar->identifier)
                inCalendar << e;
        if (!inCalendar.isEmpty())
            own = inCalendar;
    }
    const QString file = task->eventFile();
    if (file.isEmpty() || oneFile(own))
        return own;
    QList<Event> inFile;
    for (const Event &e : own)
        if (e.fileName == file)
            inFile << e;
    return inFile.isEmpty() ? own : inFile;
}

std::optional<Event> CalendarEvent::eventByStartDateOfTask(const QDateTime &date, const QList<Event> &events)
{
    for (const Event &e : events)
        if (e.start.date() == date.date())
            return e;
    return std::nullopt;
}

std::optional<Event> CalendarEvent::getEventByTitleOfTask(EntityTask *task)
{
    if (!task || !task->dueDate().isValid())
        return std::nullopt;
    const QList<SystemCalendar> chosen = getAllAccessCalendars();
    if (chosen.isEmpty())
        return std::nullopt;
    QStringList identifiers;
    for (const SystemCalendar &c : chosen)
        identifiers << c.identifier;
    const QDateTime from = EventTaskDates::dateOfTask(task).addSecs(-86400);
    const QDateTime to = task->dueDate().addSecs(86400);
    for (const Event &e : eventStore()->events(from, to, identifiers))
        if (e.title == task->title())
            return e;
    return std::nullopt;
}

QList<QList<Event>> CalendarEvent::getEventsGroupedCalendarIDfromAllEvents(const QList<Event> &all)
{
    QList<QList<Event>> groups;
    for (const std::vector<const Event *> &group : InboundSyncPass::groupedEvents(all)) {
        QList<Event> &out = groups.emplace_back();
        out.reserve(qsizetype(group.size()));
        for (const Event *e : group)
            out << *e;
    }
    return groups;
}

// ---------------------------------------------------------------- the sync

CalendarEvent::SyncPasses &CalendarEvent::passesSoFar()
{
    static SyncPasses passes;
    return passes;
}

CalendarEvent::SyncPasses CalendarEvent::syncPasses()
{
    return passesSoFar();
}

CalendarEvent::EventOfTask CalendarEvent::refreshTaskFromEvent(EntityTask *task)
{
    if (!task || task->isDeleted() || task->calendarID().isEmpty() || task->typeCalendarID().isEmpty() ||
        DBWorker::isSample() || !hasAccesToCalendar() || getAllAccessCalendars().isEmpty())
        return EventOfTask::None;
    // What another program wrote is not the user's step: Undo takes back
    // the user's change alone and leaves the task as the file has it.
    const StoreUndoLog::Pause notUndoable(task->store());
    const QString link = task->calendarID();
    // A series counted out (COUNT) as last read: should another program
    // have deleted it since, the user's changes are kept in a series that
    // ends where it ended, not one that counts again from the task.
    QDateTime lastInstance;
    if (EventTaskDates::hasRepeat(task)) {
        const QList<Event> read = storedEventsWithExternalIdentifier(link);
        const auto master = std::find_if(read.begin(), read.end(), [](const Event &e) {
            return !e.isDetached && e.recurrenceRule && e.recurrenceRule->recurrenceEnd() &&
                   !e.recurrenceRule->recurrenceEnd()->hasEndDate();
        });
        const QDateTime from = EventTaskDates::dateOfTask(task);
        std::optional<QByteArray> text;
        QString error;
        // Only once its file is gone: the files as last read are counted out.
        if (master != read.end() && from.isValid() &&
            eventStore()->readFileText(master->storedCalendarIdentifier.isEmpty()
                                           ? master->calendarIdentifier
                                           : master->storedCalendarIdentifier,
                                       master->fileName, &text, &error) &&
            !text) {
            const SystemRecurrenceRule &rule = *master->recurrenceRule;
            const int steps = int(std::min<qint64>(qint64(rule.recurrenceEnd()->occurrenceCount()) *
                                                       std::max<qint64>(1, rule.interval()),
                                                   100000));
            using F = SystemRecurrenceRule::Frequency;
            const QDateTime to =
                rule.frequency() == F::Daily     ? master->start.addDays(steps + 1)
                : rule.frequency() == F::Weekly  ? master->start.addDays(7 * qint64(steps) + 7)
                : rule.frequency() == F::Monthly ? master->start.addMonths(steps + 1)
                                                 : master->start.addYears(std::min(steps, 400) + 1);
            for (const Event &e : eventStore()->events(from, to, {master->calendarIdentifier}))
                if (e.uid == link && (!lastInstance.isValid() || e.start > lastInstance))
                    lastInstance = e.start;
        }
    }
    eventStore()->refresh();
    const QList<Event> found = eventsOfTaskFile(task, storedEventsWithExternalIdentifier(link));
    if (found.isEmpty()) {
        // A calendar not chosen holds it: moved there by another program.
        const QList<Event> elsewhere = eventStore()->eventsWithExternalIdentifier(link);
        if (!elsewhere.isEmpty()) {
            if (CalendarWritePending::isPending(task))
                return EventOfTask::Elsewhere;
            const Event &event = elsewhere.first();
            const auto calendar = eventStore()->calendarWithIdentifier(event.calendarIdentifier);
            if (elsewhere.size() == 1 && !event.repeats && !event.hasRecurrenceRules() &&
                !EventTaskDates::hasRepeat(task) && task->allowsContentModifications() && calendar &&
                calendar->allowsContentModifications && isRepresentable(*calendar))
                syncEvent(event, task);
            return EventOfTask::Elsewhere;
        }
        // An unreadable file is not a gone event.
        if (eventExists(link))
            return EventOfTask::Found;
        if (lastInstance.isValid())
            task->setEndRepeat(lastInstance);
        return EventOfTask::Gone;
    }
    // The task's own edit not yet written is newer than its event.
    if (CalendarWritePending::isPending(task))
        return EventOfTask::Found;
    const Event &event = found.first();
    const bool single = found.size() == 1 && !event.repeats && !event.hasRecurrenceRules();
    if (single && !EventTaskDates::hasRepeat(task)) {
        // A cancelled event has no instance left: the calendar keeps it so.
        if (!occurrenceOfTask(task, event.start))
            return EventOfTask::Cancelled;
        if (task->allowsContentModifications())
            syncEvent(event, task);
        return EventOfTask::Found;
    }
    const bool series = std::any_of(found.begin(), found.end(), [](const Event &e) {
        return e.repeats || e.hasRecurrenceRules() || e.isDetached;
    });
    if (single || (!series && !EventTaskDates::hasRepeat(task)) || !task->allowsContentModifications())
        return EventOfTask::Found;
    // A series' task takes its occurrence as it is now, the series' rule
    // too, so that a save writes the user's fields over what another
    // program wrote and never a copy read before. So does the task of a
    // series kept without a rule (finer than a day, listed dates).
    const QDateTime start = EventTaskDates::dateOfTask(task);
    const std::optional<Event> occurrence = occurrenceOfTask(task, start);
    if (!occurrence)
        return EventOfTask::Cancelled;
    const bool moved = occurrence->isDetached && occurrence->start != start;
    syncEvent(*occurrence, task);
    if (occurrence->recurrenceRule) {
        if (const auto text = RecurrenceRuleConversion::stringForICalendar(*occurrence->recurrenceRule))
            task->setRepeat(*text);
        const auto &end = occurrence->recurrenceRule->recurrenceEnd();
        task->setEndRepeat(end && end->hasEndDate() ? end->endDate() : QDateTime());
    }
    return moved ? EventOfTask::Moved : EventOfTask::Found;
}

std::optional<Event> CalendarEvent::occurrenceOfTask(const EntityTask *task, const QDateTime &date)
{
    const QString externalIdentifier = task ? task->calendarID() : QString();
    if (externalIdentifier.isEmpty() || !date.isValid())
        return std::nullopt;
    QStringList chosen;
    for (const SystemCalendar &c : getAllAccessCalendars())
        chosen << c.identifier;
    // One UID may stand in several files: the task's occurrence is one of
    // the file its event was read from, never another file's copy of it.
    const QList<Event> stored =
        eventsOfTaskFile(task, storedEventsWithExternalIdentifier(externalIdentifier));
    const auto inTaskFile = [&stored](const Event &e) {
        return stored.isEmpty() || std::any_of(stored.begin(), stored.end(), [&e](const Event &s) {
                   return s.fileName == e.fileName && s.calendarIdentifier == e.calendarIdentifier;
               });
    };
    // By the event's UID: the days around of the other events of the
    // calendars are never expanded nor copied.
    const auto instancesAround = [&](const QDateTime &at) {
        QList<Event> around = eventStore()->occurrencesWithExternalIdentifier(
            externalIdentifier, DayBounds::startOfDay(at).addDays(-1), DayBounds::endOfDay(at).addDays(1),
            chosen);
        around.removeIf([&](const Event &e) { return !inTaskFile(e); });
        return around;
    };
    // The instance it was, wherever it went: an override moved elsewhere.
    for (const Event &e : stored) {
        if (!e.isDetached || !e.recurrenceId || e.recurrenceId->originalStart != date)
            continue;
        for (const Event &i : instancesAround(e.start))
            if (i.recurrenceId && i.recurrenceId->originalStart == date)
                return i;
        return std::nullopt; // cancelled by its override
    }
    const QList<Event> around = instancesAround(date);
    for (const Event &e : around)
        if ((e.recurrenceId && e.recurrenceId->originalStart == date) || e.start == date)
            return e;
    // Moved within its day: only where no other instance shares the day.
    std::optional<Event> onDay;
    for (const Event &e : around) {
        if (e.start.toLocalTime().date() != date.toLocalTime().date())
            continue;
        if (onDay)
            return std::nullopt;
        onDay = e;
    }
    return onDay;
}

QString CalendarEvent::calendarTitleOfEvent(const QString &externalIdentifier)
{
    if (externalIdentifier.isEmpty() || !hasAccesToCalendar())
        return {};
    const std::shared_ptr<EventStore> store = eventStore();
    for (const Event &e : store->eventsWithExternalIdentifier(externalIdentifier))
        if (const auto calendar = store->calendarWithIdentifier(e.calendarIdentifier))
            return calendar->title;
    return {};
}

void CalendarEvent::syncCalendarToAppWithTask(EntityTask *only)
{
    if (!only)
        ++passesSoFar().inbound;
    InboundSyncPass(only).run();
}

void CalendarEvent::syncCalendarToAppInSteps(std::function<void()> then)
{
    ++passesSoFar().inbound;
    InboundSyncRun::start(std::move(then));
}

void CalendarEvent::syncCalendarToAppAfterChange(EntityTask *task, bool queued)
{
    if (queued) {
        // Not a pass of the life cycle's (nothing counted): the activation's
        // own pass, asked for once more, covers every change made before its
        // first step.
        InboundSyncRun::start([] { DBWorker::saveContextAndGoOn(); });
        return;
    }
    ObjectStore *records = task ? task->store() : DBWorker::store();
    const StoreUndoLog::Pause notUndoable(records);
    InboundSyncPass(task).run();
}

// ---------------------------------------------------------------- reconciliation

void CalendarEvent::handleChangedCalendars()
{
    if (!hasAccesToCalendar())
        return;
    const std::shared_ptr<EventStore> store = eventStore();
    // Calendars that could not be listed are only as last known: none is
    // gone or renamed on their strength.
    if (!store->calendarsListed())
        return;
    UserDefaults &defaults = UserDefaults::standard();
    // Renamed and removed calendars are outside changes, not the user's to undo.
    const StoreUndoLog::Pause notUndoable(DBWorker::store());

    // Texts as they were before this run's renames, for the mapping below.
    QHash<QString, QString> textBefore;
    for (const SystemCalendar &c : store->calendars())
        textBefore.insert(c.identifier, identifierOfCalendar(c));

    // 1. Duplicate titles get distinct ones; a title in use is never given.
    auto titleCounts = [&] {
        QHash<QString, int> counts;
        for (const SystemCalendar &c : store->calendars())
            ++counts[c.title];
        return counts;
    };
    QHash<QString, int> counts = titleCounts();
    int k = 0;
    for (const SystemCalendar &c : store->calendars()) {
        if (counts.value(c.title) < 2 || !c.allowsContentModifications)
            continue;
        const auto source = store->sourceWithIdentifier(c.sourceIdentifier);
        if (source && source->kind == CalendarSource::Kind::Exchange && c.title == QLatin1String("Birthdays"))
            continue;
        QString title;
        const bool local = !source || source->kind == CalendarSource::Kind::Local ||
                           (source->kind == CalendarSource::Kind::CalDAV &&
                            source->title.toLower() == QLatin1String("icloud"));
        if (local) {
            do
                title = c.title + QString::number(++k);
            while (counts.contains(title));
        } else {
            title = c.title + QStringLiteral(" (") + source->title + QStringLiteral(")");
            while (counts.contains(title))
                title = c.title + QStringLiteral(" (") + source->title + QStringLiteral(")") +
                        QString::number(++k);
        }
        QString error;
        if (!store->renameCalendar(c.identifier, title, &error))
            Log::line(QStringLiteral("renaming calendar %@: %@"), c.title, error);
        counts = titleCounts();
    }

    // 2. Titles changed or calendars gone since the last activation.
    const QString dictionaryKey = QStringLiteral("dictionaryCalendarsData");
    const QString defaultKey = QStringLiteral("defaultCalendar");
    bool changed = false;
    QHash<QString, QStringList> renamed; // old identifier text -> the new ones
    auto addRename = [&](const QString &oldText, const SystemCalendar &now) {
        const QString newText = identifierOfCalendar(now);
        if (oldText != newText && isRepresentable(now) && !renamed[oldText].contains(newText))
            renamed[oldText] << newText;
    };
    if (defaults.contains(dictionaryKey)) {
        const QVariantMap stored = defaults.dictionaryForKey(dictionaryKey);
        for (auto it = stored.constBegin(); it != stored.constEnd(); ++it) {
            if (it.key().isEmpty())
                continue;
            const QString oldTitle = it.value().toString();
            const auto calendar = store->calendarWithIdentifier(it.key());
            if (!calendar) {
                CalendarWritePending::keepPendingOfGoneCalendar(it.key(), oldTitle);
                DBWorker::removeAllTasksByCalendarIdentifier(oldTitle);
                changed = true;
                continue;
            }
            if (calendar->title == oldTitle)
                continue;
            for (EntityTask *t : DBWorker::getAllTasksWithCalendarTitle(oldTitle))
                t->setCalendarTitle(calendar->title);
            if (defaults.stringForKey(defaultKey) == oldTitle)
                defaults.setValue(defaultKey, calendar->title);
            SystemCalendar before = *calendar;
            before.title = oldTitle;
            addRename(identifierOfCalendar(before), *calendar);
            changed = true;
        }
    }
    // This run's renames are known even before there is a dictionary.
    for (const SystemCalendar &c : store->calendars())
        if (textBefore.contains(c.identifier))
            addRename(textBefore.value(c.identifier), c);

    QSet<QString> inUse;
    for (const SystemCalendar &c : store->calendars())
        inUse.insert(identifierOfCalendar(c));
    if (!renamed.isEmpty()) {
        changed = true;
        // Tasks and the default follow a text that named one calendar only
        // and names none now; otherwise they would turn hidden.
        ObjectStore *records = DBWorker::store();
        if (records)
            for (EntityTask *t : records->all<EntityTask>()) {
                const QString &text = t->textRef(EntityTask::Attr::typeCalendarID);
                const auto it = renamed.constFind(text);
                if (it != renamed.constEnd() && it->size() == 1 && !inUse.contains(text))
                    t->setTypeCalendarID(it->first());
            }
        const QString def = defaults.stringForKey(defaultKey);
        const auto it = renamed.constFind(def);
        if (it != renamed.constEnd() && !inUse.contains(def))
            defaults.setValue(defaultKey, it->first());
    }

    QVariantMap titles;
    for (const SystemCalendar &c : store->calendars())
        titles.insert(c.identifier, c.title);
    defaults.setValue(dictionaryKey, titles);

    // 3. The choice follows renamed calendars, whole element by element.
    if (changed && defaults.contains(QStringLiteral("savedChooseCalendars"))) {
        QSet<QString> wanted;
        for (const QString &element :
             splitIdentifierList(defaults.stringForKey(QStringLiteral("savedChooseCalendars")))) {
            wanted.insert(element);
            for (const QString &text : renamed.value(element))
                wanted.insert(text);
        }
        QList<SystemCalendar> kept;
        for (const SystemCalendar &c : store->calendars())
            if (isRepresentable(c) && wanted.contains(identifierOfCalendar(c)))
                kept << c;
        saveChosenCalendars(kept);
    }
    defaults.synchronize();
}
