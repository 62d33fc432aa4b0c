#include "calendar_sync/VanishedTasks.h"

#include "calendar_sync/EventTaskDates.h"
#include "platform/calendar/Event.h"
#include "platform/objectstore/ObjectStore.h"
#include "store/EntityCategory.h"
#include "store/EntityCompany.h"
#include "store/EntityContacts.h"
#include "store/EntityProject.h"
#include "store/EntityTask.h"

#include <QHash>
#include <QJsonDocument>
#include <QJsonObject>
#include <algorithm>
#include <map>
#include <optional>

namespace
{
struct Kept {
    QString category;
    QString project;
    QString company;
    QString delegate;
    TaskPriority priority = TaskPriority::None;
    TaskStatus status = TaskStatus::Open;
    // Orders them, oldest first; never repeated within a store.
    quint64 serial = 0;
    // The day its key names, in memory only.
    QDate day;
};

// The open store's texts as read at its first look after a load, and kept
// in step with every change made to them since.
struct State {
    const ObjectStore *store = nullptr;
    quint64 loadId = 0;
    QHash<QString, Kept> kept;        // by key
    std::map<quint64, QString> order; // serial to key, oldest first
    quint64 nextSerial = 1;
};

State &state()
{
    static State s;
    return s;
}

const QString kPrefix = QString::fromLatin1(VanishedTasks::KeptTextPrefix);

QString keyOf(const QString &uid, const QDateTime &day)
{
    return uid + QLatin1Char('|') + day.toLocalTime().date().toString(Qt::ISODate);
}

// The day a key names (a UID may hold "|" itself; the day is last).
QDate dayOfKey(const QString &key)
{
    const qsizetype bar = key.lastIndexOf(QLatin1Char('|'));
    return bar < 0 ? QDate() : QDate::fromString(key.sliced(bar + 1), Qt::ISODate);
}

QString idOf(const ObjectStore *store, const Record *r)
{
    return r ? store->identifier(r) : QString();
}

QString textOf(const Kept &k)
{
    QJsonObject o;
    const auto put = [&o](const char *name, const QString &id) {
        if (!id.isEmpty())
            o.insert(QLatin1String(name), id);
    };
    put("category", k.category);
    put("project", k.project);
    put("company", k.company);
    put("delegate", k.delegate);
    o.insert(QLatin1String("priority"), int(k.priority));
    o.insert(QLatin1String("status"), int(k.status));
    o.insert(QLatin1String("serial"), QString::number(k.serial));
    return QString::fromUtf8(QJsonDocument(o).toJson(QJsonDocument::Compact));
}

std::optional<Kept> keptOfText(const QString &text)
{
    const QJsonObject o = QJsonDocument::fromJson(text.toUtf8()).object();
    bool serialRead = false;
    Kept k;
    k.serial = o.value(QLatin1String("serial")).toString().toULongLong(&serialRead);
    if (o.isEmpty() || !serialRead)
        return std::nullopt;
    k.category = o.value(QLatin1String("category")).toString();
    k.project = o.value(QLatin1String("project")).toString();
    k.company = o.value(QLatin1String("company")).toString();
    k.delegate = o.value(QLatin1String("delegate")).toString();
    // A value this version does not know leaves the task's own.
    const int priority = o.value(QLatin1String("priority")).toInt(-1);
    if (priority >= int(TaskPriority::High) && priority <= int(TaskPriority::None))
        k.priority = TaskPriority(priority);
    const int status = o.value(QLatin1String("status")).toInt(-1);
    if (status >= int(TaskStatus::Open) && status <= int(TaskStatus::Done))
        k.status = TaskStatus(status);
    return k;
}

State &loaded(const ObjectStore *store)
{
    State &s = state();
    if (s.store == store && s.loadId == store->loadId())
        return s;
    s = State();
    s.store = store;
    s.loadId = store->loadId();
    for (const QString &name : store->keptTextNames(kPrefix)) {
        std::optional<Kept> k = keptOfText(store->keptText(name));
        if (!k || s.order.count(k->serial))
            continue; // not ours to read: left as it is
        const QString key = name.sliced(kPrefix.size());
        k->day = dayOfKey(key);
        s.kept.insert(key, *k);
        s.order.emplace(k->serial, key);
        s.nextSerial = std::max(s.nextSerial, k->serial + 1);
    }
    return s;
}

// A change of what is kept, in the undo step of the change that made it
// (a pass of the sync that belongs to the user's change): Undo keeps it as
// the step found it, Redo as the step left it.
struct KeptStep : StoreUndoLog::Outside {
    ObjectStore *store = nullptr;
    QString key;
    QString before; // the text; empty for none
    QString after;
};

// Sets what is kept for key (none: let go of) in the store, to be written
// by its next save, the change's own; in memory too. The key is a copy: it
// may be the entry's own, which goes.
void setKept(ObjectStore *store, QString key, std::optional<Kept> k)
{
    State &s = loaded(store);
    QString before;
    if (const auto it = s.kept.find(key); it != s.kept.end()) {
        before = textOf(*it);
        s.order.erase(it->serial);
        s.kept.erase(it);
    }
    QString after;
    if (k) {
        // A serial taken meanwhile (Undo bringing back an older one) is
        // never shared.
        if (s.order.count(k->serial))
            k->serial = s.nextSerial;
        s.nextSerial = std::max(s.nextSerial, k->serial + 1);
        k->day = dayOfKey(key);
        s.kept.insert(key, *k);
        s.order.emplace(k->serial, key);
        after = textOf(*k);
    }
    if (before == after)
        return;
    store->setKeptText(kPrefix + key, after);
    if (StoreUndoLog *log = StoreUndoLog::of(store)) {
        auto step = std::make_shared<KeptStep>();
        step->store = store;
        step->key = key;
        step->before = before;
        step->after = after;
        log->recordOutside(std::move(step));
    }
}
} // namespace

void VanishedTasks::noteDeleted(const EntityTask *task)
{
    ObjectStore *store = task ? task->store() : nullptr;
    if (!store || task->calendarID().isEmpty())
        return;
    // Nothing of the user's to keep.
    if (!task->category() && !task->project() && !task->company() && !task->delegateToUser() &&
        task->priority() == TaskPriority::None && task->status() == TaskStatus::Open)
        return;
    State &s = loaded(store);
    Kept k{idOf(store, task->category()),
           idOf(store, task->project()),
           idOf(store, task->company()),
           idOf(store, task->delegateToUser()),
           task->priority(),
           task->status(),
           s.nextSerial};
    // Noted again, it is the newest.
    const QString key = keyOf(task->calendarID(), EventTaskDates::dateOfTask(task));
    setKept(store, key, k);
    while (s.order.size() > size_t(MaxKept))
        setKept(store, s.order.begin()->second, std::nullopt);
}

bool VanishedTasks::restoreInto(EntityTask *t, const Event &e)
{
    ObjectStore *store = t ? t->store() : nullptr;
    if (!store)
        return false;
    const State &s = loaded(store);
    const QString key = keyOf(e.externalIdentifier(), e.start);
    const auto it = s.kept.constFind(key);
    if (it == s.kept.constEnd())
        return false;
    const Kept k = *it;
    setKept(store, key, std::nullopt);
    // As the task would be had it never gone: a link to what the user
    // deleted meanwhile is none (a deleted identifier names nothing).
    t->setCategory(store->recordForIdentifier<EntityCategory>(k.category));
    t->setProject(store->recordForIdentifier<EntityProject>(k.project));
    t->setCompany(store->recordForIdentifier<EntityCompany>(k.company));
    t->setDelegateToUser(store->recordForIdentifier<EntityContacts>(k.delegate));
    t->setPriority(k.priority);
    t->setStatus(k.status);
    return true;
}

void VanishedTasks::letGoOfBefore(ObjectStore *store, const QDateTime &windowStart)
{
    if (!store || !windowStart.isValid())
        return;
    const QDate first = windowStart.toLocalTime().date();
    const State &s = loaded(store);
    QStringList past;
    for (auto it = s.kept.cbegin(); it != s.kept.cend(); ++it)
        if (it->day.isValid() && it->day < first)
            past << it.key();
    for (const QString &key : std::as_const(past))
        setKept(store, key, std::nullopt);
}

void VanishedTasks::followReplay(const StoreUndoLog::Replay &replay)
{
    // Set in the store with the replay's own changes, saved with them.
    for (const auto &o : replay.outside)
        if (const auto *step = dynamic_cast<const KeptStep *>(o.get()))
            setKept(step->store, step->key, keptOfText(replay.undone ? step->before : step->after));
}
