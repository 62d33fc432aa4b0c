// The layer that gathers the writes of the store's log into few system
// calls: whatever depends on the log finds every byte SQLite wrote to it in
// the file, a write that fails when the gathered bytes go out fails the
// transaction (never a part of it kept), and a kill at any moment of a large
// commit leaves the store before or after it.
#include "StoreFixture.h"
#include "support/FailingVfs.h"

#include "platform/objectstore/GatheringVfs.h"
#include "platform/objectstore/ObjectStoreTestAccess.h"
#include "store/EntityNote.h"
#include "store/EntityTask.h"

#include <QCoreApplication>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>
#include <algorithm>
#include <cerrno>
#include <csignal>
#include <sqlite3.h>
#include <thread>

namespace gathering_vfs_test
{

namespace
{
// What reached the layers of a connection: the writes to its log SQLite
// made (above the gathering layer) and those that reached the file (below
// it), and the calls below that came while bytes were still held back.
struct Trace {
    qint64 bytesAsked = 0, bytesWritten = 0;
    int writesAsked = 0, writesDone = 0;
    int logReads = 0, logSyncs = 0;
    QStringList early;
    // Below: every write to a log fails as on a full disk.
    bool diskFull = false;
    // Below, in a child: the process is killed at the Nth write to the log,
    // at its Nth sync, or at the first barrier of the shared index after a
    // sync of the log (the commit being published); 0: never.
    int killAtWrite = 0, killAtSync = 0;
    bool killAtPublish = false;
    // Below, in a child: killed at the Nth write that holds a commit frame,
    // before it is made (frames of `pageSize` bytes).
    int killAtCommitFrame = 0;
    int pageSize = 0;
    std::thread::id thread; // whose calls count for the kills
};
Trace g_trace;

// A layer that records what passes through it, over another.
struct Spy {
    sqlite3_vfs vfs; // first: SQLite's pointer to it is ours
    sqlite3_vfs *inner;
    bool below;
};
struct SpyFile {
    sqlite3_file base;
    Spy *spy;
    bool log;
    sqlite3_file *real() { return reinterpret_cast<sqlite3_file *>(this + 1); }
};
SpyFile *spyOf(sqlite3_file *f)
{
    return reinterpret_cast<SpyFile *>(f);
}
sqlite3_file *innerOf(sqlite3_file *f)
{
    return spyOf(f)->real();
}
// Only the test's own thread is traced (a store's log thread and readers
// go through the same layers).
bool ours()
{
    return std::this_thread::get_id() == g_trace.thread;
}
// A call whose outcome depends on the log reached the file: nothing SQLite
// wrote may be missing from it.
void dependsOnLog(sqlite3_file *f, const char *what)
{
    if (spyOf(f)->spy->below && ours() && g_trace.bytesAsked != g_trace.bytesWritten)
        g_trace.early << QString::fromLatin1(what);
}
void onLog(sqlite3_file *f, const char *what)
{
    if (spyOf(f)->log)
        dependsOnLog(f, what);
}

int spyClose(sqlite3_file *f)
{
    onLog(f, "close");
    return innerOf(f)->pMethods->xClose(innerOf(f));
}
int spyRead(sqlite3_file *f, void *b, int n, sqlite3_int64 o)
{
    onLog(f, "read");
    if (spyOf(f)->log && spyOf(f)->spy->below && ours())
        ++g_trace.logReads;
    return innerOf(f)->pMethods->xRead(innerOf(f), b, n, o);
}
// Whether a write to a log holds the header of a commit frame.
bool holdsCommitFrame(const void *b, int n, sqlite3_int64 o)
{
    const qint64 frame = 24 + g_trace.pageSize;
    if (g_trace.pageSize <= 0 || o + n <= 32)
        return false;
    const auto *bytes = static_cast<const unsigned char *>(b);
    // The first frame that begins in the write (gathered writes are cut
    // anywhere).
    qint64 at = o < 32 ? 32 - o : (frame - (o - 32) % frame) % frame;
    for (; at + 24 <= n; at += frame)
        if (bytes[at + 4] | bytes[at + 5] | bytes[at + 6] | bytes[at + 7])
            return true;
    return false;
}
int spyWrite(sqlite3_file *f, const void *b, int n, sqlite3_int64 o)
{
    SpyFile *file = spyOf(f);
    if (file->log && ours() && !file->spy->below) {
        g_trace.bytesAsked += n;
        ++g_trace.writesAsked;
    } else if (file->log && ours()) {
        if (g_trace.diskFull) {
            errno = ENOSPC;
            return SQLITE_FULL;
        }
        if ((g_trace.killAtWrite > 0 && --g_trace.killAtWrite == 0) ||
            (g_trace.killAtCommitFrame > 0 && holdsCommitFrame(b, n, o) &&
             --g_trace.killAtCommitFrame == 0)) {
            std::printf("killed at write %d\n", g_trace.writesDone + 1);
            std::fflush(nullptr);
            ::raise(SIGKILL);
        }
        g_trace.bytesWritten += n;
        ++g_trace.writesDone;
    }
    return innerOf(f)->pMethods->xWrite(innerOf(f), b, n, o);
}
int spyTruncate(sqlite3_file *f, sqlite3_int64 size)
{
    onLog(f, "truncate");
    return innerOf(f)->pMethods->xTruncate(innerOf(f), size);
}
int spySync(sqlite3_file *f, int flags)
{
    onLog(f, "sync");
    SpyFile *file = spyOf(f);
    if (file->log && file->spy->below && ours()) {
        ++g_trace.logSyncs;
        if (g_trace.killAtSync > 0 && --g_trace.killAtSync == 0)
            ::raise(SIGKILL);
    }
    return innerOf(f)->pMethods->xSync(innerOf(f), flags);
}
int spyFileSize(sqlite3_file *f, sqlite3_int64 *size)
{
    onLog(f, "size");
    return innerOf(f)->pMethods->xFileSize(innerOf(f), size);
}
int spyLock(sqlite3_file *f, int l)
{
    onLog(f, "lock");
    return innerOf(f)->pMethods->xLock(innerOf(f), l);
}
int spyUnlock(sqlite3_file *f, int l)
{
    onLog(f, "unlock");
    return innerOf(f)->pMethods->xUnlock(innerOf(f), l);
}
int spyCheckReservedLock(sqlite3_file *f, int *out)
{
    onLog(f, "reserved lock");
    return innerOf(f)->pMethods->xCheckReservedLock(innerOf(f), out);
}
int spyFileControl(sqlite3_file *f, int op, void *arg)
{
    onLog(f, "file control");
    return innerOf(f)->pMethods->xFileControl(innerOf(f), op, arg);
}
int spySectorSize(sqlite3_file *f)
{
    return innerOf(f)->pMethods->xSectorSize(innerOf(f));
}
int spyDeviceCharacteristics(sqlite3_file *f)
{
    return innerOf(f)->pMethods->xDeviceCharacteristics(innerOf(f));
}
int spyShmMap(sqlite3_file *f, int page, int size, int extend, void volatile **p)
{
    return innerOf(f)->pMethods->xShmMap(innerOf(f), page, size, extend, p);
}
int spyShmLock(sqlite3_file *f, int offset, int n, int flags)
{
    dependsOnLog(f, "index lock");
    return innerOf(f)->pMethods->xShmLock(innerOf(f), offset, n, flags);
}
void spyShmBarrier(sqlite3_file *f)
{
    dependsOnLog(f, "index barrier");
    if (spyOf(f)->spy->below && ours() && g_trace.killAtPublish && g_trace.logSyncs > 0)
        ::raise(SIGKILL);
    innerOf(f)->pMethods->xShmBarrier(innerOf(f));
}
int spyShmUnmap(sqlite3_file *f, int deleteFlag)
{
    dependsOnLog(f, "index unmap");
    return innerOf(f)->pMethods->xShmUnmap(innerOf(f), deleteFlag);
}
int spyFetch(sqlite3_file *f, sqlite3_int64 o, int n, void **p)
{
    return innerOf(f)->pMethods->xFetch(innerOf(f), o, n, p);
}
int spyUnfetch(sqlite3_file *f, sqlite3_int64 o, void *p)
{
    return innerOf(f)->pMethods->xUnfetch(innerOf(f), o, p);
}
const sqlite3_io_methods spyMethods = {3,
                                       spyClose,
                                       spyRead,
                                       spyWrite,
                                       spyTruncate,
                                       spySync,
                                       spyFileSize,
                                       spyLock,
                                       spyUnlock,
                                       spyCheckReservedLock,
                                       spyFileControl,
                                       spySectorSize,
                                       spyDeviceCharacteristics,
                                       spyShmMap,
                                       spyShmLock,
                                       spyShmBarrier,
                                       spyShmUnmap,
                                       spyFetch,
                                       spyUnfetch};

int spyOpen(sqlite3_vfs *vfs, sqlite3_filename name, sqlite3_file *f, int flags, int *outFlags)
{
    Spy *spy = reinterpret_cast<Spy *>(vfs);
    SpyFile *file = spyOf(f);
    file->base.pMethods = nullptr;
    file->spy = spy;
    file->log = (flags & SQLITE_OPEN_WAL) != 0;
    const int rc = spy->inner->xOpen(spy->inner, name, file->real(), flags, outFlags);
    if (file->real()->pMethods)
        file->base.pMethods = &spyMethods;
    return rc;
}

// A spy over `inner`, registered under `name` (the default when asked).
Spy *registerSpy(const char *name, sqlite3_vfs *inner, bool below, bool asDefault = false)
{
    static std::map<QByteArray, std::unique_ptr<Spy>> spies;
    auto &spy = spies[QByteArray(name)];
    if (!spy) {
        spy = std::make_unique<Spy>();
        spy->vfs = *inner; // its calls other than xOpen go to the one under it
        spy->vfs.zName = name;
        spy->vfs.szOsFile = int(sizeof(SpyFile)) + inner->szOsFile;
        spy->vfs.xOpen = spyOpen;
        spy->vfs.pNext = nullptr;
        spy->inner = inner;
        spy->below = below;
    }
    sqlite3_vfs_register(&spy->vfs, asDefault ? 1 : 0);
    return spy.get();
}

// "above" over the gathering layer over "below" over the system's files.
const char *spiedLayers()
{
    static const char *name = [] {
        registerSpy("gathering-test-below", sqlite3_vfs_find("unix"), true);
        const QByteArray gathering = GatheringVfs::over("gathering-test-below");
        return registerSpy("gathering-test-above", sqlite3_vfs_find(gathering.constData()), false)->vfs.zName;
    }();
    return name;
}

int exec(sqlite3 *db, const char *sql)
{
    return sqlite3_exec(db, sql, nullptr, nullptr, nullptr);
}
qint64 valueOf(sqlite3 *db, const char *sql)
{
    sqlite3_stmt *st = nullptr;
    qint64 out = -1;
    if (sqlite3_prepare_v2(db, sql, -1, &st, nullptr) == SQLITE_OK && sqlite3_step(st) == SQLITE_ROW)
        out = sqlite3_column_int64(st, 0);
    sqlite3_finalize(st);
    return out;
}
std::string textOf(sqlite3 *db, const char *sql)
{
    sqlite3_stmt *st = nullptr;
    std::string out;
    if (sqlite3_prepare_v2(db, sql, -1, &st, nullptr) == SQLITE_OK && sqlite3_step(st) == SQLITE_ROW)
        out = reinterpret_cast<const char *>(sqlite3_column_text(st, 0));
    sqlite3_finalize(st);
    return out;
}
sqlite3 *openWith(const QString &path, const char *vfs,
                  int flags = SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE)
{
    sqlite3 *db = nullptr;
    if (sqlite3_open_v2(QFile::encodeName(path).constData(), &db, flags, vfs) != SQLITE_OK) {
        sqlite3_close(db);
        return nullptr;
    }
    sqlite3_extended_result_codes(db, 1);
    return db;
}

// Rows of 1,000 bytes: 1,500 of them make a log of some 1.6 MB, more than
// the layer gathers at once.
constexpr int kRows = 1500;
constexpr char kInsert[] = "WITH RECURSIVE c(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM c WHERE i < 1500) "
                           "INSERT INTO t(id, v) SELECT i + 1, randomblob(1000) FROM c";
// A few: the whole transaction fits what the layer gathers at once.
constexpr char kInsertFew[] = "WITH RECURSIVE c(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM c WHERE i < 10) "
                              "INSERT INTO t(id, v) SELECT i + 1, randomblob(1000) FROM c";
constexpr qint64 kSumOfIds = qint64(kRows) * (kRows + 3) / 2; // ids 2 … 1501

// A store-like database through the spied layers: WAL, one row already
// committed, synchronous as asked; the trace starts at it.
struct SpiedDb {
    explicit SpiedDb(const char *synchronous)
    {
        path = dir.filePath(QStringLiteral("gathered.sqlite"));
        db = openWith(path, spiedLayers());
        EXPECT_NE(db, nullptr);
        EXPECT_EQ(textOf(db, "PRAGMA journal_mode=WAL"), "wal");
        EXPECT_EQ(exec(db, "CREATE TABLE t(id INTEGER PRIMARY KEY, v BLOB)"), SQLITE_OK);
        EXPECT_EQ(exec(db, "INSERT INTO t VALUES (1, 'before')"), SQLITE_OK);
        EXPECT_EQ(exec(db, (QByteArray("PRAGMA synchronous=") + synchronous).constData()), SQLITE_OK);
        g_trace = Trace{};
        g_trace.thread = std::this_thread::get_id();
    }
    ~SpiedDb()
    {
        g_trace.diskFull = false;
        sqlite3_close(db);
    }
    qint64 logSize() const { return QFileInfo(path + QStringLiteral("-wal")).size(); }

    QTemporaryDir dir;
    QString path;
    sqlite3 *db = nullptr;
};
qint64 rowsIn(sqlite3 *db)
{
    return valueOf(db, "SELECT count(*) FROM t");
}

int framesInLog = 0;
int onCommit(void *, sqlite3 *, const char *, int frames)
{
    framesInLog = frames;
    return SQLITE_OK;
}
} // namespace

// Each way the log's bytes are needed finds them all in the file: a sync, a
// page of the transaction read back (it did not fit the page cache), a
// commit that does not wait for the disk, a checkpoint, another connection
// reading right after a commit, the connection's close. Every case writes
// far fewer times than SQLite asked.
TEST(GatheringVfsTest, WhatDependsOnTheLogFindsEveryByteWritten)
{
    const struct {
        const char *name;
        const char *synchronous;
        bool smallCache;
        // After the commit; the rows as another connection finds them.
        std::function<void(SpiedDb &t)> after;
    } cases[] = {
        {"a commit synced", "FULL", false,
         [](SpiedDb &t) {
             EXPECT_GT(g_trace.logSyncs, 0);
             // Every frame of the commit is in the file.
             EXPECT_GE(t.logSize(), 32 + qint64(framesInLog) * (24 + 4096));
         }},
        {"a commit not waiting for the disk", "NORMAL", false,
         [](SpiedDb &t) {
             EXPECT_EQ(g_trace.logSyncs, 0);
             EXPECT_GE(t.logSize(), 32 + qint64(framesInLog) * (24 + 4096));
         }},
        {"pages read back before the commit", "FULL", true,
         [](SpiedDb &) {
             // The transaction did not fit the cache: its pages came back from the log.
             EXPECT_GT(g_trace.logReads, 0);
         }},
        {"a checkpoint", "NORMAL", false,
         [](SpiedDb &t) {
             ASSERT_EQ(exec(t.db, "PRAGMA wal_checkpoint(TRUNCATE)"), SQLITE_OK);
             EXPECT_EQ(t.logSize(), 0);
             // The store file alone holds the commit.
             const QString alone = t.dir.filePath(QStringLiteral("alone.sqlite"));
             ASSERT_TRUE(QFile::copy(t.path, alone));
             sqlite3 *copy = openWith(alone, "unix", SQLITE_OPEN_READONLY);
             ASSERT_NE(copy, nullptr);
             EXPECT_EQ(rowsIn(copy), kRows + 1);
             sqlite3_close(copy);
         }},
        {"another connection reading right after", "NORMAL", false, [](SpiedDb &) {}},
        {"the connection closed", "NORMAL", false,
         [](SpiedDb &t) {
             EXPECT_EQ(sqlite3_close(t.db), SQLITE_OK);
             t.db = nullptr;
         }},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        SpiedDb t(c.synchronous);
        // Open before the commit, as the store's readers are.
        sqlite3 *reader = openWith(t.path, "unix", SQLITE_OPEN_READONLY);
        ASSERT_NE(reader, nullptr);
        ASSERT_EQ(rowsIn(reader), 1);
        sqlite3_wal_hook(t.db, onCommit, nullptr);
        ASSERT_EQ(exec(t.db, c.smallCache ? "PRAGMA cache_size=20" : "PRAGMA cache_size=-16384"), SQLITE_OK);

        ASSERT_EQ(exec(t.db, "BEGIN"), SQLITE_OK);
        ASSERT_EQ(exec(t.db, kInsert), SQLITE_OK);
        EXPECT_EQ(valueOf(t.db, "SELECT sum(length(v)) FROM t WHERE id > 1"), qint64(kRows) * 1000);
        ASSERT_EQ(exec(t.db, "COMMIT"), SQLITE_OK);
        c.after(t);

        EXPECT_EQ(rowsIn(reader), kRows + 1);
        EXPECT_EQ(valueOf(reader, "SELECT sum(id) FROM t"), kSumOfIds + 1);
        EXPECT_EQ(textOf(reader, "PRAGMA integrity_check"), "ok");
        sqlite3_close(reader);

        EXPECT_TRUE(g_trace.early.isEmpty()) << g_trace.early.join(QLatin1Char(' ')).toStdString();
        EXPECT_EQ(g_trace.bytesWritten, g_trace.bytesAsked);
        EXPECT_LT(g_trace.writesDone * 8, g_trace.writesAsked)
            << g_trace.writesDone << " of " << g_trace.writesAsked << " writes";
    }
}

// A write that fails when the gathered bytes go out fails the transaction
// whichever call sends them: the commit's sync, the commit frame of a commit
// that does not wait for the disk (both with all of a small transaction
// held), a write that finds the gathered bytes at their most, a read of a
// page the transaction wrote (by a statement that goes on after its
// failure). Nothing of the transaction is kept, the file stays whole, and
// the next one is written.
TEST(GatheringVfsTest, AWriteFailingWhenGatheredBytesGoOutFailsTheTransaction)
{
    const struct {
        const char *name;
        const char *synchronous;
        const char *insert;
        bool readBack;
    } cases[] = {
        {"at the sync", "FULL", kInsertFew, false},
        {"at the commit frame", "NORMAL", kInsertFew, false},
        {"at a write, the most gathered", "NORMAL", kInsert, false},
        {"at a read of a page written before", "FULL", kInsert, true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        SpiedDb t(c.synchronous);
        ASSERT_EQ(exec(t.db, c.readBack ? "PRAGMA cache_size=20" : "PRAGMA cache_size=-16384"), SQLITE_OK);
        ASSERT_EQ(exec(t.db, "BEGIN"), SQLITE_OK);
        if (c.readBack) {
            ASSERT_EQ(exec(t.db, c.insert), SQLITE_OK);
            g_trace.diskFull = true;
            // It fails on the pages it reads; the transaction may go on.
            EXPECT_NE(exec(t.db, "UPDATE t SET v = zeroblob(10) WHERE id % 2 = 0"), SQLITE_OK);
            g_trace.diskFull = false;
            exec(t.db, "INSERT INTO t VALUES (9999, 'after the failure')");
            EXPECT_NE(exec(t.db, "COMMIT"), SQLITE_OK);
        } else {
            g_trace.diskFull = true;
            EXPECT_EQ(exec(t.db, c.insert), SQLITE_OK); // in the page cache: nothing written yet
            EXPECT_EQ(exec(t.db, "COMMIT"), SQLITE_FULL);
            g_trace.diskFull = false;
        }
        exec(t.db, "ROLLBACK");
        EXPECT_EQ(rowsIn(t.db), 1);
        EXPECT_EQ(textOf(t.db, "PRAGMA integrity_check"), "ok");

        // The disk answers again.
        ASSERT_EQ(exec(t.db, kInsert), SQLITE_OK);
        sqlite3 *other = openWith(t.path, "unix", SQLITE_OPEN_READONLY);
        ASSERT_NE(other, nullptr);
        EXPECT_EQ(rowsIn(other), kRows + 1);
        EXPECT_EQ(valueOf(other, "SELECT sum(id) FROM t"), kSumOfIds + 1);
        EXPECT_EQ(textOf(other, "PRAGMA integrity_check"), "ok");
        sqlite3_close(other);
    }
}

// Through the store's own save: a large change refused on a full disk is
// told as such, leaves the store's files as they were and stays pending; the
// first save that can write writes it whole.
TEST_F(StoreFixture, ALargeSaveOnAFullDiskIsRefusedAndKeptForTheNextSave)
{
    FailingVfs vfs;
    const QString folder = FileManager::appFolderURL() + QStringLiteral("/large");
    QDir().mkpath(folder);
    const QString path = folder + QStringLiteral("/Model0.sqlite");
    ObjectStore s(StoreSchema::schema());
    ASSERT_TRUE(s.open(path).ok());
    s.create<EntityNote>()->setTitle(QStringLiteral("kept"));
    ASSERT_TRUE(s.save().ok());
    const QByteArray before = fileBytes(path), logBefore = fileBytes(path + QStringLiteral("-wal"));

    FailingVfs::setFailure(FailingVfs::DiskFull);
    for (int i = 0; i < 3000; ++i)
        s.create<EntityNote>()->setTitle(QStringLiteral("note %1 ").arg(i) + QString(400, QLatin1Char('x')));
    const StoreError err = s.save();
    EXPECT_EQ(err.code, StoreError::DiskFull) << err.message.toStdString();
    EXPECT_TRUE(err.message.startsWith(QStringLiteral("The disk is full"))) << err.message.toStdString();
    EXPECT_TRUE(err.message.contains(QStringLiteral("No space left on device"))) << err.message.toStdString();
    EXPECT_GT(FailingVfs::refusedWrites(), 0);
    EXPECT_TRUE(s.hasChanges());
    EXPECT_EQ(fileBytes(path), before);
    EXPECT_EQ(fileBytes(path + QStringLiteral("-wal")), logBefore);

    FailingVfs::setFailure(FailingVfs::None);
    ASSERT_TRUE(s.save().ok());
    s.close();
    ASSERT_TRUE(s.open(path).ok());
    EXPECT_EQ(s.all<EntityNote>().size(), 3001u);
}

// A store killed during a large commit, at each step of it: the first write
// that reaches the log, one in its middle, the log's sync, the commit's
// publication to other connections. Opened again it is whole, with the
// commit all there or not at all (all there once it was published). The
// commit is a re-executed process of its own (a fork would carry no
// threads of the store along).
namespace
{
constexpr char kKilledChild[] = "QM_TEST_GATHERING_KILLED";
constexpr int kKilledNotes = 3000;
} // namespace

TEST(GatheringVfsChild, LargeCommitKilled)
{
    if (!qEnvironmentVariableIsSet(kKilledChild))
        GTEST_SKIP() << "run as another process by AStoreKilledDuringALargeCommitIsBeforeOrAfterIt";
    const QStringList args = qEnvironmentVariable(kKilledChild).split(QLatin1Char('|'));
    ASSERT_EQ(args.size(), 2);
    // Under the store's layer, as the system's file layer.
    registerSpy("gathering-test-killing", sqlite3_vfs_find("unix"), true, true);
    ObjectStore s(StoreSchema::schema());
    ASSERT_TRUE(s.open(args[0]).ok());
    // The log starts with a commit, as it does once the app has saved.
    s.create<EntityNote>()->setTitle(QStringLiteral("small"));
    ASSERT_TRUE(s.save().ok());
    for (int i = 0; i < kKilledNotes; ++i)
        s.create<EntityNote>()->setTitle(QStringLiteral("note %1 ").arg(i) + QString(400, QLatin1Char('x')));
    g_trace = Trace{};
    g_trace.thread = std::this_thread::get_id();
    const QString at = args[1];
    if (at == QLatin1String("publish"))
        g_trace.killAtPublish = true;
    else if (at.startsWith(QLatin1String("sync")))
        g_trace.killAtSync = at.mid(4).toInt();
    else
        g_trace.killAtWrite = at.mid(5).toInt();
    EXPECT_TRUE(s.save().ok());
    std::fflush(nullptr);
    std::_Exit(3); // not killed: the step was never reached
}

TEST_F(StoreFixture, AStoreKilledDuringALargeCommitIsBeforeOrAfterIt)
{
    const struct {
        const char *at;
        const char *name;
        int notesAfter; // 0: either
    } cases[] = {
        {"write1", "the first write reaching the log", 2},
        {"write3", "a write in its middle", 0},
        {"sync1", "the log's sync", 0},
        {"publish", "the commit's publication", kKilledNotes + 2},
    };
    int run = 0;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const QString folder = FileManager::appFolderURL() + QStringLiteral("/killed%1").arg(++run);
        QDir().mkpath(folder);
        const QString path = folder + QStringLiteral("/Model0.sqlite");
        {
            ObjectStore s(StoreSchema::schema());
            ASSERT_TRUE(s.open(path).ok());
            s.create<EntityNote>()->setTitle(QStringLiteral("kept"));
            ASSERT_TRUE(s.save().ok());
        }
        QProcess child;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QString::fromLatin1(kKilledChild), path + QLatin1Char('|') + QString::fromLatin1(c.at));
        child.setProcessEnvironment(env);
        child.setProcessChannelMode(QProcess::MergedChannels);
        child.start(QCoreApplication::applicationFilePath(),
                    {QStringLiteral("--gtest_filter=GatheringVfsChild.LargeCommitKilled")});
        ASSERT_TRUE(child.waitForFinished(120000)) << child.readAll().toStdString();
        ASSERT_EQ(child.exitStatus(), QProcess::CrashExit) << child.readAll().toStdString();

        ObjectStore s(StoreSchema::schema());
        const StoreError opened = s.open(path);
        ASSERT_TRUE(opened.ok()) << opened.message.toStdString();
        const size_t notes = s.all<EntityNote>().size();
        if (c.notesAfter)
            EXPECT_EQ(notes, size_t(c.notesAfter));
        else
            EXPECT_TRUE(notes == 2 || notes == kKilledNotes + 2) << notes << " notes";
        s.close();
        sqlite3 *db = openWith(path, "unix", SQLITE_OPEN_READONLY);
        ASSERT_NE(db, nullptr);
        EXPECT_EQ(textOf(db, "PRAGMA integrity_check"), "ok");
        sqlite3_close(db);
    }
}

// A store opened after a clean close (its log gone, or left empty), a new
// one, or an older one being upgraded, killed during the first commit into
// a new log: opened again it is whole, with every earlier save, and the
// large save all there once its commit frame is written, else not at all.
// Every log the store begins starts with a commit of its own (its header
// and then its frames, one write each), so the frames of a save, of a new
// store's tables or of an upgrade never stand without a commit before them
// (which the open would take for a log copied at another moment than the
// file).
namespace
{
constexpr char kFirstLogChild[] = "QM_TEST_GATHERING_FIRST_LOG";
constexpr int kUpgradedTasks = 2000;

void armFirstLogKill(const QString &at, int pageSize)
{
    g_trace = Trace{};
    g_trace.thread = std::this_thread::get_id();
    g_trace.pageSize = pageSize;
    if (at.startsWith(QLatin1String("commit")))
        g_trace.killAtCommitFrame = at.mid(6).toInt();
    else if (at.startsWith(QLatin1String("sync")))
        g_trace.killAtSync = at.mid(4).toInt();
    else
        g_trace.killAtWrite = at.mid(5).toInt();
}

bool execOnClosedFile(const QString &path, const char *sql)
{
    sqlite3 *db = openWith(path, "unix", SQLITE_OPEN_READWRITE);
    const bool ok = db && sqlite3_exec(db, sql, nullptr, nullptr, nullptr) == SQLITE_OK;
    sqlite3_close(db);
    return ok;
}
} // namespace

TEST(GatheringVfsChild, FirstCommitIntoANewLogKilled)
{
    if (!qEnvironmentVariableIsSet(kFirstLogChild))
        GTEST_SKIP() << "run as another process by AStoreKilledDuringTheFirstCommitIntoANewLogOpens";
    const QStringList args = qEnvironmentVariable(kFirstLogChild).split(QLatin1Char('|'));
    ASSERT_EQ(args.size(), 3);
    registerSpy("gathering-test-first-log", sqlite3_vfs_find("unix"), true, true);
    // The store's pages are SQLite's default size until it has a file.
    int pageSize = 4096;
    if (QFile file(args[0]); file.open(QIODevice::ReadOnly)) {
        const QByteArray header = file.read(100);
        ASSERT_EQ(header.size(), 100);
        pageSize = uchar(header[16]) << 8 | uchar(header[17]);
        pageSize = pageSize == 1 ? 65536 : pageSize;
    }
    const bool atOpen = args[1] == QLatin1String("open");
    armFirstLogKill(atOpen ? args[2] : QString(), pageSize);
    ObjectStore s(StoreSchema::schema());
    ASSERT_TRUE(s.open(args[0]).ok());
    std::printf("log writes at open: %d\n", g_trace.writesDone);
    std::fflush(nullptr);
    if (args[1] == QLatin1String("copied")) {
        // A save, then all of its log copied into the file, and not
        // started over (the store's checkpointer had
        // its turn taken by the next save): that save's first write is the
        // one SQLite starts the log over with.
        s.create<EntityTask>()->setTitle(QStringLiteral("before the copy"));
        ASSERT_TRUE(s.save().ok());
        int log = -1, copied = -1;
        ASSERT_EQ(sqlite3_wal_checkpoint_v2(ObjectStoreTestAccess::handle(s), "main",
                                            SQLITE_CHECKPOINT_PASSIVE, &log, &copied),
                  SQLITE_OK);
        ASSERT_GT(log, 0);
        ASSERT_EQ(copied, log);
    }
    if (!atOpen) {
        for (int i = 0; i < kKilledNotes; ++i)
            s.create<EntityNote>()->setTitle(QStringLiteral("note %1 ").arg(i) +
                                             QString(400, QLatin1Char('x')));
        armFirstLogKill(args[2], pageSize);
        EXPECT_TRUE(s.save().ok());
    }
    std::fflush(nullptr);
    std::_Exit(3); // not killed: the step was never reached
}

TEST_F(StoreFixture, AStoreKilledDuringTheFirstCommitIntoANewLogOpens)
{
    enum class Found {
        Closed,   // a store closed cleanly: no log beside it
        EmptyLog, // and a log of 0 bytes beside it
        Nothing,  // no store yet: the child's open makes it
        Older,    // a closed store of version 2, which the child's open upgrades
        // A store whose last log was copied into it without a close (the
        // history the file holds not noted as the next log's beginning
        // yet): the store's own commit notes it.
        CopiedIn,
    };
    const struct {
        const char *when; // "open": what the open writes; "save": the large save
        const char *at;
        int killedAtWrite; // the write of the open or save the kill came at (0: any)
        bool saved;        // the large save there after all
        const char *name;
        Found found = Found::Closed;
    } cases[] = {
        {"open", "write1", 1, false, "the new log's header"},
        {"open", "commit1", 2, false, "the store's own commit"},
        {"save", "write1", 1, false, "the first write of the save"},
        {"save", "write1", 1, false, "the first write of the save, the log left empty", Found::EmptyLog},
        {"save", "write3", 3, false, "a write in the save's middle"},
        {"save", "commit1", 0, false, "the write holding the save's commit frame"},
        {"save", "sync1", 0, true, "the save's sync, its commit frame written"},
        {"save", "write3", 3, false, "a write in the first save of a new store", Found::Nothing},
        {"open", "write3", 3, false, "a write in a new store's tables", Found::Nothing},
        {"open", "commit2", 0, false, "the write holding the commit of a new store's tables", Found::Nothing},
        {"open", "write3", 3, false, "a write in an older store's upgrade", Found::Older},
        {"copied", "write1", 1, false, "the first write of a save after the log was all copied"},
        {"copied", "write3", 3, false, "a write in a save after the log was all copied"},
        {"copied", "commit1", 0, false, "the commit frame of a save after the log was all copied"},
        {"open", "write1", 1, false, "the new log's header, before the file's history is noted",
         Found::CopiedIn},
        {"open", "commit1", 2, false, "the store's own commit noting the file's history", Found::CopiedIn},
        {"save", "commit1", 0, false, "the first save after the file's history was noted", Found::CopiedIn},
        {"save", "sync1", 0, true, "the sync of that save", Found::CopiedIn},
    };
    int run = 0;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const QString folder = FileManager::appFolderURL() + QStringLiteral("/firstlog%1").arg(++run);
        QDir().mkpath(folder);
        const QString path = folder + QStringLiteral("/Model0.sqlite");
        const QString log = path + QStringLiteral("-wal");
        if (c.found != Found::Nothing) {
            ObjectStore s(StoreSchema::schema());
            ASSERT_TRUE(s.open(path).ok());
            s.create<EntityNote>()->setTitle(QStringLiteral("kept"));
            // Enough rows that the upgrade writes more than one write's worth.
            if (c.found == Found::Older)
                for (int i = 0; i < kUpgradedTasks; ++i) {
                    auto *t = s.create<EntityTask>();
                    t->setTitle(QStringLiteral("task %1 ").arg(i) + QString(300, QLatin1Char('x')));
                    t->setPosition(i);
                }
            ASSERT_TRUE(s.save().ok());
            s.close();
            ASSERT_FALSE(QFileInfo::exists(log)) << "a clean close leaves no log";
        }
        if (c.found == Found::EmptyLog) {
            QFile empty(log);
            ASSERT_TRUE(empty.open(QIODevice::WriteOnly));
        }
        if (c.found == Found::CopiedIn)
            ASSERT_TRUE(execOnClosedFile(
                path, "UPDATE qm_meta SET value = 'an earlier history' WHERE key = 'log_from'"));
        // Version 2 kept each task's position in its row.
        if (c.found == Found::Older)
            ASSERT_TRUE(execOnClosedFile(path,
                                         "ALTER TABLE EntityTask ADD COLUMN position INTEGER; "
                                         "UPDATE EntityTask SET position = (SELECT value FROM "
                                         "EntityTask_position_values v WHERE v.pk = EntityTask.pk); "
                                         "DROP TABLE EntityTask_position_values; PRAGMA user_version = 2"));
        const QByteArray fileBefore = fileBytes(path);
        QProcess child;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QString::fromLatin1(kFirstLogChild), path + QLatin1Char('|') +
                                                            QString::fromLatin1(c.when) + QLatin1Char('|') +
                                                            QString::fromLatin1(c.at));
        child.setProcessEnvironment(env);
        child.setProcessChannelMode(QProcess::MergedChannels);
        child.start(QCoreApplication::applicationFilePath(),
                    {QStringLiteral("--gtest_filter=GatheringVfsChild.FirstCommitIntoANewLogKilled")});
        ASSERT_TRUE(child.waitForFinished(120000)) << child.readAll().toStdString();
        const QByteArray output = child.readAll();
        ASSERT_EQ(child.exitStatus(), QProcess::CrashExit) << output.toStdString();
        if (c.killedAtWrite)
            EXPECT_TRUE(output.contains(QByteArray("killed at write ") + QByteArray::number(c.killedAtWrite)))
                << output.toStdString();
        const bool copied = QLatin1String(c.when) == QLatin1String("copied");
        const bool closedBefore = !copied && (c.found == Found::Closed || c.found == Found::EmptyLog);
        if (QLatin1String(c.when) == QLatin1String("save") && closedBefore) {
            EXPECT_TRUE(output.contains("log writes at open: 2\n")) << output.toStdString();
            // The store's commit left the file's bytes as they were.
            EXPECT_EQ(fileBytes(path), fileBefore);
        }

        ObjectStore s(StoreSchema::schema());
        const StoreError opened = s.open(path);
        ASSERT_TRUE(opened.ok()) << opened.message.toStdString();
        EXPECT_EQ(s.setAsideAtOpen(), QString()) << "nothing set aside";
        const auto notes = s.all<EntityNote>();
        const size_t kept = c.found == Found::Nothing ? 0 : 1;
        ASSERT_EQ(notes.size(), c.saved ? kKilledNotes + kept : kept);
        EXPECT_EQ(std::count_if(notes.begin(), notes.end(),
                                [](EntityNote *n) { return n->title() == QStringLiteral("kept"); }),
                  qsizetype(kept));
        if (c.found == Found::Older) {
            // Upgraded by this open, every position kept.
            EXPECT_EQ(ObjectStoreTestAccess::fileVersion(s), StoreSchema::Version);
            const auto tasks = s.all<EntityTask>();
            ASSERT_EQ(tasks.size(), size_t(kUpgradedTasks));
            EXPECT_TRUE(std::all_of(tasks.begin(), tasks.end(), [](EntityTask *t) {
                return t->title().startsWith(QStringLiteral("task %1 ").arg(t->position()));
            }));
        }
        s.close();
        if (closedBefore && !c.saved)
            EXPECT_EQ(fileBytes(path), fileBefore) << "the log, its own commit copied in, changed the file";
        sqlite3 *db = openWith(path, "unix", SQLITE_OPEN_READONLY);
        ASSERT_NE(db, nullptr);
        EXPECT_EQ(textOf(db, "PRAGMA integrity_check"), "ok");
        sqlite3_close(db);
    }
}

// The store's own commit that begins a log notes the saves the file holds:
// that log copied beside a copy of the file taken before saves the file
// holds now is told, never opened as the older file.
TEST_F(StoreFixture, ALogBegunAtOpenBesideAnOlderCopyOfTheFileIsTold)
{
    const QString folder = FileManager::appFolderURL() + QStringLiteral("/begun");
    const QString copied = FileManager::appFolderURL() + QStringLiteral("/copied");
    QDir().mkpath(folder);
    QDir().mkpath(copied);
    const QString path = folder + QStringLiteral("/Model0.sqlite");
    const QString copy = copied + QStringLiteral("/Model0.sqlite");
    {
        ObjectStore s(StoreSchema::schema());
        ASSERT_TRUE(s.open(path).ok());
        s.create<EntityNote>()->setTitle(QStringLiteral("first"));
        ASSERT_TRUE(s.save().ok());
        s.close();
        ASSERT_TRUE(s.open(path).ok());
        // The file as it was before the next save (it is in the log only).
        ASSERT_TRUE(QFile::copy(path, copy));
        s.create<EntityNote>()->setTitle(QStringLiteral("second"));
        ASSERT_TRUE(s.save().ok());
    }
    ObjectStore s(StoreSchema::schema());
    ASSERT_TRUE(s.open(path).ok());
    // The log as the open began it.
    ASSERT_GT(fileBytes(path + QStringLiteral("-wal")).size(), 32);
    ASSERT_TRUE(QFile::copy(path + QStringLiteral("-wal"), copy + QStringLiteral("-wal")));
    s.close();

    ObjectStore mixed(StoreSchema::schema());
    const StoreError opened = mixed.open(copy);
    EXPECT_TRUE(opened.failed());
    EXPECT_TRUE(opened.message.contains(QStringLiteral("belongs to another state of the file")))
        << opened.message.toStdString();
}

} // namespace gathering_vfs_test
