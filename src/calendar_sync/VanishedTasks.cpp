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
// What the user gave the task: the text kept for it.
struct Given {
    QString category;
    QString project;
    QString company;
    QString delegate;
    TaskPriority priority = TaskPriority::None;
    TaskStatus status = TaskStatus::Open;
};

// One kept in the store, as its name tells it: the text is read only when
// its event comes back (a store keeps up to MaxKept; reading them all at
// the first look would hold the window).
struct Entry {
    QString name;
    quint64 serial = 0; // orders them, oldest first; never repeated in a store
};

// The open store's entries as read at its first look after a load, and kept
// in step with every change made to them since.
struct State {
    const ObjectStore *store = nullptr;
    quint64 loadId = 0;
    QHash<QString, Entry> byKey;
    std::map<quint64, QString> order; // serial to key, oldest first
    quint64 nextSerial = 1;
};

State &state()
{
    static State s;
    return s;
}

const QString kPrefix = QString::fromLatin1(VanishedTasks::KeptTextPrefix);

// The event's UID and day. A name is the prefix, the serial, "|" and the
// key; the day is the key's last part (a UID may hold "|" itself).
QString keyOf(const QString &uid, const QDateTime &day)
{
    return uid + QLatin1Char('|') + day.toLocalTime().date().toString(Qt::ISODate);
}

QString nameOf(quint64 serial, const QString &key)
{
    return kPrefix + QString::number(serial) + QLatin1Char('|') + key;
}

// The serial and key a name holds; nullopt for one not of this form.
std::optional<std::pair<quint64, QString>> partsOf(const QString &name)
{
    const qsizetype bar = name.indexOf(QLatin1Char('|'), kPrefix.size());
    if (!name.startsWith(kPrefix) || bar < 0)
        return std::nullopt;
    bool ok = false;
    const quint64 serial = QStringView(name).sliced(kPrefix.size(), bar - kPrefix.size()).toULongLong(&ok);
    if (!ok)
        return std::nullopt;
    return std::pair(serial, name.sliced(bar + 1));
}

// The key's day as its text: ISO dates sort as the days do.
QStringView dayOfKey(const QString &key)
{
    const qsizetype bar = key.lastIndexOf(QLatin1Char('|'));
    return bar < 0 ? QStringView() : QStringView(key).sliced(bar + 1);
}

QString idOf(const ObjectStore *store, const Record *r)
{
    return r ? store->identifier(r) : QString();
}

QString textOf(const Given &g)
{
    QJsonObject o;
    const auto put = [&o](const char *name, const QString &id) {
        if (!id.isEmpty())
            o.insert(QLatin1String(name), id);
    };
    put("category", g.category);
    put("project", g.project);
    put("company", g.company);
    put("delegate", g.delegate);
    o.insert(QLatin1String("priority"), int(g.priority));
    o.insert(QLatin1String("status"), int(g.status));
    return QString::fromUtf8(QJsonDocument(o).toJson(QJsonDocument::Compact));
}

std::optional<Given> givenOfText(const QString &text)
{
    const QJsonObject o = QJsonDocument::fromJson(text.toUtf8()).object();
    if (o.isEmpty())
        return std::nullopt;
    Given g;
    g.category = o.value(QLatin1String("category")).toString();
    g.project = o.value(QLatin1String("project")).toString();
    g.company = o.value(QLatin1String("company")).toString();
    g.delegate = o.value(QLatin1String("delegate")).toString();
    // A value this version does not know leaves the task's own.
    const int priority = o.value(QLatin1String("priority")).toInt(-1);
    if (priority >= int(TaskPriority::High) && priority <= int(TaskPriority::None))
        g.priority = TaskPriority(priority);
    const int status = o.value(QLatin1String("status")).toInt(-1);
    if (status >= int(TaskStatus::Open) && status <= int(TaskStatus::Done))
        g.status = TaskStatus(status);
    return g;
}

// Notes an entry in memory only (its text is the store's).
void enter(State &s, const QString &name)
{
    const auto parts = partsOf(name);
    if (!parts)
        return; // not ours to read: left as it is
    const auto &[serial, key] = *parts;
    if (s.order.count(serial))
        return;
    if (const auto was = s.byKey.constFind(key); was != s.byKey.cend()) {
        if (was->serial > serial)
            return;
        s.order.erase(was->serial);
    }
    s.byKey.insert(key, Entry{name, serial});
    s.order.emplace(serial, key);
    s.nextSerial = std::max(s.nextSerial, serial + 1);
}

State &loaded(const ObjectStore *store)
{
    State &s = state();
    if (s.store == store && s.loadId == store->loadId())
        return s;
    s = State();
    s.store = store;
    s.loadId = store->loadId();
    for (const QString &name : store->keptTextNames(kPrefix))
        enter(s, name);
    return s;
}

// A change of what is kept, in the undo step of the change that made it
// (a pass of the sync that belongs to the user's change): Undo keeps it as
// the step found it, Redo as the step left it. Empty names: none.
struct KeptStep : StoreUndoLog::Outside {
    ObjectStore *store = nullptr;
    QString key;
    QString nameBefore;
    QString textBefore;
    QString nameAfter;
    QString textAfter;
};

// Keeps `text` under `name` for key (an empty name: none is kept) in the
// store, to be written by its next save, the change's own; in memory too.
// The key is a copy: it may be the entry's own, which goes.
void setKept(ObjectStore *store, QString key, const QString &name, const QString &text)
{
    State &s = loaded(store);
    QString nameBefore;
    QString textBefore;
    if (const auto it = s.byKey.find(key); it != s.byKey.end()) {
        nameBefore = it->name;
        textBefore = store->keptText(nameBefore);
        s.order.erase(it->serial);
        s.byKey.erase(it);
        if (nameBefore != name)
            store->setKeptText(nameBefore, QString());
    }
    if (!name.isEmpty()) {
        store->setKeptText(name, text);
        enter(s, name);
    }
    if (nameBefore == name && textBefore == text)
        return;
    if (StoreUndoLog *log = StoreUndoLog::of(store)) {
        auto step = std::make_shared<KeptStep>();
        step->store = store;
        step->key = key;
        step->nameBefore = nameBefore;
        step->textBefore = textBefore;
        step->nameAfter = name;
        step->textAfter = text;
        log->recordOutside(std::move(step));
    }
}

void letGo(ObjectStore *store, const QString &key)
{
    setKept(store, key, QString(), QString());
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
    const Given given{idOf(store, task->category()),
                      idOf(store, task->project()),
                      idOf(store, task->company()),
                      idOf(store, task->delegateToUser()),
                      task->priority(),
                      task->status()};
    // Noted again, it is the newest.
    const QString key = keyOf(task->calendarID(), EventTaskDates::dateOfTask(task));
    setKept(store, key, nameOf(s.nextSerial, key), textOf(given));
    while (s.order.size() > size_t(MaxKept))
        letGo(store, s.order.begin()->second);
}

bool VanishedTasks::restoreInto(EntityTask *t, const Event &e)
{
    ObjectStore *store = t ? t->store() : nullptr;
    if (!store)
        return false;
    const State &s = loaded(store);
    const QString key = keyOf(e.externalIdentifier(), e.start);
    const auto it = s.byKey.constFind(key);
    if (it == s.byKey.constEnd())
        return false;
    const std::optional<Given> given = givenOfText(store->keptText(it->name));
    letGo(store, key);
    if (!given)
        return false;
    // As the task would be had it never gone: a link to what the user
    // deleted meanwhile is none (a deleted identifier names nothing).
    t->setCategory(store->recordForIdentifier<EntityCategory>(given->category));
    t->setProject(store->recordForIdentifier<EntityProject>(given->project));
    t->setCompany(store->recordForIdentifier<EntityCompany>(given->company));
    t->setDelegateToUser(store->recordForIdentifier<EntityContacts>(given->delegate));
    t->setPriority(given->priority);
    t->setStatus(given->status);
    return true;
}

void VanishedTasks::letGoOfBefore(ObjectStore *store, const QDateTime &windowStart)
{
    if (!store || !windowStart.isValid())
        return;
    const QString first = windowStart.toLocalTime().date().toString(Qt::ISODate);
    const State &s = loaded(store);
    QStringList past;
    for (auto it = s.byKey.cbegin(); it != s.byKey.cend(); ++it)
        if (const QStringView day = dayOfKey(it.key()); day.size() == first.size() && day < first)
            past << it.key();
    for (const QString &key : std::as_const(past))
        letGo(store, key);
}

void VanishedTasks::followReplay(const StoreUndoLog::Replay &replay)
{
    // Set in the store with the replay's own changes, saved with them.
    for (const auto &o : replay.outside)
        if (const auto *step = dynamic_cast<const KeptStep *>(o.get()))
            setKept(step->store, step->key, replay.undone ? step->nameBefore : step->nameAfter,
                    replay.undone ? step->textBefore : step->textAfter);
}
