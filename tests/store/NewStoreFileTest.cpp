// Another program puts a file at the store's path while the app runs (a
// backup restored by mv, rsync or tar renamed over it, or by cp -a written
// over it in place): nothing is ever written into that file, everything the
// app acknowledged goes to a new store file at once (whole under a name of
// its own before anything at the path moves), the other file is kept beside
// it byte for byte, and a launch finishes what a road cut short left.
#include "StoreFixture.h"

#include "platform/objectstore/NewStoreFile.h"
#include "platform/objectstore/ObjectStoreTestAccess.h"
#include "platform/objectstore/WalCheckpointer.h"
#include "store/DBWorker.h"
#include "store/EntityTask.h"
#include "support/FailingVfs.h"

#include <QDirIterator>
#include <QFileInfo>
#include <QTest>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace new_store_file_test
{

namespace
{
QStringList titles(const ObjectStore &store)
{
    QStringList out;
    for (EntityTask *t : store.all<EntityTask>())
        out << t->title();
    out.sort();
    return out;
}

// A closed store file of our kind at `path` holding tasks of these titles.
bool makeStore(const QString &path, const QStringList &tasks)
{
    ObjectStore other(StoreSchema::schema());
    if (other.open(path).failed())
        return false;
    for (const QString &title : tasks)
        other.create<EntityTask>()->setTitle(title);
    if (other.save().failed())
        return false;
    other.close();
    return true;
}

bool writeFile(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    return f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(bytes) == bytes.size() && f.flush();
}

// Bytes over the file where it is (the same inode), with a time of last
// change a minute before its own (cp -a keeping its source's times).
bool writeInPlaceOlder(const QString &path, const QByteArray &bytes)
{
    struct stat st {
    };
    if (::stat(QFile::encodeName(path).constData(), &st) != 0)
        return false;
    QFile f(path);
    if (!f.open(QIODevice::ReadWrite | QIODevice::Truncate) || f.write(bytes) != bytes.size() || !f.flush())
        return false;
    f.close();
    timespec older = st.st_mtim;
    older.tv_sec -= 60;
    const timespec times[2] = {older, older};
    return ::utimensat(AT_FDCWD, QFile::encodeName(path).constData(), times, 0) == 0;
}

// The files beside the store whose names start with the store's and `infix`.
QStringList beside(const QString &path, const QString &infix)
{
    QStringList out;
    QDirIterator it(QFileInfo(path).path(), {QFileInfo(path).fileName() + infix + QLatin1Char('*')},
                    QDir::Files | QDir::Hidden);
    while (it.hasNext())
        out << it.next();
    out.sort();
    return out;
}

// Aside sets by their file (no log or index).
QStringList keptFiles(const QString &path, const QString &infix)
{
    QStringList out;
    for (const QString &f : beside(path, infix))
        if (!f.endsWith(QLatin1String("-wal")) && !f.endsWith(QLatin1String("-shm")))
            out << f;
    return out;
}

enum class Put { RenamedOver, WrittenInPlace };
} // namespace

// A backup put at the path in the first moments after the run's first save,
// before the log was ever copied into the file: renamed over it (mv, rsync,
// tar) or written over it in place (cp -a). The copy of the log that falls
// due then writes nothing into it; the app's check writes every record it
// acknowledged to a new store file at once, keeps the backup beside it byte
// for byte, and says so.
TEST_F(StoreFixture, AFilePutAtThePathBeforeTheRunsFirstCopyIsNeverWrittenAndTheRecordsGoToANewFile)
{
    const struct {
        const char *name;
        Put put;
        const char *keptAs;
    } cases[] = {
        {"renamed over it (mv, rsync, tar)", Put::RenamedOver, ".replaced-"},
        {"written over it in place (cp -a)", Put::WrittenInPlace, ".damaged-"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        StoreStacks::closeAll();
        QDir(FileManager::appFolderURL()).removeRecursively();
        QStringList told;
        StoreHooks::storeWrittenAnew = [&](const QString &message) { told << message; };
        std::vector<StoreError> gone;
        StoreHooks::storeFileGone = [&](const StoreError &e) { gone.push_back(e); };
        const QString path = StoreStacks::userStorePath();
        ASSERT_NE(store(), nullptr);
        // The backup: another store of ours, taken some time ago.
        const QString backup = FileManager::appFolderURL() + QStringLiteral("/backup.sqlite");
        ASSERT_TRUE(makeStore(backup, {QStringLiteral("in the backup")}));
        const QByteArray theirs = fileBytes(backup);

        store()->create<EntityTask>()->setTitle(QStringLiteral("A1"));
        ASSERT_TRUE(DBWorker::saveContext().ok());
        WalCheckpointer *copier = ObjectStoreTestAccess::checkpointer(*store());
        ASSERT_NE(copier, nullptr);
        ASSERT_EQ(copier->completedCopies(), 0);
        if (c.put == Put::RenamedOver)
            ASSERT_EQ(::rename(QFile::encodeName(backup).constData(), QFile::encodeName(path).constData()),
                      0);
        else
            ASSERT_TRUE(writeInPlaceOlder(path, theirs));

        // The copy asked at once, and the one due after the quiet moment.
        EXPECT_FALSE(copier->copyAllNow());
        QTest::qWait(3000);
        EXPECT_EQ(fileBytes(path), theirs);

        // As at the app's activation.
        EXPECT_TRUE(DBWorker::checkStoreFile());
        EXPECT_TRUE(gone.empty());
        const QStringList kept = keptFiles(path, QString::fromLatin1(c.keptAs));
        ASSERT_EQ(kept.size(), 1) << qPrintable(beside(path, QString()).join(QLatin1Char(' ')));
        EXPECT_EQ(fileBytes(kept[0]), theirs);
        ASSERT_EQ(told.size(), 1);
        EXPECT_TRUE(told[0].contains(QDir::toNativeSeparators(kept[0]))) << qPrintable(told[0]);
        EXPECT_TRUE(told[0].contains(QStringLiteral("written to a new store file at once")))
            << qPrintable(told[0]);
        // Nothing of the road is left beside the store.
        EXPECT_TRUE(beside(path, QStringLiteral(".writing")).isEmpty());
        EXPECT_EQ(titles(*store()), QStringList{QStringLiteral("A1")});

        store()->create<EntityTask>()->setTitle(QStringLiteral("A2"));
        ASSERT_TRUE(DBWorker::saveContext().ok());
        restart();
        ASSERT_NE(store(), nullptr);
        EXPECT_EQ(titles(*store()), (QStringList{QStringLiteral("A1"), QStringLiteral("A2")}));
        EXPECT_EQ(fileBytes(kept[0]), theirs);
        StoreHooks::reset();
    }
}

// The store file renamed over after a few saves: the save that finds it
// writes every record, its own changes too, to a new store file before it
// returns; nothing is left in memory only, and the user is told once.
TEST_F(StoreFixture, TheSaveThatFindsTheStoreFileReplacedWritesEverythingToANewFile)
{
    QStringList told;
    StoreHooks::storeWrittenAnew = [&](const QString &message) { told << message; };
    const QString path = StoreStacks::userStorePath();
    ASSERT_NE(store(), nullptr);
    for (const char *title : {"a", "b"}) {
        store()->create<EntityTask>()->setTitle(QString::fromLatin1(title));
        ASSERT_TRUE(DBWorker::saveContext().ok());
    }
    const QString other = FileManager::appFolderURL() + QStringLiteral("/other.sqlite");
    ASSERT_TRUE(makeStore(other, {QStringLiteral("theirs")}));
    const QByteArray theirs = fileBytes(other);
    ASSERT_EQ(::rename(QFile::encodeName(other).constData(), QFile::encodeName(path).constData()), 0);

    store()->create<EntityTask>()->setTitle(QStringLiteral("c"));
    ASSERT_TRUE(DBWorker::saveContext().ok());
    EXPECT_FALSE(store()->hasChanges());
    EXPECT_FALSE(store()->isDetached());
    ASSERT_EQ(told.size(), 1);
    const QStringList kept = keptFiles(path, QStringLiteral(".replaced-"));
    ASSERT_EQ(kept.size(), 1);
    EXPECT_EQ(fileBytes(kept[0]), theirs);

    // What a kill leaves now: the new file at the path holds every save.
    ObjectStore reopened(StoreSchema::schema());
    StoreStacks::closeAll();
    ASSERT_TRUE(reopened.open(path).ok());
    EXPECT_EQ(titles(reopened), (QStringList{QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c")}));
    EXPECT_EQ(fileBytes(kept[0]), theirs);
}

// The new store file cannot be written or opened for a moment (the disk
// refuses the open, no room for its log or index): the store stays open on
// its own connection, keeps everything and is told; the next save writes
// it all once the disk is fine again, and the other file is kept once.
TEST_F(StoreFixture, ANewStoreFileThatFailsForAMomentIsTriedAgainAndLosesNothing)
{
    const struct {
        const char *name;
        std::function<void()> fail;
    } cases[] = {
        {"one open refused", [] { FailingVfs::failOpens(1); }},
        {"two opens refused", [] { FailingVfs::failOpens(2); }},
        {"every open refused", [] { FailingVfs::failOpens(1000); }},
        {"the disk full", [] { FailingVfs::setFailure(FailingVfs::DiskFull); }},
        {"the log's index cannot grow", [] { FailingVfs::setFailure(FailingVfs::IndexFull); }},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        StoreStacks::closeAll();
        QDir(FileManager::appFolderURL()).removeRecursively();
        FailingVfs vfs;
        QStringList told;
        StoreHooks::storeWrittenAnew = [&](const QString &message) { told << message; };
        std::vector<StoreError> gone;
        StoreHooks::storeFileGone = [&](const StoreError &e) { gone.push_back(e); };
        const QString path = StoreStacks::userStorePath();
        ASSERT_NE(store(), nullptr);
        store()->create<EntityTask>()->setTitle(QStringLiteral("before"));
        ASSERT_TRUE(DBWorker::saveContext().ok());
        const QString other = FileManager::appFolderURL() + QStringLiteral("/other.sqlite");
        ASSERT_TRUE(makeStore(other, {QStringLiteral("theirs")}));
        const QByteArray theirs = fileBytes(other);
        ASSERT_EQ(::rename(QFile::encodeName(other).constData(), QFile::encodeName(path).constData()), 0);

        c.fail();
        store()->create<EntityTask>()->setTitle(QStringLiteral("typed during"));
        const StoreError during = DBWorker::saveContext();
        FailingVfs::setFailure(FailingVfs::None);
        FailingVfs::failOpens(0);
        EXPECT_TRUE(store()->isOpen());
        if (during.failed()) {
            EXPECT_EQ(gone.size(), store()->isDetached() ? 1u : 0u) << qPrintable(during.message);
            EXPECT_TRUE(store()->hasChanges());
        }
        store()->create<EntityTask>()->setTitle(QStringLiteral("typed after"));
        ASSERT_TRUE(DBWorker::saveContext().ok());
        EXPECT_FALSE(store()->isDetached());
        EXPECT_EQ(told.size(), 1);
        const QStringList kept = keptFiles(path, QStringLiteral(".replaced-"));
        ASSERT_EQ(kept.size(), 1) << qPrintable(beside(path, QString()).join(QLatin1Char(' ')));
        EXPECT_EQ(fileBytes(kept[0]), theirs);
        EXPECT_TRUE(beside(path, QStringLiteral(".writing")).isEmpty());
        restart();
        ASSERT_NE(store(), nullptr);
        EXPECT_EQ(titles(*store()), (QStringList{QStringLiteral("before"), QStringLiteral("typed after"),
                                                 QStringLiteral("typed during")}));
        StoreStacks::closeAll();
        StoreHooks::reset();
    }
}

// The disk full when the store file is replaced: the new store file cannot
// be written, and everything lives only in memory. With the app idle after
// (no save, no activation), room coming back has it all written to a new
// store file within moments, kept changes with it, the other file kept
// byte for byte: whether changes already waited for room when the file
// went, or the disk filled only as the new file was written, with a change
// waiting or none (everything saved lives only in memory all the same).
TEST_F(StoreFixture, ANewStoreFileTheFullDiskRefusedIsWrittenOnItsOwnOnceThereIsRoom)
{
    enum class When { KeptBefore, FullForTheNewFile, NothingWaiting };
    for (const When when : {When::KeptBefore, When::FullForTheNewFile, When::NothingWaiting}) {
        const bool keptBefore = when == When::KeptBefore;
        SCOPED_TRACE(keptBefore                        ? "changes kept for room when the file went"
                     : when == When::FullForTheNewFile ? "the disk full for the new file"
                                                       : "the disk full for the new file, no change waiting");
        StoreStacks::closeAll();
        QDir(FileManager::appFolderURL()).removeRecursively();
        FailingVfs vfs;
        QStringList told;
        StoreHooks::storeWrittenAnew = [&](const QString &message) { told << message; };
        const QString path = StoreStacks::userStorePath();
        ObjectStore *s = store();
        ASSERT_NE(s, nullptr);
        s->create<EntityTask>()->setTitle(QStringLiteral("before"));
        ASSERT_TRUE(DBWorker::saveContext().ok());
        const QString other = FileManager::appFolderURL() + QStringLiteral("/other.sqlite");
        ASSERT_TRUE(makeStore(other, {QStringLiteral("theirs")}));
        const QByteArray theirs = fileBytes(other);

        if (keptBefore) {
            FailingVfs::setFailure(FailingVfs::DiskFull);
            s->create<EntityTask>()->setTitle(QStringLiteral("kept"));
            EXPECT_EQ(DBWorker::saveContext().code, StoreError::DiskFull);
            ASSERT_EQ(::rename(QFile::encodeName(other).constData(), QFile::encodeName(path).constData()), 0);
            // The retry of the kept changes finds the file gone, and the road fails.
            ASSERT_TRUE(QTest::qWaitFor([&] { return s->isDetached(); }, 60000));
        } else {
            ASSERT_EQ(::rename(QFile::encodeName(other).constData(), QFile::encodeName(path).constData()), 0);
            FailingVfs::setFailure(FailingVfs::DiskFull);
            if (when == When::FullForTheNewFile)
                s->create<EntityTask>()->setTitle(QStringLiteral("kept"));
            // As the app's idle check of the store file.
            EXPECT_FALSE(DBWorker::checkStoreFile());
            EXPECT_TRUE(s->isDetached());
        }
        // Tried again while the disk is full: nothing of it goes into their file.
        const int refused = FailingVfs::refusedWrites();
        EXPECT_TRUE(QTest::qWaitFor([&] { return FailingVfs::refusedWrites() > refused; }, 60000));
        EXPECT_EQ(fileBytes(path), theirs);
        EXPECT_TRUE(told.isEmpty());

        FailingVfs::setFailure(FailingVfs::None);
        EXPECT_TRUE(QTest::qWaitFor([&] { return !s->isDetached() && !s->hasChanges(); }, 60000));
        EXPECT_EQ(told.size(), 1);
        const QStringList kept = keptFiles(path, QStringLiteral(".replaced-"));
        ASSERT_EQ(kept.size(), 1) << qPrintable(beside(path, QString()).join(QLatin1Char(' ')));
        EXPECT_EQ(fileBytes(kept[0]), theirs);
        EXPECT_TRUE(beside(path, QStringLiteral(".writing")).isEmpty());
        restart();
        ASSERT_NE(store(), nullptr);
        const QStringList expected = when == When::NothingWaiting
                                         ? QStringList{QStringLiteral("before")}
                                         : QStringList{QStringLiteral("before"), QStringLiteral("kept")};
        EXPECT_EQ(titles(*store()), expected);
        StoreStacks::closeAll();
        StoreHooks::reset();
    }
}

// The road fails at its last rename (the new file whole, the other file
// already kept by a link): the next try keeps the other file under the one
// name taken before, not a second one beside it.
TEST_F(StoreFixture, ANewStoreFileTriedAgainKeepsTheOtherFileUnderOneName)
{
    StoreStacks::closeAll();
    QDir(FileManager::appFolderURL()).removeRecursively();
    const QString path = StoreStacks::userStorePath();
    ObjectStore *s = store();
    ASSERT_NE(s, nullptr);
    s->create<EntityTask>()->setTitle(QStringLiteral("mine"));
    ASSERT_TRUE(DBWorker::saveContext().ok());
    const QString other = FileManager::appFolderURL() + QStringLiteral("/other.sqlite");
    ASSERT_TRUE(makeStore(other, {QStringLiteral("theirs")}));
    const QByteArray theirs = fileBytes(other);
    ASSERT_EQ(::rename(QFile::encodeName(other).constData(), QFile::encodeName(path).constData()), 0);

    // The first try's new file taken away just before it is put in place.
    bool failedOnce = false;
    NewStoreFile::stepHook() = [&](NewStoreFile::Step step) {
        if (step == NewStoreFile::Step::PutInPlace && !std::exchange(failedOnce, true))
            QFile::remove(path + QStringLiteral(".writing"));
    };
    EXPECT_FALSE(DBWorker::checkStoreFile());
    EXPECT_TRUE(failedOnce);
    EXPECT_EQ(fileBytes(path), theirs);
    EXPECT_TRUE(DBWorker::checkStoreFile());
    NewStoreFile::stepHook() = nullptr;

    const QStringList kept = keptFiles(path, QStringLiteral(".replaced-"));
    ASSERT_EQ(kept.size(), 1) << qPrintable(kept.join(QLatin1Char(' ')));
    EXPECT_EQ(fileBytes(kept[0]), theirs);
    restart();
    ASSERT_NE(store(), nullptr);
    EXPECT_EQ(titles(*store()), QStringList{QStringLiteral("mine")});
    StoreStacks::closeAll();
    StoreHooks::reset();
}

// What a road cut short leaves, found at launch: a whole new file is put in
// place (the file that stood there kept), a store kept aside comes back
// where none is left, an unfinished new file goes; each is told, none
// starts an empty store while a whole store file lies beside it.
TEST_F(StoreFixture, ALaunchFinishesANewStoreFilesRoadCutShort)
{
    const QStringList ours{QStringLiteral("mine 1"), QStringLiteral("mine 2")};
    const QStringList theirs{QStringLiteral("theirs")};
    const struct {
        const char *name;
        bool otherAtPath;    // the other file still at the path
        bool otherLinked;    // and kept by a link already
        bool otherMoved;     // moved aside (no link): no store at the path
        const char *newFile; // "whole", "unfinished" or ""
        QStringList opens;
    } cases[] = {
        {"a whole new file beside the other file", true, false, false, "whole", ours},
        {"a whole new file, the other file linked aside", true, true, false, "whole", ours},
        {"a whole new file, the other file moved aside", false, false, true, "whole", ours},
        {"no store, the other file moved aside", false, false, true, "", theirs},
        {"an unfinished new file beside the other file", true, false, false, "unfinished", theirs},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        StoreStacks::closeAll();
        const QString folder = FileManager::appFolderURL();
        QDir(folder).removeRecursively();
        ASSERT_TRUE(QDir().mkpath(folder));
        const QString path = StoreStacks::userStorePath();
        const QString scratch = folder + QStringLiteral("/scratch.sqlite");
        ASSERT_TRUE(makeStore(scratch, ours));
        const QByteArray mine = fileBytes(scratch);
        ASSERT_TRUE(QFile::remove(scratch));
        ASSERT_TRUE(makeStore(scratch, theirs));
        const QByteArray other = fileBytes(scratch);
        const QString aside = path + QStringLiteral(".replaced-20261201-101010-123");
        ASSERT_TRUE(QFile::rename(scratch, c.otherMoved ? aside : path));
        if (c.otherLinked) {
            ASSERT_EQ(::link(QFile::encodeName(path).constData(), QFile::encodeName(aside).constData()), 0);
        }
        if (QLatin1String(c.newFile) == QLatin1String("whole")) {
            ASSERT_TRUE(writeFile(path + QStringLiteral(".writing"), mine));
        }
        if (QLatin1String(c.newFile) == QLatin1String("unfinished")) {
            ASSERT_TRUE(writeFile(path + QStringLiteral(".writing-new"), mine.left(mine.size() / 2)));
        }

        ObjectStore launched(StoreSchema::schema());
        ASSERT_TRUE(launched.open(path).ok());
        EXPECT_EQ(titles(launched), c.opens);
        EXPECT_FALSE(launched.finishedAtOpen().isEmpty());
        EXPECT_TRUE(launched.setAsideAtOpen().isEmpty()) << qPrintable(launched.setAsideAtOpen());
        EXPECT_TRUE(beside(path, QStringLiteral(".writing")).isEmpty());
        launched.close();
        // The other file is the store now, or kept aside byte for byte.
        if (c.otherAtPath && c.opens == theirs)
            continue;
        const QStringList kept = keptFiles(path, QStringLiteral(".replaced-"));
        ASSERT_EQ(kept.size(), 1);
        EXPECT_EQ(fileBytes(kept[0]), other);
        // Told once: the next launch finds nothing more.
        ObjectStore again(StoreSchema::schema());
        ASSERT_TRUE(again.open(path).ok());
        EXPECT_TRUE(again.finishedAtOpen().isEmpty());
        EXPECT_EQ(titles(again), c.opens);
    }
}

} // namespace new_store_file_test
