#include "StoreFixture.h"

#include "platform/objectstore/ObjectStoreTestAccess.h"
#include "platform/objectstore/WalCheckpointer.h"
#include "store/DBWorker.h"
#include "store/EntityTask.h"

#include <QFileInfo>
#include <csignal>
#include <fcntl.h>
#include <sqlite3.h>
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

// A store open in a process of its own, as the app holds it: it saves a task
// when asked and can be killed. Commands and answers are single bytes.
class StoreProcess
{
public:
    explicit StoreProcess(const QString &path)
    {
        int toChild[2], fromChild[2];
        if (::pipe(toChild) != 0 || ::pipe(fromChild) != 0)
            return;
        m_pid = ::fork();
        if (m_pid == 0) {
            ::close(toChild[1]);
            ::close(fromChild[0]);
            serve(path, toChild[0], fromChild[1]);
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
    // A task saved (durably, as a user's save); true once the save said so.
    bool saveTask(const QByteArray &title) { return ask('t' + title + '\n') == 'k'; }
    // The checkpointer's copy of the log into the file, waited for.
    bool copyLog() { return ask("c") == 'k'; }
    // The store's own check of its file (as at each save and activation).
    char checkFile() { return ask("f"); }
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
    [[noreturn]] static void serve(const QString &path, int in, int out)
    {
        ObjectStore store(StoreSchema::schema());
        const auto reply = [out](char c) { [[maybe_unused]] auto n = ::write(out, &c, 1); };
        if (store.open(path).failed())
            _exit(2);
        store.create<EntityTask>()->setTitle(QStringLiteral("saved at open"));
        reply(store.save().ok() ? 'r' : 'e');
        char c = 0;
        while (::read(in, &c, 1) == 1) {
            if (c == 't') {
                QByteArray title;
                while (::read(in, &c, 1) == 1 && c != '\n')
                    title += c;
                store.create<EntityTask>()->setTitle(QString::fromUtf8(title));
                reply(store.save().ok() ? 'k' : 'e');
            } else if (c == 'c') {
                WalCheckpointer *cp = ObjectStoreTestAccess::checkpointer(store);
                reply(cp && cp->copyAllNow() ? 'k' : 'e');
            } else if (c == 'f') {
                reply(store.checkFile() == ObjectStore::FileState::Ours ? 'o' : 'd');
            }
        }
        _exit(0);
    }

    pid_t m_pid = -1;
    int m_in = -1;
    int m_out = -1;
    bool m_ready = false;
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
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        QDir(FileManager::appFolderURL()).removeRecursively();
        ASSERT_TRUE(FileManager::makeAppFolder().isEmpty());
        const QString path = StoreStacks::userStorePath();
        const QString copy = FileManager::appFolderURL() + QStringLiteral("/copy.sqlite");
        StoreProcess app(path);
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
    StoreProcess app(path);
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
