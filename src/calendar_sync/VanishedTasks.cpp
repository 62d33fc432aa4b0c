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
#include <deque>

namespace
{
struct Kept {
    QString category;
    QString project;
    QString company;
    QString delegate;
    TaskPriority priority = TaskPriority::None;
    TaskStatus status = TaskStatus::Open;
};

struct State {
    const ObjectStore *store = nullptr;
    quint64 loadId = 0;
    QHash<QString, Kept> kept;
    std::deque<QString> order; // oldest first
};

State &state()
{
    static State s;
    return s;
}

QString keyOf(const QString &uid, const QDateTime &day)
{
    return uid + QLatin1Char('|') + day.toLocalTime().date().toString(Qt::ISODate);
}

QString idOf(const ObjectStore *store, const Record *r)
{
    return r ? store->identifier(r) : QString();
}
} // namespace

void VanishedTasks::noteDeleted(const EntityTask *task)
{
    const ObjectStore *store = task ? task->store() : nullptr;
    if (!store || task->calendarID().isEmpty())
        return;
    State &s = state();
    if (s.store != store || s.loadId != store->loadId()) {
        forget();
        s.store = store;
        s.loadId = store->loadId();
    }
    // Nothing of the user's to keep.
    if (!task->category() && !task->project() && !task->company() && !task->delegateToUser() &&
        task->priority() == TaskPriority::None && task->status() == TaskStatus::Open)
        return;
    const QString key = keyOf(task->calendarID(), EventTaskDates::dateOfTask(task));
    if (!s.kept.contains(key))
        s.order.push_back(key);
    s.kept.insert(key, Kept{idOf(store, task->category()), idOf(store, task->project()),
                            idOf(store, task->company()), idOf(store, task->delegateToUser()), task->priority(),
                            task->status()});
    while (s.order.size() > size_t(MaxKept)) {
        s.kept.remove(s.order.front());
        s.order.pop_front();
    }
}

bool VanishedTasks::restoreInto(EntityTask *t, const Event &e)
{
    State &s = state();
    const ObjectStore *store = t ? t->store() : nullptr;
    if (s.kept.isEmpty() || !store || s.store != store || s.loadId != store->loadId())
        return false;
    const auto it = s.kept.constFind(keyOf(e.externalIdentifier(), e.start));
    if (it == s.kept.constEnd())
        return false;
    const Kept k = *it;
    s.kept.erase(it);
    if (auto *c = store->recordForIdentifier<EntityCategory>(k.category))
        t->setCategory(c);
    if (auto *p = store->recordForIdentifier<EntityProject>(k.project))
        t->setProject(p);
    if (auto *c = store->recordForIdentifier<EntityCompany>(k.company))
        t->setCompany(c);
    if (auto *c = store->recordForIdentifier<EntityContacts>(k.delegate))
        t->setDelegateToUser(c);
    t->setPriority(k.priority);
    t->setStatus(k.status);
    return true;
}

void VanishedTasks::forget()
{
    State &s = state();
    s.kept.clear();
    s.order.clear();
    s.store = nullptr;
    s.loadId = 0;
}
