#include "StoreFixture.h"
#include "support/FailingVfs.h"

#include "platform/objectstore/ObjectStoreTestAccess.h"
#include "platform/objectstore/WalCheckpointer.h"
#include "store/EntityNote.h"

#include <QFileInfo>
#include <QTemporaryDir>
#include <atomic>
#include <sqlite3.h>
#include <thread>

namespace
{
// The notes' titles that the store file holds by itself, without its log.
QStringList titlesInFileAlone(const QString &path)
{
    QTemporaryDir dir;
    const QString alone = dir.filePath(QStringLiteral("alone.sqlite"));
    QStringList out;
    if (!QFile::copy(path, alone))
        return out;
    sqlite3 *db = nullptr;
    if (sqlite3_open_v2(QFile::encodeName(alone).constData(), &db, SQLITE_OPEN_READWRITE, nullptr) ==
        SQLITE_OK) {
        sqlite3_stmt *st = nullptr;
        if (sqlite3_prepare_v2(db, "SELECT title FROM \"EntityNote\" ORDER BY pk", -1, &st, nullptr) ==
            SQLITE_OK)
            while (sqlite3_step(st) == SQLITE_ROW)
                out << QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(st, 0)));
        sqlite3_finalize(st);
    }
    sqlite3_close(db);
    return out;
}

// Notes whose rows take a page each: a save of all of them is a large one.
std::vector<EntityNote *> largeNotes(ObjectStore *s, int count)
{
    std::vector<EntityNote *> notes;
    for (int i = 0; i < count; ++i) {
        auto *note = s->create<EntityNote>();
        note->setTitle(QStringLiteral("n%1").arg(i));
        note->setDetail(QString(3000, QLatin1Char('a')));
        notes.push_back(note);
    }
    return notes;
}

QStringList noteTitles(ObjectStore *s)
{
    QStringList titles;
    for (EntityNote *n : s->all<EntityNote>())
        titles << n->title();
    return titles;
}
} // namespace

TEST_F(StoreFixture, LargeSavesReachTheStoreFileWithoutWaitingForIt)
{
    ObjectStore *s = store();
    WalCheckpointer *copier = ObjectStoreTestAccess::checkpointer(*s);
    ASSERT_TRUE(copier);

    // A small save stays in the log.
    s->create<EntityNote>()->setTitle(QStringLiteral("small"));
    ASSERT_TRUE(s->save().ok());
    copier->waitUntilIdle();
    EXPECT_EQ(copier->completedCopies(), 0);
    EXPECT_TRUE(titlesInFileAlone(s->path()).isEmpty());

    // A large one is copied into the file by the copier.
    largeNotes(s, 1200);
    ASSERT_TRUE(s->save().ok());
    copier->waitUntilIdle();
    EXPECT_GE(copier->completedCopies(), 1);
    const QStringList alone = titlesInFileAlone(s->path());
    ASSERT_EQ(alone.size(), 1201);
    EXPECT_EQ(alone.first(), QStringLiteral("small"));
    EXPECT_EQ(alone.last(), QStringLiteral("n1199"));
}

TEST_F(StoreFixture, SavesWhileTheLogIsCopiedAndACloseDuringACopyLoseNothing)
{
    ObjectStore *s = store();
    const QString path = s->path();
    auto notes = largeNotes(s, 1200);
    ASSERT_TRUE(s->save().ok());
    // Every round rewrites every row while the copy of the last round may
    // still run; the last one is followed by a close at once.
    for (int round = 1; round <= 6; ++round) {
        for (size_t i = 0; i < notes.size(); ++i) {
            notes[i]->setTitle(QStringLiteral("r%1 n%2").arg(round).arg(i));
            notes[i]->setDetail(QString(3000, QLatin1Char('a' + round)));
        }
        ASSERT_TRUE(s->save().ok()) << round;
    }
    StoreStacks::closeAll();
    EXPECT_FALSE(QFile::exists(path + QStringLiteral("-wal")));
    const QStringList alone = titlesInFileAlone(path);
    ASSERT_EQ(alone.size(), 1200);
    EXPECT_EQ(alone.first(), QStringLiteral("r6 n0"));
    EXPECT_EQ(alone.last(), QStringLiteral("r6 n1199"));

    const auto reopened = store()->all<EntityNote>().toVector();
    ASSERT_EQ(reopened.size(), 1200u);
    for (size_t i = 0; i < reopened.size(); ++i) {
        ASSERT_EQ(reopened[i]->title(), QStringLiteral("r6 n%1").arg(i));
        ASSERT_EQ(reopened[i]->detail(), QString(3000, QLatin1Char('g')));
    }
}

// Once the whole log is in the file, the next write starts the log over,
// and SQLite syncs its new header inside that commit. The copier's thread
// makes that write itself: the saves after it, which need not wait for the
// disk, sync nothing on their own thread and write at the log's start
// again (the file does not grow). Nothing is lost.
TEST_F(StoreFixture, TheLogIsStartedOverOnTheCopiersThread)
{
    FailingVfs vfs;
    ObjectStore *s = store();
    ASSERT_TRUE(s);
    WalCheckpointer *copier = ObjectStoreTestAccess::checkpointer(*s);
    ASSERT_TRUE(copier);
    largeNotes(s, 1200);
    ASSERT_TRUE(s->save().ok());
    copier->waitUntilIdle();
    ASSERT_GE(copier->completedCopies(), 1);
    EXPECT_GE(copier->logsStartedOver(), 1);
    const qint64 logSize = QFileInfo(s->path() + QStringLiteral("-wal")).size();

    for (int i = 0; i < 5; ++i) {
        const int here = FailingVfs::logSyncsHere();
        s->create<EntityNote>()->setTitle(QStringLiteral("soon %1").arg(i));
        ASSERT_TRUE(s->save(ObjectStore::Durability::Soon).ok());
        EXPECT_EQ(FailingVfs::logSyncsHere(), here) << i;
        EXPECT_TRUE(s->logSynced(true));
    }
    EXPECT_EQ(QFileInfo(s->path() + QStringLiteral("-wal")).size(), logSize);

    restart();
    const auto notes = store()->all<EntityNote>().toVector();
    ASSERT_EQ(notes.size(), 1205u);
    EXPECT_EQ(notes.back()->title(), QStringLiteral("soon 4"));
}

// While the copier's thread holds the turn to write, a save that need not
// wait for the disk comes back postponed with nothing written and its
// changes kept; a save that must be on the disk waits for the turn.
TEST_F(StoreFixture, SavesTakeTurnsWithTheCopiersWrite)
{
    ObjectStore *s = store();
    ASSERT_TRUE(s);
    WalCheckpointer *copier = ObjectStoreTestAccess::checkpointer(*s);
    ASSERT_TRUE(copier);
    s->create<EntityNote>()->setTitle(QStringLiteral("first"));
    ASSERT_TRUE(s->save().ok());

    std::atomic<bool> held = false, release = false, released = false;
    std::thread holder([&] {
        std::unique_lock turn = copier->writeTurn(true);
        held = true;
        while (!release)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        released = true;
        turn.unlock();
    });
    while (!held)
        std::this_thread::yield();
    s->create<EntityNote>()->setTitle(QStringLiteral("second"));
    const StoreError postponed = s->save(ObjectStore::Durability::Soon);
    EXPECT_EQ(postponed.code, StoreError::Postponed);
    EXPECT_TRUE(s->hasChanges());

    std::thread releaser([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(30));
        release = true;
    });
    EXPECT_TRUE(s->save().ok());
    EXPECT_TRUE(released.load());
    EXPECT_FALSE(s->hasChanges());
    releaser.join();
    holder.join();

    restart();
    EXPECT_EQ(noteTitles(store()), (QStringList{"first", "second"}));
}

// A user's save that need not wait for the disk, made while the copier's
// thread holds the turn to write, waits for the turn (never postponed) and
// then does not wait for the disk: the log is not synced on its thread.
TEST_F(StoreFixture, ASaveSoonInTurnWaitsForTheCopiersWriteNotForTheDisk)
{
    const FailingVfs counting; // opened again through it: its log syncs counted
    restart();
    ObjectStore *s = store();
    ASSERT_TRUE(s);
    WalCheckpointer *copier = ObjectStoreTestAccess::checkpointer(*s);
    ASSERT_TRUE(copier);
    s->create<EntityNote>()->setTitle(QStringLiteral("first"));
    ASSERT_TRUE(s->save().ok());

    std::atomic<bool> held = false, released = false;
    std::thread holder([&] {
        std::unique_lock turn = copier->writeTurn(true);
        held = true;
        std::this_thread::sleep_for(std::chrono::milliseconds(30));
        released = true;
        turn.unlock();
    });
    while (!held)
        std::this_thread::yield();
    s->create<EntityNote>()->setTitle(QStringLiteral("second"));
    const int syncsBefore = FailingVfs::logSyncsHere();
    EXPECT_TRUE(s->save(ObjectStore::Durability::SoonInTurn).ok());
    EXPECT_TRUE(released.load()) << "it waited for the turn";
    EXPECT_FALSE(s->hasChanges());
    EXPECT_EQ(FailingVfs::logSyncsHere(), syncsBefore) << "the log synced on the saving thread";
    holder.join();
    EXPECT_TRUE(s->logSynced(true));

    restart();
    EXPECT_EQ(noteTitles(store()), (QStringList{"first", "second"}));
}

// A store-like file of its own in WAL mode, its log empty, for a copier
// made on it.
class WalCheckpointerCheck : public ::testing::Test
{
protected:
    void SetUp() override
    {
        path = dir.filePath(QStringLiteral("log.sqlite"));
        ASSERT_EQ(sqlite3_open(QFile::encodeName(path).constData(), &db), SQLITE_OK);
        ASSERT_EQ(
            sqlite3_exec(db, "PRAGMA journal_mode=WAL; CREATE TABLE t (x TEXT)", nullptr, nullptr, nullptr),
            SQLITE_OK);
        ASSERT_EQ(sqlite3_wal_checkpoint_v2(db, "main", SQLITE_CHECKPOINT_TRUNCATE, nullptr, nullptr),
                  SQLITE_OK);
    }
    void TearDown() override { sqlite3_close(db); }

    QTemporaryDir dir;
    QString path;
    sqlite3 *db = nullptr;
};

// A log the size that asks for a copy is copied once no commit came for a
// short while, not on the heels of its commit (the user's next change would
// meet the copy and the log's start-over); eight times that size is copied
// at once, whatever comes next.
TEST_F(WalCheckpointerCheck, ALargeLogIsCopiedAfterAShortQuietAndAVeryLargeOneAtOnce)
{
    {
        // Quiet moments longer than any test runs: only a copy at once comes.
        WalCheckpointer copier(db, 4, std::chrono::minutes(10), std::chrono::minutes(5));
        const auto insert = [&](int rows) {
            std::string sql = "BEGIN;";
            for (int i = 0; i < rows; ++i)
                sql += "INSERT INTO t VALUES (printf('%.3000c', 'x'));";
            sql += "COMMIT;";
            return sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr);
        };
        ASSERT_EQ(insert(6), SQLITE_OK); // some 7 pages: large, not eight times
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        EXPECT_EQ(copier.completedCopies(), 0) << "copied on the heels of its commit";
        ASSERT_EQ(insert(40), SQLITE_OK); // past 32 pages
        for (int i = 0; i < 500 && copier.completedCopies() == 0; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        EXPECT_EQ(copier.completedCopies(), 1);
    }
}

// With a quiet moment set, every commit's quiet moment brings a copy of the
// whole log, also after an earlier copy took every commit in (the copier
// then waits with no time limit, and a commit that asks no sync of the log
// wakes it).
TEST_F(WalCheckpointerCheck, EachQuietMomentCopiesTheLogNotOnlyTheFirst)
{
    WalCheckpointer copier(db, 1000, std::chrono::milliseconds(50));
    for (int round = 1; round <= 3; ++round) {
        SCOPED_TRACE("quiet moment " + std::to_string(round));
        ASSERT_EQ(sqlite3_exec(db, "INSERT INTO t VALUES ('a row')", nullptr, nullptr, nullptr), SQLITE_OK);
        for (int i = 0; i < 1500 && copier.completedCopies() < round; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        ASSERT_EQ(copier.completedCopies(), round);
    }
}

// The copier asks whether the file is still sound before each copy: a file
// damaged in place is never written into, and the copier says so.
TEST_F(WalCheckpointerCheck, AFileFoundDamagedIsNeverCopiedInto)
{
    for (const bool sound : {true, false}) {
        SCOPED_TRACE(sound ? "sound" : "damaged");
        {
            WalCheckpointer copier(db, 1);
            int asked = 0;
            copier.checkFileBeforeEachCopy([&] { return ++asked, sound; });
            const QByteArray before = fileBytes(path);
            ASSERT_EQ(sqlite3_exec(db, "INSERT INTO t VALUES ('a row')", nullptr, nullptr, nullptr),
                      SQLITE_OK);
            copier.waitUntilIdle();
            EXPECT_EQ(asked, 1);
            EXPECT_EQ(copier.completedCopies(), sound ? 1 : 0);
            EXPECT_EQ(copier.refusedDamagedFile(), !sound);
            EXPECT_EQ(fileBytes(path) == before, !sound);
        }
    }
}
