#include "store/DBWorker.h"

#include "platform/Localization.h"
#include "platform/Log.h"
#include "platform/objectstore/StoreUndoLog.h"
#include "platform/objectstore/TextFold.h"
#include "store/EntityAddressType.h"
#include "store/EntityCategory.h"
#include "store/EntityCompany.h"
#include "store/EntityContactCategory.h"
#include "store/EntityContactGroup.h"
#include "store/EntityContacts.h"
#include "store/EntityEmailType.h"
#include "store/EntityLocation.h"
#include "store/EntityNote.h"
#include "store/EntityPhoneType.h"
#include "store/EntityProject.h"
#include "store/EntitySearchIndex.h"
#include "store/EntityURLType.h"
#include "store/StoreHooks.h"
#include "store/StoreSchema.h"
#include "store/StoreStacks.h"

#include <QDir>
#include <QTimer>
#include <algorithm>

namespace
{
template <class T> std::vector<T *> allOf()
{
    ObjectStore *s = DBWorker::store();
    if (!s)
        return {};
    return s->all<T>().toVector();
}

template <class T> std::vector<T *> byTitle()
{
    auto v = allOf<T>();
    DBWorker::sortByText(v, T::Attr::title);
    return v;
}

// A store detached from its file is told once, however many saves fail
// (by the load of the graph: never repeated by another store or open).
quint64 g_toldDetached = 0;

// Why the last try to write a new store file failed.
StoreError g_roadFailure;

// The store's file is no longer the one it opened (removed, replaced,
// written over in place, or its log or index replaced): everything held is
// written to a new store file at once, the other file kept beside it, and
// the user is told. True when written; a failure is tried again by the
// next save or activation.
bool writeAnewAtOnce(ObjectStore *s)
{
    if (!s->isDetached())
        return false;
    QString told;
    g_roadFailure = DBWorker::writeNewStoreFile(nullptr, &told);
    if (s->isDetached())
        return false;
    // In place (the changes since the last save may still fail to save: told as any failed save).
    g_roadFailure = {};
    if (!told.isEmpty()) {
        Log::line(QStringLiteral("%@"), told);
        if (StoreHooks::storeWrittenAnew)
            StoreHooks::storeWrittenAnew(told);
    }
    return true;
}

void tellDetached(ObjectStore *s)
{
    if (g_toldDetached == s->loadId())
        return;
    g_toldDetached = s->loadId();
    if (!StoreHooks::storeFileGone)
        return;
    StoreError told = s->detachedError();
    if (g_roadFailure.failed())
        told.message += QStringLiteral("\n\n") + g_roadFailure.message;
    StoreHooks::storeFileGone(told);
}

// After a user's Soon save: looked at until the store's thread has synced
// the log; a sync that failed is told by a save, which returns it before
// writing anything.
bool g_watchingLogSync = false;

void watchLogSync(quint64 loadId)
{
    ObjectStore *s = DBWorker::store();
    if (!s || s->loadId() != loadId) {
        g_watchingLogSync = false;
        return;
    }
    if (!s->logSynced()) {
        QTimer::singleShot(10, [loadId] { watchLogSync(loadId); });
        return;
    }
    g_watchingLogSync = false;
    if (s->logSyncFailed()) {
        [[maybe_unused]] const StoreError told = DBWorker::saveContext();
    }
}

// Changes a save kept because the disk refused them for want of room or
// of write access ("… will be saved as soon as there is room"): saved
// again on their own every few seconds while they wait, and at each
// activation (DBWorker::retryKeptChanges), through saveContext as any
// save, so that room coming back saves them with no step of the user's.
// For the store of one load only: another store or open waits for nothing.
constexpr int kKeptRetryMs = 3000;
struct KeptChanges {
    bool waiting = false;
    bool retryArmed = false;
    quint64 loadId = 0;
} g_kept;

void retryKeptLater(quint64 loadId)
{
    if (g_kept.retryArmed && g_kept.loadId == loadId)
        return;
    g_kept.retryArmed = true;
    g_kept.loadId = loadId;
    QTimer::singleShot(kKeptRetryMs, [loadId] {
        if (g_kept.loadId != loadId || !g_kept.retryArmed)
            return;
        g_kept.retryArmed = false;
        DBWorker::retryKeptChanges();
    });
}

template <class T> std::vector<T *> byIndex()
{
    auto v = allOf<T>();
    std::stable_sort(v.begin(), v.end(), [](const T *a, const T *b) { return a->index() < b->index(); });
    return v;
}
} // namespace

ObjectStore *DBWorker::store()
{
    return StoreStacks::managedObjectContext();
}

StoreError DBWorker::saveContext(FailureNotice notice, ObjectStore::Durability durability)
{
    // Whether the last save failed: a run of failures is told once.
    static bool failing = false;
    ObjectStore *s = store();
    if (!s)
        return {StoreError::NotOpen, QStringLiteral("The store is not open.")};
    // While kept changes wait, a save that fails as the last one did is not
    // logged again (the retries would log it every few seconds).
    static StoreError last;
    StoreError err = s->save(durability);
    if (err.ok()) {
        failing = false;
        g_kept.waiting = false;
        last = {};
        return err;
    }
    // Not a failure: the caller saves again later.
    if (err.code == StoreError::Postponed)
        return err;
    if (err.code == StoreError::FileGone) {
        // Nothing acknowledged lives only in memory past this save: all of
        // it goes to a new store file now, this save's changes with it.
        if (!writeAnewAtOnce(s)) {
            const bool retried = g_kept.waiting && g_kept.loadId == s->loadId();
            if (!retried || err.code != last.code || err.message != last.message)
                Log::line(QStringLiteral("Unresolved error %@, %@"), err.message, s->path());
            last = err;
            // Everything lives only in memory until a new file is written
            // (the disk full, a moment's failure): tried again on its own,
            // as kept changes are, not only at the next save or activation.
            g_kept.waiting = true;
            retryKeptLater(s->loadId());
            if (notice == FailureNotice::Tell)
                tellDetached(s);
            return err;
        }
        g_kept.waiting = false;
        err = s->save(durability);
        if (err.ok()) {
            failing = false;
            last = {};
            return err;
        }
        if (err.code == StoreError::Postponed)
            return err;
    }
    const bool kept = err.code == StoreError::DiskFull || err.code == StoreError::ReadOnly;
    const bool retried = g_kept.waiting && g_kept.loadId == s->loadId();
    if (!retried || !failing || err.code != last.code || err.message != last.message)
        Log::line(QStringLiteral("Unresolved error %@, %@"), err.message, s->path());
    last = err;
    // The changes wait for room (or for another save under way): tried
    // again on their own.
    if (kept || retried) {
        g_kept.waiting = true;
        retryKeptLater(s->loadId());
    }
    if (!failing && notice == FailureNotice::Tell && StoreHooks::saveFailed)
        StoreHooks::saveFailed(err);
    failing = true;
    return err;
}

void DBWorker::retryKeptChanges()
{
    ObjectStore *s = store();
    if (!s || !g_kept.waiting || g_kept.loadId != s->loadId())
        return;
    // A store away from its file waits for a new one, change or none (a
    // save with nothing to save would answer done).
    if (s->isDetached()) {
        checkStoreFile();
        return;
    }
    // Told once already: a failure again is not told again (saveContext).
    [[maybe_unused]] const StoreError err = saveContext();
}

StoreError DBWorker::saveContextSoon()
{
    // While the store's log is being started over the save waits for it
    // (a moment), not for the disk as well: a user's large change right
    // after another one met the log's start-over and then synced its own
    // megabytes on the window's thread.
    const StoreError err = saveContext(FailureNotice::Tell, ObjectStore::Durability::SoonInTurn);
    if (err.ok() && !g_watchingLogSync) {
        g_watchingLogSync = true;
        const quint64 loadId = store()->loadId();
        QTimer::singleShot(0, [loadId] { watchLogSync(loadId); });
    }
    return err;
}

void DBWorker::saveContextAndGoOn()
{
    [[maybe_unused]] const StoreError err = saveContext();
}

bool DBWorker::checkStoreFile()
{
    ObjectStore *s = store();
    if (!s || s->checkFile() == ObjectStore::FileState::Ours)
        return true;
    if (writeAnewAtOnce(s))
        return true;
    // The road is tried again on its own (see saveContext).
    g_kept.waiting = true;
    retryKeptLater(s->loadId());
    tellDetached(s);
    return false;
}

StoreError DBWorker::writeNewStoreFile(QString *movedAside, QString *told)
{
    ObjectStore *s = store();
    if (!s)
        return {StoreError::NotOpen, QStringLiteral("The store is not open.")};
    // A damaged file is not read: the search rows not read from it yet are
    // made afresh from the records first, so the new file holds them from
    // the moment it is in place (a crash right after leaves none missing).
    if (s->checkFile() == ObjectStore::FileState::Damaged && !s->isLoaded(EntitySearchIndex::EntityIndex)) {
        // Not a step of the user's to undo.
        StoreUndoLog *log = StoreUndoLog::of(s);
        if (log)
            log->disableRegistration();
        StoreSchema::rebuildSearchRows(*s);
        if (log)
            log->enableRegistration();
    }
    StoreError err = s->writeNewFile(movedAside, told);
    if (!s->isDetached())
        g_toldDetached = 0; // a later removal is told again
    // Tried again every few seconds while it fails: a failure as the last one is logged once.
    static QString lastLogged;
    if (err.failed() && err.message != lastLogged)
        Log::line(QStringLiteral("Unresolved error %@, %@"), err.message, s->path());
    lastLogged = err.failed() ? err.message : QString();
    return err;
}

QString DBWorker::getIdFromObject(const Record *record)
{
    return record ? record->identifier() : QString();
}

Record *DBWorker::getObjectFromId(const QString &identifier)
{
    ObjectStore *s = store();
    return s ? s->recordForIdentifier(identifier) : nullptr;
}

QString DBWorker::displayTitle(const EntityCategory *category)
{
    if (!category)
        return {};
    return category->index() < 6 ? Localization::localized(category->title()) : category->title();
}

std::vector<EntityCategory *> DBWorker::allCategories(int mode)
{
    auto all = allOf<EntityCategory>();
    std::vector<std::pair<QString, EntityCategory *>> keyed;
    keyed.reserve(all.size());
    for (EntityCategory *c : all) {
        if ((mode == 0 && c->task().empty()) || (mode == 1 && !c->task().empty()))
            continue;
        keyed.emplace_back(displayTitle(c), c);
    }
    std::stable_sort(keyed.begin(), keyed.end(), [](const auto &a, const auto &b) {
        return QString::compare(a.first, b.first, Qt::CaseInsensitive) < 0;
    });
    std::vector<EntityCategory *> out;
    out.reserve(keyed.size());
    for (auto &k : keyed)
        out.push_back(k.second);
    return out;
}

std::vector<EntityContactCategory *> DBWorker::allContactCategories(int)
{
    return byTitle<EntityContactCategory>();
}

bool DBWorker::categoryExists(const QString &title)
{
    ObjectStore *s = store();
    return s && !s->find(EntityCategory::EntityIndex, EntityCategory::Attr::title, title).empty();
}

std::vector<EntityContacts *>
DBWorker::selectContactsWithPredicates(const std::vector<ContactPredicate> &predicates)
{
    std::vector<EntityContacts *> out;
    for (EntityContacts *c : allOf<EntityContacts>()) {
        if (std::all_of(predicates.begin(), predicates.end(),
                        [c](const ContactPredicate &p) { return !p || p(c); }))
            out.push_back(c);
    }
    sortByText(out, EntityContacts::Attr::firstName);
    return out;
}

std::vector<EntityContactGroup *> DBWorker::allContactPrivateGroup()
{
    auto v = byTitle<EntityContactGroup>();
    std::erase_if(
        v, [](const EntityContactGroup *g) { return g->useGeneralFilter() != std::optional<bool>(false); });
    return v;
}

std::vector<EntityContactGroup *> DBWorker::allContactPrivateList()
{
    auto v = byTitle<EntityContactGroup>();
    std::erase_if(
        v, [](const EntityContactGroup *g) { return g->useGeneralFilter() == std::optional<bool>(false); });
    return v;
}

std::vector<EntityContacts *> DBWorker::allContactWithImageName(const QString &name)
{
    ObjectStore *s = store();
    std::vector<EntityContacts *> out;
    if (!s)
        return out;
    for (Record *r : s->find(EntityContacts::EntityIndex, EntityContacts::Attr::photoName, name))
        out.push_back(static_cast<EntityContacts *>(r));
    return out;
}

std::vector<EntityCompany *> DBWorker::allCompany()
{
    return byTitle<EntityCompany>();
}

std::vector<EntityNote *> DBWorker::allNote()
{
    return byTitle<EntityNote>();
}

std::vector<EntityLocation *> DBWorker::allLocations()
{
    return byTitle<EntityLocation>();
}

std::vector<EntityPhoneType *> DBWorker::allPhoneType()
{
    return byIndex<EntityPhoneType>();
}

std::vector<EntityEmailType *> DBWorker::allEmailType()
{
    return byIndex<EntityEmailType>();
}

std::vector<EntityAddressType *> DBWorker::allAddressType()
{
    return byIndex<EntityAddressType>();
}

std::vector<EntityURLType *> DBWorker::allURLType()
{
    return byIndex<EntityURLType>();
}

std::vector<EntityProject *> DBWorker::allProjects()
{
    return byTitle<EntityProject>();
}

std::vector<EntitySearchIndex *> DBWorker::searchEntityWithString(const QString &text)
{
    std::vector<EntitySearchIndex *> out;
    const QString needle = TextFold::fold(text);
    for (EntitySearchIndex *row : allOf<EntitySearchIndex>())
        if (TextFold::fold(row->string()).contains(needle))
            out.push_back(row);
    return out;
}

EntityLocation *DBWorker::saveLocation(const QString &title, double latitude, double longitude)
{
    ObjectStore *s = store();
    if (!s)
        return nullptr;
    const auto found = s->find(EntityLocation::EntityIndex, EntityLocation::Attr::title, title);
    if (!found.empty())
        return static_cast<EntityLocation *>(found.front());
    auto *location = s->create<EntityLocation>();
    location->setTitle(title);
    location->setLatitude(latitude);
    location->setLongitude(longitude);
    saveContextAndGoOn();
    return location;
}
