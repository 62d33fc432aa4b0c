#pragma once

#include "platform/objectstore/DidSaveInfo.h"
#include "platform/objectstore/Record.h"
#include "platform/objectstore/RecordSet.h"
#include "platform/objectstore/Schema.h"
#include "platform/objectstore/StoreError.h"

#include <QHash>
#include <QString>
#include <QStringList>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <unordered_map>
#include <vector>

class QDeadlineTimer;
class KeptTextToCome;

class ObjectStoreImpl;

// An object store: the whole store file is loaded at open into an in-memory
// graph of Records; SQLite (WAL, synchronous=FULL) is its durable copy.
//
//   ObjectStore store(schema);
//   if (auto err = store.open(path)) { ... err.message ... }
//   auto *task = store.create<EntityTask>();      // insert
//   task->setTitle("Report");
//   store.deleteRecord(other);                      // nullifies its links
//   if (auto err = store.save()) { ... }            // one transaction
//   store.observeDidSave([](const DidSaveInfo &info) { ... });
//
// Queries are plain C++ over records(kind) / all<T>(). Everything runs on
// the thread that owns the store (the main thread).
class ObjectStore
{
public:
    using DidSaveHandler = std::function<void(const DidSaveInfo &)>;

    explicit ObjectStore(std::shared_ptr<const Schema> schema);
    ~ObjectStore();
    ObjectStore(const ObjectStore &) = delete;
    ObjectStore &operator=(const ObjectStore &) = delete;

    // Opens (creating when missing) and loads the file. A file that is not a
    // store, is of a newer schema version or is held by another process is
    // left untouched and the error says why. The process holds the store
    // by its lock file and by a lock on the store file itself, so that a
    // lock file removed by another program lets no second process in.
    //
    // An empty (0-byte) or unreadable store file with anything beside it
    // that may hold records (a log that is not empty, a `.writing` or
    // `.damaged-…` file) is moved aside with all of it, unchanged, to
    // `<path>.empty-<time>` or `<path>.unreadable-<time>` (each file keeps
    // its ending), and a new store is started at the path: setAsideAtOpen()
    // then says so in the user's words. A 0-byte file alone is a new store.
    //
    // A file refused is left with its log as found (nothing of the log is
    // copied into it), and so is a file beside a log that belongs to another
    // state of it (a log SQLite would not take, or one that goes on from a
    // later or earlier state than the file holds): refused, never opened as
    // an older or mixed store. The process holds SQLite's locks on the file
    // for as long as it is open: nothing opens and closes the file beside
    // SQLite (which would end them, and let another program's connection
    // closing last remove the log).
    StoreError open(const QString &path);
    // What the last open moved aside before it started a new store, in the
    // user's words; empty when it moved nothing.
    QString setAsideAtOpen() const;
    // What the last open found of a new store file's road cut short (a kill
    // while the store wrote a new file) and how it finished it, in the
    // user's words; empty when it found nothing (see NewStoreFile).
    QString finishedAtOpen() const;
    // Drops the graph (records are kept allocated, marked deleted) and
    // closes the file. Pending changes are lost.
    void close();
    bool isOpen() const;
    QString path() const;
    QString uuid() const;
    const Schema &schema() const;

    // Closes the store, replaces its file (and -wal, -shm) by a copy of
    // source, makes the copy writable, reopens and reloads. The copy is made
    // beside the file first: when that fails the store stays open, unchanged.
    StoreError replaceStoreFile(const QString &source);

    // --- the file under the store
    // The file is watched by identity (device and inode, noted at open and
    // after each save). Once its path names another file or none, the store
    // is detached: nothing more is written through its connection (saves
    // fail with FileGone, the changes stay pending), and its own log and
    // index at the path are removed, so that the file now there never reads
    // them. The graph stays whole, and writeNewFile() can put it at the path.
    // A file changed in place so that it is no longer our store (cut to 0
    // bytes, not SQLite's header, another kind of file, or SQLite finding it
    // damaged on a read, a write or a copy of the log) is Damaged and
    // detached the same way; its log and index are moved aside, not removed.
    // So is a file, or its log, with another copy written over it in place
    // (fileWentBack()). A log or index no longer ours at its path (renamed
    // over, removed) detaches the store as Replaced: what stands there goes
    // aside, unchanged, our log is copied into the file (which then holds
    // every save by itself), and writeNewFile() opens the file again.
    enum class FileState { Ours, Removed, Replaced, Damaged };
    // Compares the path with the noted file now; the first change seen detaches.
    FileState checkFile();
    bool isDetached() const;
    // Damaged because another copy of the file or of its log was written
    // over it in place (told by what the file holds, or by the log's last
    // frame, against what this process last wrote): only the graph holds
    // every save now.
    bool fileWentBack() const;
    // Detached only because its log or index was put back: the file at the
    // path is its own and holds every save (a quit loses only what was not saved).
    bool fileGoneButSavesKept() const;
    // Why a detached store does not save, in the user's words.
    StoreError detachedError() const;
    // A detached store: everything it holds (the file as last saved, read
    // through the connection, and the pending changes) written to a new
    // file at the path (NewStoreFile's road: whole and synced under a name of
    // its own before anything at the path moves). A file found there is
    // kept beside it, byte for byte with its log and index, and its place
    // is given in *movedAside; *told says what was done in the user's words.
    // The graph and its records stay as they are. On failure the store stays
    // detached on its own connection and nothing of the other file changed;
    // the next call tries again. A store still on its file just saves.
    // A damaged file is not read: the new file is written from the graph
    // (a kind read on demand: the rows in memory), and the damaged file goes
    // aside beside the log moved there when the damage was seen.
    StoreError writeNewFile(QString *movedAside = nullptr, QString *told = nullptr);

    // --- records
    Record *insert(int entity);
    template <class T> T *create() { return static_cast<T *>(insert(T::EntityIndex)); }
    // Nullifies both ends of every relationship of the record (the other
    // records stay), marks it deleted; the row goes with the next save.
    void deleteRecord(Record *record);
    // While one lives, the deletes leave their records' index entries to be
    // taken out together, each value's records looked through once: a
    // delete of thousands that share a value (the tasks of one calendar)
    // looked through that value's records for each. Look-ups meanwhile see
    // no deleted record. It may not outlive the store; they nest.
    class ManyDeletes
    {
    public:
        explicit ManyDeletes(ObjectStore *store);
        ~ManyDeletes();
        ManyDeletes(const ManyDeletes &) = delete;
        ManyDeletes &operator=(const ManyDeletes &) = delete;

    private:
        ObjectStore *m_store;
    };

    // Live (not deleted) records of one kind, in insertion order. The
    // reference (and all<T>()'s view) is valid until the next insert of that
    // kind or the next call after a delete: take toVector() first when a loop
    // inserts, deletes or queries again.
    // A kind read on demand (Schema::loadOnDemand) reads its remaining rows
    // first, as columns() does.
    const std::vector<Record *> &records(int entity) const;
    template <class T> RecordSet<T> all() const { return RecordSet<T>(records(T::EntityIndex)); }
    // Every record of one kind slot by slot (see ColumnScan): slots are in
    // the order of records(entity), that is by primary key; a deleted
    // record's slot names no record. Valid until the next insert of that kind.
    const AttributeColumns &columns(int entity) const;
    // Live records whose indexed text attribute equals value exactly, by
    // primary key. Held only: the rows of a kind read on demand that are not
    // read yet are not looked for (none can name a record never saved).
    enum class Look { FileToo, HeldOnly };
    std::vector<Record *> find(int entity, int attr, const QString &value, Look look = Look::FileToo) const;
    // Reads the rows of an indexed text attribute holding any of these values
    // that have no record yet, in a few queries for all: a find() of one of
    // them asks the file no more (a save deleting thousands of records
    // asked once for each of their search rows).
    void readRowsOf(int entity, int attr, const QStringList &values) const;
    // Deletes every row whose indexed text attribute equals value: the
    // records held for them now as deleteRecord does, and, of a kind read on
    // demand, the rows of the file that have none by the next save, in its
    // transaction, without reading them (a large delete's thousands of
    // search rows were read only to be deleted). Until that save no look-up
    // reads them, and a read that comes upon one (records(), a key) makes it
    // a deleted record. A failed save keeps those asked for before it and
    // drops those asked for while it ran (its will-save upkeep asks again at
    // the next try), as rows without records.
    void deleteRowsOf(int entity, int attr, const QString &value);
    // An indexed text attribute's look-up is made at its first find(), all
    // records at once (tens of milliseconds at a hundred thousand tasks).
    // This makes it a part at a time instead, until the deadline; true once
    // it is made. Edits meanwhile are followed.
    bool prepareFind(int entity, int attr, const QDeadlineTimer &deadline) const;
    Record *recordWithPrimaryKey(int entity, qint64 pk) const;
    // Whether every row of the kind has its record in memory; false only for
    // a kind read on demand whose remaining rows were not asked for yet (or
    // could not be read: the next call that needs them tries again).
    bool isLoaded(int entity) const;

    // --- identifiers
    QString identifier(const Record *record) const;
    // The live record named by text; nullptr for garbage, another store's
    // identifier, an unknown kind or key, or a deleted record.
    Record *recordForIdentifier(const QString &text) const;
    template <class T> T *recordForIdentifier(const QString &text) const
    {
        Record *r = recordForIdentifier(text);
        return r && r->entityIndex() == T::EntityIndex ? static_cast<T *>(r) : nullptr;
    }

    // The kind and primary key an identifier of this store names, whether or
    // not the record still exists; nullopt for garbage or another store.
    std::optional<std::pair<int, qint64>> parseIdentifier(const QString &text) const;

    // --- saving
    bool hasChanges() const;
    // Writes the pending changes in one transaction. On failure everything is
    // rolled back, the changes stay pending and the error is returned. After
    // success the did-save handlers run, with the store already clean.
    //
    // Now: the save returns once its changes are on the disk (the log synced).
    // Soon: it returns once they are written; the log is synced right after
    // on the store's own thread (logSynced). Meanwhile a crash of the app
    // loses nothing and the store stays whole whatever happens; only a power
    // cut may take these changes back. For changes that are made again from
    // their source (the calendar files) when they are lost.
    //
    // A sync of the log that failed is the next save's failure (told as any
    // failed save, the changes kept); until the whole log is copied into
    // the store file and synced, after a Now save returned it, no save
    // claims success.
    // SoonInTurn: as Soon, but while the store's own thread starts the log
    // over (a moment's write of its own) the save waits for its turn, where
    // a Soon save comes back postponed for its caller to save later.
    enum class Durability { Now, Soon, SoonInTurn };
    StoreError save(Durability durability = Durability::Now);
    // Whether every save so far is on the disk (the syncs of Soon saves
    // done, or failed: the next save tells); with wait, waits for them.
    bool logSynced(bool wait = false);
    // Whether a sync of the log failed and still stands: the next save
    // returns that failure first, writing nothing.
    bool logSyncFailed() const;
    int observeDidSave(DidSaveHandler handler);
    void removeDidSaveObserver(int token);

    // --- rows without records
    // While a RowsWithoutRecords of a kind read on demand lives, and the
    // kind's rows are not all read, rows of it may be added as bare text
    // values (by attribute; the kind must have text attributes only and no
    // stored links): no record in memory, written by the next save in its
    // transaction and read from the file afterwards like any other row. A
    // long run of saves adding hundreds of thousands of derived rows (a
    // large import's search rows) thus keeps none of them in the graph. A
    // look in the file (find with FileToo, records(), columns()) before the
    // save makes them records first. A failed save drops those added while
    // it ran (the will-save upkeep adds them again at the next try) and
    // keeps those added before it; a new load drops them all, and the end
    // of the last hold makes those pending records (ended during a save's
    // will-save upkeep, those go with that save, or become records if it
    // fails).
    class RowsWithoutRecords
    {
    public:
        RowsWithoutRecords(ObjectStore *store, int entity);
        ~RowsWithoutRecords();
        RowsWithoutRecords(const RowsWithoutRecords &) = delete;
        RowsWithoutRecords &operator=(const RowsWithoutRecords &) = delete;

    private:
        ObjectStore *m_store;
        int m_entity;
        std::weak_ptr<int> m_storeAlive; // the store may go first
    };
    bool takesRowsWithoutRecords(int entity) const;

    // While one lives, SQLite keeps at most `kib` KiB of the file's pages
    // (the size before is set again when it goes): a long run of saves,
    // each writing rows to other pages, would fill the larger cache with
    // pages it never reads again.
    class PageCacheLimit
    {
    public:
        PageCacheLimit(ObjectStore *store, int kib);
        ~PageCacheLimit();
        PageCacheLimit(const PageCacheLimit &) = delete;
        PageCacheLimit &operator=(const PageCacheLimit &) = delete;

    private:
        ObjectStore *m_store;
        std::weak_ptr<int> m_storeAlive;
        std::optional<int> m_before;
    };
    // False (nothing added) when the kind takes none now.
    bool addRowWithoutRecord(int entity, std::initializer_list<QString> texts);

    // --- changes from outside (a cloud import)
    // Writes the pending local changes first (an ordinary save), then lets
    // `changes` make the outside records, updates and deletions and writes
    // them in one transaction of their own. They are not a local save: the
    // did-save observers do not see them; the import observers do, with the
    // store clean again (a handler may change and save the store). On
    // failure nothing of the import is written, its changes stay pending and
    // the error is returned.
    using ImportHandler = std::function<void(const DidSaveInfo &)>;
    StoreError applyExternalChanges(const std::function<void(ObjectStore &)> &changes);
    int observeImport(ImportHandler handler);
    void removeImportObserver(int token);

    // --- texts kept with the records
    // A text kept in the store file under a name (what a later launch must
    // know of the records, such as work owed on them). Set, it is written
    // by the next save in that save's transaction, so it never parts from
    // the records it speaks of; a failed save keeps it pending. An empty
    // text removes it. keptText() answers the value set last. A save with
    // nothing else pending writes the texts set since the last.
    QString keptText(const QString &name) const;
    void setKeptText(const QString &name, const QString &value);
    // The same in UTF-8, as the file holds it: a text of megabytes (the
    // plan of a calendar change of thousands of files) is neither
    // converted nor copied on its way.
    QByteArray keptUtf8(const QString &name) const;
    void setKeptUtf8(const QString &name, const QByteArray &value);
    // One that may still be in the making on a thread apart: the next save
    // writes its records meanwhile and waits for it only where it writes
    // it; every other reader (keptUtf8, keptTextNames, a new file written)
    // waits for it at once. A failed save keeps it pending; a close or a
    // load drops it as it drops any pending text, its thread done.
    void setKeptUtf8(const QString &name, const KeptTextToCome &value);
    // The names of the texts kept now (set, saved or not) that begin with
    // `prefix`, in no order: the texts of one kind, one per record.
    QStringList keptTextNames(const QString &prefix) const;

    // For a thread of its own: the records of this store that a text
    // attribute names by identifier over the kind's rows in the file, as
    // (kind, primary key) pairs, sorted and each once; a text that is no
    // identifier of this store names nothing. Read through a read-only
    // connection of its own (the store's thread goes on meanwhile; the job
    // touches nothing of the store), the texts never all held at once (a
    // hundred thousand identifiers as texts are some 20 MB). nullopt when
    // they could not be read. With repeatedIn, only over the rows another
    // row repeats in those attributes (a row written twice). `expected`, the
    // pairs the caller foresees, is room taken at once (the list is not
    // grown by doubling, which held it one and a half times at its peak).
    using NamedKey = std::pair<int, qint64>;
    using NamedKeysJob = std::function<std::optional<std::vector<NamedKey>>()>;
    NamedKeysJob keysNamedInFile(int entity, int attr, const std::vector<int> &repeatedIn = {},
                                 size_t expected = 0) const;

    // --- change count
    // Differs after every change of the graph (insert, delete, a field or
    // link set, a load) and is never repeated by any store of the process, so
    // a cache keyed by (store, changeCount()) cannot outlive what it holds.
    quint64 changeCount() const;
    // Differs after every load of the graph (open, reopen after the file was
    // replaced) and is never repeated by any store of the process: what is
    // kept about the records of one load is void once it differs.
    quint64 loadId() const;

    // --- kept maxima
    // The highest value of an integer attribute over the live records of a
    // kind that `counts` accepts, kept up to date by every insert, delete and
    // change of the attributes in `dependsOn` (the value's own attribute is
    // always one), so asking costs nothing however large the store. Named
    // once per store; added again under the same name it is the same index.
    // The records' values are read afresh whenever the graph is (re)loaded.
    using RecordTest = std::function<bool(const Record *)>;
    int addKeptMaximum(const QString &name, int entity, int attr, const std::vector<int> &dependsOn,
                       RecordTest counts);
    int keptMaximumIndex(const QString &name) const;
    // nullopt when no record counts.
    std::optional<qint64> keptMaximum(int index) const;

private:
    friend class Record;
    friend class ObjectStoreImpl;
    friend class ObjectStoreTestAccess;
    std::unique_ptr<ObjectStoreImpl> d;
};
