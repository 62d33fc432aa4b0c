#include "StoreFixture.h"

#include "platform/objectstore/NewStoreFile.h"
#include "platform/objectstore/ObjectStoreTestAccess.h"
#include "platform/objectstore/WalCheckpointer.h"
#include "store/DBWorker.h"
#include "store/EntityTask.h"
#include "support/FailingVfs.h"

#include <QDir>
#include <QDirIterator>
#include <QFileInfo>
#include <QMap>
#include <QTemporaryDir>
#include <QTest>
#include <csignal>
#include <cstdio>
#include <fcntl.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace store_beside_other_programs_test
{

namespace
{
// SQLite's shared lock bytes on a database file (unix VFS).
constexpr off_t kSharedFirst = 0x40000000 + 2;
constexpr off_t kSharedSize = 510;

QStringList taskTitles(const ObjectStore &store)
{
    QStringList out;
    for (EntityTask *t : store.all<EntityTask>())
        out << t->title();
    out.sort();
    return out;
}

// The task titles in a SQLite file, read with a read-only connection.
QStringList titlesInFile(const QString &path)
{
    QStringList out;
    sqlite3 *db = nullptr;
    const QByteArray uri = "file:" + QFile::encodeName(path) + "?mode=ro";
    if (sqlite3_open_v2(uri.constData(), &db, SQLITE_OPEN_READONLY | SQLITE_OPEN_URI, nullptr) == SQLITE_OK) {
        sqlite3_stmt *st = nullptr;
        if (sqlite3_prepare_v2(db, "SELECT title FROM EntityTask ORDER BY title", -1, &st, nullptr) ==
            SQLITE_OK)
            while (sqlite3_step(st) == SQLITE_ROW)
                out << QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(st, 0)));
        sqlite3_finalize(st);
    }
    sqlite3_close(db);
    return out;
}

// Bytes over the file at `path` where it is (the same inode), cut to their
// length, with the given time of last change (a copy tool keeping its
// source's times).
bool writeInPlace(const QString &path, const QByteArray &bytes, const timespec &modified)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadWrite | QIODevice::Truncate) || f.write(bytes) != bytes.size() || !f.flush())
        return false;
    f.close();
    const timespec times[2] = {modified, modified};
    return ::utimensat(AT_FDCWD, QFile::encodeName(path).constData(), times, 0) == 0;
}

bool writeFile(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    return f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(bytes) == bytes.size() && f.flush();
}

timespec modifiedAt(const QString &path)
{
    struct stat st {
    };
    ::stat(QFile::encodeName(path).constData(), &st);
    return st.st_mtim;
}

// The files of the store's folder matching a pattern of names.
QStringList filesNamed(const QString &pattern)
{
    QStringList out;
    QDirIterator it(QFileInfo(pattern).path(), {QFileInfo(pattern).fileName()}, QDir::Files | QDir::Hidden);
    while (it.hasNext())
        out << it.next();
    out.sort();
    return out;
}

// `bytes` put at `target` as mv, rsync or tar put a file: written under a
// name of its own, then renamed over it.
bool renamedOver(const QString &target, const QByteArray &bytes)
{
    const QString restored = target + QStringLiteral(".restore");
    return writeFile(restored, bytes) &&
           ::rename(QFile::encodeName(restored).constData(), QFile::encodeName(target).constData()) == 0;
}

// The task titles the store file alone holds (its log left out: read from
// a copy of the file by itself).
QStringList titlesInFileAlone(const QString &path)
{
    QTemporaryDir dir;
    const QString alone = dir.filePath(QStringLiteral("alone.sqlite"));
    if (!writeFile(alone, fileBytes(path)))
        return {};
    return titlesInFile(alone);
}

QStringList sorted(QStringList list)
{
    list.sort();
    return list;
}

// The user's store open in a process of its own, as the app holds it (its
// stack, saves through DBWorker): it saves a task when asked and can be
// killed. The process is this test program started afresh (nothing of this
// process's threads in it), running StoreProcessChild.DISABLED_Serve on the
// same data folder. Commands and answers are single bytes.
class StoreProcess
{
public:
    StoreProcess()
    {
        int toChild[2], fromChild[2];
        if (::pipe2(toChild, O_CLOEXEC) != 0 || ::pipe2(fromChild, O_CLOEXEC) != 0)
            return;
        const QByteArray data = qgetenv("XDG_DATA_HOME");
        m_pid = ::fork();
        if (m_pid == 0) {
            // Its own ends, open across the exec (a copy has no close-on-exec).
            const QByteArray fds =
                QByteArray::number(::dup(toChild[0])) + ',' + QByteArray::number(::dup(fromChild[1]));
            ::setenv("QM_STORE_PROCESS_FDS", fds.constData(), 1);
            ::setenv("QM_STORE_PROCESS_DATA", data.constData(), 1);
            if (const int null = ::open("/dev/null", O_WRONLY); null >= 0)
                ::dup2(null, STDOUT_FILENO);
            ::execl("/proc/self/exe", "test_store", "--gtest_filter=StoreProcessChild.DISABLED_Serve",
                    "--gtest_also_run_disabled_tests", static_cast<char *>(nullptr));
            _exit(127);
        }
        ::close(toChild[0]);
        ::close(fromChild[1]);
        m_out = toChild[1];
        m_in = fromChild[0];
        m_ready = answer() == 'r';
    }
    ~StoreProcess()
    {
        if (m_pid > 0)
            killNow();
        ::close(m_in);
        ::close(m_out);
    }
    bool ready() const { return m_ready; }
    pid_t pid() const { return m_pid; }
    // A task saved (durably, as a user's save): 'k' once the save said so,
    // 'g' when the store's file went (told as removed or replaced).
    char save(const QByteArray &title) { return ask('t' + title + '\n'); }
    bool saveTask(const QByteArray &title) { return save(title) == 'k'; }
    // The checkpointer's copy of the log into the file, waited for.
    bool copyLog() { return ask("c") == 'k'; }
    // The store's own check of its file (as at each save and activation).
    char checkFile() { return ask("f"); }
    // The process kills itself at the `nth` step (from 1) of the road that
    // writes a new store file (NewStoreFile::Step).
    bool killAtRoadStep(int nth) { return ask('k' + QByteArray::number(nth) + '\n') == 'k'; }
    // The app's check at activation (DBWorker::checkStoreFile): a file no
    // longer ours has everything written to a new store file. 'o' once the
    // store is on its file again, 'd' when not; 0 when the process died.
    char checkAsTheApp() { return ask("w"); }
    // The store closed as at a quit (its log copied in and removed), and
    // the process ended.
    bool quit()
    {
        const bool closed = ask("q") == 'k';
        ::waitpid(m_pid, nullptr, 0);
        m_pid = -1;
        return closed;
    }
    void killNow()
    {
        ::kill(m_pid, SIGKILL);
        ::waitpid(m_pid, nullptr, 0);
        m_pid = -1;
    }

private:
    char answer()
    {
        char c = 0;
        return ::read(m_in, &c, 1) == 1 ? c : 0;
    }
    char ask(const QByteArray &command)
    {
        if (::write(m_out, command.constData(), size_t(command.size())) != command.size())
            return 0;
        return answer();
    }

    pid_t m_pid = -1;
    int m_in = -1;
    int m_out = -1;
    bool m_ready = false;
};

// The store process's side of StoreProcess.
class StoreProcessServer
{
public:
    [[noreturn]] static void serve(int in, int out)
    {
        const auto reply = [out](char c) { [[maybe_unused]] auto n = ::write(out, &c, 1); };
        ObjectStore *opened = StoreStacks::managedObjectContext();
        if (!opened)
            _exit(2);
        ObjectStore &store = *opened;
        const auto saved = [] {
            const StoreError err = DBWorker::saveContext();
            return err.ok() ? 'k' : err.code == StoreError::FileGone ? 'g' : 'e';
        };
        store.create<EntityTask>()->setTitle(QStringLiteral("saved at open"));
        reply(saved() == 'k' ? 'r' : 'e');
        char c = 0;
        while (::read(in, &c, 1) == 1) {
            if (c == 't') {
                QByteArray title;
                while (::read(in, &c, 1) == 1 && c != '\n')
                    title += c;
                store.create<EntityTask>()->setTitle(QString::fromUtf8(title));
                reply(saved());
            } else if (c == 'c') {
                WalCheckpointer *cp = ObjectStoreTestAccess::checkpointer(store);
                reply(cp && cp->copyAllNow() ? 'k' : 'e');
            } else if (c == 'f') {
                reply(store.checkFile() == ObjectStore::FileState::Ours ? 'o' : 'd');
            } else if (c == 'k') {
                QByteArray nth;
                while (::read(in, &c, 1) == 1 && c != '\n')
                    nth += c;
                NewStoreFile::stepHook() = [left = nth.toInt()](NewStoreFile::Step) mutable {
                    if (--left == 0)
                        ::kill(::getpid(), SIGKILL);
                };
                reply('k');
            } else if (c == 'w') {
                reply(DBWorker::checkStoreFile() ? 'o' : 'd');
            } else if (c == 'q') {
                StoreStacks::closeAll();
                reply('k');
                _exit(0);
            }
        }
        _exit(0);
    }
};

// Whether process `holder` holds a read lock on SQLite's shared bytes of
// `path`, as another process sees with F_GETLK (asked from a child, since
// a process never sees its own locks as conflicts).
bool holdsSharedLock(const QString &path, pid_t holder)
{
    const pid_t child = ::fork();
    if (child == 0) {
        const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC);
        struct flock probe {
        };
        probe.l_type = F_WRLCK;
        probe.l_whence = SEEK_SET;
        probe.l_start = kSharedFirst;
        probe.l_len = kSharedSize;
        const bool held =
            fd >= 0 && ::fcntl(fd, F_GETLK, &probe) == 0 && probe.l_type == F_RDLCK && probe.l_pid == holder;
        _exit(held ? 0 : 1);
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}
} // namespace

// What users do with the store file from another program while the app
// runs, through a plain (read-write, WAL) SQLite connection: it sees every
// save acknowledged before, leaves the log and its index in place, and a
// save made after it survives a kill -9 of the app.
TEST_F(StoreFixture, AnotherProgramsReadOfTheStoreLeavesItsLogAndLaterSavesDurable)
{
    const struct {
        const char *name;
        const char *sql; // %1: a copy's path
        bool copies;
    } cases[] = {
        {"a plain read", "SELECT count(*) FROM EntityTask", false},
        {"an integrity check", "PRAGMA integrity_check", false},
        {"VACUUM INTO", "VACUUM INTO '%1'", true},
        {".backup", nullptr, true},
        // Not a use the app serves, but nothing the app saved is harmed.
        {"a write that changes nothing", "UPDATE EntityTask SET title = title", false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        QDir(FileManager::appFolderURL()).removeRecursively();
        ASSERT_TRUE(FileManager::makeAppFolder().isEmpty());
        const QString path = StoreStacks::userStorePath();
        const QString copy = FileManager::appFolderURL() + QStringLiteral("/copy.sqlite");
        StoreProcess app;
        ASSERT_TRUE(app.ready());
        ASSERT_TRUE(app.saveTask("acknowledged before"));

        sqlite3 *db = nullptr;
        ASSERT_EQ(sqlite3_open(QFile::encodeName(path).constData(), &db), SQLITE_OK);
        if (c.sql) {
            const QByteArray sql = QString::fromLatin1(c.sql).arg(copy).toUtf8();
            EXPECT_EQ(sqlite3_exec(db, sql.constData(), nullptr, nullptr, nullptr), SQLITE_OK)
                << sqlite3_errmsg(db);
        } else {
            sqlite3 *to = nullptr;
            ASSERT_EQ(sqlite3_open(QFile::encodeName(copy).constData(), &to), SQLITE_OK);
            sqlite3_backup *b = sqlite3_backup_init(to, "main", db, "main");
            ASSERT_NE(b, nullptr);
            EXPECT_EQ(sqlite3_backup_step(b, -1), SQLITE_DONE);
            sqlite3_backup_finish(b);
            sqlite3_close(to);
        }
        EXPECT_EQ(sqlite3_close(db), SQLITE_OK);

        EXPECT_TRUE(QFileInfo::exists(path + QStringLiteral("-wal")));
        EXPECT_TRUE(QFileInfo::exists(path + QStringLiteral("-shm")));
        const QStringList before{QStringLiteral("acknowledged before"), QStringLiteral("saved at open")};
        if (c.copies)
            EXPECT_EQ(titlesInFile(copy), before);

        ASSERT_TRUE(app.saveTask("saved after the read"));
        app.killNow();
        ObjectStore reopened(StoreSchema::schema());
        ASSERT_TRUE(reopened.open(path).ok());
        QStringList all = before + QStringList{QStringLiteral("saved after the read")};
        all.sort();
        EXPECT_EQ(taskTitles(reopened), all);
    }
}

// The store's process holds SQLite's shared lock on the store file from the
// open on, through a save, a copy of the log into the file and the checks
// of the file, as another process sees it.
TEST_F(StoreFixture, TheStoresProcessHoldsSQLitesSharedLockThroughItsOwnChecksAndCopies)
{
    ASSERT_TRUE(FileManager::makeAppFolder().isEmpty());
    const QString path = StoreStacks::userStorePath();
    StoreProcess app;
    ASSERT_TRUE(app.ready());
    EXPECT_TRUE(holdsSharedLock(path, app.pid())) << "after the open";
    ASSERT_TRUE(app.saveTask("a save"));
    EXPECT_TRUE(holdsSharedLock(path, app.pid())) << "after a save";
    ASSERT_TRUE(app.copyLog());
    EXPECT_TRUE(holdsSharedLock(path, app.pid())) << "after a copy of the log";
    ASSERT_EQ(app.checkFile(), 'o');
    EXPECT_TRUE(holdsSharedLock(path, app.pid())) << "after the file's check";
}

} // namespace store_beside_other_programs_test

namespace store_beside_other_programs_test
{

// A file-sync tool puts an earlier copy of the log back under the running
// store (written to a temporary name, renamed over the log): the next save
// moves the other log aside unchanged, takes the store file on with a log of
// its own at once and says so; everything acknowledged, that save too, is
// there after a kill -9.
TEST_F(StoreFixture, ALogPutBackUnderTheStoreIsToldAndLosesNothingAcknowledged)
{
    ASSERT_TRUE(FileManager::makeAppFolder().isEmpty());
    const QString path = StoreStacks::userStorePath();
    const QString log = path + QStringLiteral("-wal");
    const QString synced = log + QStringLiteral(".sync");
    const QStringList acknowledged{QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("saved at open")};
    {
        StoreProcess app;
        ASSERT_TRUE(app.ready());
        const QByteArray earlier = fileBytes(log);
        ASSERT_FALSE(earlier.isEmpty());
        ASSERT_TRUE(app.saveTask("a"));
        ASSERT_TRUE(app.saveTask("b"));
        ASSERT_TRUE(writeFile(synced, earlier));
        ASSERT_EQ(::rename(QFile::encodeName(synced).constData(), QFile::encodeName(log).constData()), 0);
        // The save that finds it takes the file on with a log of its own at once.
        EXPECT_EQ(app.save("after the put-back"), 'k');
        app.killNow();
        const QStringList aside = filesNamed(path + QStringLiteral(".replaced-*-wal"));
        ASSERT_EQ(aside.size(), 1);
        EXPECT_EQ(fileBytes(aside.first()), earlier);
    }
    {
        ObjectStore reopened(StoreSchema::schema());
        ASSERT_TRUE(reopened.open(path).ok());
        EXPECT_EQ(taskTitles(reopened),
                  sorted(acknowledged + QStringList{QStringLiteral("after the put-back")}));
    }

    // In the app's own process: told, then a new store file written.
    ObjectStore *s = store();
    ASSERT_NE(s, nullptr);
    s->create<EntityTask>()->setTitle(QStringLiteral("c"));
    ASSERT_TRUE(DBWorker::saveContext().ok());
    const QByteArray earlier = fileBytes(log);
    s->create<EntityTask>()->setTitle(QStringLiteral("d"));
    ASSERT_TRUE(DBWorker::saveContext().ok());
    ASSERT_TRUE(writeFile(synced, earlier));
    ASSERT_EQ(::rename(QFile::encodeName(synced).constData(), QFile::encodeName(log).constData()), 0);
    QStringList told;
    StoreHooks::storeWrittenAnew = [&](const QString &message) { told << message; };
    s->create<EntityTask>()->setTitle(QStringLiteral("e"));
    ASSERT_TRUE(DBWorker::saveContext().ok());
    ASSERT_EQ(told.size(), 1);
    EXPECT_TRUE(told.front().contains(QStringLiteral("log"))) << qPrintable(told.front());
    const QStringList aside = filesNamed(path + QStringLiteral(".replaced-*-wal"));
    ASSERT_EQ(aside.size(), 2); // the one of the process above too
    EXPECT_TRUE(std::any_of(aside.begin(), aside.end(), [&](const QString &f) {
        return fileBytes(f) == earlier && told.front().contains(QDir::toNativeSeparators(f));
    })) << qPrintable(told.front());
    EXPECT_FALSE(s->isDetached());
    s->create<EntityTask>()->setTitle(QStringLiteral("f"));
    ASSERT_TRUE(DBWorker::saveContext().ok());
    restart();
    EXPECT_EQ(
        taskTitles(*store()),
        sorted(acknowledged + QStringList{QStringLiteral("after the put-back"), QStringLiteral("c"),
                                          QStringLiteral("d"), QStringLiteral("e"), QStringLiteral("f")}));
}

// An older copy of the store (the file, or the file and its log, with the
// times of the copy) written over the running store's files in place, as
// `cp -a backup/. <data folder>` does: told by what they hold (never by
// their times), the next save writes everything held to a new store file
// at once, the older copy goes aside unchanged, and a kill -9 right after
// loses nothing acknowledged.
TEST_F(StoreFixture, AnOlderCopyWrittenOverTheStoreInPlaceIsToldAndLosesNothing)
{
    for (const bool withLog : {false, true}) {
        SCOPED_TRACE(withLog ? "the file and its log" : "the file");
        QDir(FileManager::appFolderURL()).removeRecursively();
        ASSERT_TRUE(FileManager::makeAppFolder().isEmpty());
        const QString path = StoreStacks::userStorePath();
        const QString log = path + QStringLiteral("-wal");
        QStringList acknowledged{QStringLiteral("saved at open")};
        StoreProcess app;
        ASSERT_TRUE(app.ready());
        for (int i = 0; i < 20; ++i) {
            acknowledged << QStringLiteral("task %1").arg(i, 2, 10, QLatin1Char('0'));
            ASSERT_TRUE(app.saveTask(acknowledged.last().toUtf8()));
        }
        ASSERT_TRUE(app.copyLog());
        // The backup, taken a while ago.
        const QByteArray backup = fileBytes(path);
        const QByteArray backupLog = fileBytes(log);
        timespec backupTime = modifiedAt(path);
        backupTime.tv_sec -= 60;
        for (const char *title : {"renamed 1", "renamed 2"}) {
            acknowledged << QString::fromLatin1(title);
            ASSERT_TRUE(app.saveTask(title));
        }
        ASSERT_TRUE(app.copyLog());

        ASSERT_TRUE(writeInPlace(path, backup, backupTime));
        if (withLog)
            ASSERT_TRUE(writeInPlace(log, backupLog, backupTime));
        acknowledged << QStringLiteral("after the copy");
        EXPECT_EQ(app.save("after the copy"), 'k');
        app.killNow();

        const QStringList aside = filesNamed(path + QStringLiteral(".damaged-*"));
        EXPECT_TRUE(std::any_of(aside.begin(), aside.end(), [&](const QString &f) {
            return fileBytes(f) == backup;
        })) << qPrintable(aside.join(QLatin1Char(' ')));
        ObjectStore reopened(StoreSchema::schema());
        ASSERT_TRUE(reopened.open(path).ok());
        EXPECT_EQ(taskTitles(reopened), sorted(acknowledged));
    }
}

// A copy of the data folder restored from a backup whose store file holds
// a damaged page, with a log beside it: the launch refuses the file and
// leaves it with its log, both byte for byte as restored (at their place,
// or moved aside): nothing of the log is folded into the file.
TEST_F(StoreFixture, ARefusedStoreIsLeftByteForByteAsRestored)
{
    ASSERT_TRUE(FileManager::makeAppFolder().isEmpty());
    const QString path = StoreStacks::userStorePath();
    const QString log = path + QStringLiteral("-wal");
    {
        StoreProcess app;
        ASSERT_TRUE(app.ready());
        ASSERT_TRUE(app.copyLog());
        // A page of the file the later saves do not touch: the table of notes.
        qint64 page = 0, pageSize = 0;
        sqlite3 *db = nullptr;
        const QByteArray uri = "file:" + QFile::encodeName(path) + "?mode=ro";
        ASSERT_EQ(sqlite3_open_v2(uri.constData(), &db, SQLITE_OPEN_READONLY | SQLITE_OPEN_URI, nullptr),
                  SQLITE_OK);
        sqlite3_stmt *st = nullptr;
        sqlite3_prepare_v2(db,
                           "SELECT rootpage, (SELECT page_size FROM pragma_page_size) FROM sqlite_schema "
                           "WHERE name = 'EntityNote'",
                           -1, &st, nullptr);
        if (sqlite3_step(st) == SQLITE_ROW) {
            page = sqlite3_column_int64(st, 0);
            pageSize = sqlite3_column_int64(st, 1);
        }
        sqlite3_finalize(st);
        sqlite3_close(db);
        ASSERT_GT(page, 1);
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::ReadWrite) && f.seek((page - 1) * pageSize));
        ASSERT_EQ(f.write(QByteArray(int(pageSize), '\x5a')), pageSize);
        f.close();
        ASSERT_TRUE(app.saveTask("in the log"));
        app.killNow();
    }
    QFile::remove(path + QStringLiteral("-shm"));
    const QByteArray restored = fileBytes(path);
    const QByteArray restoredLog = fileBytes(log);
    ASSERT_GT(restoredLog.size(), 32);

    ObjectStore launched(StoreSchema::schema());
    const StoreError opened = launched.open(path);
    const QString setAside = launched.setAsideAtOpen();
    launched.close();
    EXPECT_TRUE(opened.failed() || !setAside.isEmpty());
    const QStringList files = filesNamed(path + QLatin1Char('*'));
    const auto holds = [&](const QByteArray &bytes) {
        return std::any_of(files.begin(), files.end(),
                           [&](const QString &f) { return fileBytes(f) == bytes; });
    };
    EXPECT_TRUE(holds(restored)) << qPrintable(opened.message + setAside);
    EXPECT_TRUE(holds(restoredLog)) << qPrintable(files.join(QLatin1Char(' ')));
}

// An idle store's file alone holds every acknowledged save (its log copied
// into it after a quiet moment), so a copy of the file taken then is whole:
// after each idle moment of the run, not only the first (the copier, once
// every commit was in the file, waits for the next save's quiet moment too).
TEST_F(StoreFixture, AnIdleStoresFileAloneHoldsEverySave)
{
    ASSERT_TRUE(FileManager::makeAppFolder().isEmpty());
    const QString path = StoreStacks::userStorePath();
    StoreProcess app;
    ASSERT_TRUE(app.ready());
    QStringList acknowledged{QStringLiteral("saved at open")};
    for (const int saves : {5, 1, 3}) {
        SCOPED_TRACE("the idle moment after " + std::to_string(acknowledged.size()) + " saves");
        for (int i = 0; i < saves; ++i) {
            acknowledged << QStringLiteral("task %1").arg(acknowledged.size());
            ASSERT_TRUE(app.saveTask(acknowledged.last().toUtf8()));
        }
        ASSERT_TRUE(QTest::qWaitFor([&] { return titlesInFileAlone(path) == sorted(acknowledged); }, 30000));
    }
}

// A value of qm_meta as the store file `file` with the log `log` beside it
// holds them (read from copies of the two, in a folder of their own).
QByteArray metaValue(const QByteArray &file, const QByteArray &log, const char *key)
{
    QTemporaryDir dir;
    const QString copy = dir.filePath(QStringLiteral("copy.sqlite"));
    if (!writeFile(copy, file) || !writeFile(copy + QStringLiteral("-wal"), log))
        return {};
    QByteArray value;
    sqlite3 *db = nullptr;
    if (sqlite3_open(QFile::encodeName(copy).constData(), &db) == SQLITE_OK) {
        sqlite3_stmt *st = nullptr;
        if (sqlite3_prepare_v2(db, "SELECT value FROM qm_meta WHERE key = ?1", -1, &st, nullptr) ==
                SQLITE_OK &&
            sqlite3_bind_text(st, 1, key, -1, SQLITE_STATIC) == SQLITE_OK && sqlite3_step(st) == SQLITE_ROW)
            value = QByteArray(reinterpret_cast<const char *>(sqlite3_column_text(st, 0)));
        sqlite3_finalize(st);
    }
    sqlite3_close(db);
    return value;
}

// Two computers share one synced folder. Both start from one store; each
// saves its own work apart (the app of one killed with its log, as a crash
// or a sync taken while it runs leaves it; the other's closed); the sync
// tool brings one side's log and index beside the other side's file, or the
// file beside the log a crash left. The two reach the same save counts, so
// the counts alone cannot tell them. The launch tells the log as another
// copy's and leaves the file and the log byte for byte as they were put;
// a side's own log beside its own file opens whole.
TEST_F(StoreFixture, ALogFromAnotherCopyOfTheStoreIsToldAtLaunchWhateverItsSaveCounts)
{
    ASSERT_TRUE(FileManager::makeAppFolder().isEmpty());
    const QString path = StoreStacks::userStorePath();
    const QString log = path + QStringLiteral("-wal");
    const QString index = path + QStringLiteral("-shm");
    const auto place = [&](const QByteArray &file, const QByteArray &wal, const QByteArray &shm) {
        QFile::remove(index);
        return writeFile(path, file) && writeFile(log, wal) && (shm.isEmpty() || writeFile(index, shm));
    };
    // The file alone the app's close leaves of a file and its log.
    const auto closed = [&](const QByteArray &file, const QByteArray &wal) {
        if (!place(file, wal, {}))
            return QByteArray();
        ObjectStore s(StoreSchema::schema());
        if (s.open(path).failed())
            return QByteArray();
        s.close();
        return QFileInfo::exists(log) ? QByteArray() : fileBytes(path);
    };
    {
        ObjectStore s(StoreSchema::schema());
        ASSERT_TRUE(s.open(path).ok());
        s.create<EntityTask>()->setTitle(QStringLiteral("shared"));
        ASSERT_TRUE(s.save().ok());
    }
    ASSERT_FALSE(QFileInfo::exists(log));
    const QByteArray shared = fileBytes(path);
    // Each side's file, log and index as its app killed after its saves left them.
    struct Side {
        QByteArray file, log, index, closedFile;
    } a, b;
    for (auto [side, name] : {std::pair{&a, "A"}, std::pair{&b, "B"}}) {
        ASSERT_TRUE(writeFile(path, shared));
        QFile::remove(index);
        StoreProcess app;
        ASSERT_TRUE(app.ready());
        for (const char *n : {"1", "2", "3"})
            ASSERT_TRUE(app.saveTask(QByteArray(name) + n));
        app.killNow();
        side->file = fileBytes(path);
        side->log = fileBytes(log);
        side->index = fileBytes(index);
        ASSERT_GT(side->log.size(), 32);
        QFile::remove(log);
        QFile::remove(index);
        side->closedFile = closed(side->file, side->log);
        ASSERT_FALSE(side->closedFile.isEmpty());
    }
    ASSERT_EQ(metaValue(a.file, a.log, "saves"), metaValue(b.closedFile, {}, "saves"));

    const struct {
        const char *name;
        const Side &file, &log;
        bool closedFile;
        bool opens;
    } cases[] = {
        {"the other side's log beside this side's file", b, a, true, false},
        {"the other side's file beside this side's log a crash left", a, b, true, false},
        {"this side's own log beside its file", b, b, false, true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(place(c.closedFile ? c.file.closedFile : c.file.file, c.log.log, c.log.index));
        const QByteArray placedFile = fileBytes(path);
        const QByteArray placedLog = fileBytes(log);
        ObjectStore launched(StoreSchema::schema());
        const StoreError opened = launched.open(path);
        if (c.opens) {
            ASSERT_TRUE(opened.ok()) << qPrintable(opened.message);
            for (const char *title : {"shared", "B1", "B2", "B3"})
                EXPECT_TRUE(taskTitles(launched).contains(QString::fromLatin1(title))) << title;
            launched.close();
            continue;
        }
        EXPECT_TRUE(opened.failed());
        EXPECT_TRUE(opened.message.contains(QStringLiteral("belongs to another copy of the store")))
            << qPrintable(opened.message);
        launched.close();
        EXPECT_EQ(fileBytes(path), placedFile);
        EXPECT_EQ(fileBytes(log), placedLog);
    }
}

// A store and its log as a version of the app that noted no history left
// them (no "log_id" or "log_from" in either, the log holding a save): the
// launch takes the log as before.
TEST_F(StoreFixture, ALogFromBeforeHistoriesWereNotedOpens)
{
    ASSERT_TRUE(FileManager::makeAppFolder().isEmpty());
    const QString path = StoreStacks::userStorePath();
    {
        ObjectStore s(StoreSchema::schema());
        ASSERT_TRUE(s.open(path).ok());
        s.create<EntityTask>()->setTitle(QStringLiteral("saved"));
        ASSERT_TRUE(s.save().ok());
    }
    sqlite3 *db = nullptr;
    ASSERT_EQ(sqlite3_open(QFile::encodeName(path).constData(), &db), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(db,
                           "PRAGMA journal_mode=WAL; DELETE FROM qm_meta WHERE key IN ('log_id', 'log_from')",
                           nullptr, nullptr, nullptr),
              SQLITE_OK);
    ASSERT_EQ(sqlite3_wal_checkpoint_v2(db, "main", SQLITE_CHECKPOINT_TRUNCATE, nullptr, nullptr), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(db,
                           "UPDATE EntityTask SET title = 'saved by the older version'; UPDATE qm_meta SET "
                           "value = CAST(value + 1 AS TEXT) WHERE key = 'saves'",
                           nullptr, nullptr, nullptr),
              SQLITE_OK);
    int ignored = 0;
    sqlite3_db_config(db, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, &ignored);
    sqlite3_close(db);
    ASSERT_GT(fileBytes(path + QStringLiteral("-wal")).size(), 32);

    ObjectStore launched(StoreSchema::schema());
    const StoreError opened = launched.open(path);
    ASSERT_TRUE(opened.ok()) << qPrintable(opened.message);
    EXPECT_EQ(taskTitles(launched), QStringList{QStringLiteral("saved by the older version")});
}

// A store written before an attribute was added (the same version, no
// column for it, no history noted) and left with a save in its log: the app
// opens it, saves into it, is killed, and the next launch opens every save.
TEST_F(StoreFixture, AStoreWrittenBeforeAnAttributeWasAddedSavesAndOpensAfterAKill)
{
    ASSERT_TRUE(FileManager::makeAppFolder().isEmpty());
    const QString path = StoreStacks::userStorePath();
    {
        ObjectStore s(StoreSchema::schema());
        ASSERT_TRUE(s.open(path).ok());
        s.create<EntityTask>()->setTitle(QStringLiteral("written before"));
        ASSERT_TRUE(s.save().ok());
    }
    sqlite3 *db = nullptr;
    ASSERT_EQ(sqlite3_open(QFile::encodeName(path).constData(), &db), SQLITE_OK);
    ASSERT_EQ(
        sqlite3_exec(db,
                     "PRAGMA journal_mode=WAL; ALTER TABLE EntityTask DROP COLUMN eventFile; DELETE FROM "
                     "qm_meta WHERE key IN ('log_id', 'log_from')",
                     nullptr, nullptr, nullptr),
        SQLITE_OK)
        << sqlite3_errmsg(db);
    ASSERT_EQ(sqlite3_wal_checkpoint_v2(db, "main", SQLITE_CHECKPOINT_TRUNCATE, nullptr, nullptr), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(db,
                           "UPDATE EntityTask SET title = 'saved by the older version'; UPDATE qm_meta SET "
                           "value = CAST(value + 1 AS TEXT) WHERE key = 'saves'",
                           nullptr, nullptr, nullptr),
              SQLITE_OK);
    int ignored = 0;
    sqlite3_db_config(db, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, &ignored);
    sqlite3_close(db);

    QStringList acknowledged{QStringLiteral("saved by the older version"), QStringLiteral("saved at open")};
    {
        StoreProcess app;
        ASSERT_TRUE(app.ready());
        acknowledged << QStringLiteral("after");
        ASSERT_TRUE(app.saveTask("after"));
        app.killNow();
    }
    ObjectStore launched(StoreSchema::schema());
    const StoreError opened = launched.open(path);
    ASSERT_TRUE(opened.ok()) << qPrintable(opened.message);
    EXPECT_EQ(taskTitles(launched), sorted(acknowledged));
    launched.create<EntityTask>()->setTitle(QStringLiteral("later"));
    EXPECT_TRUE(launched.save().ok());
}

// A store process killed right after it saved `title` (so `copied` first
// copies its log into the file): the store's file with its log beside it,
// as a crash leaves them.
namespace
{
void leaveStoreKilledAfterSaving(const QByteArray &title, bool copied = false)
{
    StoreProcess app;
    ASSERT_TRUE(app.ready());
    ASSERT_TRUE(app.saveTask(title));
    if (copied)
        ASSERT_TRUE(app.copyLog());
    app.killNow();
}
} // namespace

// A log SQLite would not take into the file (cut short mid-frame, as a
// copy taken while it was written) is told at launch, and both files are
// left as found.
TEST_F(StoreFixture, ALogSQLiteWouldNotTakeIsToldAtLaunch)
{
    ASSERT_TRUE(FileManager::makeAppFolder().isEmpty());
    const QString path = StoreStacks::userStorePath();
    const QString log = path + QStringLiteral("-wal");
    leaveStoreKilledAfterSaving("in the log");
    ASSERT_FALSE(HasFatalFailure());
    QFile::remove(path + QStringLiteral("-shm"));
    QByteArray cut = fileBytes(log);
    ASSERT_GT(cut.size(), 32 + 24 + 4096);
    cut.chop(cut.size() - (32 + 24 + 4096 - 10)); // the first frame (the store's own commit) cut short
    ASSERT_TRUE(writeFile(log, cut));
    const QByteArray file = fileBytes(path);

    ObjectStore launched(StoreSchema::schema());
    const StoreError opened = launched.open(path);
    EXPECT_TRUE(opened.failed());
    EXPECT_TRUE(opened.message.contains(QStringLiteral("log"))) << qPrintable(opened.message);
    EXPECT_EQ(fileBytes(path), file);
    EXPECT_EQ(fileBytes(log), cut);
}

// The log's header as SQLite writes it when it starts the log over: its
// first salt moved on by `step` (SQLite adds one), a new second salt, the
// checkpoint count one more; its checksum made again. The frames are left.
QByteArray withLogStartedOver(QByteArray log, int step)
{
    const auto get = [&log](int at) {
        return quint32(quint8(log[at])) << 24 | quint32(quint8(log[at + 1])) << 16 |
               quint32(quint8(log[at + 2])) << 8 | quint32(quint8(log[at + 3]));
    };
    const auto put = [&log](int at, quint32 v) {
        for (int i = 0; i < 4; ++i)
            log[at + i] = char(v >> (24 - 8 * i));
    };
    put(12, get(12) + 1);
    put(16, get(16) + quint32(step));
    put(20, get(20) ^ 0x5a5a5a5au);
    const bool bigWords = get(0) & 1;
    const auto word = [&](int at) {
        return bigWords ? get(at)
                        : quint32(quint8(log[at + 3])) << 24 | quint32(quint8(log[at + 2])) << 16 |
                              quint32(quint8(log[at + 1])) << 8 | quint32(quint8(log[at]));
    };
    quint32 s1 = 0, s2 = 0;
    for (int i = 0; i < 24; i += 8) {
        s1 += word(i) + s2;
        s2 += word(i + 4) + s1;
    }
    put(24, s1);
    put(28, s2);
    return log;
}

// A kill between the new header of a log started over and its first frame
// leaves the last log's frames behind that header: all of them were in the
// file already, and SQLite takes the log as empty, so the store opens whole.
// Frames of a later log than their header (a copy of the log taken while it
// was started over) are still told.
TEST_F(StoreFixture, ALogStartedOverWithNothingWrittenInItYetOpens)
{
    ASSERT_TRUE(FileManager::makeAppFolder().isEmpty());
    const QString path = StoreStacks::userStorePath();
    const QString log = path + QStringLiteral("-wal");
    leaveStoreKilledAfterSaving("copied into the file", true);
    ASSERT_FALSE(HasFatalFailure());
    QFile::remove(path + QStringLiteral("-shm"));
    const QByteArray found = fileBytes(log);
    ASSERT_GT(found.size(), 32 + 24 + 4096);
    const QByteArray file = fileBytes(path);
    const struct {
        const char *name;
        int step;
        bool opens;
    } cases[] = {
        {"the frames one log behind their header", 1, true},
        {"the frames one log past their header", -1, false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(writeFile(path, file));
        const QByteArray started = withLogStartedOver(found, c.step);
        ASSERT_TRUE(writeFile(log, started));
        QFile::remove(path + QStringLiteral("-shm"));
        ObjectStore launched(StoreSchema::schema());
        const StoreError opened = launched.open(path);
        if (c.opens) {
            ASSERT_TRUE(opened.ok()) << qPrintable(opened.message);
            EXPECT_TRUE(taskTitles(launched).contains(QStringLiteral("copied into the file")));
            // The next save goes into the log as any.
            launched.create<EntityTask>()->setTitle(QStringLiteral("saved after"));
            ASSERT_TRUE(launched.save().ok());
            launched.close();
            ObjectStore again(StoreSchema::schema());
            ASSERT_TRUE(again.open(path).ok());
            EXPECT_TRUE(taskTitles(again).contains(QStringLiteral("copied into the file")));
            EXPECT_TRUE(taskTitles(again).contains(QStringLiteral("saved after")));
        } else {
            EXPECT_TRUE(opened.failed());
            EXPECT_TRUE(opened.message.contains(QStringLiteral("log"))) << qPrintable(opened.message);
            EXPECT_EQ(fileBytes(path), file);
            EXPECT_EQ(fileBytes(log), started);
        }
    }
}

// A launch on a full disk that cannot grow the log's index (its file is
// made anew after a kill) is told so, and the store with its log is left
// where it is: never set aside as unreadable for a new, empty store. Once
// there is room, it opens whole.
TEST_F(StoreFixture, ALaunchThatCannotGrowTheLogsIndexIsToldAndSetsNothingAside)
{
    ASSERT_TRUE(FileManager::makeAppFolder().isEmpty());
    const QString path = StoreStacks::userStorePath();
    leaveStoreKilledAfterSaving("in the log");
    ASSERT_FALSE(HasFatalFailure());
    ASSERT_GT(QFileInfo(path + QStringLiteral("-wal")).size(), 32);
    QFile::remove(path + QStringLiteral("-shm"));
    // The files of the folder but the log's index and the lock (of the
    // process killed, taken by the open and let go of).
    const auto files = [&path] {
        QStringList out;
        for (const QString &name : QDir(QFileInfo(path).absolutePath()).entryList(QDir::Files))
            if (!name.endsWith(QStringLiteral("-shm")) && !name.endsWith(QStringLiteral(".lock")))
                out << name;
        return out.join(u' ').toStdString();
    };
    const std::string before = files();
    {
        FailingVfs vfs;
        FailingVfs::setFailure(FailingVfs::IndexFull);
        ObjectStore launched(StoreSchema::schema());
        const StoreError opened = launched.open(path);
        FailingVfs::setFailure(FailingVfs::None);
        ASSERT_TRUE(opened.failed());
        EXPECT_EQ(opened.code, StoreError::DiskFull) << qPrintable(opened.message);
        EXPECT_TRUE(opened.message.contains(QStringLiteral("full"))) << qPrintable(opened.message);
        EXPECT_FALSE(opened.message.contains(QStringLiteral("damaged"))) << qPrintable(opened.message);
    }
    EXPECT_EQ(files(), before);
    ObjectStore later(StoreSchema::schema());
    ASSERT_TRUE(later.open(path).ok());
    EXPECT_TRUE(taskTitles(later).contains(QStringLiteral("in the log")));
}

// A read the disk fails at launch, once (a bad moment) or on every try (a
// failing disk), with a log beside the file: the store is read once more or
// told, and never set aside as unreadable for a new, empty store.
TEST_F(StoreFixture, AReadTheDiskFailsAtLaunchSetsNothingAside)
{
    ASSERT_TRUE(FileManager::makeAppFolder().isEmpty());
    const QString path = StoreStacks::userStorePath();
    leaveStoreKilledAfterSaving("in the log");
    ASSERT_FALSE(HasFatalFailure());
    ASSERT_GT(QFileInfo(path + QStringLiteral("-wal")).size(), 32);
    const QString folder = QFileInfo(path).absolutePath();
    const auto setAside = [&folder] {
        return QDir(folder).entryList({QStringLiteral("*.unreadable-*")}, QDir::Files);
    };
    FailingVfs vfs;
    for (const int after : {0, 2, 6, 15, 40, 120, -1}) {
        SCOPED_TRACE(after < 0 ? std::string("every read") : "read " + std::to_string(after));
        ObjectStore launched(StoreSchema::schema());
        if (after < 0)
            FailingVfs::setFailure(FailingVfs::ReadFails);
        else
            FailingVfs::failOneRead(after);
        const StoreError opened = launched.open(path);
        FailingVfs::setFailure(FailingVfs::None);
        FailingVfs::failOneRead(-1);
        EXPECT_TRUE(setAside().isEmpty()) << setAside().join(u' ').toStdString();
        if (opened.ok()) {
            EXPECT_TRUE(taskTitles(launched).contains(QStringLiteral("in the log")));
        } else {
            EXPECT_NE(opened.code, StoreError::Corrupt) << qPrintable(opened.message);
            EXPECT_FALSE(opened.message.contains(QStringLiteral("damaged"))) << qPrintable(opened.message);
        }
        if (after < 0)
            EXPECT_TRUE(opened.failed());
    }
    ObjectStore later(StoreSchema::schema());
    ASSERT_TRUE(later.open(path).ok());
    EXPECT_TRUE(taskTitles(later).contains(QStringLiteral("in the log")));
}

// A disk that fails a read of every thread that reads the store (the
// launch's readers, the check's own connection): the check of the file
// meets the refused page inside its own answer, not as an error. Nothing is
// set aside as damaged for it, and the store opens whole once the disk reads.
TEST_F(StoreFixture, ADiskFailingAReadOfEveryThreadSetsNothingAside)
{
    ASSERT_TRUE(FileManager::makeAppFolder().isEmpty());
    const QString path = StoreStacks::userStorePath();
    leaveStoreKilledAfterSaving("in the log");
    ASSERT_FALSE(HasFatalFailure());
    const QString folder = QFileInfo(path).absolutePath();
    const auto setAside = [&folder] {
        return QDir(folder).entryList({QStringLiteral("*.unreadable-*")}, QDir::Files);
    };
    FailingVfs vfs;
    for (int nth = 0; nth < 40; ++nth) {
        SCOPED_TRACE("read " + std::to_string(nth) + " of each thread");
        ObjectStore launched(StoreSchema::schema());
        FailingVfs::failReadOfEachThread(nth);
        const StoreError opened = launched.open(path);
        FailingVfs::failReadOfEachThread(-1);
        ASSERT_TRUE(setAside().isEmpty()) << setAside().join(u' ').toStdString();
        if (opened.ok()) {
            EXPECT_TRUE(taskTitles(launched).contains(QStringLiteral("in the log")));
        } else {
            EXPECT_NE(opened.code, StoreError::Corrupt) << qPrintable(opened.message);
            EXPECT_FALSE(opened.message.contains(QStringLiteral("damaged"))) << qPrintable(opened.message);
        }
    }
    ObjectStore later(StoreSchema::schema());
    ASSERT_TRUE(later.open(path).ok());
    EXPECT_TRUE(taskTitles(later).contains(QStringLiteral("in the log")));
}

// Another program that still has the store open when it closes keeps the
// log beside the file (the last connection copies it in): the next open
// takes the store whole, whether that program was idle at the close or in
// the middle of a read that holds the log.
TEST_F(StoreFixture, AStoreClosedWhileAnotherProgramHasItOpenOpensAgainWhole)
{
    for (const bool reading : {false, true}) {
        SCOPED_TRACE(reading ? "in the middle of a read" : "idle");
        QDir(FileManager::appFolderURL()).removeRecursively();
        ASSERT_TRUE(FileManager::makeAppFolder().isEmpty());
        const QString path = StoreStacks::userStorePath();
        sqlite3 *other = nullptr;
        sqlite3_stmt *read = nullptr;
        {
            ObjectStore s(StoreSchema::schema());
            ASSERT_TRUE(s.open(path).ok());
            s.create<EntityTask>()->setTitle(QStringLiteral("first"));
            ASSERT_TRUE(s.save().ok());
            ASSERT_EQ(sqlite3_open(QFile::encodeName(path).constData(), &other), SQLITE_OK);
            ASSERT_EQ(sqlite3_prepare_v2(other, "SELECT title FROM EntityTask", -1, &read, nullptr),
                      SQLITE_OK);
            ASSERT_EQ(sqlite3_step(read), SQLITE_ROW);
            if (!reading) {
                sqlite3_finalize(read);
                read = nullptr;
            }
            s.create<EntityTask>()->setTitle(QStringLiteral("second"));
            ASSERT_TRUE(s.save().ok());
        }
        EXPECT_GT(fileBytes(path + QStringLiteral("-wal")).size(), 32) << "the log stays beside the file";

        ObjectStore reopened(StoreSchema::schema());
        const StoreError opened = reopened.open(path);
        EXPECT_TRUE(opened.ok()) << opened.message.toStdString();
        EXPECT_EQ(taskTitles(reopened), (QStringList{QStringLiteral("first"), QStringLiteral("second")}));
        reopened.close();
        sqlite3_finalize(read);
        sqlite3_close(other);
    }
}

} // namespace store_beside_other_programs_test

namespace store_beside_other_programs_test
{
// The store process of StoreProcess (run only as that process).
TEST(StoreProcessChild, DISABLED_Serve)
{
    const QList<QByteArray> fds = qgetenv("QM_STORE_PROCESS_FDS").split(',');
    if (fds.size() != 2)
        GTEST_SKIP() << "only as the store process of another test";
    ::setenv("XDG_DATA_HOME", qgetenv("QM_STORE_PROCESS_DATA").constData(), 1);
    StoreProcessServer::serve(fds[0].toInt(), fds[1].toInt());
}
} // namespace store_beside_other_programs_test

namespace store_beside_other_programs_test
{

// A timed backup copies the store file, then (saves running meanwhile) its
// log. Restored and launched, the copy is whole, or told and left as it
// was: with the log copied into the file between the two copies, the log
// goes on from a later state of the file than the copy holds, and is told.
TEST_F(StoreFixture, ACopyOfTheStoreTakenWhileItSavesIsWholeOrTold)
{
    for (const bool copiedBetween : {true, false}) {
        SCOPED_TRACE(copiedBetween ? "the log copied into the file between" : "saves only between");
        QDir(FileManager::appFolderURL()).removeRecursively();
        ASSERT_TRUE(FileManager::makeAppFolder().isEmpty());
        const QString path = StoreStacks::userStorePath();
        const QString log = path + QStringLiteral("-wal");
        QStringList acknowledged{QStringLiteral("saved at open")};
        QByteArray file, laterLog;
        {
            StoreProcess app;
            ASSERT_TRUE(app.ready());
            file = fileBytes(path);
            for (int i = 0; i < 6; ++i) {
                acknowledged << QStringLiteral("task %1").arg(i);
                ASSERT_TRUE(app.saveTask(acknowledged.last().toUtf8()));
                if (copiedBetween && i == 2)
                    ASSERT_TRUE(app.copyLog());
            }
            laterLog = fileBytes(log);
            app.killNow();
        }
        QDir(FileManager::appFolderURL()).removeRecursively();
        ASSERT_TRUE(FileManager::makeAppFolder().isEmpty());
        ASSERT_TRUE(writeFile(path, file));
        ASSERT_TRUE(writeFile(log, laterLog));

        ObjectStore launched(StoreSchema::schema());
        const StoreError opened = launched.open(path);
        if (opened.ok()) {
            EXPECT_FALSE(copiedBetween);
            EXPECT_EQ(taskTitles(launched), sorted(acknowledged));
            continue;
        }
        EXPECT_TRUE(opened.message.contains(QStringLiteral("another state of the file")))
            << qPrintable(opened.message);
        EXPECT_EQ(fileBytes(path), file);
        EXPECT_EQ(fileBytes(log), laterLog);
    }
}

// The road that writes a new store file, killed at each of its writes,
// syncs, links and renames, with the other file put at the path as mv (a
// file renamed over it) and as cp -a (an older copy written over it in
// place, its time left as the file's: the copy is told by what it holds)
// put it. After each kill the next launch opens every acknowledged record
// from the new file once it was whole; before that, what stands at the path
// (the other file), as it is. It never opens an empty store, and the other
// file is kept byte for byte as it was put there.
TEST_F(StoreFixture, ANewStoreFilesRoadKilledAtEachStepKeepsWhatItMadeWholeAndTells)
{
    for (const bool mv : {true, false}) {
        bool finished = false;
        int steps = 0;
        for (int step = 1; step < 100 && !finished; ++step) {
            steps = step;
            SCOPED_TRACE(QStringLiteral("%1, killed at step %2")
                             .arg(mv ? QStringLiteral("mv") : QStringLiteral("cp -a"))
                             .arg(step)
                             .toStdString());
            QDir(FileManager::appFolderURL()).removeRecursively();
            ASSERT_TRUE(FileManager::makeAppFolder().isEmpty());
            const QString path = StoreStacks::userStorePath();
            QStringList acknowledged{QStringLiteral("saved at open")};
            QByteArray backup;
            {
                StoreProcess app;
                ASSERT_TRUE(app.ready());
                for (const char *title : {"a", "b"}) {
                    acknowledged << QString::fromLatin1(title);
                    ASSERT_TRUE(app.saveTask(title));
                }
                ASSERT_TRUE(app.copyLog());
                backup = fileBytes(path);
                acknowledged << QStringLiteral("c");
                ASSERT_TRUE(app.saveTask("c"));
                ASSERT_TRUE(app.copyLog());
                // The last save in the log only: the app's own log holds it.
                acknowledged << QStringLiteral("d");
                ASSERT_TRUE(app.saveTask("d"));
                if (mv)
                    ASSERT_TRUE(renamedOver(path, backup));
                else
                    ASSERT_TRUE(writeInPlace(path, backup, modifiedAt(path)));
                ASSERT_TRUE(app.killAtRoadStep(step));
                const char answer = app.checkAsTheApp();
                finished = answer != 0;
                EXPECT_TRUE(!finished || answer == 'o');
                app.killNow();
            }
            // The new file whole, waiting under its own name or in place.
            const bool wholeWaiting = QFileInfo::exists(path + QStringLiteral(".writing"));
            const bool newFileWhole = finished || wholeWaiting || fileBytes(path) != backup;
            // The other file as it was put there, at the path or kept aside.
            const QStringList files = filesNamed(path + QLatin1Char('*'));
            const QStringList keptOther = [&] {
                QStringList out;
                for (const QString &f : files)
                    if (fileBytes(f) == backup)
                        out << f;
                return out;
            }();
            ASSERT_FALSE(keptOther.isEmpty()) << qPrintable(files.join(QLatin1Char(' ')));

            ObjectStore launched(StoreSchema::schema());
            ASSERT_TRUE(launched.open(path).ok());
            const QStringList opened = taskTitles(launched);
            const QString told = launched.finishedAtOpen();
            launched.close();
            EXPECT_FALSE(opened.isEmpty());
            if (newFileWhole) {
                EXPECT_EQ(opened, sorted(acknowledged));
                EXPECT_EQ(!told.isEmpty(), wholeWaiting) << qPrintable(told);
                // The other file stays aside, byte for byte.
                const QStringList after = filesNamed(path + QStringLiteral(".*"));
                EXPECT_TRUE(std::any_of(after.begin(), after.end(), [&](const QString &f) {
                    return fileBytes(f) == backup;
                })) << qPrintable(after.join(QLatin1Char(' ')));
            } else {
                // Cut short before the new file was whole: the file at the
                // path opens as it is (the app's own file is gone but for
                // what its memory held).
                EXPECT_EQ(opened, sorted({QStringLiteral("saved at open"), QStringLiteral("a"),
                                          QStringLiteral("b")}));
            }
            EXPECT_TRUE(filesNamed(path + QStringLiteral(".running*")).isEmpty());
            EXPECT_TRUE(filesNamed(path + QStringLiteral(".writing*")).isEmpty());
        }
        EXPECT_TRUE(finished);
        // Each write batch, sync, link and rename of the road was a kill point.
        EXPECT_GE(steps, 10);
        std::printf("%s: the road killed at each of %d steps\n", mv ? "mv" : "cp -a", steps - 1);
    }
}

// Another program puts a file or a log in place of the store's, or takes
// the file away, and the app is killed before it wrote everything to a new
// store file (within the second before its check, or before it began). The
// store keeps no other names for its own file: the next launch opens what
// is at the path, with nothing said, or refuses a log that belongs to
// another state of that file, told, and leaves both byte for byte; it never
// puts anything over the file at the path. A second launch does the same.
TEST_F(StoreFixture, AStoreKilledBeforeItWroteANewFileOpensWhatIsAtThePath)
{
    enum class Did { FileRenamedOver, FileAndLogRenamedOver, FileRemoved, LogRenamedOver };
    // What the launch opens: every acknowledged save, the other file's
    // (the saves before the last two), a new store, or nothing (refused).
    enum class Opens { All, Other, New, Refused };
    const struct {
        const char *name;
        Did did;
        bool noticed;   // the app's check saw it before the kill
        bool logCopied; // the last saves copied into the file before
        Opens opens;
    } cases[] = {
        // The app's log goes on from a later state than the other file holds.
        {"mv over the file, every save in the file", Did::FileRenamedOver, false, true, Opens::Refused},
        // The other file is the very state the app's log goes on from.
        {"mv over the file, the last saves in the log", Did::FileRenamedOver, false, false, Opens::All},
        {"mv over the file, seen", Did::FileRenamedOver, true, false, Opens::Other},
        {"rsync of the file and a log of its own", Did::FileAndLogRenamedOver, false, false, Opens::Other},
        {"rsync of the file and a log of its own, seen", Did::FileAndLogRenamedOver, true, false,
         Opens::Other},
        {"the file removed", Did::FileRemoved, false, false, Opens::New},
        {"the file removed, seen", Did::FileRemoved, true, false, Opens::New},
        {"the log renamed over", Did::LogRenamedOver, false, false, Opens::Other},
        // Seen, the app's log went into its own file at once.
        {"the log renamed over, seen", Did::LogRenamedOver, true, false, Opens::All},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const bool logPut = c.did == Did::FileAndLogRenamedOver || c.did == Did::LogRenamedOver;
        const bool filePut = c.did == Did::FileRenamedOver || c.did == Did::FileAndLogRenamedOver;
        QDir(FileManager::appFolderURL()).removeRecursively();
        ASSERT_TRUE(FileManager::makeAppFolder().isEmpty());
        const QString path = StoreStacks::userStorePath();
        const QString log = path + QStringLiteral("-wal");
        QStringList acknowledged{QStringLiteral("saved at open")};
        QByteArray otherFile, otherLog;
        {
            StoreProcess app;
            ASSERT_TRUE(app.ready());
            for (const char *title : {"a", "b"}) {
                acknowledged << QString::fromLatin1(title);
                ASSERT_TRUE(app.saveTask(title));
            }
            ASSERT_TRUE(app.copyLog());
            otherFile = fileBytes(path);
            otherLog = fileBytes(log);
            for (const char *title : {"c", "d"}) {
                acknowledged << QString::fromLatin1(title);
                ASSERT_TRUE(app.saveTask(title));
            }
            ASSERT_TRUE(!c.logCopied || app.copyLog());
            ASSERT_TRUE(!logPut || renamedOver(log, otherLog));
            ASSERT_TRUE(!filePut || renamedOver(path, otherFile));
            ASSERT_TRUE(c.did != Did::FileRemoved || QFile::remove(path));
            EXPECT_TRUE(!c.noticed || app.checkFile() == 'd');
            app.killNow();
        }
        const QStringList other =
            sorted({QStringLiteral("saved at open"), QStringLiteral("a"), QStringLiteral("b")});
        const QByteArray fileBefore = fileBytes(path), logBefore = fileBytes(log);
        for (int launch = 0; launch < 2; ++launch) {
            ObjectStore launched(StoreSchema::schema());
            const StoreError opened = launched.open(path);
            if (c.opens == Opens::Refused) {
                EXPECT_EQ(opened.code, StoreError::CannotOpen);
                EXPECT_TRUE(opened.message.contains(QStringLiteral("another state of the file")))
                    << qPrintable(opened.message);
                EXPECT_EQ(fileBytes(path), fileBefore);
                EXPECT_EQ(fileBytes(log), logBefore);
                continue;
            }
            ASSERT_TRUE(opened.ok()) << qPrintable(opened.message);
            EXPECT_EQ(taskTitles(launched), c.opens == Opens::All     ? sorted(acknowledged)
                                            : c.opens == Opens::Other ? other
                                                                      : QStringList());
            EXPECT_TRUE(launched.finishedAtOpen().isEmpty()) << qPrintable(launched.finishedAtOpen());
            // Only the app's own log of a removed file, which may hold records,
            // goes aside (told), before a new store begins.
            EXPECT_EQ(!launched.setAsideAtOpen().isEmpty(),
                      launch == 0 && c.did == Did::FileRemoved && !c.noticed)
                << qPrintable(launched.setAsideAtOpen());
        }
        // Nothing was put over the file at the path, nothing kept aside at launch.
        EXPECT_TRUE(filesNamed(path + QStringLiteral(".damaged-*")).isEmpty());
        EXPECT_EQ(filesNamed(path + QStringLiteral(".replaced-*")).isEmpty(),
                  !(c.did == Did::LogRenamedOver && c.noticed));
    }
}

namespace
{
// The files of the store's folder (the lock file left out), with their bytes.
QMap<QString, QByteArray> storeFiles(const QString &path)
{
    QMap<QString, QByteArray> out;
    for (const QString &f : filesNamed(path + QLatin1Char('*')))
        if (!f.endsWith(QLatin1String(".lock")))
            out.insert(QFileInfo(f).fileName(), fileBytes(f));
    return out;
}

// How a copy lays its files down: rsync -a under a name of its own, then
// renamed; cp -a written over what stands there, in place; tar removed
// and made anew.
enum class Way { Rsync, CpA, Tar };

bool laidDown(Way way, const QString &target, const QByteArray &bytes)
{
    switch (way) {
    case Way::Rsync:
        return renamedOver(target, bytes);
    case Way::CpA: {
        QFile f(target);
        return f.open(QIODevice::ReadWrite | QIODevice::Truncate) && f.write(bytes) == bytes.size() &&
               f.flush();
    }
    case Way::Tar:
        QFile::remove(target);
        return writeFile(target, bytes);
    }
    return false;
}

qint64 folderBytes(const QString &path)
{
    qint64 total = 0;
    for (const QString &f : filesNamed(path + QLatin1Char('*')))
        total += QFileInfo(f).size();
    return total;
}
} // namespace

// The ordinary acts on a data folder, each followed by a launch: the folder
// copied (rsync -a, cp -a, tar) while the app sat idle and while it saved; a
// folder from another computer's running app synced beside this one's
// store; a backup put back with the app closed, after a quit and after a
// kill; the log moved away after a kill; the sqlite3 shell opening the store
// after a kill. The launch opens exactly the newest whole state at the path
// with nothing said, or refuses a log that belongs to another state of the
// file, told, and leaves both byte for byte. It makes no .replaced- or
// .damaged- file, and ten launches leave the folder as the second did.
TEST_F(StoreFixture, ALaunchAfterACopySyncOrRestoreOpensExactlyWhatIsAtThePath)
{
    enum class Act {
        CopiedIdle,          // every file of the folder, the log copied into the file
        CopiedWhileSaving,   // the file, saves, then the log
        CopiedAcrossACopyIn, // the file, saves and a copy of the log into the file, then the log
        SyncedFromRunningApp,
        SyncedLogOnly,
        BackupAfterQuit,
        BackupOfTheLogsBaseAfterKill,
        OlderBackupAfterKill,
        LogMovedAfterKill,
        ShellAfterKill,
    };
    enum class Opens { All, Backup, Refused };
    const struct {
        const char *name;
        Act act;
        Way way;
        Opens opens;
    } cases[] = {
        {"rsync -a while idle", Act::CopiedIdle, Way::Rsync, Opens::All},
        {"cp -a while idle", Act::CopiedIdle, Way::CpA, Opens::All},
        {"tar while idle", Act::CopiedIdle, Way::Tar, Opens::All},
        {"rsync -a while saving", Act::CopiedWhileSaving, Way::Rsync, Opens::All},
        {"cp -a while saving", Act::CopiedWhileSaving, Way::CpA, Opens::All},
        {"tar while saving", Act::CopiedWhileSaving, Way::Tar, Opens::All},
        {"rsync -a across a copy of the log", Act::CopiedAcrossACopyIn, Way::Rsync, Opens::Refused},
        {"synced from another computer's running app", Act::SyncedFromRunningApp, Way::Rsync, Opens::All},
        {"only its log synced", Act::SyncedLogOnly, Way::Rsync, Opens::Refused},
        {"a backup put back after a quit", Act::BackupAfterQuit, Way::Rsync, Opens::Backup},
        {"a backup of the log's base put back after a kill", Act::BackupOfTheLogsBaseAfterKill, Way::Rsync,
         Opens::All},
        {"an older backup put back after a kill", Act::OlderBackupAfterKill, Way::Rsync, Opens::Refused},
        {"the log moved away after a kill", Act::LogMovedAfterKill, Way::Rsync, Opens::Backup},
        {"the sqlite3 shell after a kill", Act::ShellAfterKill, Way::Rsync, Opens::All},
    };
    const QString path = StoreStacks::userStorePath();
    const QString log = path + QStringLiteral("-wal");
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        QDir(FileManager::appFolderURL()).removeRecursively();
        ASSERT_TRUE(FileManager::makeAppFolder().isEmpty());
        QStringList acknowledged{QStringLiteral("saved at open")};
        // What the act leaves at the path, by file name; the backup's titles.
        QMap<QString, QByteArray> copy;
        QStringList backupTitles;
        bool copied = false;
        {
            StoreProcess app;
            ASSERT_TRUE(app.ready());
            const auto save = [&](const char *title) {
                acknowledged << QString::fromLatin1(title);
                return app.saveTask(title);
            };
            QByteArray older;
            ASSERT_TRUE(app.copyLog());
            older = fileBytes(path);
            ASSERT_TRUE(save("a") && save("b"));
            ASSERT_TRUE(app.copyLog());
            const QByteArray base = fileBytes(path);
            ASSERT_TRUE(save("c") && save("d"));
            switch (c.act) {
            case Act::CopiedIdle:
            case Act::SyncedFromRunningApp:
            case Act::SyncedLogOnly:
                ASSERT_TRUE(app.copyLog());
                copy = storeFiles(path);
                copied = true;
                if (c.act == Act::SyncedLogOnly)
                    copy = {{QStringLiteral("Model0.sqlite-wal"),
                             copy.value(QStringLiteral("Model0.sqlite-wal"))}};
                break;
            case Act::CopiedWhileSaving:
            case Act::CopiedAcrossACopyIn:
                copy.insert(QStringLiteral("Model0.sqlite"), fileBytes(path));
                ASSERT_TRUE(save("e"));
                if (c.act == Act::CopiedAcrossACopyIn)
                    ASSERT_TRUE(app.copyLog());
                ASSERT_TRUE(save("f"));
                copy.insert(QStringLiteral("Model0.sqlite-wal"), fileBytes(log));
                copied = true;
                break;
            case Act::BackupAfterQuit:
                copy.insert(QStringLiteral("Model0.sqlite"), base);
                backupTitles =
                    QStringList{QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("saved at open")};
                break;
            case Act::BackupOfTheLogsBaseAfterKill:
                copy.insert(QStringLiteral("Model0.sqlite"), base);
                break;
            case Act::OlderBackupAfterKill:
                copy.insert(QStringLiteral("Model0.sqlite"), older);
                break;
            case Act::LogMovedAfterKill:
            case Act::ShellAfterKill:
                backupTitles =
                    QStringList{QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("saved at open")};
                break;
            }
            if (c.act == Act::BackupAfterQuit)
                ASSERT_TRUE(app.quit());
            else
                app.killNow();
        }
        if (copied) {
            // Laid down on another home: a fresh folder (rsync), or over a
            // store of its own closed there (cp -a, tar; the synced folder).
            QDir(FileManager::appFolderURL()).removeRecursively();
            ASSERT_TRUE(FileManager::makeAppFolder().isEmpty());
            if (c.way != Way::Rsync || c.act == Act::SyncedFromRunningApp || c.act == Act::SyncedLogOnly) {
                ObjectStore here(StoreSchema::schema());
                ASSERT_TRUE(here.open(path).ok());
                here.create<EntityTask>()->setTitle(QStringLiteral("this computer's"));
                ASSERT_TRUE(here.save().ok());
                here.close();
            }
        }
        for (auto it = copy.cbegin(); it != copy.cend(); ++it)
            ASSERT_TRUE(
                laidDown(c.way, QFileInfo(path).absolutePath() + QLatin1Char('/') + it.key(), it.value()));
        if (c.act == Act::LogMovedAfterKill) {
            ASSERT_TRUE(QFile::rename(log, log + QStringLiteral(".moved")));
            QFile::remove(path + QStringLiteral("-shm"));
        }
        if (c.act == Act::ShellAfterKill) {
            // As the shell opens it: a read, and its close (the last connection
            // copies the log into the file and removes it).
            sqlite3 *db = nullptr;
            ASSERT_EQ(sqlite3_open(QFile::encodeName(path).constData(), &db), SQLITE_OK);
            ASSERT_EQ(sqlite3_exec(db, "SELECT count(*) FROM EntityTask", nullptr, nullptr, nullptr),
                      SQLITE_OK);
            sqlite3_close(db);
        }
        const QByteArray fileBefore = fileBytes(path), logBefore = fileBytes(log);
        qint64 second = -1;
        QStringList namesAfterFirst;
        for (int run = 0; run < 10; ++run) {
            ObjectStore launched(StoreSchema::schema());
            const StoreError opened = launched.open(path);
            if (c.opens == Opens::Refused) {
                EXPECT_EQ(opened.code, StoreError::CannotOpen);
                EXPECT_TRUE(opened.message.contains(QStringLiteral("another state of the file")) ||
                            opened.message.contains(QStringLiteral("another copy of the store")))
                    << qPrintable(opened.message);
                EXPECT_EQ(fileBytes(path), fileBefore);
                EXPECT_EQ(fileBytes(log), logBefore);
                break;
            }
            ASSERT_TRUE(opened.ok()) << qPrintable(opened.message);
            if (run == 0) {
                EXPECT_EQ(taskTitles(launched), c.opens == Opens::All ? sorted(acknowledged) : backupTitles);
                EXPECT_TRUE(launched.finishedAtOpen().isEmpty()) << qPrintable(launched.finishedAtOpen());
                EXPECT_TRUE(launched.setAsideAtOpen().isEmpty()) << qPrintable(launched.setAsideAtOpen());
            }
            launched.close();
            const QStringList names = storeFiles(path).keys();
            if (run == 0)
                namesAfterFirst = names;
            EXPECT_EQ(names, namesAfterFirst);
            if (run == 1)
                second = folderBytes(path);
            if (run > 1)
                EXPECT_LE(folderBytes(path), second);
        }
        EXPECT_TRUE(filesNamed(path + QStringLiteral(".damaged-*")).isEmpty());
        EXPECT_TRUE(filesNamed(path + QStringLiteral(".replaced-*")).isEmpty());
    }
}

// The wall clock stepped back (a time service's correction, a dual-boot
// clock, the user's own) while the app saves and between two runs: the
// files' times go back with it. Nothing is taken for another copy written
// over the store: no alert, no new store file, every save kept.
TEST_F(StoreFixture, AClockSetBackIsNoChangeOfTheStoreFile)
{
    for (const qint64 back : {qint64(60), qint64(3600)}) {
        SCOPED_TRACE(back);
        StoreStacks::closeAll();
        QDir(FileManager::appFolderURL()).removeRecursively();
        QStringList toldAnew;
        std::vector<StoreError> gone;
        StoreHooks::storeWrittenAnew = [&](const QString &message) { toldAnew << message; };
        StoreHooks::storeFileGone = [&](const StoreError &e) { gone.push_back(e); };
        const QString path = StoreStacks::userStorePath();
        ASSERT_NE(store(), nullptr);
        QStringList saved;
        const auto setBack = [&] {
            for (const QString &f : {path, path + QStringLiteral("-wal"), path + QStringLiteral("-shm")}) {
                if (!QFileInfo::exists(f))
                    continue;
                timespec t = modifiedAt(f);
                t.tv_sec -= back;
                const timespec times[2] = {t, t};
                ASSERT_EQ(::utimensat(AT_FDCWD, QFile::encodeName(f).constData(), times, 0), 0);
            }
        };
        for (int i = 0; i < 4; ++i) {
            saved << QStringLiteral("task %1").arg(i);
            store()->create<EntityTask>()->setTitle(saved.last());
            ASSERT_TRUE(DBWorker::saveContext().ok());
            if (i == 1)
                ASSERT_TRUE(ObjectStoreTestAccess::checkpointer(*store())->copyAllNow());
            setBack();
            EXPECT_EQ(store()->checkFile(), ObjectStore::FileState::Ours);
            EXPECT_TRUE(DBWorker::checkStoreFile());
        }
        ASSERT_TRUE(ObjectStoreTestAccess::checkpointer(*store())->copyAllNow());
        setBack();
        EXPECT_EQ(store()->checkFile(), ObjectStore::FileState::Ours);
        const QString folder = QFileInfo(path).absolutePath();
        const QStringList filesBefore = QDir(folder).entryList(QDir::Files | QDir::Hidden);
        // Between runs.
        restart();
        setBack();
        ASSERT_NE(store(), nullptr);
        EXPECT_TRUE(store()->finishedAtOpen().isEmpty());
        EXPECT_TRUE(store()->setAsideAtOpen().isEmpty());
        QStringList titles;
        for (EntityTask *t : store()->all<EntityTask>())
            titles << t->title();
        titles.sort();
        EXPECT_EQ(titles, saved);
        store()->create<EntityTask>()->setTitle(QStringLiteral("after"));
        EXPECT_TRUE(DBWorker::saveContext().ok());
        EXPECT_EQ(store()->checkFile(), ObjectStore::FileState::Ours);
        EXPECT_TRUE(toldAnew.isEmpty()) << qPrintable(toldAnew.join(QLatin1Char(' ')));
        EXPECT_TRUE(gone.empty());
        EXPECT_TRUE(filesNamed(path + QStringLiteral(".damaged-*")).isEmpty());
        EXPECT_TRUE(filesNamed(path + QStringLiteral(".writing*")).isEmpty());
        StoreHooks::reset();
    }
}
} // namespace store_beside_other_programs_test
