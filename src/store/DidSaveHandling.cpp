#include "store/DidSaveHandling.h"

#include "platform/NotificationCenter.h"
#include "platform/objectstore/ObjectStore.h"
#include "platform/objectstore/StoreUndoLog.h"
#include "platform/objectstore/StoreWillSave.h"
#include "store/EntityProject.h"
#include "store/EntitySearchIndex.h"
#include "store/EntityTask.h"
#include "store/ReleasedPhotos.h"
#include "store/SearchRowsRepair.h"
#include "store/StoreHooks.h"
#include "store/StoreStacks.h"

#include <QHash>
#include <QSet>
#include <optional>
#include <unordered_set>
#include <vector>

namespace
{
// A save of at least this many new records writes their search rows
// without records (thousands of records made, indexed and kept otherwise).
constexpr size_t kManyNew = 256;

// The Inbox renumbering writes `position` alone: nothing to index.
bool renumberedOnly(const RecordChange &c)
{
    return c.onlyChanged(QStringLiteral("position"));
}

bool isTask(const Record *r)
{
    return r->entityIndex() == EntityTask::EntityIndex;
}

// "TaskRecordsSaved" / "ProjectRecordsSaved": the records of one kind the
// save wrote, posted once the save is done (nothing when it wrote none).
// An entity index of -1 takes the records of every kind.
void postSaved(const DidSaveInfo &info, int entityIndex, const char *name)
{
    QVariantList inserted, updated, deleted;
    const auto collect = [entityIndex](const std::vector<RecordChange> &changes, QVariantList &out,
                                       bool renumberingToo) {
        // Room for all at once: grown a record at a time, the lists cost a
        // save of thousands of records a few milliseconds.
        out.reserve(qsizetype(changes.size()));
        for (const auto &c : changes)
            if ((entityIndex < 0 || c.record->entityIndex() == entityIndex) &&
                (renumberingToo || !renumberedOnly(c)))
                out << QVariant::fromValue(c.record);
    };
    collect(info.inserted, inserted, true);
    collect(info.updated, updated, false);
    collect(info.deleted, deleted, true);
    if (inserted.isEmpty() && updated.isEmpty() && deleted.isEmpty())
        return;
    NotificationCenter::defaultCenter().post(QString::fromLatin1(name), QVariant(),
                                             {{QStringLiteral("inserted"), inserted},
                                              {QStringLiteral("updated"), updated},
                                              {QStringLiteral("deleted"), deleted}});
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
// Per store: the records whose rows wait for the last UpdatesHeld to go, in
// the order first updated.
struct Held {
    int holds = 0;
    std::vector<Record *> order;
    QSet<const Record *> records;
};

QHash<const ObjectStore *, Held> &held()
{
    static QHash<const ObjectStore *, Held> all;
    return all;
}

void writeRows(Record *record)
{
    if (StoreHooks::deleteSearchIndex)
        StoreHooks::deleteSearchIndex(record);
    if (StoreHooks::addSearchIndex)
        StoreHooks::addSearchIndex(record);
}
} // namespace

DidSaveHandling::UpdatesHeld::UpdatesHeld(ObjectStore *store)
    : m_store(store), m_loadId(store ? store->loadId() : 0)
{
    if (m_store)
        ++held()[m_store].holds;
}

DidSaveHandling::UpdatesHeld::~UpdatesHeld()
{
    const auto it = held().find(m_store);
    if (it == held().end() || --it->holds > 0)
        return;
    const std::vector<Record *> records = std::move(it->order);
    held().erase(it);
    // Only a store still open, in the load the records belong to.
    const bool open =
        m_store && (m_store == StoreStacks::openUserStore() || m_store == StoreStacks::openSampleStore());
    if (!open || m_store->loadId() != m_loadId)
        return; // what was held stays named as owed: the next launch makes it
    // Search rows follow their records: never a step of Undo.
    const StoreUndoLog::Pause upkeep(m_store);
    QStringList paid;
    for (Record *r : records) {
        paid << r->identifier();
        if (!r->isDeleted())
            writeRows(r);
    }
    // Written by the next save, with the rows.
    SearchRowsRepair::markPaid(m_store, paid);
}

void DidSaveHandling::attach(ObjectStore *store)
{
    if (!store)
        return;
    StoreWillSave::observe(store, &DidSaveHandling::managedObjectContextWillSave);
    store->observeDidSave(&DidSaveHandling::managedObjectContexLocalChangeData);
}

void DidSaveHandling::managedObjectContextWillSave(const DidSaveInfo &info)
{
    // The rows are made afresh from their records at every save, an Undo's
    // too: were their changes steps of Undo, an Undo would bring the old
    // rows back beside the new ones.
    const StoreUndoLog::Pause upkeep(info.store);
    QSet<const Record *> &tried = triedNew()[info.store];
    const auto heldIt = held().find(info.store);
    Held *hold = heldIt == held().end() ? nullptr : &*heldIt;
    // The rows of many new records (an Undo of a large delete) go to the
    // file with this save without records of their own, the search cache
    // handed their texts.
    std::optional<ObjectStore::RowsWithoutRecords> bare;
    if (info.inserted.size() >= kManyNew && info.store)
        bare.emplace(info.store, EntitySearchIndex::EntityIndex);
    for (const auto &c : info.inserted) {
        if (renumberedOnly(c))
            continue;
        if (tried.contains(c.record) && StoreHooks::deleteSearchIndex)
            StoreHooks::deleteSearchIndex(c.record);
        if (StoreHooks::addSearchIndex)
            StoreHooks::addSearchIndex(c.record);
        tried.insert(c.record);
    }
    bare.reset();
    for (const auto &c : info.deleted) {
        if (hold && hold->records.remove(c.record))
            std::erase(hold->order, c.record);
        if (StoreHooks::deleteSearchIndex)
            StoreHooks::deleteSearchIndex(c.record);
    }
    std::vector<Record *> nowHeld;
    for (const auto &c : info.updated) {
        if (renumberedOnly(c))
            continue;
        if (hold) {
            if (!hold->records.contains(c.record)) {
                hold->records.insert(c.record);
                hold->order.push_back(c.record);
                nowHeld.push_back(c.record);
            }
            continue;
        }
        writeRows(c.record);
    }
    // Rows held back are named as owed in this very save: a crash before
    // the hold ends leaves them to the next launch, not stale for good.
    // (A save that fails keeps the name pending; the records stay held.)
    SearchRowsRepair::markOwed(info.store, nowHeld);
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
    postSaved(info, EntityTask::EntityIndex, TaskRecordsSaved);
    postSaved(info, EntityProject::EntityIndex, ProjectRecordsSaved);
    postSaved(info, -1, RecordsSaved);
    // The save may have ended the Undo steps a released photo waited for.
    ReleasedPhotos::removeUnreachable();
}

std::vector<Record *> DidSaveHandling::savedRecords(const Notification &notification, Saved which)
{
    std::vector<Record *> out;
    const QString key = which == Saved::Inserted  ? QStringLiteral("inserted")
                        : which == Saved::Updated ? QStringLiteral("updated")
                                                  : QStringLiteral("deleted");
    for (const QVariant &v : notification.userInfo.value(key).toList())
        if (Record *r = v.value<Record *>())
            out.push_back(r);
    return out;
}

bool DidSaveHandling::savedLinkOf(const Notification &notification, const Record *record, int only)
{
    if (!record || record->isDeleted())
        return false;
    std::unordered_set<const Record *> saved;
    for (Saved which : {Saved::Inserted, Saved::Updated, Saved::Deleted})
        for (Record *r : savedRecords(notification, which))
            saved.insert(r);
    // Only records of the store that saved (a panel of a store closed since
    // has nothing to look at).
    if (saved.empty() || (*saved.begin())->store() != record->store())
        return false;
    const auto &relationships = record->entity().relationships;
    for (int rel = 0; rel < int(relationships.size()); ++rel) {
        if (only >= 0 && rel != only)
            continue;
        if (!relationships[size_t(rel)].toMany) {
            if (Record *to = record->toOne(rel); to && saved.count(to))
                return true;
            continue;
        }
        for (Record *to : record->toMany(rel))
            if (saved.count(to))
                return true;
    }
    return false;
}
