#include "store/DidSaveHandling.h"

#include "platform/Log.h"
#include "platform/objectstore/ObjectStore.h"
#include "store/EntityTask.h"
#include "store/StoreHooks.h"

void DidSaveHandling::attach(ObjectStore *store)
{
    if (store)
        store->observeDidSave(&DidSaveHandling::managedObjectContexLocalChangeData);
}

void DidSaveHandling::managedObjectContexLocalChangeData(const DidSaveInfo &info)
{
    int tasks = 0;
    bool handled = false;
    const auto isTask = [](const Record *r) { return r->entityIndex() == EntityTask::EntityIndex; };
    // The Inbox renumbering writes `position` alone: nothing to index.
    const auto renumberedOnly = [](const RecordChange &c) {
        return c.onlyChanged(QStringLiteral("position"));
    };

    for (const auto &c : info.inserted) {
        if (renumberedOnly(c))
            continue;
        if (StoreHooks::addSearchIndex)
            StoreHooks::addSearchIndex(c.record);
        tasks += isTask(c.record);
        handled = true;
    }
    for (const auto &c : info.deleted) {
        if (StoreHooks::deleteSearchIndex)
            StoreHooks::deleteSearchIndex(c.record);
        tasks += isTask(c.record);
        handled = true;
    }
    for (const auto &c : info.updated) {
        if (renumberedOnly(c))
            continue;
        if (StoreHooks::deleteSearchIndex)
            StoreHooks::deleteSearchIndex(c.record);
        if (StoreHooks::addSearchIndex)
            StoreHooks::addSearchIndex(c.record);
        tasks += isTask(c.record);
        handled = true;
    }
    if (tasks && StoreHooks::badgeUpdate)
        StoreHooks::badgeUpdate();
    if (handled && info.store) {
        if (StoreError err = info.store->save(); err.failed())
            Log::line(QStringLiteral("Unresolved error %@, %@"), err.message, QString());
    }
}
