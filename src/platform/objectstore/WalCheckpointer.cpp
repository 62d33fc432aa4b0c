#include "platform/objectstore/WalCheckpointer.h"

#include <QtGlobal>
#include <algorithm>
#include <cerrno>
#include <sqlite3.h>

WalCheckpointer::WalCheckpointer(sqlite3 *db, int frames) : m_db(db), m_frames(frames)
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
    if (frames >= me->m_frames)
        me->ask();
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
        m_wake.wait(lock, [&] { return m_asked || m_syncDone < m_syncAsked || m_stop; });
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
        m_running = true;
        lock.unlock();
        const bool complete = copy();
        lock.lock();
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
        sqlite3 *own = nullptr;
        if (sqlite3_open_v2(m_path.constData(), &own, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX,
                            m_vfs.isEmpty() ? nullptr : m_vfs.constData()) != SQLITE_OK) {
            qWarning("The store's log could not be copied to its file: %s", sqlite3_errmsg(own));
            sqlite3_close(own);
            return false;
        }
        // The copy syncs the file before SQLite may reuse the log.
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
    if (m_damaged || (m_fileSound && !m_fileSound())) {
        m_damaged = true;
        qWarning("The store's log was not copied to its file: the file is damaged");
        return false;
    }
    if (!openOwn())
        return false;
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
    m_idle.wait(
        lock, [&] { return (!m_asked && !m_running && m_syncDone >= m_syncAsked) || !m_thread.joinable(); });
}

int WalCheckpointer::completedCopies() const
{
    std::lock_guard lock(m_mutex);
    return m_completed;
}
