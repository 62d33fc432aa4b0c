#include "StoreFixture.h"

#include "store/DBWorker.h"
#include "store/EntityTask.h"

#include <QCryptographicHash>
#include <QFileInfo>
#include <unistd.h>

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
} // namespace

// The store file taken away under the open store, removed or replaced by
// another store: no save writes to either file, the user is told once, and
// everything held (pending changes too) can be written to a new store file
// at the path; the other file is left byte for byte as it was.
TEST_F(StoreFixture, AStoreFileRemovedOrReplacedWhileOpenIsNeverWrittenAndCanBeWrittenAnew)
{
    const struct {
        const char *name;
        bool replace;
        bool writeNew; // else the app quits
    } cases[] = {
        {"removed, then quit", false, false},
        {"removed, then written anew", false, true},
        {"replaced, then quit", true, false},
        {"replaced, then written anew", true, true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        StoreStacks::closeAll();
        QDir(FileManager::appFolderURL()).removeRecursively();
        std::vector<StoreError> told;
        StoreHooks::storeFileGone = [&](const StoreError &e) { told.push_back(e); };
        const QString path = StoreStacks::userStorePath();
        ASSERT_NE(store(), nullptr);
        for (int i = 1; i <= 5; ++i)
            store()->create<EntityTask>()->setTitle(QStringLiteral("task %1").arg(i));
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

        // An edit after the file went: the save refuses, and says so once.
        store()->create<EntityTask>()->setTitle(QStringLiteral("task 6, made after"));
        const StoreError refused = DBWorker::saveContext();
        EXPECT_EQ(refused.code, StoreError::FileGone);
        EXPECT_FALSE(DBWorker::checkStoreFile());
        EXPECT_EQ(DBWorker::saveContext().code, StoreError::FileGone);
        ASSERT_EQ(told.size(), 1u);
        EXPECT_TRUE(told[0].message.contains(c.replace ? QStringLiteral("replaced") : QStringLiteral("removed")));
        EXPECT_TRUE(store()->hasChanges());
        // Nothing at the path was made or touched, and no log of ours is left there.
        EXPECT_EQ(QFileInfo::exists(path), c.replace);
        if (c.replace)
            EXPECT_EQ(sha256(path), theirs);
        EXPECT_FALSE(QFileInfo::exists(path + QStringLiteral("-wal")));
        EXPECT_FALSE(QFileInfo::exists(path + QStringLiteral("-shm")));
        EXPECT_EQ(sha256(kept), oldBytes);

        const QStringList expected{QStringLiteral("task 1, saved in the log"), QStringLiteral("task 2"),
                                   QStringLiteral("task 3"), QStringLiteral("task 4"),
                                   QStringLiteral("task 5"), QStringLiteral("task 6, made after")};
        if (!c.writeNew) {
            StoreStacks::closeAll();
            EXPECT_EQ(sha256(kept), oldBytes);
            EXPECT_FALSE(QFileInfo::exists(path + QStringLiteral("-wal")));
            if (c.replace) {
                EXPECT_EQ(sha256(path), theirs);
                // The next launch opens the other store as it is, without our log.
                ASSERT_NE(store(), nullptr);
                EXPECT_EQ(titles(store()), QStringList{QStringLiteral("theirs")});
            } else {
                EXPECT_FALSE(QFileInfo::exists(path));
            }
            continue;
        }
        std::vector<Record *> held;
        for (EntityTask *t : store()->all<EntityTask>())
            held.push_back(t);
        QString aside;
        ASSERT_TRUE(DBWorker::writeNewStoreFile(&aside).ok());
        EXPECT_EQ(aside.isEmpty(), !c.replace);
        if (c.replace)
            EXPECT_EQ(sha256(aside), theirs);
        EXPECT_EQ(sha256(kept), oldBytes);
        // The records in memory are the same ones, now saved.
        EXPECT_FALSE(store()->hasChanges());
        EXPECT_EQ(titles(store()), expected);
        for (Record *r : held)
            EXPECT_FALSE(r->isDeleted());
        EXPECT_TRUE(DBWorker::checkStoreFile());
        // Saves go to the new file, and a relaunch finds everything there.
        store()->create<EntityTask>()->setTitle(QStringLiteral("task 7"));
        ASSERT_TRUE(DBWorker::saveContext().ok());
        StoreStacks::closeAll();
        ASSERT_NE(store(), nullptr);
        EXPECT_EQ(titles(store()), expected + QStringList{QStringLiteral("task 7")});
        EXPECT_EQ(told.size(), 1u);
    }
}

// A new store file cannot be written where another process holds the
// place: the store stays detached and keeps everything.
TEST_F(StoreFixture, ANewStoreFileIsNotWrittenOverAPlaceAnotherProcessHolds)
{
    const QString path = StoreStacks::userStorePath();
    ASSERT_NE(store(), nullptr);
    store()->create<EntityTask>()->setTitle(QStringLiteral("mine"));
    ASSERT_TRUE(DBWorker::saveContext().ok());
    // The whole folder goes, lock and all; another process then takes the place.
    ASSERT_TRUE(QDir(FileManager::appFolderURL()).removeRecursively());
    store()->create<EntityTask>()->setTitle(QStringLiteral("after"));
    EXPECT_EQ(DBWorker::saveContext().code, StoreError::FileGone);
    QDir().mkpath(QFileInfo(path).path());
    QFile lock(path + QStringLiteral(".lock"));
    ASSERT_TRUE(lock.open(QIODevice::WriteOnly));
    // A lock from another machine sharing the folder is never taken as stale.
    lock.write("4242\nquillmate\nanother-host\n");
    lock.close();
    const StoreError refused = DBWorker::writeNewStoreFile();
    EXPECT_TRUE(refused.failed());
    EXPECT_TRUE(store()->isDetached());
    EXPECT_TRUE(store()->hasChanges());
    EXPECT_FALSE(QFileInfo::exists(path));
    // The place free again: everything is written.
    ASSERT_TRUE(QFile::remove(path + QStringLiteral(".lock")));
    ASSERT_TRUE(DBWorker::writeNewStoreFile().ok());
    StoreStacks::closeAll();
    ASSERT_NE(store(), nullptr);
    EXPECT_EQ(titles(store()), (QStringList{QStringLiteral("after"), QStringLiteral("mine")}));
}
