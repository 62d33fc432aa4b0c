/*
 * Brings the search index, duplicates and badge in line with an import. attach hands mergeChanges
 * to the store as its import observer; it takes the deleted, updated and inserted records in that
 * order, then saves once. Index and badge calls go through StoreHooks and do nothing while a hook
 * is unset. Merging duplicates can delete records that the lists still hold, hence the isDeleted
 * tests.
 */
#include "store/ImportHandling.h"

#include "platform/Log.h"
#include "platform/objectstore/ObjectStore.h"
#include "store/DuplicateRemoval.h"
#include "store/EntityAddressType.h"
#include "store/EntityCategory.h"
#include "store/EntityContactCategory.h"
#include "store/EntityEmailType.h"
#include "store/EntityPhoneType.h"
#include "store/EntityTask.h"
#include "store/EntityURLType.h"
#include "store/StoreEntity.h"
#include "store/StoreHooks.h"

namespace
{
void addIndex(Record *r)
{
    if (StoreHooks::addSearchIndex)
        StoreHooks::addSearchIndex(r);
}

void deleteIndex(Record *r)
{
    if (StoreHooks::deleteSearchIndex)
        StoreHooks::deleteSearchIndex(r);
}

void removeDuplicates(Record *r)
{
    // Each case must pair the index with that entity's own class, as static_cast checks nothing at
    // run time. Other entities have no duplicates merged.
    switch (r->entityIndex()) {
    case StoreEntity::Task:
        DuplicateRemoval::deleteDuplicateTaskTypeWith(static_cast<EntityTask *>(r));
        break;
    case StoreEntity::Category:
        DuplicateRemoval::deleteDuplicateCategoryWith(static_cast<EntityCategory *>(r));
        break;
    case StoreEntity::ContactCategory:
        DuplicateRemoval::deleteDuplicateCategoryContactWith(static_cast<EntityContactCategory *>(r));
        break;
    case StoreEntity::URLType:
        DuplicateRemoval::deleteDuplicateUrlTypeWith(static_cast<EntityURLType *>(r));
        break;
    case StoreEntity::PhoneType:
        DuplicateRemoval::deleteDuplicatePhoneTypeWith(static_cast<EntityPhoneType *>(r));
        break;
    case StoreEntity::EmailType:
        DuplicateRemoval::deleteDuplicateEmailTypeWith(static_cast<EntityEmailType *>(r));
        break;
    case StoreEntity::AddressType:
        DuplicateRemoval::deleteDuplicateAddressTypeWith(static_cast<EntityAddressType *>(r));
        break;
    default:
        break;
    }
}

void save(ObjectStore *store)
{
    if (!store)
        return;
    if (StoreError err = store->save(); err.failed())
        Log::line(QStringLiteral("Unresolved error %@, %@"), err.message, store->path());
}
} // namespace

void ImportHandling::attach(ObjectStore *store)
{
    if (store)
        store->observeImport(&ImportHandling::mergeChanges);
}

void ImportHandling::mergeChanges(const DidSaveInfo &info)
{
    for (const auto &c : info.deleted)
        deleteIndex(c.record);
    for (const auto &c : info.updated) {
        if (c.record->isDeleted())
            continue;
        deleteIndex(c.record);
        addIndex(c.record);
    }
    if (!info.inserted.empty()) {
        for (const auto &c : info.inserted) {
            // An earlier merge of this loop may have removed it already.
            if (c.record->isDeleted())
                continue;
            // Indexed before the merge, which may delete records: a row added afterwards could
            // belong to a record already gone.
            addIndex(c.record);
            removeDuplicates(c.record);
        }
    }
    // Saved after the loops, so that what the merges changed goes into one save. A failure is
    // logged and the badge is still updated.
    save(info.store);
    if (StoreHooks::badgeUpdate)
        StoreHooks::badgeUpdate();
}
