#include "store/DidSaveHandling.h"

#include "platform/objectstore/ObjectStore.h"
#include "platform/objectstore/StoreWillSave.h"
#include "store/EntityTask.h"
#include "store/StoreHooks.h"

#include <QHash>
#include <QSet>

namespace
{
// The Inbox renumbering writes `position` alone: nothing to index.
bool renumberedOnly(const RecordChange &c)
{
    return c.onlyChanged(QStringLiteral("position"));
}

bool isTask(const Record *r)
{
    return r->entityIndex() == EntityTask::EntityIndex;
}

// Per store: the new records given rows by a try of the save not yet done
// (a failed try leaves them pending). Their rows are made afresh at the
// next try; a record never tried has none, and looking for them would read
// the file once per new record.
QHash<const ObjectStore *, QSet<const Record *>> &triedNew()
{
    static QHash<const ObjectStore *, QSet<const Record *>> tried;
    return tried;
}
} // namespace

void DidSaveHandling::attach(ObjectStore *store)
{
    if (!store)
        return;
    StoreWillSave::observe(store, &DidSaveHandling::managedObjectContextWillSave);
    store->observeDidSave(&DidSaveHandling::managedObjectContexLocalChangeData);
}

void DidSaveHandling::managedObjectContextWillSave(const DidSaveInfo &info)
{
    QSet<const Record *> &tried = triedNew()[info.store];
    for (const auto &c : info.inserted) {
        if (renumberedOnly(c))
            continue;
        if (tried.contains(c.record) && StoreHooks::deleteSearchIndex)
            StoreHooks::deleteSearchIndex(c.record);
        if (StoreHooks::addSearchIndex)
            StoreHooks::addSearchIndex(c.record);
        tried.insert(c.record);
    }
    for (const auto &c : info.deleted)
        if (StoreHooks::deleteSearchIndex)
            StoreHooks::deleteSearchIndex(c.record);
    for (const auto &c : info.updated) {
        if (renumberedOnly(c))
            continue;
        if (StoreHooks::deleteSearchIndex)
            StoreHooks::deleteSearchIndex(c.record);
        if (StoreHooks::addSearchIndex)
            StoreHooks::addSearchIndex(c.record);
    }
}

void DidSaveHandling::managedObjectContexLocalChangeData(const DidSaveInfo &info)
{
    triedNew().remove(info.store);
    int tasks = 0;
    for (const auto &c : info.inserted)
        tasks += !renumberedOnly(c) && isTask(c.record);
    for (const auto &c : info.deleted)
        tasks += isTask(c.record);
    for (const auto &c : info.updated)
        tasks += !renumberedOnly(c) && isTask(c.record);
    if (tasks && StoreHooks::badgeUpdate)
        StoreHooks::badgeUpdate();
}
