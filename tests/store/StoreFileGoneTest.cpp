#include "StoreFixture.h"

#include "notes_search/SearchIndex.h"
#include "platform/objectstore/ObjectStoreTestAccess.h"
#include "platform/objectstore/SideConnection.h"
#include "platform/objectstore/StoredTextRows.h"
#include "platform/objectstore/WalCheckpointer.h"
#include "store/DBWorker.h"
#include "store/EntityNote.h"
#include "store/EntitySearchIndex.h"
#include "store/EntityTask.h"
#include "store/StoreEntity.h"

#include <QCryptographicHash>
#include <QDirIterator>
#include <QFileInfo>
#include <sqlite3.h>
#include <unistd.h>

namespace store_file_gone_test
{

namespace
{
QByteArray sha256(const QString &path)
{
    return QCryptographicHash::hash(fileBytes(path), QCryptographicHash::Sha256);
}

QStringList titles(ObjectStore *store)
{
    QStringList out;
    for (EntityTask *t : store->all<EntityTask>())
        out << t->title();
    out.sort();
    return out;
}

// Another store file with one task of its own, closed.
bool makeOtherStore(const QString &path)
{
    ObjectStore other(StoreSchema::schema());
    if (other.open(path).failed())
        return false;
    other.create<EntityTask>()->setTitle(QStringLiteral("theirs"));
    if (other.save().failed())
        return false;
    other.close();
    return true;
}

// Writes bytes over the file where it is (the same inode), cut to their length.
bool overwriteInPlace(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    return f.open(QIODevice::ReadWrite | QIODevice::Truncate) && f.write(bytes) == bytes.size() && f.flush();
}

// The bytes of a SQLite file of another program: a table of songs.
QByteArray otherProgramsFile(const QString &scratch)
{
    sqlite3 *db = nullptr;
    sqlite3_open(QFile::encodeName(scratch).constData(), &db);
    sqlite3_exec(db, "CREATE TABLE songs (title TEXT); INSERT INTO songs VALUES ('a song')", nullptr, nullptr,
                 nullptr);
    sqlite3_close(db);
    return fileBytes(scratch);
}

// One page of the table of tasks overwritten with junk, under an intact
// first page: the log copied into the file first, so the page is read from
// there, and nothing of it left in the connection's cache.
bool damageTaskPage(ObjectStore &store)
{
    sqlite3 *db = ObjectStoreTestAccess::handle(store);
    if (sqlite3_wal_checkpoint_v2(db, "main", SQLITE_CHECKPOINT_TRUNCATE, nullptr, nullptr) != SQLITE_OK)
        return false;
    sqlite3_stmt *st = nullptr;
    qint64 offset = -1, pageSize = 0;
    sqlite3_prepare_v2(db,
                       "SELECT rootpage, (SELECT page_size FROM pragma_page_size) FROM sqlite_schema "
                       "WHERE name = 'EntityTask'",
                       -1, &st, nullptr);
    if (sqlite3_step(st) == SQLITE_ROW) {
        pageSize = sqlite3_column_int64(st, 1);
        offset = (sqlite3_column_int64(st, 0) - 1) * pageSize;
    }
    sqlite3_finalize(st);
    QFile f(store.path());
    if (offset <= 0 || !f.open(QIODevice::ReadWrite) || !f.seek(offset) ||
        f.write(QByteArray(int(pageSize), '\x5a')) != pageSize || !f.flush())
        return false;
    sqlite3_db_release_memory(db);
    return true;
}

// The files beside the store whose names start with the store's and `infix`.
QStringList besideStore(const QString &path, const QString &infix)
{
    QStringList out;
    QDirIterator it(QFileInfo(path).path(), {QFileInfo(path).fileName() + infix + QLatin1Char('*')},
                    QDir::Files | QDir::Hidden);
    while (it.hasNext())
        out << it.next();
    out.sort();
    return out;
}

// A fresh user store holding five new tasks, not saved yet.
void freshStoreWithFiveTasks()
{
    StoreStacks::closeAll();
    QDir(FileManager::appFolderURL()).removeRecursively();
    ObjectStore *s = StoreStacks::managedObjectContext();
    ASSERT_NE(s, nullptr);
    for (int i = 1; i <= 5; ++i)
        s->create<EntityTask>()->setTitle(QStringLiteral("task %1").arg(i));
}

// The tasks of both tests: five saved, the first edited and saved again, one
// made after the file went.
const QStringList kHeldTitles{QStringLiteral("task 1, saved in the log"),
                              QStringLiteral("task 2"),
                              QStringLiteral("task 3"),
                              QStringLiteral("task 4"),
                              QStringLiteral("task 5"),
                              QStringLiteral("task 6, made after")};

// After a new store file was written: the records in memory are the same
// ones, now saved; saves go to the new file, and a relaunch finds everything
// there.
void expectHeldAndWrittenAnew(const std::vector<Record *> &held)
{
    ObjectStore *s = StoreStacks::managedObjectContext();
    EXPECT_FALSE(s->hasChanges());
    EXPECT_EQ(titles(s), kHeldTitles);
    for (Record *r : held)
        EXPECT_FALSE(r->isDeleted());
    EXPECT_TRUE(DBWorker::checkStoreFile());
    s->create<EntityTask>()->setTitle(QStringLiteral("task 7"));
    ASSERT_TRUE(DBWorker::saveContext().ok());
    StoreStacks::closeAll();
    s = StoreStacks::managedObjectContext();
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(titles(s), kHeldTitles + QStringList{QStringLiteral("task 7")});
}
} // namespace

// The store file taken away under the open store, removed or replaced by
// another store: the save (or the check at activation) that finds it writes
// everything held, pending changes too, to a new store file at the path at
// once, keeps the other file beside it byte for byte, and tells once; the
// app's own old file is never written again.
TEST_F(StoreFixture, AStoreFileRemovedOrReplacedWhileOpenIsWrittenAnewAtOnce)
{
    const struct {
        const char *name;
        bool replace;
        bool bySave; // else found by the check at activation
    } cases[] = {
        {"removed, found by a save", false, true},
        {"removed, found at activation", false, false},
        {"replaced, found by a save", true, true},
        {"replaced, found at activation", true, false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<StoreError> gone;
        StoreHooks::storeFileGone = [&](const StoreError &e) { gone.push_back(e); };
        QStringList told;
        StoreHooks::storeWrittenAnew = [&](const QString &message) { told << message; };
        const QString path = StoreStacks::userStorePath();
        ASSERT_NO_FATAL_FAILURE(freshStoreWithFiveTasks());
        ASSERT_TRUE(DBWorker::saveContext().ok());
        store()->all<EntityTask>().toVector().front()->setTitle(QStringLiteral("task 1, saved in the log"));
        ASSERT_TRUE(DBWorker::saveContext().ok());
        ASSERT_TRUE(DBWorker::checkStoreFile());

        // The old file stays reachable by a second name, to see that
        // nothing more is written to it.
        const QString kept = FileManager::appFolderURL() + QStringLiteral("/kept-old.sqlite");
        ASSERT_EQ(::link(QFile::encodeName(path).constData(), QFile::encodeName(kept).constData()), 0);
        const QByteArray oldBytes = sha256(kept);
        QByteArray theirs;
        if (c.replace) {
            const QString other = FileManager::appFolderURL() + QStringLiteral("/other.sqlite");
            ASSERT_TRUE(makeOtherStore(other));
            ASSERT_EQ(::rename(QFile::encodeName(other).constData(), QFile::encodeName(path).constData()), 0);
            theirs = sha256(path);
        } else {
            ASSERT_TRUE(QFile::remove(path));
        }

        std::vector<Record *> held;
        for (EntityTask *t : store()->all<EntityTask>())
            held.push_back(t);
        store()->create<EntityTask>()->setTitle(QStringLiteral("task 6, made after"));
        held.push_back(store()->all<EntityTask>().toVector().back());
        if (c.bySave) {
            ASSERT_TRUE(DBWorker::saveContext().ok());
        } else {
            ASSERT_TRUE(DBWorker::checkStoreFile());
            EXPECT_FALSE(store()->hasChanges());
        }
        EXPECT_TRUE(gone.empty());
        ASSERT_EQ(told.size(), 1);
        EXPECT_TRUE(told[0].contains(c.replace ? QStringLiteral("replaced") : QStringLiteral("removed")))
            << qPrintable(told[0]);
        EXPECT_EQ(sha256(kept), oldBytes);
        const QStringList aside = besideStore(path, QStringLiteral(".replaced-"));
        if (c.replace) {
            ASSERT_EQ(aside.size(), 1);
            EXPECT_EQ(sha256(aside[0]), theirs);
            EXPECT_TRUE(told[0].contains(QDir::toNativeSeparators(aside[0]))) << qPrintable(told[0]);
        } else {
            EXPECT_TRUE(aside.isEmpty());
        }
        EXPECT_TRUE(besideStore(path, QStringLiteral(".writing")).isEmpty())
            << qPrintable(besideStore(path, QStringLiteral(".writing")).join(QLatin1Char(' ')));
        ASSERT_NO_FATAL_FAILURE(expectHeldAndWrittenAnew(held));
        EXPECT_EQ(sha256(kept), oldBytes);
        EXPECT_EQ(told.size(), 1);
        QFile::remove(kept);
        StoreHooks::reset();
    }
}

// A new store file cannot be written where another process holds the
// place: the store stays on its own connection, keeps everything and says
// so once; each later save tries again, and writes everything once the
// place is free.
TEST_F(StoreFixture, ANewStoreFileIsNotWrittenOverAPlaceAnotherProcessHolds)
{
    std::vector<StoreError> gone;
    StoreHooks::storeFileGone = [&](const StoreError &e) { gone.push_back(e); };
    const QString path = StoreStacks::userStorePath();
    ASSERT_NE(store(), nullptr);
    store()->create<EntityTask>()->setTitle(QStringLiteral("mine"));
    ASSERT_TRUE(DBWorker::saveContext().ok());
    // The whole folder goes, lock and all; another process then takes the place.
    ASSERT_TRUE(QDir(FileManager::appFolderURL()).removeRecursively());
    QDir().mkpath(QFileInfo(path).path());
    QFile lock(path + QStringLiteral(".lock"));
    ASSERT_TRUE(lock.open(QIODevice::WriteOnly));
    // A lock from another machine sharing the folder is never taken as stale.
    lock.write("4242\nquillmate\nanother-host\n");
    lock.close();
    store()->create<EntityTask>()->setTitle(QStringLiteral("after"));
    EXPECT_EQ(DBWorker::saveContext().code, StoreError::FileGone);
    EXPECT_EQ(DBWorker::saveContext().code, StoreError::FileGone);
    ASSERT_EQ(gone.size(), 1u);
    EXPECT_TRUE(gone[0].message.contains(QStringLiteral("another Quillmate process")))
        << qPrintable(gone[0].message);
    EXPECT_TRUE(store()->isOpen());
    EXPECT_TRUE(store()->isDetached());
    EXPECT_TRUE(store()->hasChanges());
    EXPECT_FALSE(QFileInfo::exists(path));
    // The place free again: the next save writes everything.
    ASSERT_TRUE(QFile::remove(path + QStringLiteral(".lock")));
    ASSERT_TRUE(DBWorker::saveContext().ok());
    StoreStacks::closeAll();
    ASSERT_NE(store(), nullptr);
    EXPECT_EQ(titles(store()), (QStringList{QStringLiteral("after"), QStringLiteral("mine")}));
}

// A backup of the whole folder restored while the app runs brings back a
// copy of the app's own lock file, naming this very process: it holds no
// place, and the app's next save writes everything to a new store file.
TEST_F(StoreFixture, ALockFileRestoredNamingThisProcessHoldsNoPlace)
{
    std::vector<StoreError> gone;
    StoreHooks::storeFileGone = [&](const StoreError &e) { gone.push_back(e); };
    const QString path = StoreStacks::userStorePath();
    ASSERT_NE(store(), nullptr);
    store()->create<EntityTask>()->setTitle(QStringLiteral("mine"));
    ASSERT_TRUE(DBWorker::saveContext().ok());
    const QByteArray ownLock = fileBytes(path + QStringLiteral(".lock"));
    ASSERT_FALSE(ownLock.isEmpty());
    const QByteArray backup = fileBytes(path);
    // Restored as rsync does: each file under a name of its own, renamed in place.
    for (const auto &[name, bytes] :
         {std::pair{path, backup}, std::pair{path + QStringLiteral(".lock"), ownLock}}) {
        QFile f(name + QStringLiteral(".restore"));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size());
        f.close();
        ASSERT_TRUE(QFile::rename(name + QStringLiteral(".restore"), name) ||
                    (QFile::remove(name) && QFile::rename(name + QStringLiteral(".restore"), name)));
    }
    store()->create<EntityTask>()->setTitle(QStringLiteral("after"));
    EXPECT_TRUE(DBWorker::saveContext().ok());
    EXPECT_TRUE(gone.empty());
    EXPECT_FALSE(store()->isDetached());
    StoreStacks::closeAll();
    ASSERT_NE(store(), nullptr);
    EXPECT_EQ(titles(store()), (QStringList{QStringLiteral("after"), QStringLiteral("mine")}));
}

// The store file changed in place while open so that it is no longer our
// store: cut to 0 bytes, overwritten with junk, another program's SQLite
// file written over it, or a page of it damaged under an intact first page
// (SQLite's SQLITE_CORRUPT on the save). Nothing more is written into it;
// the app's save writes a new store file at once from the records in memory
// (the store's identity kept, the search rows not read from the damaged
// file made afresh), the damaged file goes aside unchanged, beside the log
// that was ours, and the user is told once.
TEST_F(StoreFixture, AStoreFileDamagedInPlaceWhileOpenIsToldAndWrittenAnewFromMemory)
{
    const struct {
        const char *name;
        std::function<bool(ObjectStore &)> damage;
        const char *why;
    } cases[] = {
        {"cut to 0 bytes",
         [](ObjectStore &s) { return ::truncate(QFile::encodeName(s.path()).constData(), 0) == 0; },
         "cut to 0 bytes"},
        {"overwritten with junk",
         [](ObjectStore &s) {
             return overwriteInPlace(s.path(), QByteArray(int(QFileInfo(s.path()).size()), '\xa5'));
         },
         "no longer a SQLite file"},
        {"another program's file written over it",
         [](ObjectStore &s) {
             return overwriteInPlace(
                 s.path(), otherProgramsFile(FileManager::appFolderURL() + QStringLiteral("/songs.sqlite")));
         },
         "another kind of data"},
        {"a page damaged under an intact first page", &damageTaskPage, "SQLite finds it damaged"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        StoreHooks::addSearchIndex = &SearchIndex::addIndexWithObject;
        StoreHooks::deleteSearchIndex = &SearchIndex::deleteIndexWithObjects;
        std::vector<StoreError> told;
        StoreHooks::storeFileGone = [&](const StoreError &e) { told.push_back(e); };
        QStringList written;
        StoreHooks::storeWrittenAnew = [&](const QString &message) { written << message; };
        const QString path = StoreStacks::userStorePath();
        ASSERT_NO_FATAL_FAILURE(freshStoreWithFiveTasks());
        store()->create<EntityNote>()->setTitle(QStringLiteral("a note"));
        ASSERT_TRUE(DBWorker::saveContext().ok());
        // A new session: the search rows stay in the file until asked for.
        StoreStacks::closeAll();
        ASSERT_NE(store(), nullptr);
        ASSERT_FALSE(store()->isLoaded(StoreEntity::SearchIndex));
        EntityTask *first = store()->all<EntityTask>().toVector().front();
        const QString firstId = first->identifier();
        first->setTitle(QStringLiteral("task 1, saved in the log"));
        ASSERT_TRUE(DBWorker::saveContext().ok());
        ASSERT_TRUE(DBWorker::checkStoreFile());
        const QString uuid = store()->uuid();

        ASSERT_TRUE(c.damage(*store()));
        const QByteArray damaged = sha256(path);
        // An edit after the damage: the store's own save refuses it.
        store()->create<EntityTask>()->setTitle(QStringLiteral("task 6, made after"));
        EXPECT_EQ(store()->save().code, StoreError::FileGone);
        EXPECT_EQ(store()->checkFile(), ObjectStore::FileState::Damaged);
        EXPECT_TRUE(store()->hasChanges());
        // Nothing written into the damaged file; our log left its side, kept.
        EXPECT_EQ(sha256(path), damaged);
        EXPECT_FALSE(QFileInfo::exists(path + QStringLiteral("-wal")));
        EXPECT_FALSE(QFileInfo::exists(path + QStringLiteral("-shm")));
        const QStringList logAside = besideStore(path, QStringLiteral(".damaged-"));
        ASSERT_EQ(logAside.size(), 2);
        EXPECT_TRUE(logAside[0].endsWith(QLatin1String("-shm")));
        EXPECT_TRUE(logAside[1].endsWith(QLatin1String("-wal")));

        // The app's save writes everything to a new store file at once, and says so once.
        std::vector<Record *> held;
        for (EntityTask *t : store()->all<EntityTask>())
            held.push_back(t);
        ASSERT_TRUE(DBWorker::saveContext().ok());
        EXPECT_TRUE(told.empty());
        ASSERT_EQ(written.size(), 1);
        EXPECT_TRUE(written[0].contains(QStringLiteral("could no longer be read as Quillmate's store")))
            << written[0].toStdString();
        EXPECT_TRUE(written[0].contains(QString::fromUtf8(c.why))) << written[0].toStdString();
        // The damaged file beside its log, byte for byte as it was.
        const QString aside = logAside[1].chopped(4);
        EXPECT_EQ(sha256(aside), damaged);
        EXPECT_TRUE(written[0].contains(QDir::toNativeSeparators(aside))) << written[0].toStdString();
        EXPECT_EQ(besideStore(path, QStringLiteral(".damaged-")), (QStringList{aside} + logAside));
        // Nothing of the road left beside the store (no journal, log or index of the new file).
        EXPECT_TRUE(besideStore(path, QStringLiteral(".writing")).isEmpty())
            << qPrintable(besideStore(path, QStringLiteral(".writing")).join(QLatin1Char(' ')));
        ASSERT_NO_FATAL_FAILURE(expectHeldAndWrittenAnew(held));

        // After the relaunch: the same identity, the note, the search whole.
        EXPECT_EQ(store()->all<EntityNote>().size(), 1u);
        EXPECT_EQ(store()->uuid(), uuid);
        EXPECT_NE(store()->recordForIdentifier(firstId), nullptr);
        for (const char *text : {"task 1, saved", "task 3", "task 6", "task 7", "a note"})
            EXPECT_FALSE(DBWorker::searchEntityWithString(QString::fromUtf8(text)).empty()) << text;
        StoreHooks::reset();
    }
}

// A connection opened beside the store's while its file lies cut to 0 bytes
// (by another program, or for a moment while one writes over it) reads an
// empty file, and SQLite would remove the log it finds beside it at that
// read: the saves in the log would be gone before the damage is seen. Each
// reader beside the store leaves the log where it is, and the check that
// follows moves it aside whole.
TEST_F(StoreFixture, AReaderBesideTheStoreLeavesTheLogOfAFileCutTo0Bytes)
{
    const struct {
        const char *name;
        std::function<void(ObjectStore &)> read;
    } readers[] = {
        {"the rows of a kind read on a connection of their own",
         [](ObjectStore &s) {
             StoredTextRows(s, EntityTask::EntityIndex, {EntityTask::Attr::title})
                 .read([](const QByteArrayView *) {});
         }},
        {"the identifiers named in the file read beside",
         [](ObjectStore &s) {
             s.keysNamedInFile(StoreEntity::SearchIndex, EntitySearchIndex::Attr::objectId)();
         }},
        {"a side connection's job",
         [](ObjectStore &s) {
             SideConnection side(ObjectStoreTestAccess::handle(s), [](sqlite3 *own) {
                 sqlite3_exec(own, "SELECT count(*) FROM sqlite_schema", nullptr, nullptr, nullptr);
             });
             side.finish();
         }},
        {"the log synced on the copying thread's own connection",
         [](ObjectStore &s) {
             // None once the file is found damaged.
             if (WalCheckpointer *copier = ObjectStoreTestAccess::checkpointer(s)) {
                 copier->syncLogSoon();
                 copier->logSynced(true);
             }
         }},
    };
    for (const auto &r : readers) {
        SCOPED_TRACE(r.name);
        const QString path = StoreStacks::userStorePath();
        ASSERT_NO_FATAL_FAILURE(freshStoreWithFiveTasks());
        ASSERT_TRUE(DBWorker::saveContext().ok());
        StoreStacks::closeAll();
        ASSERT_NE(store(), nullptr);
        store()->all<EntityTask>().toVector().front()->setTitle(QStringLiteral("task 1, saved in the log"));
        ASSERT_TRUE(DBWorker::saveContext().ok());
        const QByteArray log = fileBytes(path + QStringLiteral("-wal"));
        ASSERT_FALSE(log.isEmpty());
        const QByteArray file = fileBytes(path);
        ASSERT_NE(ObjectStoreTestAccess::checkpointer(*store()), nullptr);

        ASSERT_EQ(::truncate(QFile::encodeName(path).constData(), 0), 0);
        ASSERT_NO_FATAL_FAILURE(r.read(*store()));
        EXPECT_EQ(fileBytes(path + QStringLiteral("-wal")), log);

        EXPECT_EQ(store()->checkFile(), ObjectStore::FileState::Damaged);
        const QStringList logAside = besideStore(path, QStringLiteral(".damaged-"));
        ASSERT_EQ(logAside.size(), 2);
        EXPECT_TRUE(logAside[0].endsWith(QLatin1String("-shm")));
        EXPECT_TRUE(logAside[1].endsWith(QLatin1String("-wal")));
        EXPECT_EQ(fileBytes(logAside[1]), log);

        // A store file in the log's mode written there again: a reader
        // makes no new log or index at its path, where the damaged file
        // would otherwise no longer join its own.
        ASSERT_TRUE(overwriteInPlace(path, file));
        ASSERT_NO_FATAL_FAILURE(r.read(*store()));
        EXPECT_FALSE(QFileInfo::exists(path + QStringLiteral("-wal")));
        EXPECT_FALSE(QFileInfo::exists(path + QStringLiteral("-shm")));
        EXPECT_EQ(besideStore(path, QStringLiteral(".damaged-")), logAside);
        StoreStacks::closeAll();
    }
}

} // namespace store_file_gone_test
