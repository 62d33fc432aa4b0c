#include "platform/objectstore/WalCheckpointer.h"

#include "platform/objectstore/KeepingVfs.h"

#include <QtGlobal>
#include <algorithm>
#include <cerrno>
#include <chrono>
#include <sqlite3.h>
#include <utility>

WalCheckpointer::WalCheckpointer(sqlite3 *db, int frames, std::chrono::milliseconds quiet,
                                 std::chrono::milliseconds largeQuiet)
    : m_db(db), m_frames(frames), m_quiet(quiet), m_largeQuiet(largeQuiet)
{
    // The thread's connection goes through the same file layer as `db`.
    sqlite3_vfs *vfs = nullptr;
    if (sqlite3_file_control(db, "main", SQLITE_FCNTL_VFS_POINTER, &vfs) == SQLITE_OK && vfs)
        m_vfs = vfs->zName;
    if (const char *path = sqlite3_db_filename(db, "main"))
        m_path = path;
    // Replaces SQLite's automatic checkpoint, which runs inside the commit.
    sqlite3_wal_hook(db, &WalCheckpointer::onCommit, this);
}

WalCheckpointer::~WalCheckpointer()
{
    {
        std::lock_guard lock(m_mutex);
        m_stop = true;
    }
    m_wake.notify_all();
    if (m_thread.joinable())
        m_thread.join();
    sqlite3_wal_autocheckpoint(m_db, 1000); // SQLite's default
}

int WalCheckpointer::onCommit(void *self, sqlite3 *, const char *, int frames)
{
    auto *me = static_cast<WalCheckpointer *>(self);
    ++me->m_commits;
    if (frames >= me->m_frames && (me->m_quiet.count() == 0 || frames >= 8 * me->m_frames)) {
        me->ask();
    } else if (frames >= me->m_frames) {
        std::lock_guard lock(me->m_mutex);
        if (!me->m_stop && !me->m_path.isEmpty()) {
            me->m_large = me->m_hurried = true;
            me->wake();
        }
    } else if (me->m_quiet.count() > 0) {
        // The thread waits for the quiet moment after it: started, or woken
        // from its wait with no time limit (every commit was in the file).
        std::lock_guard lock(me->m_mutex);
        if (!me->m_stop && !me->m_path.isEmpty())
            me->wake();
    }
    return SQLITE_OK;
}

void WalCheckpointer::ask()
{
    std::lock_guard lock(m_mutex);
    if (m_stop || m_path.isEmpty())
        return;
    m_asked = true;
    wake();
}

void WalCheckpointer::wake()
{
    if (!m_thread.joinable())
        m_thread = std::thread([this] { run(); });
    m_wake.notify_one();
}

void WalCheckpointer::syncLogSoon()
{
    std::lock_guard lock(m_mutex);
    if (m_stop || m_path.isEmpty())
        return;
    ++m_syncAsked;
    wake();
}

void WalCheckpointer::noteLogSynced()
{
    std::lock_guard lock(m_mutex);
    if (m_syncDone < m_syncAsked) {
        m_syncDone = m_syncAsked;
        m_idle.notify_all();
    }
}

bool WalCheckpointer::logSynced(bool wait)
{
    std::unique_lock lock(m_mutex);
    if (wait)
        m_idle.wait(lock, [&] { return m_syncDone >= m_syncAsked || !m_thread.joinable(); });
    return m_syncDone >= m_syncAsked;
}

WalCheckpointer::SyncFailure WalCheckpointer::syncFailure() const
{
    std::lock_guard lock(m_mutex);
    return m_syncFailure;
}

void WalCheckpointer::clearSyncFailure()
{
    std::lock_guard lock(m_mutex);
    m_syncFailure = {};
}

bool WalCheckpointer::copyAllNow()
{
    std::unique_lock lock(m_mutex);
    if (m_stop || m_path.isEmpty())
        return false;
    const int before = m_completed;
    m_asked = true;
    wake();
    m_idle.wait(lock, [&] { return (!m_asked && !m_running) || !m_thread.joinable(); });
    return m_completed > before;
}

void WalCheckpointer::run()
{
    std::unique_lock lock(m_mutex);
    for (;;) {
        const auto woken = [&] { return m_asked || m_syncDone < m_syncAsked || m_stop || m_hurried; };
        const quint64 commitsBefore = m_commits.load();
        if (m_quiet.count() > 0 && commitsBefore != m_commitsInFile) {
            // Commits not in the file yet: copied after a moment without any.
            const auto quiet = m_large ? std::min(m_quiet, m_largeQuiet) : m_quiet;
            const bool quietCame = !m_wake.wait_for(lock, quiet, woken);
            const bool hurried = std::exchange(m_hurried, false);
            if (quietCame) {
                if (m_commits.load() != commitsBefore)
                    continue; // not quiet yet
                m_asked = true;
            } else if (hurried && !m_asked && !m_stop && m_syncDone >= m_syncAsked) {
                continue; // a large log: the quiet starts again, shorter
            }
        } else {
            // Every commit is in the file: waits for the next one (or a
            // sync, a copy asked for), however long that takes.
            m_wake.wait(lock, [&] {
                return woken() || (m_quiet.count() > 0 && m_commits.load() != m_commitsInFile);
            });
            m_hurried = false;
            if (m_quiet.count() > 0 && !m_asked && !m_stop && m_syncDone >= m_syncAsked)
                continue; // a commit: its quiet moment is waited for above
        }
        // A sync asked for is made even when stopping: the commits before
        // it were told saved.
        if (m_syncDone < m_syncAsked) {
            const quint64 upTo = m_syncAsked;
            m_running = true;
            lock.unlock();
            const SyncFailure failure = syncLog();
            lock.lock();
            m_running = false;
            if (failure && !m_syncFailure)
                m_syncFailure = failure;
            m_syncDone = std::max(m_syncDone, upTo);
            m_idle.notify_all();
        }
        if (m_stop)
            break;
        if (!m_asked)
            continue;
        m_asked = false;
        m_large = false;
        m_running = true;
        lock.unlock();
        const quint64 commits = m_commits.load();
        bool complete = false;
        {
            const std::lock_guard writing(m_writing);
            complete = copy();
            if (complete)
                startLogOver(commits);
            if (m_written && !m_damaged)
                m_written();
        }
        lock.lock();
        if (complete)
            m_commitsInFile = commits;
        else if (m_commits.load() == commits)
            m_commitsInFile = commits; // tried: the next commit asks again
        m_running = false;
        if (complete)
            ++m_completed;
        if (!m_asked)
            m_idle.notify_all();
    }
    if (m_own) {
        sqlite3_close(m_own);
        m_own = nullptr;
    }
    m_idle.notify_all();
}

bool WalCheckpointer::openOwn()
{
    if (!m_own) {
        // It removes nothing: opened on a store file cut to 0 bytes, it
        // would otherwise remove the log.
        const QByteArray vfs = KeepingVfs::over(m_vfs);
        sqlite3 *own = nullptr;
        if (vfs.isEmpty() ||
            sqlite3_open_v2(m_path.constData(), &own, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX,
                            vfs.constData()) != SQLITE_OK) {
            qWarning("The store's log could not be copied to its file: %s",
                     own ? sqlite3_errmsg(own) : "its file layer is not there");
            sqlite3_close(own);
            return false;
        }
        // The copy syncs the file before SQLite may reuse the log. The
        // thread copies only when asked, never inside its own commit.
        sqlite3_wal_autocheckpoint(own, 0);
        // Nor at its close: it may be the last connection on a file another
        // program put at the path (the store's own copies at its close).
        int ignored = 0;
        sqlite3_db_config(own, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, &ignored);
        if (sqlite3_exec(own, "PRAGMA synchronous=FULL", nullptr, nullptr, nullptr) != SQLITE_OK) {
            qWarning("The store's log could not be copied to its file: %s", sqlite3_errmsg(own));
            sqlite3_close(own);
            return false;
        }
        m_own = own;
    }
    return true;
}

bool WalCheckpointer::copy()
{
    if (m_damaged)
        return false;
    if (m_fileSound) {
        // Checked while the store's connection writes nothing to its log.
        std::unique_lock turn(m_writeTurn, std::defer_lock);
        while (!turn.try_lock_for(std::chrono::milliseconds(5))) {
            std::lock_guard lock(m_mutex);
            if (m_stop)
                return false;
        }
        if (!m_fileSound()) {
            m_damaged = true;
            qWarning("The store's log was not copied to its file: the file is damaged");
            return false;
        }
    }
    if (!openOwn())
        return false;
    if (m_ours && !m_ours(m_own)) {
        qWarning("The store's log was not copied to its file: the file at its path is not the store's");
        return false;
    }
    int log = 0, copied = 0;
    // PASSIVE: never waits for the store's own connection, which goes on
    // writing while the pages are copied.
    const int rc = sqlite3_wal_checkpoint_v2(m_own, "main", SQLITE_CHECKPOINT_PASSIVE, &log, &copied);
    if (rc != SQLITE_OK && rc != SQLITE_BUSY) {
        if ((rc & 0xff) == SQLITE_CORRUPT || (rc & 0xff) == SQLITE_NOTADB)
            m_damaged = true;
        qWarning("The store's log could not be copied to its file: %s", sqlite3_errmsg(m_own));
        return false;
    }
    return rc == SQLITE_OK && log >= 0 && copied == log;
}

std::unique_lock<std::timed_mutex> WalCheckpointer::writeTurn(bool wait)
{
    if (wait)
        return std::unique_lock(m_writeTurn);
    return std::unique_lock(m_writeTurn, std::try_to_lock);
}

void WalCheckpointer::startLogOver(quint64 commits)
{
    // The store's save in progress is waited for (stopping meanwhile ends
    // the wait); a commit since the copy means the log is not all in the
    // file any more, and SQLite would only add to it.
    std::unique_lock turn(m_writeTurn, std::defer_lock);
    while (!turn.try_lock_for(std::chrono::milliseconds(5))) {
        std::lock_guard lock(m_mutex);
        if (m_stop)
            return;
    }
    if (m_commits.load() != commits || !m_own || (m_ours && !m_ours(m_own)))
        return;
    // The store's version written as it is: page 1 alone, its bytes the
    // same. The commit needs no sync of its own (there is nothing in it to
    // keep); SQLite syncs the log's new header all the same. Never waits
    // for another writer: one means the store is writing after all.
    sqlite3_busy_timeout(m_own, 0);
    const auto exec = [&](const char *sql) { return sqlite3_exec(m_own, sql, nullptr, nullptr, nullptr); };
    if (exec("PRAGMA synchronous=NORMAL") != SQLITE_OK)
        return;
    bool begun = exec("BEGIN IMMEDIATE") == SQLITE_OK;
    if (begun) {
        sqlite3_stmt *st = nullptr;
        qint64 version = -1;
        if (sqlite3_prepare_v2(m_own, "PRAGMA user_version", -1, &st, nullptr) == SQLITE_OK &&
            sqlite3_step(st) == SQLITE_ROW)
            version = sqlite3_column_int64(st, 0);
        sqlite3_finalize(st);
        const QByteArray same = "PRAGMA user_version = " + QByteArray::number(version);
        if (version >= 0 && exec(same.constData()) == SQLITE_OK &&
            (m_startOverSql.isEmpty() || exec(m_startOverSql.constData()) == SQLITE_OK) &&
            exec("COMMIT") == SQLITE_OK) {
            begun = false;
            std::lock_guard lock(m_mutex);
            ++m_startedOver;
        }
    }
    if (begun) {
        // The log stays as SQLite left it; the store's next write starts it over.
        qWarning("The store's log could not be started over: %s", sqlite3_errmsg(m_own));
        exec("ROLLBACK");
    }
    // The copies sync the store file at either level; FULL as opened.
    exec("PRAGMA synchronous=FULL");
}

WalCheckpointer::SyncFailure WalCheckpointer::syncLog()
{
    // Only the log is synced, through the thread's own handle on it (the
    // same file layer as the store's): the store file is not touched.
    if (!openOwn())
        return {SQLITE_IOERR_FSYNC, 0};
    sqlite3_file *log = nullptr;
    if (sqlite3_file_control(m_own, "main", SQLITE_FCNTL_JOURNAL_POINTER, &log) != SQLITE_OK || !log ||
        !log->pMethods) {
        // The connection opens the log at its first read.
        sqlite3_exec(m_own, "PRAGMA schema_version", nullptr, nullptr, nullptr);
        log = nullptr;
        if (sqlite3_file_control(m_own, "main", SQLITE_FCNTL_JOURNAL_POINTER, &log) != SQLITE_OK || !log ||
            !log->pMethods) {
            qWarning("The store's log could not be synced: it could not be opened (%s)",
                     sqlite3_errmsg(m_own));
            return {SQLITE_IOERR_FSYNC, 0};
        }
    }
    const int rc = log->pMethods->xSync(log, SQLITE_SYNC_NORMAL);
    if (rc == SQLITE_OK)
        return {};
    int system = errno;
    sqlite3_vfs *vfs = nullptr;
    if (sqlite3_file_control(m_own, "main", SQLITE_FCNTL_VFS_POINTER, &vfs) == SQLITE_OK && vfs &&
        vfs->xGetLastError)
        if (const int e = vfs->xGetLastError(vfs, 0, nullptr))
            system = e;
    qWarning("The store's log could not be synced to the disk (SQLite code %d, errno %d)", rc, system);
    return {rc, system};
}

void WalCheckpointer::waitUntilIdle()
{
    std::unique_lock lock(m_mutex);
    m_idle.wait(lock, [&] {
        return (!m_asked && !m_large && !m_running && m_syncDone >= m_syncAsked) || m_stop ||
               !m_thread.joinable();
    });
}

int WalCheckpointer::completedCopies() const
{
    std::lock_guard lock(m_mutex);
    return m_completed;
}

int WalCheckpointer::logsStartedOver() const
{
    std::lock_guard lock(m_mutex);
    return m_startedOver;
}
