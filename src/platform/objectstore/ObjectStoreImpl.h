#pragma once

// The inside of ObjectStore: the graph, the file and the load. Only the
// object store's own sources include this. A call named as one of
// ObjectStore's does what ObjectStore.h documents.

#include "platform/objectstore/KeptTextToCome.h"
#include "platform/objectstore/KeyMap.h"
#include "platform/objectstore/KeySet.h"
#include "platform/objectstore/ObjectStore.h"
#include "platform/objectstore/RecordArena.h"

#include <QHash>
#include <QSet>
#include <QVarLengthArray>
#include <atomic>
#include <map>
#include <mutex>
#include <unordered_map>
#include <unordered_set>

class QLockFile;
class WalCheckpointer;
class SideConnection;
struct sqlite3;
struct sqlite3_stmt;

class ObjectStoreImpl
{
public:
    using DidSaveHandler = ObjectStore::DidSaveHandler;

    ObjectStoreImpl(ObjectStore &owner, std::shared_ptr<const Schema> schema);
    ~ObjectStoreImpl();
    ObjectStoreImpl(const ObjectStoreImpl &) = delete;
    ObjectStoreImpl &operator=(const ObjectStoreImpl &) = delete;

    // The store this is the inside of (what records and observers are given).
    ObjectStore &q;
    // The inside of a store, for the object store's own helpers.
    static const ObjectStoreImpl &of(const ObjectStore &store) { return *store.d; }

    StoreError open(const QString &path);
    StoreError openAt(const QString &path); // open() but for memory running out
    void close();
    bool isOpen() const { return m_db != nullptr; }
    QString path() const { return m_path; }
    QString uuid() const { return m_uuid; }
    const Schema &schema() const { return *m_schema; }

    StoreError replaceStoreFile(const QString &source);

    // --- the file under the store (see ObjectStore)
    using FileState = ObjectStore::FileState;
    FileState checkFile();
    bool isDetached() const { return m_detached != FileState::Ours; }
    StoreError detachedError() const;
    StoreError writeNewFile(QString *movedAside, QString *told);
    // What writeNewFile() did, in the user's words (before the store is ours again).
    QString writtenAnewText(const QString &aside) const;

    // --- records
    Record *insert(int entity);
    void deleteRecord(Record *record);

    const std::vector<Record *> &records(int entity) const;
    const AttributeColumns &columns(int entity) const;
    std::vector<Record *> find(int entity, int attr, const QString &value,
                               ObjectStore::Look look = ObjectStore::Look::FileToo) const;
    void readRowsOf(int entity, int attr, const QStringList &values);
    void deleteRowsOf(int entity, int attr, const QString &value);
    Record *recordWithPrimaryKey(int entity, qint64 pk) const;
    bool isLoaded(int entity) const;

    // --- identifiers
    QString identifier(const Record *record) const;
    Record *recordForIdentifier(const QString &text) const;

    std::optional<std::pair<int, qint64>> parseIdentifier(const QString &text) const;

    // --- saving
    bool hasChanges() const;
    StoreError save(ObjectStore::Durability durability = ObjectStore::Durability::Now);
    bool logSynced(bool wait);
    bool logSyncFailed() const;
    int observeDidSave(DidSaveHandler handler);
    void removeDidSaveObserver(int token);

    // --- rows without records
    bool takesRowsWithoutRecords(int entity) const;
    bool addRowWithoutRecord(int entity, std::initializer_list<QString> texts);
    void holdRowsWithoutRecords(int entity, int by);
    // The kind's bare rows made records (inserted), before a look in the file.
    void recordBareRows(int entity);

    // --- changes from outside (a cloud import)
    using ImportHandler = ObjectStore::ImportHandler;
    StoreError applyExternalChanges(const std::function<void(ObjectStore &)> &changes);
    int observeImport(ImportHandler handler);
    void removeImportObserver(int token);

    // --- texts kept with the records
    QByteArray keptUtf8(const QString &name) const;
    void setKeptUtf8(const QString &name, const QByteArray &value);
    void setKeptUtf8(const QString &name, const KeptTextToCome &value);
    QStringList keptTextNames(const QString &prefix) const;
    ObjectStore::NamedKeysJob keysNamedInFile(int entity, int attr, const std::vector<int> &repeatedIn,
                                              size_t expected) const;
    // After a successful write: the pending texts are the saved ones.
    void keptTextsSaved();
    // The pending texts let go of (a close, a new load): no thread is left
    // making one.
    void dropKeptPending();

    // --- change count
    quint64 changeCount() const { return m_changeCount; }
    quint64 loadId() const { return m_loadId; }

    // --- kept maxima
    using RecordTest = ObjectStore::RecordTest;
    int addKeptMaximum(const QString &name, int entity, int attr, const std::vector<int> &dependsOn,
                       RecordTest counts);
    int keptMaximumIndex(const QString &name) const;
    std::optional<qint64> keptMaximum(int index) const;

    // For tests and benchmarks: the open SQLite connection, and what copies
    // its log back into the file after large saves.
    sqlite3 *handle() const { return m_db; }
    WalCheckpointer *checkpointer() const { return m_checkpointer.get(); }
    // The schema version stored in the file.
    int fileVersion() const { return m_fileVersion; }
    // How many kinds the last open read on its side connection, beside the
    // store's thread (0 when the open wrote first, or the other thread took
    // every kind).
    int kindsReadBeside() const { return m_kindsReadBeside; }

    struct Statements;
    // Deleted keys of one kind (sorted) from..to (past the end) with no
    // other row of the kind's tables among them: deleted as one range.
    struct KeyRun {
        size_t from = 0;
        size_t to = 0;
    };
    std::vector<KeyRun> keyRuns(int entity, const std::vector<qint64> &keys) const;
    struct IndexKey;

    StoreError openFile();
    void noteFile();
    // Notes the page size and whether the file's own first page names our
    // kind yet (a new store has it only in its log until a copy).
    void noteHeader();
    // Begins the log with a commit of the store's own when the store's next
    // write would begin a new one (m_logToBegin): at open, before any other
    // write of the store's.
    void beginLogWithOwnCommit();
    // Whether all of the log is in the file, so that the next write starts
    // it over (unless a reader still reads it).
    bool logAllCopied() const;
    // Notes the saves the file holds as the log's base, in the transaction
    // under way (nothing written when it holds them already).
    bool noteLogBase(QString *why);
    // The log's copier for the connection, never writing into a file whose
    // first page no longer says it is ours.
    void startCheckpointer();
    // Why the file, still ours by identity, is no longer our store ("" while
    // it is): its first bytes, or a copy of the log that found it damaged.
    QString damageInPlace() const;
    // SQLite found the file damaged on a read or a write: detached as Damaged.
    void noteDamage(int sqliteCode, const QString &why);
    void detachFile(FileState state);
    // The log or its index (suffix) is no longer ours at its path: detached
    // as Replaced; what stands there goes aside, unchanged, and our own log
    // is copied into the file, so that the file alone at the path holds
    // every save, whatever becomes of the app.
    void detachPart(const QString &suffix);
    // writeNewFile() while the file at the path is still ours (only its log
    // or index was replaced): the connection opened on it again.
    StoreError reopenOwnFile(QString *movedAside, QString *told);
    // Why the new file the connection is on does not hold what memory
    // holds ("" when it does): its integrity check, and every live record's row.
    QString newFileDiffers();
    // The connection opened (again) on the file at `target`, as the open
    // leaves it; the error when it cannot be (tried a few times first), the
    // old connection then kept unless closeFirst (the same file again).
    StoreError openConnection(const QString &target, bool closeFirst = false);
    // What the store file held by itself after this process last wrote
    // into it (noted after each of its writes, on the thread that made it).
    struct WrittenState;
    void noteWritten();
    // Why the file, or its log, is no longer what this process last wrote
    // into it ("" when it is, or cannot be told now): another copy written
    // over it in place. Judged by what they hold, never by their times.
    QString writtenOver() const;
    // Every live record of the graph written to a new store file at `fresh`
    // (this store's identity and next key kept); "" or why it failed.
    // `step` is called between its writes.
    QString writeGraph(const QString &fresh, const std::function<void()> &step);
    // The tables the open's check leaves out (checked when read).
    QStringList tablesCheckedLater() const;
    StoreError createOrUpgradeSchema(int fileVersion, bool keepFileVersion);
    // The store file's own lock (beside the lock file): taken on the file
    // at the path, made when missing; the error when another process holds it.
    StoreError lockStoreFile();
    void unlockStoreFile();
    // An empty or unreadable store file (why) with what may hold records
    // beside it: all of it moved aside, unchanged. False, with the error,
    // when nothing was beside it (err then empty) or a move failed.
    bool setAside(const QString &why, bool empty, StoreError *err);
    // The connection closed after a failed open, its statements first.
    void closeAfterFailedOpen();
    // Whether the system refuses a read of the whole file (a failing disk,
    // no access), on a connection of its own that writes nothing: `why`.
    // False when it reads, whole or damaged.
    bool readRefused(QString *why) const;
    // "The store … could not be read: there is not enough memory …"
    StoreError outOfMemory() const;
    // What the threads of one load share (see openFile()).
    struct KindLoads {
        struct Link {
            Record *from;
            int rel;
            qint64 pk;
        };
        explicit KindLoads(int kinds)
            : links(size_t(kinds), std::vector<std::vector<Link>>(1)), maxPk(size_t(kinds), 0),
              errors(size_t(kinds)), back(kinds)
        {
        }
        // The next kind not taken yet, from the first or from the last.
        std::optional<int> take(bool fromFront);
        // No kind is taken any more.
        void close();

        // Per kind, written only by the thread that took it.
        // Its stored to-one links, in key order: the first list and those
        // of the parts read beside it, taken over as they are.
        std::vector<std::vector<std::vector<Link>>> links;
        std::vector<qint64> maxPk;      // its highest key
        std::vector<StoreError> errors; // its failed read
        std::atomic<int> readBeside{0}; // kinds read by the side connection

    private:
        std::mutex mutex;
        int front = 0;
        int back;
    };
    // Reads the meta values and the kinds the store's thread takes, waits
    // for `side` (reading the others), then links the records.
    StoreError load(KindLoads &loads, SideConnection *side);
    // Reads kinds taken from `loads` on `db` until none is left or one fails.
    void readKinds(sqlite3 *db, KindLoads &loads, bool fromFront);
    // Reads one kind's rows into its records on `db`: touches nothing of
    // other kinds (it may run on a thread of its own).
    StoreError loadKind(sqlite3 *db, int entity, KindLoads &loads);
    StoreError runDataSteps(int fileVersion);
    void keepStatementPagesInMemory();
    // The largest key of a kind read on demand, when its keys are the
    // table's row ids (so unique and present) and all positive; nullopt
    // when the kind must be read (and checked) at open.
    static std::optional<qint64> rowIdKeysTop(sqlite3 *db, const EntityDescription &ent);
    // The file's index of each indexed text of the kinds read on demand.
    void ensureLookupIndexes();
    // Columns of attributes a file of the same version lacks (written
    // before they were added) made; a failure is the open's.
    StoreError addMissingColumns();
    // Reads the rows `where` selects (bound by `bind`) that have no record
    // yet; false on a failed read (the rows read so far are kept).
    bool readRows(int entity, const QByteArray &where, const std::function<int(sqlite3_stmt *)> &bind);
    // Reads every row not read yet and puts the kind's records in key
    // order; false on a failed read (nothing of it is kept, the kind stays
    // pending and the next call tries again).
    bool readRemainingRows(int entity);
    bool readsOnDemand(int entity) const;
    // Enters r's indexed texts into the text indexes; equal values share one text.
    void indexTexts(Record *r);
    void retireGraph();
    void makeColumns();
    void makeArenas();
    void noteChanged(Record *r, int property);
    // Returns the index's copy of the new value (nullptr for none).
    const QString *indexUpdate(Record *r, int attr, const Record::Value &oldValue,
                               const Record::Value &newValue);
    bool exec(const char *sql, QString *error = nullptr);
    // The will-save handlers over the pending changes (their derived
    // records are written with them).
    void runWillSave();
    bool writeChanges(QString *error);
    // After the pending changes were written: the records clean, the lists
    // empty, the did-save handlers told.
    void finishSave();
    // The error of a failed write, by its cause (disk full, not writable).
    StoreError saveError(const QString &why) const;
    // A sync of the log that failed (WalCheckpointer::syncFailure), as the
    // save's failure; none once the whole log is safe in the file again.
    StoreError logSyncFailure(ObjectStore::Durability durability);
    StoreError writeFailure(const StoreError &otherwise) const;
    // "The store … could not be read (why). It was left unchanged."
    StoreError unreadable(const QString &why) const;
    struct FileId {
        quint64 device = 0;
        quint64 inode = 0;
        bool operator==(const FileId &) const = default;
    };
    static std::optional<FileId> fileIdOf(const QString &path, bool *gone = nullptr);
    std::optional<FileId> m_file, m_log, m_logIndex, m_lockFile; // the store file, -wal, -shm, .lock
    // Lets go of the lock; its file is removed only while it is still ours.
    void releaseLock();
    FileState m_detached = FileState::Ours;
    QString m_damage;        // why a Damaged file is no longer our store
    QString m_damagedAside;  // where its log went (and the file goes at writeNewFile)
    QString m_replacedPart;  // "-wal" or "-shm" when another took its place, not the file's
    QString m_replacedAside; // where the other log or index went
    // A new file the road put at the path whose connection could not be
    // opened yet (the next try replaces it), and where the other file went.
    std::optional<FileId> m_placed;
    QString m_placedAside;
    bool m_wentBack = false;
    // Saves written to the file (qm_meta "saves"), and the count the log's
    // generation went on from ("log_base", written as it starts over).
    qint64 m_saves = 0;
    qint64 m_logBase = 0;
    // The history the saves go on ("log_id", made anew by the first save
    // into each log), and the one the log began from ("log_from"; none in
    // a log from before it was noted).
    QByteArray m_logId;
    std::optional<QByteArray> m_logFrom;
    // What the file alone held at open, when a log lay beside it: its saves
    // and its history ("" for none).
    struct FileAlone {
        qint64 saves = 0;
        QByteArray logId;
    };
    // What the store file holds by itself, by the rows each save writes.
    struct FileStamp {
        QByteArray uuid;
        qint64 saves = 0;
        QByteArray logId;
    };
    struct WrittenState {
        mutable std::mutex mutex;
        std::optional<FileStamp> file; // nullopt: not known
        std::atomic<qint64> latest{0}; // the saves the store has made
        void set(std::optional<FileStamp> now)
        {
            const std::lock_guard lock(mutex);
            file = std::move(now);
        }
        std::optional<FileStamp> get() const
        {
            const std::lock_guard lock(mutex);
            return file;
        }
        // Whether `now` is no state of this store's own history from the
        // one noted on: another store's, an older one, or one it never wrote.
        bool writtenOver(const std::optional<FileStamp> &now) const
        {
            const auto noted = get();
            if (!noted || !now)
                return false; // cannot tell
            return now->uuid != noted->uuid || now->saves < noted->saves || now->saves > latest.load() ||
                   (now->saves == noted->saves && now->logId != noted->logId);
        }
    };
    std::optional<FileAlone> m_fileAlone;
    // The store's next write begins a new log (none beside the file, or all
    // of it copied in): a commit of the store's own goes first.
    bool m_logToBegin = false;
    bool m_logBeforeOpen = false;   // a log lay beside the file as the open found it
    bool m_indexBeforeOpen = false; // and its index
    std::shared_ptr<WrittenState> m_written = std::make_shared<WrittenState>();
    int m_pageSize = 0;        // the file's page size, noted at open
    bool m_kindInFile = false; // the file's first page names our kind
    int m_lastWriteError = 0;  // SQLite's extended code of the failed write
    int m_lastSystemError = 0; // and the system's errno behind it
    QString sqliteError() const;

    std::shared_ptr<const Schema> m_schema;
    QString m_path;
    // A copy of the file kept while an open that must write first (a journal
    // switch, an upgrade) has not finished: a failed open puts it back.
    QString m_openCopy;
    // The upgrade's copy made by this open (kept for the user after a good one).
    QString m_upgradeCopy;
    QString m_uuid;
    // "quillmate://<uuid>/<kind>/p" of each kind, made once the identity is
    // read: a large delete names thousands of records for their search rows.
    std::vector<QString> m_identifierPrefix;
    sqlite3 *m_db = nullptr;
    std::unique_ptr<QLockFile> m_lock;
    // The store file's descriptor, kept for the file's life: it holds the
    // file's own lock, and the header is read and the file copied through
    // it (a descriptor of the file closed beside SQLite ends SQLite's locks).
    int m_fileLock = -1;
    QString m_setAsideText; // setAsideAtOpen()
    QString m_finishedText; // finishedAtOpen()
    // Texts kept with the records: as last saved, and set since (an empty
    // text: removed), written by the next save.
    // (In UTF-8, as the file holds them.) A pending text may still be in
    // the making: the save waits for it where it binds it, any other reader
    // at once.
    QHash<QString, QByteArray> m_kept;
    QHash<QString, KeptTextToCome> m_keptPending;
    std::unique_ptr<Statements> m_statements;
    std::unique_ptr<WalCheckpointer> m_checkpointer;
    bool m_syncFailureTold = false; // the standing failure returned by a Now save
    bool m_syncLevelLow = false;    // synchronous=NORMAL could not be undone
    int m_fileVersion = 0;
    int m_kindsReadBeside = 0;
    int m_pendingVersion = 0; // written with the next save (a data step's)
    quint64 m_loadId = 0;
    qint64 m_nextPk = 1;
    qint64 m_savedNextPk = 1;

    // Per entity: every record made since the last load, deleted ones too.
    std::vector<std::unique_ptr<RecordArena>> m_arenas;
    std::vector<std::unique_ptr<RecordArena>> m_retiredArenas; // records of earlier loads (marked deleted)
    std::vector<std::unique_ptr<AttributeColumns>> m_columns;  // per entity
    std::vector<std::unique_ptr<AttributeColumns>> m_retiredColumns; // values of retired records
    // per entity; deleted records leave lazily (compacted on the next read)
    mutable std::vector<std::vector<Record *>> m_live;
    mutable std::vector<int> m_liveDeleted;
    std::vector<KeyMap> m_byPk; // per entity, live only
    // Per entity, per attribute (indexed texts only): text value -> live
    // records; most values name one record, held without an allocation of
    // its own. A kind read at open has its indexes made at their first
    // look-up (most sessions never look one up; making them was a tenth of
    // the open); a kind read on demand fills them as its rows are read.
    // An index may also be made a part at a time (buildIndex): until it is
    // built, the slots below `next` are in it and kept up to date, those
    // from `next` on are read as they are when it gets to them.
    struct TextIndex {
        QHash<QString, QVarLengthArray<Record *, 1>> map;
        bool built = false; // false: the slots before next only
        quint32 next = 0;
        bool holds(const Record *r) const;
    };
    mutable std::vector<std::vector<TextIndex>> m_textIndex;
    // Inside ObjectStore::ManyDeletes: records deleted whose index entries
    // are still to be taken out (takeOutOfIndexes, before any look-up or
    // change of an index).
    int m_manyDeletes = 0;
    mutable std::vector<Record *> m_indexOut;
    void takeOutOfIndexes() const;
    // The index of (entity, attr), made now if it was not.
    const TextIndex &textIndex(int entity, int attr) const;
    // Goes on making it until the deadline (looked at every few slots); true
    // once it is built.
    bool extendIndex(int entity, int attr, const QDeadlineTimer &deadline) const;
    // Per entity: a kind read on demand while rows of the file have no record yet.
    struct OnDemand {
        bool pending = false;
        KeySet known;               // keys that have a record in this graph
        std::vector<Record *> made; // those records (deleted ones too)
    };
    std::vector<OnDemand> m_onDemand;
    // Per entity and indexed attribute: the values whose rows were all read
    // (each has its records now, as rows added later do).
    std::map<std::pair<int, int>, QSet<QString>> m_valuesRead;
    // Per entity and indexed attribute: the values whose rows in the file
    // the next save deletes unread (deleteRowsOf).
    std::map<std::pair<int, int>, QSet<QString>> m_rowsGone;
    bool goneUnread(int entity, int attr, const QString &value) const;
    // A row read from the file that holds a value gone unread is deleted at once.
    void deleteIfGone(Record *r);
    // The kind read whole: its values gone unread are deleted as records.
    void deleteGoneAsRecords(int entity);
    // Deletes the rows of the values gone unread; false on failure.
    bool writeRowsGone();
    // Per entity: rows added without records, written by the next save.
    struct BareRows {
        int holds = 0;
        std::vector<qint64> keys;
        std::vector<QString> texts; // attributes' values row after row
    };
    std::vector<BareRows> m_bare;
    // Expires with the store: what outlives it can tell.
    std::shared_ptr<int> m_alive = std::make_shared<int>(0);
    bool anyBareRows() const;
    void dropBareRows();

    std::vector<Record *> m_inserted;
    std::vector<Record *> m_updated;
    std::vector<Record *> m_deleted;

    struct Observer {
        int token;
        DidSaveHandler fn;
    };
    std::vector<Observer> m_observers;
    int m_nextToken = 1;
    std::vector<Observer> m_importObservers; // applyExternalChanges
    quint64 m_changeCount = 0;               // changeCount(); see bumpChangeCount()
    void bumpChangeCount();

    struct KeptMaximum;
    std::vector<std::unique_ptr<KeptMaximum>> m_maxima;
    std::vector<quint64> m_maximaWatch; // per entity: the attributes some maximum depends on
    // Around a change of record r (an insert: after only; a delete: before only).
    void maximaForget(Record *r);
    void maximaCount(Record *r);
    bool maximaWatch(const Record *r, int attr) const
    {
        return !m_maxima.empty() && (m_maximaWatch[size_t(r->entityIndex())] & (quint64(1) << attr));
    }
};
