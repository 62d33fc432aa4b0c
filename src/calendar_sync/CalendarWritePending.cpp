#include "calendar_sync/CalendarWritePending.h"

#include "calendar_sync/CalendarEvent.h"
#include "calendar_sync/CalendarFileUndo.h"
#include "calendar_sync/CalendarWriteRecord.h"
#include "calendar_sync/EventTaskDates.h"
#include "platform/Localization.h"
#include "platform/Log.h"
#include "platform/UserDefaults.h"
#include "platform/calendar/EventFileChanges.h"
#include "platform/calendar/EventStore.h"
#include "platform/objectstore/StoreUndoLog.h"
#include "recurrence/RecurrenceRuleConversion.h"
#include "store/DBWorker.h"
#include "store/EntityLocation.h"
#include "store/EntityTask.h"

#include <QCryptographicHash>
#include <QHash>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QVariantMap>

namespace
{
const EntityTask *&writingTask()
{
    static const EntityTask *task = nullptr;
    return task;
}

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

CalendarWritePending::Editing *&editing()
{
    static CalendarWritePending::Editing *e = nullptr;
    return e;
}

// The key of a mark's fields its edit changed, each as it was before.
const QString kWas = QStringLiteral("was");

// The marks are texts kept with the store's records, one a task (named by
// its identifier): set with the change they belong to, they are committed
// in that change's own save, so a change the store acknowledged always has
// its mark and a failed save keeps both pending. Read once per load of the
// store and answered from memory after that.
const QString kMarkPrefix = QString::fromLatin1(CalendarWritePending::KeptTextPrefix);
// Set once the marks an earlier version kept in the user defaults were
// taken in: a copy left there (the defaults could not be written) is never
// taken again over what the store has since.
const QString kTakenIn = QStringLiteral("calendarWritesPendingTakenIn");
const QString kFormerDate = QStringLiteral("formerDate");
const QString kThen = QStringLiteral("then");

QString defaultsKey()
{
    return QString::fromLatin1(CalendarWritePending::DefaultsKey);
}

QString textOfMark(QVariantMap mark)
{
    const auto dated = [](QVariantMap &m) {
        const QDateTime d = m.value(kFormerDate).toDateTime();
        m.insert(kFormerDate, d.isValid() ? d.toString(Qt::ISODateWithMs) : QString());
    };
    dated(mark);
    if (QVariantMap then = mark.value(kThen).toMap(); !then.isEmpty()) {
        dated(then);
        mark.insert(kThen, then);
    }
    return QString::fromUtf8(QJsonDocument(QJsonObject::fromVariantMap(mark)).toJson(QJsonDocument::Compact));
}

QVariantMap markOfText(const QString &text)
{
    const auto typed = [](QVariantMap m) {
        m.insert(QStringLiteral("span"), m.value(QStringLiteral("span")).toInt());
        m.insert(kFormerDate, QDateTime::fromString(m.value(kFormerDate).toString(), Qt::ISODateWithMs));
        m.insert(QStringLiteral("wasRepeat"), m.value(QStringLiteral("wasRepeat")).toBool());
        return m;
    };
    const QJsonObject read = QJsonDocument::fromJson(text.toUtf8()).object();
    if (read.isEmpty())
        return QVariantMap();
    QVariantMap mark = typed(read.toVariantMap());
    if (const QVariantMap then = mark.value(kThen).toMap(); !then.isEmpty())
        mark.insert(kThen, typed(then));
    return mark;
}

struct MarkRows {
    const ObjectStore *store = nullptr;
    quint64 loadId = 0;
    QVariantMap byTask;
};

MarkRows &markRows()
{
    static MarkRows rows;
    return rows;
}

void setMark(const QString &task, const QVariant &mark);

// The marks an earlier version left in the user defaults for this store's
// tasks: kept by the store first, only then let go of there (the marks of
// another store's tasks stay for it).
void takeInDefaults(ObjectStore &records)
{
    UserDefaults &defaults = UserDefaults::standard();
    if (!defaults.contains(defaultsKey()))
        return;
    QVariantMap left = defaults.dictionaryForKey(defaultsKey());
    const bool takenBefore = !records.keptText(kTakenIn).isEmpty();
    bool taken = false;
    for (auto it = left.begin(); it != left.end();) {
        if (!records.parseIdentifier(it.key())) {
            ++it;
            continue;
        }
        if (!takenBefore && !markRows().byTask.contains(it.key()) && !it.value().toMap().isEmpty())
            setMark(it.key(), it.value().toMap());
        it = left.erase(it);
        taken = true;
    }
    if (!taken)
        return;
    records.setKeptText(kTakenIn, QStringLiteral("1"));
    if (!records.save().ok()) {
        Log::line(
            QStringLiteral("calendar: the marks of unwritten edits could not be taken into the store yet"));
        return;
    }
    if (left.isEmpty())
        defaults.remove(defaultsKey());
    else
        defaults.setValue(defaultsKey(), left);
    defaults.synchronize();
    Log::line(QStringLiteral("calendar: the marks of unwritten edits were taken into the store"));
}

// The open store's marks, read at its first look after a load.
const QVariantMap &marks()
{
    MarkRows &rows = markRows();
    ObjectStore *records = DBWorker::store();
    if (!records) {
        static const QVariantMap none;
        return none;
    }
    if (rows.store == records && rows.loadId == records->loadId())
        return rows.byTask;
    rows.store = records;
    rows.loadId = records->loadId();
    rows.byTask.clear();
    for (const QString &name : records->keptTextNames(kMarkPrefix))
        if (const QVariantMap mark = markOfText(records->keptText(name)); !mark.isEmpty())
            rows.byTask.insert(name.sliced(kMarkPrefix.size()), mark);
    takeInDefaults(*records);
    return rows.byTask;
}

// Sets the task's mark (none: an invalid or empty one) in the store, to be
// committed by its next save, the change's own.
void setMark(const QString &task, const QVariant &mark)
{
    ObjectStore *records = DBWorker::store();
    if (!records)
        return;
    marks();
    QVariantMap &byTask = markRows().byTask;
    const QVariantMap m = mark.toMap();
    if (m.isEmpty()) {
        if (byTask.remove(task))
            records->setKeptText(kMarkPrefix + task, QString());
        return;
    }
    if (const auto was = byTask.constFind(task); was != byTask.cend() && *was == m)
        return;
    byTask.insert(task, m);
    records->setKeptText(kMarkPrefix + task, textOfMark(m));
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

// The same asked after the task's write failed: its calendar's folder may
// be gone while the calendars are still as last listed. A calendar that
// cannot be read now (or written) is there all the same.
bool calendarGoneNow(const EntityTask *t)
{
    const QList<SystemCalendar> all = CalendarEvent::getAllCalendars();
    if (std::any_of(all.begin(), all.end(), [](const SystemCalendar &c) { return c.readErrors; }))
        return false;
    const auto named = std::find_if(all.begin(), all.end(), [t](const SystemCalendar &c) {
        return CalendarEvent::identifierOfCalendar(c) == t->typeCalendarID() ||
               c.title == t->typeCalendarID();
    });
    if (named == all.end())
        return calendarGone(t);
    if (!CalendarEvent::eventStore()->calendarRemovedSince(named->identifier))
        return false;
    // Another program's rename of the folder keeps the event elsewhere.
    const QList<Event> found =
        t->calendarID().isEmpty()
            ? QList<Event>()
            : CalendarEvent::eventStore()->eventsWithExternalIdentifier(t->calendarID());
    return std::all_of(found.begin(), found.end(), [&](const Event &e) {
        return (e.storedCalendarIdentifier.isEmpty() ? e.calendarIdentifier : e.storedCalendarIdentifier) ==
               named->identifier;
    });
}

// Marks left by earlier runs for tasks with no calendar: nothing was ever
// to be written for them.
void dropMarksWithoutCalendar(ObjectStore &records)
{
    QStringList dropped;
    const QVariantMap &m = marks();
    for (auto it = m.constBegin(); it != m.constEnd(); ++it)
        if (const auto *t = records.recordForIdentifier<EntityTask>(it.key());
            t && !t->isDeleted() && CalendarWritePending::hasNoCalendar(t))
            dropped << it.key();
    for (const QString &task : std::as_const(dropped))
        setMark(task, QVariant());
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
        // Told with no promise: nothing is written to a calendar that is no more.
        if (CalendarWritePending::writeRefused)
            CalendarWritePending::writeRefused(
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
    const QString id = task->identifier();
    // A first failure keeps its former date: it still names the event.
    const QVariantMap before = marks().value(id).toMap();
    QVariantMap mark{
        {QStringLiteral("span"), repeatSpanNumber(span)},
        {QStringLiteral("formerDate"),
         before.isEmpty() ? QVariant(formerDate) : before.value(QStringLiteral("formerDate"))},
        {QStringLiteral("wasRepeat"), wasRepeatRule || before.value(QStringLiteral("wasRepeat")).toBool()}};
    // Files planned and waiting: written as planned, never again from the task.
    if (const QString plan = CalendarWriteRecord::waitFor(task, link); !plan.isEmpty())
        mark.insert(QStringLiteral("plan"), plan);
    // The fields the user changed, each as it was: the edit is finished
    // over the event as it is then. An earlier edit still waiting keeps its
    // own (a mark that kept none names no fields: written from the task).
    if (before.isEmpty() || before.contains(kWas)) {
        QVariantMap was = before.value(kWas).toMap();
        if (const Editing *e = editing(); e && e->task == task) {
            for (auto it = e->before.constBegin(); it != e->before.constEnd(); ++it)
                if (!was.contains(it.key()))
                    was.insert(it.key(), it.value());
            mark.insert(kWas, was);
        } else if (before.contains(kWas)) {
            mark.insert(kWas, was);
        }
    }
    keepInStep(id, marks().value(id), mark);
    setMark(id, mark);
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
    const QString id = task->identifier();
    // The former date still names the event the sync finds the task by.
    const QVariantMap before = marks().value(id).toMap();
    // Tried again only once another program wrote the file.
    const QVariantMap mark{
        {QStringLiteral("span"), repeatSpanNumber(span)},
        {QStringLiteral("formerDate"),
         before.isEmpty() ? QVariant(formerDate) : before.value(QStringLiteral("formerDate"))},
        {QStringLiteral("wasRepeat"), wasRepeatRule || before.value(QStringLiteral("wasRepeat")).toBool()},
        {Refused, true},
        {RefusedText, eventFileDigest(task)}};
    keepInStep(id, marks().value(id), mark);
    setMark(id, mark);
    // Tried again after another program wrote the file: the user knows.
    if (retrying() && isRefused(before))
        return;
    if (writeRefused)
        writeRefused(QMLocalized("“%1” could not be written to the calendar “%2”.")
                         .arg(task->title(), calendarNameOf(task)),
                     error + QStringLiteral("\n\n") +
                         QMLocalized("The task keeps your change; the calendar's event is left as it is."));
}

bool CalendarWritePending::keepOutsideGoneCalendar(EntityTask *task, const QString &link)
{
    if (!task || hasNoCalendar(task) || !calendarGoneNow(task))
        return false;
    // A plan its commit left waiting could only be written there.
    if (const QString plan = CalendarWriteRecord::waitFor(task, link); !plan.isEmpty())
        PutBackJournal::remove(plan);
    const QString calendar = calendarNameOf(task);
    {
        const StoreUndoLog::Pause notThisStep(DBWorker::store());
        task->setCalendarID(QString());
        task->setTypeCalendarID(QString());
        task->setCalendarTitle(QString());
    }
    clear(task);
    Log::line(QStringLiteral("calendar: the calendar of %@ is gone; the task is kept out of it"),
              task->title());
    if (writeRefused)
        writeRefused(
            QMLocalized("The calendar “%1” no longer exists: “%2” is kept as a task outside the calendar.")
                .arg(calendar, task->title()),
            QString());
    return true;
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

bool CalendarWritePending::unwrittenIn(const StoreUndoLog::Replay &replay, const EntityTask *task)
{
    if (!replay.undone)
        return false;
    // Undo meets the step's marks last first: the mark before the step is
    // the one it meets last, the one the step left the first it meets.
    std::optional<QVariant> left;
    QVariant before;
    for (const auto &o : replay.outside)
        if (const auto *step = dynamic_cast<const MarkStep *>(o.get());
            step && step->task == task->identifier()) {
            if (!left)
                left = step->after;
            before = step->before;
        }
    // A mark waiting for planned files: Undo puts those back itself.
    return left && !before.isValid() && left->isValid() && !left->toMap().contains(QStringLiteral("plan"));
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
    // A split's first file is the series' earlier part: its tasks keep the
    // old title, not the one the user typed.
    // One whose calendar is gone is kept outside it, told so by its writer.
    if (const EntityTask *t = writingTask(); t && !t->isDeleted())
        return calendarGoneNow(t) ? void() : tellFailure(error, t);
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
    const QString id = task->identifier();
    const QVariantMap before = marks().value(id).toMap();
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
    keepInStep(id, marks().value(id), mark);
    setMark(id, mark);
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

bool CalendarWritePending::keepsEditFields(const EntityTask *task)
{
    return task && marks().value(task->identifier()).toMap().contains(kWas);
}

CalendarWritePending::Editing::Editing(const EntityTask *task, QVariantMap before)
    : task(task), former(std::exchange(editing(), this))
{
    // Only what the edit changed, taken before the writer touches the task
    // (a save of one occurrence drops its rule as it goes).
    const QVariantMap now = eventFields(task);
    for (auto it = before.constBegin(); it != before.constEnd(); ++it)
        if (now.value(it.key()) != it.value())
            this->before.insert(it.key(), it.value());
}

CalendarWritePending::Editing::~Editing()
{
    editing() = former;
}

namespace
{
QString minuteText(const QDateTime &d)
{
    return d.isValid() ? d.toUTC().toString(QStringLiteral("yyyy-MM-ddTHH:mm")) : QString();
}
} // namespace

QVariantMap CalendarWritePending::eventFields(const EntityTask *t)
{
    if (!t)
        return {};
    const EntityLocation *place = t->location();
    return {{QStringLiteral("title"), t->title()},
            {QStringLiteral("place"), place ? place->title() : QString()},
            {QStringLiteral("notes"), t->details()},
            {QStringLiteral("type"), QString::number(int(t->type()))},
            {QStringLiteral("start"), minuteText(t->startDate())},
            {QStringLiteral("due"), minuteText(t->dueDate())},
            {QStringLiteral("alert"), minuteText(t->alert())},
            {QStringLiteral("secondAlert"), minuteText(t->secondAlert())},
            {QStringLiteral("repeat"), t->repeat()},
            {QStringLiteral("endRepeat"), minuteText(t->endRepeat())}};
}

unsigned CalendarWritePending::editedFields(const EntityTask *task)
{
    const Editing *e = editing();
    if (!task || !e || e->task != task || isPending(task))
        return ~0u;
    static const QHash<QString, unsigned> fieldOf{
        {QStringLiteral("title"), EventIntent::Title},
        {QStringLiteral("place"), EventIntent::Location | EventIntent::Geo},
        {QStringLiteral("notes"), EventIntent::Notes},
        {QStringLiteral("type"), EventIntent::Times},
        {QStringLiteral("start"), EventIntent::Times},
        {QStringLiteral("due"), EventIntent::Times},
        {QStringLiteral("alert"), EventIntent::Alarms},
        {QStringLiteral("secondAlert"), EventIntent::Alarms},
        {QStringLiteral("repeat"), EventIntent::Rule},
        {QStringLiteral("endRepeat"), EventIntent::Rule}};
    unsigned fields = 0;
    for (auto it = e->before.constBegin(); it != e->before.constEnd(); ++it)
        fields |= fieldOf.value(it.key(), unsigned(EventIntent::AllFields));
    return fields;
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
    const QString id = task->identifier();
    QVariantMap mark = marks().value(id).toMap();
    if (!mark.remove(QStringLiteral("plan")))
        return;
    setMark(id, mark);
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

namespace
{
bool overEventNow(EntityTask *t, const QVariantMap &was, QDateTime &former);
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
        const CalendarWriteRecord::Outcome outcome = CalendarWriteRecord::writeWaiting(*entry);
        if (outcome == CalendarWriteRecord::Outcome::Again) {
            // Another program wrote its files meanwhile: the earlier edit
            // and this one are written together, over the event as it is
            // now, from the fields both changed; the occurrence is the one
            // the file still names.
            QVariantMap again = marks().value(id).toMap();
            QVariantMap was = again.value(kWas).toMap();
            if (const Editing *e = editing(); e && e->task == task)
                for (auto it = e->before.constBegin(); it != e->before.constEnd(); ++it)
                    if (!was.contains(it.key()))
                        was.insert(it.key(), it.value());
            QDateTime former = again.value(QStringLiteral("formerDate")).toDateTime();
            if (!former.isValid())
                former = formerDate;
            const bool repeat = wasRepeatRule || again.value(QStringLiteral("wasRepeat")).toBool();
            again = QVariantMap{{QStringLiteral("span"), repeatSpanNumber(span)},
                                {QStringLiteral("formerDate"), former},
                                {QStringLiteral("wasRepeat"), repeat},
                                {kWas, was}};
            setMark(id, again);
            if (overEventNow(task, was, former))
                CalendarEvent::writeTaskToCalendar(task, span, former, repeat);
            else
                setMark(id, QVariant());
            return true;
        }
        if (outcome == CalendarWriteRecord::Outcome::Waiting) {
            mark.insert(QStringLiteral("then"), QVariantMap{{QStringLiteral("span"), repeatSpanNumber(span)},
                                                            {QStringLiteral("formerDate"), formerDate},
                                                            {QStringLiteral("wasRepeat"), wasRepeatRule}});
            setMark(id, mark);
            Log::line(QStringLiteral("calendar: the edit of %@ waits behind the one before it"),
                      task->title());
            return true;
        }
    }
    // Written (or gone): this edit goes on from what it left.
    takeSeriesEnd(task);
    setMark(id, QVariant());
    return false;
}

void CalendarWritePending::planWritten(EntityTask *task)
{
    if (!task)
        return;
    const QVariantMap then = marks().value(task->identifier()).toMap().value(QStringLiteral("then")).toMap();
    setMark(task->identifier(), then);
    if (!then.isEmpty())
        takeSeriesEnd(task);
}

void CalendarWritePending::clear(EntityTask *task)
{
    if (!task)
        return;
    const QVariant before = marks().value(task->identifier());
    if (before.isValid()) {
        keepInStep(task->identifier(), before, QVariant());
        setMark(task->identifier(), QVariant());
    }
}

void CalendarWritePending::followReplay(const StoreUndoLog::Replay &replay)
{
    // Set in the store with the replay's own changes, saved with them.
    for (const auto &o : replay.outside)
        if (const auto *step = dynamic_cast<const MarkStep *>(o.get()))
            setMark(step->task, replay.undone ? step->before : step->after);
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
    const QVariantMap &m = marks();
    for (auto it = m.constBegin(); it != m.constEnd(); ++it)
        if (auto *t = s->recordForIdentifier<EntityTask>(it.key()); t && !t->isDeleted())
            out.insert(t);
    // The tasks of thousands of files (a large delete's, being removed) are
    // looked up each by its link, the calendars' visibility once for all.
    std::vector<EntityTask *> linked;
    for (const QString &uid : CalendarFileUndo::waitingUids())
        for (Record *r : s->find(EntityTask::EntityIndex, EntityTask::Attr::calendarID, uid))
            linked.push_back(static_cast<EntityTask *>(r));
    for (EntityTask *t : DBWorker::hideNotAccessTasksFromArray(linked))
        if (!t->isDeleted())
            out.insert(t);
    return out;
}

QSet<const EntityTask *> CalendarWritePending::pendingAmong(const std::vector<EntityTask *> &tasks)
{
    QSet<const EntityTask *> out;
    if (!DBWorker::store() || tasks.empty())
        return out;
    const QVariantMap &m = marks();
    const QSet<QString> waiting = CalendarFileUndo::waitingUids();
    std::vector<EntityTask *> linked;
    for (EntityTask *t : tasks) {
        if (!t || t->isDeleted())
            continue;
        if (!m.isEmpty() && m.contains(t->identifier()))
            out.insert(t);
        else if (!waiting.isEmpty() && !t->calendarID().isEmpty() && waiting.contains(t->calendarID()))
            linked.push_back(t);
    }
    for (EntityTask *t : DBWorker::hideNotAccessTasksFromArray(linked))
        out.insert(t);
    return out;
}

namespace
{
// The field as the user knows it.
QString fieldWord(const QString &key)
{
    if (key == QLatin1String("title"))
        return QMLocalized("the title");
    if (key == QLatin1String("place"))
        return QMLocalized("the place");
    if (key == QLatin1String("notes"))
        return QMLocalized("the notes");
    if (key == QLatin1String("alert") || key == QLatin1String("secondAlert"))
        return QMLocalized("the alert");
    if (key == QLatin1String("repeat") || key == QLatin1String("endRepeat"))
        return QMLocalized("the repeat");
    return QMLocalized("the time");
}

// Puts back the fields of `keys` as `mine` had them (taken from the task
// before it took the event's).
struct TaskFields {
    QString title;
    EntityLocation *place = nullptr;
    QString notes;
    TaskType type = TaskType::ToDo;
    QDateTime start, due, alert, secondAlert, endRepeat;
    QString repeat;
    explicit TaskFields(const EntityTask *t)
        : title(t->title()), place(t->location()), notes(t->details()), type(t->type()),
          start(t->startDate()), due(t->dueDate()), alert(t->alert()), secondAlert(t->secondAlert()),
          endRepeat(t->endRepeat()), repeat(t->repeat())
    {
    }
    void putBack(EntityTask *t, const QStringList &keys) const
    {
        for (const QString &key : keys) {
            if (key == QLatin1String("title"))
                t->setTitle(title);
            else if (key == QLatin1String("place"))
                t->setLocation(place && !place->isDeleted() ? place : nullptr);
            else if (key == QLatin1String("notes"))
                t->setDetails(notes);
            else if (key == QLatin1String("type"))
                t->setType(type);
            else if (key == QLatin1String("start"))
                t->setStartDate(start);
            else if (key == QLatin1String("due"))
                t->setDueDate(due);
            else if (key == QLatin1String("alert"))
                t->setAlert(alert);
            else if (key == QLatin1String("secondAlert"))
                t->setSecondAlert(secondAlert);
            else if (key == QLatin1String("repeat"))
                t->setRepeat(repeat);
            else if (key == QLatin1String("endRepeat"))
                t->setEndRepeat(endRepeat);
        }
    }
};

// A waiting edit finished over its event as the calendar holds it now, as
// the panel's Done writes one: the task takes the event's fields (the
// series' occurrence and rule), then the fields the edit changed (`was`:
// each as it was before the edit) are the user's again. `former` becomes
// the occurrence's date as it is now. False when another program changed
// one of those fields too: nothing is to be written, the calendar keeps
// their version and the user is told; the task is left as the calendar
// has it.
bool overEventNow(EntityTask *t, const QVariantMap &was, QDateTime &former)
{
    const QString link = t->calendarID();
    if (link.isEmpty())
        return true;
    // Those of the task's own file: one UID may stand in several.
    const QList<Event> found =
        CalendarEvent::eventsOfTaskFile(t, CalendarEvent::storedEventsWithExternalIdentifier(link));
    if (found.isEmpty()) {
        // In no calendar at all, every one read: another program removed
        // the event since, and a new one would bring it back. Nothing is
        // written; the sync takes the task with it.
        const QList<SystemCalendar> all = CalendarEvent::getAllCalendars();
        if (CalendarEvent::eventStore()->eventsWithExternalIdentifier(link).isEmpty() &&
            std::none_of(all.begin(), all.end(), [](const SystemCalendar &c) { return c.readErrors; })) {
            Log::line(QStringLiteral("calendar: the event of %@ is gone; its waiting edit is not written"),
                      t->title());
            const QString title = was.value(QStringLiteral("title"), t->title()).toString();
            CalendarWriteRecord::tellKeptTheirs(
                QMLocalized("another program removed “%1” since").arg(title.isEmpty() ? t->title() : title));
            return false;
        }
        // In a calendar not chosen: the writer knows what to do.
        return true;
    }
    const bool series = std::any_of(found.begin(), found.end(), [](const Event &e) {
        return e.repeats || e.hasRecurrenceRules() || e.isDetached;
    });
    std::optional<Event> event;
    if (!series && found.size() == 1)
        event = found.first();
    else if (series)
        event = CalendarEvent::occurrenceOfTask(t, former.isValid() ? former : EventTaskDates::dateOfTask(t));
    // Cancelled, or taken out of its series: the writer writes nothing.
    if (!event)
        return true;
    const TaskFields mine(t);
    const QVariantMap own = CalendarWritePending::eventFields(t);
    CalendarEvent::syncEvent(*event, t);
    if (series && event->recurrenceRule) {
        if (const auto text = RecurrenceRuleConversion::stringForICalendar(*event->recurrenceRule))
            t->setRepeat(*text);
        const auto &end = event->recurrenceRule->recurrenceEnd();
        t->setEndRepeat(end && end->hasEndDate() ? end->endDate() : QDateTime());
    }
    const QVariantMap theirs = CalendarWritePending::eventFields(t);
    for (auto it = was.constBegin(); it != was.constEnd(); ++it) {
        const QVariant now = theirs.value(it.key());
        if (now == it.value() || now == own.value(it.key()))
            continue;
        Log::line(QStringLiteral("calendar: %@ was changed by another program too; the edit is not written"),
                  it.key());
        CalendarWriteRecord::tellKeptTheirs(
            QMLocalized("another program changed %1 of “%2” since").arg(fieldWord(it.key()), t->title()));
        return false;
    }
    former = EventTaskDates::dateOfTask(t);
    mine.putBack(t, was.keys());
    return true;
}
} // namespace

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
        QDateTime former = args.value(QStringLiteral("formerDate")).toDateTime();
        // Over the event as it is now, the user's fields kept; one another
        // program changed the same way is not written.
        if (args.contains(kWas) && !overEventNow(t, args.value(kWas).toMap(), former)) {
            retrying() = false;
            setMark(it.key(), QVariant());
            continue;
        }
        CalendarEvent::writeTaskToCalendar(t,
                                           repeatSpanFromNumber(args.value(QStringLiteral("span")).toInt()),
                                           former, args.value(QStringLiteral("wasRepeat")).toBool());
        retrying() = false;
        if (isPending(t) && !isRefused(marks().value(it.key()))) {
            // Again as first asked (a failed write may have marked it anew).
            setMark(it.key(), asked);
        }
    }
    return true;
}

CalendarWritePending::Writing::Writing(const EntityTask *task) : former(std::exchange(writingTask(), task)) {}

CalendarWritePending::Writing::~Writing()
{
    writingTask() = former;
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
    if (writeRefused)
        writeRefused(
            QMLocalized("The calendar “%1” no longer exists: “%2” is kept as a task outside the calendar.")
                .arg(title, kept.join(QStringLiteral("”, “"))),
            QString());
}
