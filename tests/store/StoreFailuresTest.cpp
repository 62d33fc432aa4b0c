// Failures of the store's file the user must be told of: the right cause,
// nothing written, nothing created, and nothing lost.
#include "StoreFixture.h"
#include "support/FailingVfs.h"

#include "store/DBWorker.h"
#include "store/EntityNote.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDirIterator>
#include <QLockFile>
#include <QSysInfo>
#include <QTest>
#include <sqlite3.h>
#include <sys/mount.h>
#include <sys/wait.h>
#include <unistd.h>

namespace store_failures_test
{

namespace
{
// Every file of a folder with the sha256 of its bytes.
// (Without the shared-memory index, -shm, when asked: SQLite keeps it in
// mapped memory and it holds no data.)
QMap<QString, QByteArray> folderState(const QString &folder, bool withIndex = true)
{
    QMap<QString, QByteArray> out;
    QDirIterator it(folder, QDir::Files | QDir::Hidden | QDir::System);
    while (it.hasNext()) {
        const QString path = it.next();
        if (!withIndex && path.endsWith(QLatin1String("-shm")))
            continue;
        out.insert(QFileInfo(path).fileName(),
                   QCryptographicHash::hash(fileBytes(path), QCryptographicHash::Sha256).toHex());
    }
    return out;
}

// A store with one saved note, closed again.
QString savedStore(const QString &folder)
{
    QDir().mkpath(folder);
    const QString path = folder + QStringLiteral("/Model0.sqlite");
    ObjectStore s(StoreSchema::schema());
    EXPECT_TRUE((s.open(path)).ok());
    s.create<EntityNote>()->setTitle(QStringLiteral("kept"));
    EXPECT_TRUE((s.save()).ok());
    return path;
}
// The notes' titles of the store at path, opened anew, sorted.
QStringList noteTitlesIn(const QString &path)
{
    ObjectStore s(StoreSchema::schema());
    EXPECT_TRUE((s.open(path)).ok());
    QStringList titles;
    for (EntityNote *n : s.all<EntityNote>())
        titles << n->title();
    titles.sort();
    return titles;
}
} // namespace

class StoreFailuresTest : public StoreFixture
{
protected:
    void TearDown() override
    {
        for (const QString &p : restore)
            QFile::setPermissions(p,
                                  QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        StoreFixture::TearDown();
    }
    QStringList restore; // paths made read-only by a case
};

// Each cause that keeps a store from opening has its own message; only a real
// second process is "in use"; the store's files stay byte for byte as they
// were and nothing is created beside them.
TEST_F(StoreFailuresTest, OpenFailuresNameTheirCauseAndTouchNothing)
{
    std::unique_ptr<QLockFile> holder; // the other process's lock
    const struct {
        const char *name;
        std::function<void(const QString &path)> cause;
        StoreError::Code code;
        const char *message;
    } cases[] = {
        {"read-only store file",
         [&](const QString &path) {
             QFile::setPermissions(path, QFileDevice::ReadOwner);
             restore << path;
         },
         StoreError::ReadOnly, "The store file “%1” cannot be written"},
        {"read-only store folder",
         [&](const QString &path) {
             const QString folder = QFileInfo(path).absolutePath();
             QFile::setPermissions(folder, QFileDevice::ReadOwner | QFileDevice::ExeOwner);
             restore << folder;
         },
         StoreError::ReadOnly, "The folder “%2” of the store cannot be written"},
        {"held by another process",
         [&](const QString &path) {
             holder = std::make_unique<QLockFile>(path + QStringLiteral(".lock"));
             ASSERT_TRUE(holder->tryLock(0));
         },
         StoreError::Locked, "in use by another Quillmate process"},
        {"not a store",
         [](const QString &path) {
             QFile f(path);
             f.open(QIODevice::WriteOnly | QIODevice::Truncate);
             f.write(QByteArray(4096, 'x'));
         },
         StoreError::Corrupt, "is damaged or is not a Quillmate store"},
        {"another program's database",
         [](const QString &path) {
             for (const char *ending : {"", "-wal", "-shm"})
                 QFile::remove(path + QLatin1String(ending));
             sqlite3 *db = nullptr;
             ASSERT_EQ(sqlite3_open(QFile::encodeName(path).constData(), &db), SQLITE_OK);
             EXPECT_EQ(sqlite3_exec(db, "CREATE TABLE notes (text)", nullptr, nullptr, nullptr), SQLITE_OK);
             sqlite3_close(db);
         },
         StoreError::Corrupt, "is damaged or is not a Quillmate store"},
    };
    int run = 0;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const QString folder = FileManager::appFolderURL() + QStringLiteral("/case%1").arg(++run);
        const QString path = savedStore(folder);
        c.cause(path);
        const auto before = folderState(folder);

        ObjectStore s(StoreSchema::schema());
        const StoreError err = s.open(path);
        EXPECT_EQ(err.code, c.code) << err.message.toStdString();
        const QString expected = QString::fromUtf8(c.message)
                                     .replace(QStringLiteral("%1"), QDir::toNativeSeparators(path))
                                     .replace(QStringLiteral("%2"), QDir::toNativeSeparators(folder));
        EXPECT_TRUE(err.message.contains(expected)) << err.message.toStdString();
        EXPECT_FALSE(s.isOpen());
        EXPECT_EQ(folderState(folder), before);
        holder.reset();
    }
}

// A lock left by a process that is gone (killed) is taken at once, whatever
// the age of the guard `.rmlock` a removal killed half-way left beside it;
// a guard a live process holds while it removes the lock is left alone.
TEST_F(StoreFailuresTest, ALockWhoseProcessIsGoneIsTakenAtOnceWhateverItsLeftoverGuard)
{
    // A process id that no process has any more.
    const pid_t child = ::fork();
    if (child == 0)
        ::_exit(0);
    ASSERT_GT(child, 0);
    ASSERT_EQ(::waitpid(child, nullptr, 0), child);
    std::unique_ptr<QLockFile> remover; // a live removal under way
    const struct {
        const char *name;
        std::function<void(const QString &guard)> leave;
        bool opens;
    } cases[] = {
        {"an empty guard, just made", [](const QString &guard) { QFile(guard).open(QIODevice::WriteOnly); },
         true},
        {"a guard naming the gone process",
         [&](const QString &guard) {
             QFile f(guard);
             f.open(QIODevice::WriteOnly);
             f.write(QByteArray::number(child) + "\nquillmate\n" + QSysInfo::machineHostName().toUtf8() +
                     '\n');
         },
         true},
        {"a guard held by a live remover",
         [&](const QString &guard) {
             remover = std::make_unique<QLockFile>(guard);
             ASSERT_TRUE(remover->tryLock(0));
         },
         false},
    };
    int run = 0;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const QString folder = FileManager::appFolderURL() + QStringLiteral("/crashed%1").arg(++run);
        const QString path = savedStore(folder);
        const QString lock = path + QStringLiteral(".lock");
        {
            QFile f(lock);
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
            f.write(QByteArray::number(child) + "\nquillmate\n" + QSysInfo::machineHostName().toUtf8() +
                    '\n');
        }
        c.leave(lock + QStringLiteral(".rmlock"));
        ASSERT_TRUE(QFileInfo::exists(lock + QStringLiteral(".rmlock")));

        ObjectStore s(StoreSchema::schema());
        const StoreError err = s.open(path);
        if (c.opens) {
            EXPECT_TRUE(err.ok()) << err.message.toStdString();
            ASSERT_EQ(s.all<EntityNote>().size(), 1u);
            EXPECT_FALSE(QFileInfo::exists(lock + QStringLiteral(".rmlock")));
            qint64 pid = 0;
            QString host, app;
            ASSERT_TRUE(QLockFile(lock).getLockInfo(&pid, &host, &app));
            EXPECT_EQ(pid, QCoreApplication::applicationPid());
        } else {
            EXPECT_EQ(err.code, StoreError::Locked) << err.message.toStdString();
            EXPECT_TRUE(QFileInfo::exists(lock + QStringLiteral(".rmlock")));
        }
        remover.reset();
    }
}

// A lock file that cannot be created on a full disk is "the disk is full",
// not "in use". Needs a small file system of its own (skipped where this
// process may not mount one).
TEST_F(StoreFailuresTest, FullDiskAtOpenIsToldAsSuch)
{
    const QString folder = FileManager::appFolderURL() + QStringLiteral("/small");
    QDir().mkpath(folder);
    if (::mount("tmpfs", QFile::encodeName(folder).constData(), "tmpfs", 0, "size=1m") != 0)
        GTEST_SKIP() << "no small file system can be mounted here";
    struct Unmount {
        QByteArray at;
        ~Unmount() { ::umount2(at.constData(), MNT_DETACH); }
    } unmount{QFile::encodeName(folder)};
    const QString path = savedStore(folder);
    {
        QFile filler(folder + QStringLiteral("/filler"));
        ASSERT_TRUE(filler.open(QIODevice::WriteOnly));
        const QByteArray block(4096, 'f');
        while (filler.write(block) == block.size() && filler.flush()) {
        }
    }
    const auto before = folderState(folder);
    ObjectStore s(StoreSchema::schema());
    const StoreError err = s.open(path);
    EXPECT_EQ(err.code, StoreError::DiskFull) << err.message.toStdString();
    EXPECT_TRUE(err.message.contains(QStringLiteral("is full"))) << err.message.toStdString();
    EXPECT_EQ(folderState(folder), before);
}

// While the disk is full or the store file cannot be written, saves fail with
// the cause and the system's reason; the file keeps its bytes, the changes
// stay pending, and the first save that can write writes them all.
TEST_F(StoreFailuresTest, SavesFailingMidSessionKeepTheChangesForTheNextSave)
{
    const struct {
        const char *name;
        FailingVfs::Failure failure;
        StoreError::Code code;
        const char *cause, *reason;
    } cases[] = {
        {"disk full", FailingVfs::DiskFull, StoreError::DiskFull, "The disk is full",
         "No space left on device"},
        {"read-only", FailingVfs::ReadOnly, StoreError::ReadOnly, "The store file cannot be written",
         "Read-only file system"},
    };
    int run = 0;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        FailingVfs vfs;
        const QString folder = FileManager::appFolderURL() + QStringLiteral("/session%1").arg(++run);
        const QString path = savedStore(folder);
        ObjectStore s(StoreSchema::schema());
        ASSERT_TRUE((s.open(path)).ok());
        auto *note = s.create<EntityNote>();
        note->setTitle(QStringLiteral("first"));
        ASSERT_TRUE((s.save()).ok());

        FailingVfs::setFailure(c.failure);
        const auto before = folderState(folder, false);
        note->setTitle(QStringLiteral("changed while failing"));
        s.create<EntityNote>()->setTitle(QStringLiteral("new while failing"));
        for (int attempt = 0; attempt < 3; ++attempt) {
            const StoreError err = s.save();
            EXPECT_EQ(err.code, c.code);
            EXPECT_TRUE(err.message.startsWith(QString::fromUtf8(c.cause))) << err.message.toStdString();
            EXPECT_TRUE(err.message.contains(QString::fromUtf8(c.reason))) << err.message.toStdString();
            EXPECT_TRUE(s.hasChanges());
        }
        EXPECT_GT(FailingVfs::refusedWrites(), 0);
        EXPECT_EQ(folderState(folder, false), before);

        FailingVfs::setFailure(FailingVfs::None);
        EXPECT_TRUE((s.save()).ok());
        EXPECT_FALSE(s.hasChanges());
        s.close();
        ASSERT_TRUE((s.open(path)).ok());
        QStringList titles;
        for (EntityNote *n : s.all<EntityNote>())
            titles << n->title();
        titles.sort();
        EXPECT_EQ(titles, (QStringList{"changed while failing", "kept", "new while failing"}));
    }
}

// The app's saves refused for want of room (or of write access) keep the
// changes and are told once: "… will be saved as soon as there is room".
// The changes are then saved again on their own while they wait, told no
// more, and once the disk has room they are written (and synced) within a
// few seconds with no step of the user's, the app idle; the next launch
// opens every one of them.
TEST_F(StoreFailuresTest, ChangesKeptForWantOfRoomAreSavedOnTheirOwnOnceThereIsRoom)
{
    const struct {
        const char *name;
        FailingVfs::Failure failure;
        StoreError::Code code;
    } cases[] = {
        {"disk full", FailingVfs::DiskFull, StoreError::DiskFull},
        {"read-only", FailingVfs::ReadOnly, StoreError::ReadOnly},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        FailingVfs vfs;
        restart();
        QDir(FileManager::appFolderURL()).removeRecursively();
        ObjectStore *s = store(); // opened through the failing layer
        ASSERT_NE(s, nullptr);
        const QString path = s->path();
        std::vector<StoreError> told;
        StoreHooks::saveFailed = [&told](const StoreError &e) { told.push_back(e); };
        QStringList titles{QStringLiteral("before")};
        s->create<EntityNote>()->setTitle(titles.last());
        ASSERT_TRUE(DBWorker::saveContext().ok());

        FailingVfs::setFailure(c.failure);
        for (int i = 0; i < 3; ++i) {
            titles << QStringLiteral("kept %1").arg(i);
            s->create<EntityNote>()->setTitle(titles.last());
            EXPECT_EQ(DBWorker::saveContext().code, c.code);
        }
        ASSERT_EQ(told.size(), 1u);
        EXPECT_TRUE(told.front().message.contains(QStringLiteral("will be saved as soon as")))
            << told.front().message.toStdString();
        // Tried again on their own while the disk still refuses them.
        const int refused = FailingVfs::refusedWrites();
        EXPECT_TRUE(QTest::qWaitFor([&] { return FailingVfs::refusedWrites() > refused; }, 60000));
        EXPECT_TRUE(s->hasChanges());

        // Room again: nothing more is asked of the user.
        FailingVfs::setFailure(FailingVfs::None);
        EXPECT_TRUE(QTest::qWaitFor([&] { return !s->hasChanges(); }, 60000));
        EXPECT_TRUE(s->logSynced());
        EXPECT_EQ(told.size(), 1u) << "a retry was told again";
        StoreHooks::saveFailed = nullptr;

        restart();
        titles.sort();
        EXPECT_EQ(noteTitlesIn(path), titles);
        StoreStacks::closeAll();
    }
}

// The first commits of a log note the history it goes on from (the
// store's own commit at open) and begin its own (the first save into it).
// Either refused by a full disk: told, nothing of it written, the next try
// writes it; the store then opens whole, from the file closed as from the
// file with its log beside it as a crash leaves them.
TEST_F(StoreFailuresTest, AFullDiskAtTheFirstCommitsOfALogLeavesAStoreTheNextLaunchOpens)
{
    for (const bool atOpen : {true, false}) {
        SCOPED_TRACE(atOpen ? "the store's own commit at open" : "the first save into the log");
        FailingVfs vfs;
        const QString folder = FileManager::appFolderURL() + QStringLiteral("/firstcommits%1").arg(atOpen);
        const QString path = savedStore(folder);
        const QString crashed = folder + QStringLiteral("/crashed");
        QDir().mkpath(crashed);
        {
            ObjectStore s(StoreSchema::schema());
            if (atOpen) {
                FailingVfs::setFailure(FailingVfs::DiskFull);
                const StoreError opened = s.open(path);
                FailingVfs::setFailure(FailingVfs::None);
                if (opened.failed()) {
                    EXPECT_EQ(opened.code, StoreError::DiskFull) << opened.message.toStdString();
                    ASSERT_TRUE(s.open(path).ok());
                }
            } else {
                ASSERT_TRUE(s.open(path).ok());
                FailingVfs::setFailure(FailingVfs::DiskFull);
            }
            s.create<EntityNote>()->setTitle(QStringLiteral("first in the log"));
            if (!atOpen) {
                EXPECT_EQ(s.save().code, StoreError::DiskFull);
                FailingVfs::setFailure(FailingVfs::None);
            }
            ASSERT_TRUE(s.save().ok());
            // The file and its log as a crash now leaves them.
            for (const char *ending : {"", "-wal"})
                ASSERT_TRUE(QFile::copy(path + QLatin1String(ending),
                                        crashed + QStringLiteral("/Model0.sqlite") + QLatin1String(ending)));
        }
        const QStringList titles{QStringLiteral("first in the log"), QStringLiteral("kept")};
        EXPECT_EQ(noteTitlesIn(crashed + QStringLiteral("/Model0.sqlite")), titles);
        EXPECT_EQ(noteTitlesIn(path), titles);
    }
}

// A save that waits for the disk (a user's) has the log synced before it
// returns, on its own thread; a Soon save (the calendar pass's) does not,
// and the log is synced right after on the store's thread. Either way
// nothing is lost across a close and reopen.
TEST_F(StoreFailuresTest, EachSaveIsSyncedOnTheThreadItsDurabilityNames)
{
    const struct {
        const char *name;
        ObjectStore::Durability durability;
        bool syncedBeforeReturning;
    } cases[] = {
        {"now", ObjectStore::Durability::Now, true},
        {"soon", ObjectStore::Durability::Soon, false},
    };
    int run = 0;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        FailingVfs vfs;
        const QString folder = FileManager::appFolderURL() + QStringLiteral("/durability%1").arg(++run);
        const QString path = savedStore(folder);
        QStringList titles{QStringLiteral("kept")};
        {
            ObjectStore s(StoreSchema::schema());
            ASSERT_TRUE((s.open(path)).ok());
            // The first write to a new log syncs its header whatever the
            // level: past it, only the saves' own syncs count.
            s.create<EntityNote>()->setTitle(QStringLiteral("first"));
            ASSERT_TRUE((s.save()).ok());
            titles << QStringLiteral("first");
            for (int i = 0; i < 3; ++i) {
                const int here = FailingVfs::logSyncsHere();
                const int elsewhere = FailingVfs::logSyncsElsewhere();
                titles << QStringLiteral("note %1").arg(i);
                s.create<EntityNote>()->setTitle(titles.last());
                ASSERT_TRUE((s.save(c.durability)).ok());
                EXPECT_EQ(FailingVfs::logSyncsHere() > here, c.syncedBeforeReturning);
                EXPECT_TRUE(s.logSynced(true));
                if (!c.syncedBeforeReturning) {
                    EXPECT_GT(FailingVfs::logSyncsElsewhere(), elsewhere);
                }
            }
            // A save that waits for the disk after Soon ones syncs them too.
            titles << QStringLiteral("last");
            s.create<EntityNote>()->setTitle(titles.last());
            const int here = FailingVfs::logSyncsHere();
            ASSERT_TRUE((s.save()).ok());
            EXPECT_GT(FailingVfs::logSyncsHere(), here);
            EXPECT_TRUE(s.logSynced());
        }
        titles.sort();
        EXPECT_EQ(noteTitlesIn(path), titles);
    }
}

// A sync of the log that fails after a Soon save returned is the next
// save's failure, told with the system's reason and the changes kept. A
// Soon save's caller may not tell it: the first save that waits for the
// disk returns it too, the disk answering again or not. No save claims
// success until the whole log is copied into the store file and synced;
// then nothing is lost.
TEST_F(StoreFailuresTest, ALogSyncThatFailsIsTheNextSavesFailure)
{
    using Durability = ObjectStore::Durability;
    const auto told = [](const StoreError &err) {
        EXPECT_EQ(err.code, StoreError::SaveFailed);
        EXPECT_TRUE(err.message.startsWith(QStringLiteral("The changes could not be saved")))
            << err.message.toStdString();
        EXPECT_TRUE(err.message.contains(QStringLiteral("Input/output error"))) << err.message.toStdString();
    };
    FailingVfs vfs;
    const QString folder = FileManager::appFolderURL() + QStringLiteral("/syncfails");
    const QString path = savedStore(folder);
    {
        ObjectStore s(StoreSchema::schema());
        ASSERT_TRUE((s.open(path)).ok());
        s.create<EntityNote>()->setTitle(QStringLiteral("first"));
        ASSERT_TRUE((s.save()).ok());

        // The disk keeps failing.
        FailingVfs::setFailure(FailingVfs::SyncFails);
        s.create<EntityNote>()->setTitle(QStringLiteral("soon"));
        // Written: the commit itself does not wait for the disk.
        ASSERT_TRUE((s.save(Durability::Soon)).ok());
        EXPECT_TRUE(s.logSynced(true));
        // With nothing to save as well.
        told(s.save(Durability::Soon));
        told(s.save());
        s.create<EntityNote>()->setTitle(QStringLiteral("later"));
        for (const auto durability : {Durability::Now, Durability::Soon, Durability::Now}) {
            told(s.save(durability));
            EXPECT_TRUE(s.hasChanges());
        }
        // The disk answers again: the log goes into the file, the save writes.
        FailingVfs::setFailure(FailingVfs::None);
        EXPECT_TRUE((s.save()).ok());
        EXPECT_FALSE(s.hasChanges());

        // One sync fails; a Soon save meets it, and the disk answers again
        // before a save that waits for it: that one still tells it.
        FailingVfs::setFailure(FailingVfs::SyncFails);
        s.create<EntityNote>()->setTitle(QStringLiteral("again"));
        ASSERT_TRUE((s.save(Durability::Soon)).ok());
        EXPECT_TRUE(s.logSynced(true));
        FailingVfs::setFailure(FailingVfs::None);
        s.create<EntityNote>()->setTitle(QStringLiteral("after"));
        told(s.save(Durability::Soon));
        told(s.save());
        EXPECT_TRUE(s.hasChanges());
        EXPECT_TRUE((s.save()).ok());
        EXPECT_FALSE(s.hasChanges());
    }
    EXPECT_EQ(noteTitlesIn(path), (QStringList{"after", "again", "first", "kept", "later", "soon"}));
}

} // namespace store_failures_test
