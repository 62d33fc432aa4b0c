// The inbound half of CalendarEvent: the events of the chosen calendars
// inside the sync window made into tasks, the look-ups the task writers use,
// and the reconciliation of calendars changed between two activations.

#include "calendar_sync/CalendarEvent.h"
#include "calendar_sync/CalendarWritePending.h"
#include "calendar_sync/EventTaskDates.h"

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
CalendarEventInfo infoOf(const Event &e)
{
    // Matched against the dates the copy gives a task, so a task found once
    // is found again on the next run.
    const EventTaskDates d = EventTaskDates::of(e);
    CalendarEventInfo info;
    info.title = e.title;
    info.externalIdentifier = e.externalIdentifier();
    info.startDate = d.start.isValid() ? d.start : d.due;
    info.endDate = d.due;
    info.hasRecurrenceRule = e.hasRecurrenceRules();
    return info;
}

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

bool hasRepeat(const EntityTask *t)
{
    return !t->textRef(EntityTask::Attr::repeat).isEmpty();
}

QDateTime dateOfTask(const EntityTask *t)
{
    return t->startDate().isValid() ? t->startDate() : t->dueDate();
}

// The run's look-up of tasks by link: visible linked tasks by start date.
class LinkIndex
{
public:
    explicit LinkIndex(const std::vector<EntityTask *> &tasks)
    {
        for (EntityTask *t : tasks)
            m_byLink[t->calendarID()].push_back(t);
    }
    void add(EntityTask *t) { m_byLink[t->calendarID()].push_back(t); }
    // The first unclaimed task with this link, one of the event's own
    // calendar first.
    EntityTask *find(const QString &link, const QSet<const EntityTask *> &claimed,
                     const QString &calendarText) const
    {
        const auto it = m_byLink.constFind(link);
        if (it == m_byLink.constEnd())
            return nullptr;
        EntityTask *other = nullptr;
        for (EntityTask *t : *it) {
            if (t->isDeleted() || claimed.contains(t))
                continue;
            if (t->textRef(EntityTask::Attr::typeCalendarID) == calendarText)
                return t;
            if (!other)
                other = t;
        }
        return other;
    }

private:
    QHash<QString, std::vector<EntityTask *>> m_byLink;
};

// The rule's text per rule: every occurrence of a series shares its rule.
using RuleTexts = QHash<const SystemRecurrenceRule *, QString>;

void setRepeatFromEvent(EntityTask *task, const Event &e, RuleTexts &texts)
{
    if (!e.recurrenceRule) {
        task->setRepeat(QString());
        return;
    }
    auto text = texts.constFind(e.recurrenceRule.get());
    if (text == texts.constEnd())
        text =
            texts.insert(e.recurrenceRule.get(),
                         RecurrenceRuleConversion::stringForICalendar(*e.recurrenceRule).value_or(QString()));
    task->setRepeat(*text);
    // A rule without an end date leaves no end behind.
    const auto &end = e.recurrenceRule->recurrenceEnd();
    task->setEndRepeat(end && end->hasEndDate() ? end->endDate() : QDateTime());
}

// The grouping of getEventsGroupedCalendarIDfromAllEvents over the events
// where they are: the run sorts pointers, never copies of the events.
std::vector<std::vector<const Event *>> groupedEvents(const QList<Event> &all)
{
    std::vector<const Event *> events;
    events.reserve(size_t(all.size()));
    for (const Event &e : all)
        events.push_back(&e);
    // By external identifier, then calendar, then start: one series in two
    // calendars makes two whole groups, each kept to the limit (by start
    // alone their occurrences would alternate into groups of one).
    std::stable_sort(events.begin(), events.end(), [](const Event *a, const Event *b) {
        const int c = a->uid.compare(b->uid);
        if (c != 0)
            return c < 0;
        if (a->calendarIdentifier != b->calendarIdentifier)
            return a->calendarIdentifier < b->calendarIdentifier;
        return a->start < b->start;
    });
    const qint64 limit = CalendarSyncSettings::calendarFrequencyDay();
    const QDateTime endOfToday = DayBounds::endOfDay(Clock::now());
    auto isFuture = [&](const Event *e) { return e->hasRecurrenceRules() && e->start > endOfToday; };

    // A repeating series, whether or not its rule can be shown here (every
    // second, every minute), keeps its latest MaxPastOccurrences instances up
    // to today and its first `limit` later ones: a runaway rule would
    // otherwise make a task of every instance in the window.
    {
        std::vector<const Event *> kept;
        kept.reserve(events.size());
        for (size_t from = 0; from < events.size();) {
            size_t to = from + 1;
            const Event *first = events[from];
            while (to < events.size() && events[to]->uid == first->uid &&
                   events[to]->calendarIdentifier == first->calendarIdentifier)
                ++to;
            size_t past = from;
            while (past < to && events[past]->start <= endOfToday)
                ++past;
            const size_t pastCount = past - from;
            const bool series = to - from > 1 && std::any_of(events.begin() + qsizetype(from),
                                                             events.begin() + qsizetype(to),
                                                             [](const Event *e) { return e->repeats; });
            size_t keepFrom = from;
            size_t keepTo = to;
            if (series) {
                if (pastCount > size_t(CalendarEvent::MaxPastOccurrences))
                    keepFrom = past - size_t(CalendarEvent::MaxPastOccurrences);
                keepTo = std::min(to, past + size_t(std::max<qint64>(limit, 0)));
            }
            if (keepFrom != from || keepTo != to) {
                // Once per series and file in a run of the program, not at every sync.
                static QSet<QString> told;
                const QString where = first->storedCalendarIdentifier + QLatin1Char('/') + first->fileName;
                const QString key = first->uid + QLatin1Char('\n') + where;
                if (!told.contains(key)) {
                    told.insert(key);
                    Log::line(QStringLiteral("calendar sync: series %@ in %@ has %@ instances in the window; %@ "
                                             "become tasks"),
                              first->uid, where, qint64(to - from), qint64(keepTo - keepFrom));
                }
            }
            kept.insert(kept.end(), events.begin() + qsizetype(keepFrom), events.begin() + qsizetype(keepTo));
            from = to;
        }
        events = std::move(kept);
    }

    std::vector<std::vector<const Event *>> groups;
    qint64 future = 0;
    for (size_t i = 0; i < events.size(); ++i) {
        const Event *e = events[i];
        if (i > 0) {
            const Event *before = events[i - 1];
            const bool sameSeries = e->uid == before->uid && e->hasRecurrenceRules() &&
                                    before->hasRecurrenceRules() &&
                                    e->calendarIdentifier == before->calendarIdentifier;
            if (sameSeries) {
                if (future < limit) {
                    groups.back().push_back(e);
                    future += isFuture(e) ? 1 : 0;
                }
                continue;
            }
        }
        groups.push_back({e});
        future = isFuture(e) ? 1 : 0;
    }
    return groups;
}
} // namespace

// ---------------------------------------------------------------- copying

void CalendarEvent::syncEvent(const Event &e, EntityTask *t)
{
    if (!t || t->isDeleted())
        return;
    t->setTitle(trimmedTitle(e.title));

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

    const QDateTime anchor = d.type == TaskType::EmailCall ? d.due : d.start;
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
    // The UID index says whether any calendar holds it at all.
    if (eventStore()->eventsWithExternalIdentifier(externalIdentifier).isEmpty())
        return {};
    // The chosen calendars' window is the question the sync asks too: the
    // store answers it again from its last answer.
    return getEventsWithEventIdentifier(externalIdentifier, eventsForCalendars(chosen));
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
    const QDateTime from = dateOfTask(task).addSecs(-86400);
    const QDateTime to = task->dueDate().addSecs(86400);
    for (const Event &e : eventStore()->events(from, to, identifiers))
        if (e.title == task->title())
            return e;
    return std::nullopt;
}

QList<QList<Event>> CalendarEvent::getEventsGroupedCalendarIDfromAllEvents(const QList<Event> &all)
{
    QList<QList<Event>> groups;
    for (const std::vector<const Event *> &group : groupedEvents(all)) {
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

void CalendarEvent::syncCalendarToAppWithTask(EntityTask *only)
{
    if (!only)
        ++passesSoFar().inbound;
    if (DBWorker::isSample())
        return;
    ObjectStore *store = DBWorker::store();
    if (!store)
        return;
    // Without access there is nothing to match the linked tasks against.
    if (!hasAccesToCalendar())
        return;
    // What changed on disk since the last look (an event file another
    // program wrote while the app ran) is read before the events are matched.
    eventStore()->refresh();
    // Edits whose events could not be written go first; those still waiting
    // are left as they are below.
    if (!only)
        CalendarWritePending::retry();
    const QSet<const EntityTask *> pending = CalendarWritePending::pendingTasks();
    const std::vector<EntityTask *> linked = DBWorker::getAllTasksWithCalendarID(QString());
    QSet<EntityTask *> unmatched(linked.begin(), linked.end());
    // The calendar's changes came from outside: Edit > Undo never takes
    // them back (the next sync would only bring them again).
    const StoreUndoLog::Pause notUndoable(store);

    const QList<SystemCalendar> chosen = getAllAccessCalendars();
    const QList<Event> events = eventsForCalendars(chosen);
    QHash<QString, SystemCalendar> calendarById;
    for (const SystemCalendar &c : eventStore()->calendars())
        calendarById.insert(c.identifier, c);

    LinkIndex links(linked);
    const TaskByEventIndex byEvent(store);
    QSet<const EntityTask *> claimed;
    const QDateTime now = Clock::now();
    auto textOf = [&](const Event &e) {
        const auto it = calendarById.constFind(e.calendarIdentifier);
        return it == calendarById.constEnd() ? QString() : identifierOfCalendar(*it);
    };
    auto claim = [&](EntityTask *t) {
        claimed.insert(t);
        unmatched.remove(t);
    };
    auto newTask = [&](const Event &e) {
        auto *t = store->create<EntityTask>();
        const auto it = calendarById.constFind(e.calendarIdentifier);
        if (it != calendarById.constEnd() && it->allowsContentModifications)
            if (EntityCategory *custom = EntityCategory::getCustom())
                t->setCategory(custom);
        t->setType(TaskType::ToDo);
        t->setStatus(TaskStatus::Open);
        t->setPriority(TaskPriority::None);
        return t;
    };

    const QDateTime horizon = now.addSecs(CalendarSyncSettings::rightIntervalAccessCalendar());
    RuleTexts ruleTexts; // the events keep their rules alive meanwhile
    for (std::vector<const Event *> &group : groupedEvents(events)) {
        const Event &first = *group.front();
        if (group.size() == 1 && !first.hasRecurrenceRules()) {
            const QString text = textOf(first);
            EntityTask *t = links.find(first.externalIdentifier(), claimed, text);
            if (t && !(t->allowsContentModifications() || t->title() == first.title))
                t = nullptr;
            if (!t) {
                t = byEvent.find(infoOf(first), claimed, text);
                if (t && !(t->allowsContentModifications() || t->title() == first.title))
                    t = nullptr;
                if (t && !pending.contains(t))
                    t->setCalendarID(first.externalIdentifier());
            }
            if (t) {
                if (!pending.contains(t))
                    syncEvent(first, t);
                claim(t);
                continue;
            }
            t = newTask(first);
            syncEvent(first, t);
            t->setCalendarID(first.externalIdentifier());
            t->setCreationDate(now);
            t->setLastModificationDate(now);
            links.add(t);
            claim(t);
            continue;
        }

        std::stable_sort(group.begin(), group.end(),
                         [](const Event *a, const Event *b) { return a->start < b->start; });
        for (const Event *occurrence : group) {
            const Event &e = *occurrence;
            const QString text = textOf(e);
            EntityTask *t = byEvent.find(infoOf(e), claimed, text);
            if (!t) {
                EntityTask *model = DBWorker::getFirstTaskByTitle(e.title);
                if (model && claimed.contains(model))
                    model = nullptr;
                if (model) {
                    t = store->create<EntityTask>();
                    t->setCategory(model->category());
                    t->setProject(model->project());
                    t->setCompany(model->company());
                    t->setDelegateToUser(model->delegateToUser());
                    t->setLocation(model->location());
                    t->setType(model->type());
                    t->setStatus(model->status());
                    t->setPriority(model->priority());
                    t->setCalendarTitle(model->calendarTitle());
                    t->setTypeCalendarID(model->typeCalendarID());
                    t->setColorCalendarR(model->colorCalendarR());
                    t->setColorCalendarG(model->colorCalendarG());
                    t->setColorCalendarB(model->colorCalendarB());
                    t->setColorCalendarA(model->colorCalendarA());
                    t->setAllowsContentModifications(model->allowsContentModifications());
                } else {
                    t = newTask(e);
                }
                t->setCreationDate(now);
                t->setLastModificationDate(now);
                links.add(t);
            }
            if (!pending.contains(t)) {
                t->setCalendarID(e.externalIdentifier());
                syncEvent(e, t);
                setRepeatFromEvent(t, e, ruleTexts);
            }
            claim(t);
            if (e.start >= horizon)
                break;
        }
    }

    // Deletion phase, with the window computed anew.
    const QDateTime windowStart = syncWindowStart();
    const QDateTime windowEnd = syncWindowEnd();
    // Calendars with unreadable files by identifier text: their events are
    // held per file when every such file told its UIDs, else all of them.
    QHash<QString, QList<const SystemCalendar *>> unreadable;
    for (const SystemCalendar &c : std::as_const(calendarById))
        if (c.hasReadErrors())
            unreadable[identifierOfCalendar(c)] << &c;
    auto held = [&](const EntityTask *t) {
        const auto it = unreadable.constFind(t->typeCalendarID());
        if (it == unreadable.constEnd())
            return false;
        for (const SystemCalendar *c : *it)
            if (!c->heldUidsKnown || c->heldUids.contains(t->calendarID()))
                return true;
        return false;
    };
    QSet<QString> chosenTexts;
    for (const SystemCalendar &c : chosen)
        chosenTexts.insert(identifierOfCalendar(c));
    std::vector<EntityTask *> doomed;
    for (EntityTask *t : linked) {
        if (!unmatched.contains(t) || t->isDeleted())
            continue;
        if (t->status() == TaskStatus::Done || t->calendarID().isEmpty() || !t->dueDate().isValid())
            continue;
        const QDateTime d = dateOfTask(t);
        if ((d < windowStart || d > windowEnd) && t->allowsContentModifications())
            continue;
        if (only && t != only)
            continue;
        if (pending.contains(t))
            continue; // its event is still to be written
        const QString text = t->typeCalendarID();
        // An unreadable file is not a deleted event.
        if (held(t)) {
            Log::line(QStringLiteral("calendar sync: %@ has unreadable files; its task %@ is kept"), text,
                      t->title());
            continue;
        }
        if (!chosenTexts.contains(text) && !calendarAccessOfCalendarTypeIdentifier(text))
            continue;
        bool outside = false;
        if (!hasRepeat(t))
            for (const Event &e : eventStore()->eventsWithExternalIdentifier(t->calendarID()))
                if (e.start < windowStart || e.start > windowEnd)
                    outside = true;
        if (!t->wasCreatedOffCalendar() && !outside)
            doomed.push_back(t);
        else if (!t->allowsContentModifications())
            doomed.push_back(t);
    }
    for (EntityTask *t : doomed)
        store->deleteRecord(t);
}

// ---------------------------------------------------------------- reconciliation

void CalendarEvent::handleChangedCalendars()
{
    if (!hasAccesToCalendar())
        return;
    const std::shared_ptr<EventStore> store = eventStore();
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
