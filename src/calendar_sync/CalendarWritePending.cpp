#include "calendar_sync/CalendarWritePending.h"

#include "calendar_sync/CalendarEvent.h"
#include "calendar_sync/CalendarFileUndo.h"
#include "calendar_sync/CalendarWriteRecord.h"
#include "platform/Localization.h"
#include "platform/Log.h"
#include "platform/UserDefaults.h"
#include "platform/calendar/EventFileChanges.h"
#include "platform/calendar/EventStore.h"
#include "platform/objectstore/StoreUndoLog.h"
#include "recurrence/RecurrenceRuleConversion.h"
#include "store/DBWorker.h"
#include "store/EntityTask.h"

#include <QCryptographicHash>
#include <QRegularExpression>
#include <QVariantMap>

namespace
{
bool &failing()
{
    static bool f = false;
    return f;
}

bool &retrying()
{
    static bool r = false;
    return r;
}

QString key()
{
    return QString::fromLatin1(CalendarWritePending::DefaultsKey);
}

QVariantMap marks()
{
    return UserDefaults::standard().dictionaryForKey(key());
}

void store(const QVariantMap &m)
{
    UserDefaults &defaults = UserDefaults::standard();
    if (m.isEmpty())
        defaults.remove(key());
    else
        defaults.setValue(key(), m);
    defaults.synchronize();
}

// A mark set or taken by a change by hand, kept in its undo step: Undo
// sets the mark as it was before the change, Redo as the change left it.
struct MarkStep : StoreUndoLog::Outside {
    QString task;
    QVariant before;
    QVariant after;
};

void keepInStep(const QString &task, const QVariant &before, const QVariant &after)
{
    StoreUndoLog *log = StoreUndoLog::of(DBWorker::store());
    if (!log || !log->isRecording() || before == after)
        return;
    auto step = std::make_shared<MarkStep>();
    step->task = task;
    step->before = before;
    step->after = after;
    log->recordOutside(std::move(step));
}

// The task names a calendar that is no longer among the calendars (read
// afresh; one that cannot be read stays among them), and its event is
// nowhere (a calendar renamed by another program still holds it).
bool calendarGone(const EntityTask *t)
{
    if (t->typeCalendarID().isEmpty())
        return false;
    if (!t->calendarID().isEmpty() &&
        !CalendarEvent::eventStore()->eventsWithExternalIdentifier(t->calendarID()).isEmpty())
        return false;
    const QList<SystemCalendar> all = CalendarEvent::getAllCalendars();
    return std::none_of(all.begin(), all.end(), [t](const SystemCalendar &c) {
        return CalendarEvent::identifierOfCalendar(c) == t->typeCalendarID();
    });
}

// Marks left by earlier runs for tasks with no calendar: nothing was ever
// to be written for them.
void dropMarksWithoutCalendar(ObjectStore &records)
{
    QVariantMap m = marks();
    bool dropped = false;
    for (auto it = m.begin(); it != m.end();) {
        const auto *t = records.recordForIdentifier<EntityTask>(it.key());
        if (t && !t->isDeleted() && CalendarWritePending::hasNoCalendar(t)) {
            it = m.erase(it);
            dropped = true;
        } else {
            ++it;
        }
    }
    if (dropped)
        store(m);
}
// Tasks whose calendar another program removed since their edit: what was
// typed stays, as a task out of the calendar, and the user is told; nothing
// waits for a calendar that is no more.
void keepMarksOfGoneCalendars(ObjectStore &records)
{
    if (!CalendarEvent::hasAccesToCalendar())
        return;
    const QVariantMap m = marks();
    for (auto it = m.constBegin(); it != m.constEnd(); ++it) {
        auto *t = records.recordForIdentifier<EntityTask>(it.key());
        if (!t || t->isDeleted() || !calendarGone(t))
            continue;
        const QString plan = it.value().toMap().value(QStringLiteral("plan")).toString();
        if (!plan.isEmpty())
            PutBackJournal::remove(plan);
        const QString calendar = t->typeCalendarID();
        const StoreUndoLog::Pause notThisStep(&records);
        t->setCalendarID(QString());
        t->setTypeCalendarID(QString());
        t->setCalendarTitle(QString());
        CalendarWritePending::clear(t);
        Log::line(QStringLiteral("calendar: the calendar of %@ is gone; the task is kept out of it"),
                  t->title());
        if (CalendarWritePending::writeFailed)
            CalendarWritePending::writeFailed(
                QMLocalized(
                    "The calendar “%1” no longer exists: “%2” is kept as a task outside the calendar.")
                    .arg(calendar, t->title()),
                QString());
    }
}
} // namespace

void CalendarWritePending::mark(EntityTask *task, RepeatSpan span, const QDateTime &formerDate,
                                bool wasRepeatRule, const QString &error, const QString &link)
{
    if (!task || hasNoCalendar(task))
        return;
    Log::line(QStringLiteral("calendar: the event of %@ could not be written, kept to write again: %@"),
              task->title(), error);
    QVariantMap m = marks();
    const QString id = task->identifier();
    // A first failure keeps its former date: it still names the event.
    const QVariantMap before = m.value(id).toMap();
    QVariantMap mark{
        {QStringLiteral("span"), repeatSpanNumber(span)},
        {QStringLiteral("formerDate"),
         before.isEmpty() ? QVariant(formerDate) : before.value(QStringLiteral("formerDate"))},
        {QStringLiteral("wasRepeat"), wasRepeatRule || before.value(QStringLiteral("wasRepeat")).toBool()}};
    // Files planned and waiting: written as planned, never again from the task.
    if (const QString plan = CalendarWriteRecord::waitFor(task, link); !plan.isEmpty())
        mark.insert(QStringLiteral("plan"), plan);
    keepInStep(id, m.value(id), mark);
    m.insert(id, mark);
    store(m);
    tellFailure(error, task);
}

namespace
{
const QString Refused = QStringLiteral("refused");

const QString RefusedText = QStringLiteral("refusedText");

bool isRefused(const QVariant &mark)
{
    return mark.toMap().value(Refused).toBool();
}

// A digest of the text of the task's event file as it is now; empty when
// it cannot be read or its event is nowhere.
QString eventFileDigest(const EntityTask *task)
{
    if (task->calendarID().isEmpty())
        return QString();
    const auto events = CalendarEvent::eventStore();
    for (const Event &e : CalendarEvent::storedEventsWithExternalIdentifier(task->calendarID())) {
        const QString calendar =
            e.storedCalendarIdentifier.isEmpty() ? e.calendarIdentifier : e.storedCalendarIdentifier;
        std::optional<QByteArray> text;
        QString error;
        if (e.isNew() || !events->readFileText(calendar, e.fileName, &text, &error) || !text)
            return QString();
        return QString::fromLatin1(QCryptographicHash::hash(*text, QCryptographicHash::Sha256).toHex());
    }
    return QString();
}

QString calendarNameOf(const EntityTask *task)
{
    QString calendar = task->calendarTitle();
    if (calendar.isEmpty())
        if (const std::optional<SystemCalendar> c =
                CalendarEvent::eventStore()->calendarWithIdentifier(task->typeCalendarID()))
            calendar = c->title;
    return calendar.isEmpty() ? task->typeCalendarID() : calendar;
}
} // namespace

void CalendarWritePending::refuse(EntityTask *task, RepeatSpan span, const QDateTime &formerDate,
                                  bool wasRepeatRule, const QString &error)
{
    if (!task || hasNoCalendar(task))
        return;
    Log::line(QStringLiteral("calendar: the event of %@ cannot be written; the task keeps the edit: %@"),
              task->title(), error);
    QVariantMap m = marks();
    const QString id = task->identifier();
    // The former date still names the event the sync finds the task by.
    const QVariantMap before = m.value(id).toMap();
    // Tried again only once another program wrote the file.
    const QVariantMap mark{
        {QStringLiteral("span"), repeatSpanNumber(span)},
        {QStringLiteral("formerDate"),
         before.isEmpty() ? QVariant(formerDate) : before.value(QStringLiteral("formerDate"))},
        {QStringLiteral("wasRepeat"), wasRepeatRule || before.value(QStringLiteral("wasRepeat")).toBool()},
        {Refused, true},
        {RefusedText, eventFileDigest(task)}};
    keepInStep(id, m.value(id), mark);
    m.insert(id, mark);
    store(m);
    // Tried again after another program wrote the file: the user knows.
    if (retrying() && isRefused(before))
        return;
    if (writeRefused)
        writeRefused(QMLocalized("“%1” could not be written to the calendar “%2”.")
                         .arg(task->title(), calendarNameOf(task)),
                     error + QStringLiteral("\n\n") +
                         QMLocalized("The task keeps your change; the calendar's event is left as it is."));
}

bool CalendarWritePending::refusedIn(const StoreUndoLog::Replay &replay, const EntityTask *task)
{
    bool refused = false;
    for (const auto &o : replay.outside)
        if (const auto *step = dynamic_cast<const MarkStep *>(o.get());
            step && step->task == task->identifier())
            refused = isRefused(step->after);
    return refused;
}

void CalendarWritePending::tellRemovalRefused(const QString &error, const EntityTask *task)
{
    Log::line(QStringLiteral("calendar: the event of %@ cannot be removed: %@"), task->title(), error);
    if (writeRefused)
        writeRefused(QMLocalized("“%1” could not be removed from the calendar “%2”.")
                         .arg(task->title(), calendarNameOf(task)),
                     error + QStringLiteral("\n\n") +
                         QMLocalized("The event stays in the calendar as it is."));
}

void CalendarWritePending::tellFailure(const QString &error, const std::vector<EventFileChange> &files)
{
    if (failing())
        return;
    for (const EventFileChange &file : files)
        for (const QString &uid : file.uids)
            for (EntityTask *t : DBWorker::getAllTasksWithCalendarID(uid))
                if (!t->isDeleted())
                    return tellFailure(error, t);
    tellFailure(error);
}

void CalendarWritePending::waitBehindPutBack(EntityTask *task, RepeatSpan span, const QDateTime &formerDate,
                                             bool wasRepeatRule)
{
    if (!task || hasNoCalendar(task))
        return;
    QVariantMap m = marks();
    const QString id = task->identifier();
    const QVariantMap before = m.value(id).toMap();
    const QVariantMap args{
        {QStringLiteral("span"), repeatSpanNumber(span)},
        {QStringLiteral("formerDate"),
         before.isEmpty() ? QVariant(formerDate) : before.value(QStringLiteral("formerDate"))},
        {QStringLiteral("wasRepeat"), wasRepeatRule || before.value(QStringLiteral("wasRepeat")).toBool()}};
    QVariantMap mark = args;
    // An earlier edit waiting as a plan goes first; this one follows it.
    if (before.contains(QStringLiteral("plan"))) {
        mark = before;
        mark.insert(QStringLiteral("then"), args);
    }
    keepInStep(id, m.value(id), mark);
    m.insert(id, mark);
    store(m);
    Log::line(QStringLiteral("calendar: the edit of %@ is written once Undo's files are"), task->title());
}

void CalendarWritePending::tellFailure(const QString &error, const EntityTask *task)
{
    if (failing())
        return;
    failing() = true;
    if (!writeFailed)
        return;
    // The cause names the file by its path: details, not the title.
    if (!task) {
        writeFailed(QMLocalized("The calendar could not be updated."), error);
        return;
    }
    QString calendar = task->calendarTitle();
    if (calendar.isEmpty())
        if (const std::optional<SystemCalendar> c =
                CalendarEvent::eventStore()->calendarWithIdentifier(task->typeCalendarID()))
            calendar = c->title;
    if (calendar.isEmpty())
        calendar = task->typeCalendarID();
    writeFailed(QMLocalized("“%1” could not be written to the calendar “%2”.").arg(task->title(), calendar),
                error);
}

bool CalendarWritePending::waitsFor(const QString &identifier, const QString &plan)
{
    // A task gone leaves its plan to be written on its own.
    ObjectStore *s = DBWorker::store();
    const auto *t = s ? s->recordForIdentifier<EntityTask>(identifier) : nullptr;
    return t && !t->isDeleted() &&
           marks().value(identifier).toMap().value(QStringLiteral("plan")).toString() == plan;
}

void CalendarWritePending::forgetPlan(EntityTask *task)
{
    QVariantMap m = marks();
    const QString id = task->identifier();
    QVariantMap mark = m.value(id).toMap();
    if (!mark.remove(QStringLiteral("plan")))
        return;
    m.insert(id, mark);
    store(m);
}

namespace
{
QString withoutEnd(QString rule)
{
    static const QRegularExpression end(QStringLiteral(";(COUNT|UNTIL)=[^;]*"));
    return rule.remove(end);
}

// The series the plan wrote ends where its plan ended it (the rest of the
// series saved when written at once): a later edit that kept the task's
// rule is written with that end, not with the one the task had before.
void takeSeriesEnd(EntityTask *task)
{
    if (task->calendarID().isEmpty() || task->repeat().isEmpty())
        return;
    for (const Event &e : CalendarEvent::storedEventsWithExternalIdentifier(task->calendarID())) {
        if (e.isDetached || !e.recurrenceRule)
            continue;
        const auto rule = RecurrenceRuleConversion::stringForICalendar(*e.recurrenceRule);
        if (rule && *rule != task->repeat() && withoutEnd(*rule) == withoutEnd(task->repeat()))
            task->setRepeat(*rule);
        return;
    }
}
} // namespace

bool CalendarWritePending::followWaitingPlan(EntityTask *task, RepeatSpan span, const QDateTime &formerDate,
                                             bool wasRepeatRule)
{
    if (!task)
        return false;
    const QString id = task->identifier();
    QVariantMap mark = marks().value(id).toMap();
    const QString plan = mark.value(QStringLiteral("plan")).toString();
    if (plan.isEmpty())
        return false;
    const std::vector<PutBackJournal::Entry> all = PutBackJournal::entries();
    const auto entry = std::find_if(all.begin(), all.end(), [&plan](const auto &e) { return e.id == plan; });
    if (entry != all.end()) {
        // The earlier edit's files, never a part of this step.
        const EventFileChanges notThisStep;
        if (CalendarWriteRecord::writeWaiting(*entry) == CalendarWriteRecord::Outcome::Waiting) {
            mark.insert(QStringLiteral("then"), QVariantMap{{QStringLiteral("span"), repeatSpanNumber(span)},
                                                            {QStringLiteral("formerDate"), formerDate},
                                                            {QStringLiteral("wasRepeat"), wasRepeatRule}});
            QVariantMap m = marks();
            m.insert(id, mark);
            store(m);
            Log::line(QStringLiteral("calendar: the edit of %@ waits behind the one before it"),
                      task->title());
            return true;
        }
    }
    // Written (or gone): this edit goes on from what it left.
    takeSeriesEnd(task);
    QVariantMap m = marks();
    if (m.remove(id))
        store(m);
    return false;
}

void CalendarWritePending::planWritten(EntityTask *task)
{
    if (!task)
        return;
    QVariantMap m = marks();
    const QVariantMap then = m.value(task->identifier()).toMap().value(QStringLiteral("then")).toMap();
    if (then.isEmpty()) {
        m.remove(task->identifier());
    } else {
        m.insert(task->identifier(), then);
        takeSeriesEnd(task);
    }
    store(m);
}

void CalendarWritePending::clear(EntityTask *task)
{
    if (!task)
        return;
    QVariantMap m = marks();
    const QVariant before = m.value(task->identifier());
    if (m.remove(task->identifier())) {
        keepInStep(task->identifier(), before, QVariant());
        store(m);
    }
}

void CalendarWritePending::followReplay(const StoreUndoLog::Replay &replay)
{
    QVariantMap m = marks();
    bool changed = false;
    for (const auto &o : replay.outside) {
        const auto *step = dynamic_cast<const MarkStep *>(o.get());
        if (!step)
            continue;
        const QVariant now = replay.undone ? step->before : step->after;
        if (now.isValid())
            m.insert(step->task, now);
        else
            m.remove(step->task);
        changed = true;
    }
    if (changed)
        store(m);
}

bool CalendarWritePending::isPending(const EntityTask *task)
{
    if (!task)
        return false;
    if (marks().contains(task->identifier()))
        return true;
    // Its series' files wait to be put back whole.
    return !task->calendarID().isEmpty() && CalendarFileUndo::waitingUids().contains(task->calendarID());
}

QDateTime CalendarWritePending::formerDate(const EntityTask *task)
{
    if (!task)
        return QDateTime();
    return marks().value(task->identifier()).toMap().value(QStringLiteral("formerDate")).toDateTime();
}

bool CalendarWritePending::hasNoCalendar(const EntityTask *task)
{
    return task && task->typeCalendarID().isEmpty();
}

QSet<const EntityTask *> CalendarWritePending::pendingTasks()
{
    QSet<const EntityTask *> out;
    ObjectStore *s = DBWorker::store();
    if (!s)
        return out;
    const QVariantMap m = marks();
    for (auto it = m.constBegin(); it != m.constEnd(); ++it)
        if (auto *t = s->recordForIdentifier<EntityTask>(it.key()); t && !t->isDeleted())
            out.insert(t);
    for (const QString &uid : CalendarFileUndo::waitingUids())
        for (EntityTask *t : DBWorker::getAllTasksWithCalendarID(uid))
            if (!t->isDeleted())
                out.insert(t);
    return out;
}

int CalendarWritePending::retry()
{
    if (!DBWorker::store() || retrying())
        return 0;
    QString from;
    retry(from, QDeadlineTimer(QDeadlineTimer::Forever));
    const QVariantMap m = marks();
    return int(std::count_if(m.begin(), m.end(), [](const QVariant &v) { return !isRefused(v); }));
}

bool CalendarWritePending::retry(QString &from, QDeadlineTimer deadline)
{
    ObjectStore *s = DBWorker::store();
    if (!s || retrying())
        return true;
    dropMarksWithoutCalendar(*s);
    keepMarksOfGoneCalendars(*s);
    // Without the calendar (access off, no chosen calendar) nothing can be
    // written: every mark waits as it is.
    if (!CalendarEvent::hasAccesToCalendar() || CalendarEvent::getAllAccessCalendars().isEmpty())
        return true;
    // Files that Undo or Redo put back go first, whole (and one cut short
    // by a crash is seen through before anything reads the tasks).
    if (from.isEmpty())
        CalendarFileUndo::finishWaiting();
    const QVariantMap m = marks();
    if (m.isEmpty())
        return true;
    for (auto [it, first] = std::pair(m.upperBound(from), true); it != m.constEnd(); ++it, first = false) {
        if (!first && deadline.hasExpired())
            return false;
        from = it.key();
        auto *t = s->recordForIdentifier<EntityTask>(it.key());
        // Marks of another store's tasks are left to that store; a task
        // gone has nothing to write.
        if (!t || t->isDeleted())
            continue;
        QVariant asked = it.value();
        // Its file will not be written as it is: tried again by the task's
        // next edit, or once another program has written the file since.
        if (isRefused(asked)) {
            if (asked.toMap().value(RefusedText).toString() == eventFileDigest(t))
                continue;
            QVariantMap again = asked.toMap();
            again.remove(Refused);
            again.remove(RefusedText);
            asked = again;
        }
        // Its files wait as planned: written as planned (the mark goes with
        // them); a plan no longer there was written, and the mark with it.
        // A later edit that waited for it is written next, from the task.
        if (const QString plan = asked.toMap().value(QStringLiteral("plan")).toString(); !plan.isEmpty()) {
            const std::vector<PutBackJournal::Entry> all = PutBackJournal::entries();
            const auto entry =
                std::find_if(all.begin(), all.end(), [&plan](const auto &e) { return e.id == plan; });
            if (entry == all.end()) {
                planWritten(t);
            } else {
                const EventFileChanges noStepOfTheUser;
                CalendarWriteRecord::writeWaiting(*entry);
            }
            asked = marks().value(it.key());
            if (!asked.isValid() || asked.toMap().contains(QStringLiteral("plan")))
                continue;
        }
        const QVariantMap args = asked.toMap();
        // The mark stays until the write succeeds (the write clears it);
        // a write that fails again, or is not made, leaves it.
        retrying() = true;
        // An earlier edit's write, whatever step set it off: no Undo of
        // that step may take it back, in the files or in the tasks.
        const EventFileChanges noStepOfTheUser;
        const StoreUndoLog::Pause notThisStep(s);
        CalendarEvent::writeTaskToCalendar(t,
                                           repeatSpanFromNumber(args.value(QStringLiteral("span")).toInt()),
                                           args.value(QStringLiteral("formerDate")).toDateTime(),
                                           args.value(QStringLiteral("wasRepeat")).toBool());
        retrying() = false;
        if (isPending(t) && !isRefused(marks().value(it.key()))) {
            // Again as first asked (a failed write may have marked it anew).
            QVariantMap now = marks();
            if (now.value(it.key()) != asked) {
                now.insert(it.key(), asked);
                store(now);
            }
        }
    }
    return true;
}

void CalendarWritePending::noteSuccess()
{
    failing() = false;
}

void CalendarWritePending::noteToldElsewhere()
{
    failing() = true;
}

void CalendarWritePending::keepPendingOfGoneCalendar(const QString &identifier, const QString &title)
{
    ObjectStore *records = DBWorker::store();
    if (!records || title.isEmpty())
        return;
    // The tasks whose own edit waits (not every task of a series whose
    // files wait: those go with the calendar's events).
    std::vector<EntityTask *> waiting;
    const QVariantMap m = marks();
    for (auto it = m.constBegin(); it != m.constEnd(); ++it)
        if (auto *t = records->recordForIdentifier<EntityTask>(it.key()); t && !t->isDeleted())
            waiting.push_back(t);
    // Its plans can never be written: the calendar's files are gone.
    for (const PutBackJournal::Entry &e : PutBackJournal::entries()) {
        const bool ofIt = std::any_of(e.planned.begin(), e.planned.end(),
                                      [&](const EventFileWrite &w) { return w.calendar == identifier; }) ||
                          std::any_of(e.changes.begin(), e.changes.end(),
                                      [&](const EventFileChange &c) { return c.calendar == identifier; });
        if (ofIt)
            PutBackJournal::remove(e.id);
    }
    QStringList kept;
    const StoreUndoLog::Pause notThisStep(records);
    for (EntityTask *t : waiting) {
        if (t->typeCalendarID() != title && t->calendarTitle() != title)
            continue;
        t->setCalendarID(QString());
        t->setTypeCalendarID(QString());
        t->setCalendarTitle(QString());
        clear(t);
        kept << t->title();
    }
    if (kept.isEmpty())
        return;
    Log::line(QStringLiteral("calendar: %@ is gone; its tasks waiting to be written are kept out of it"),
              title);
    if (writeFailed)
        writeFailed(
            QMLocalized("The calendar “%1” no longer exists: “%2” is kept as a task outside the calendar.")
                .arg(title, kept.join(QStringLiteral("”, “"))),
            QString());
}
