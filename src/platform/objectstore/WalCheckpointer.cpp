#include "platform/objectstore/WalCheckpointer.h"

#include <QtGlobal>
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
    if (!m_thread.joinable())
        m_thread = std::thread([this] { run(); });
    m_wake.notify_one();
}

void WalCheckpointer::run()
{
    std::unique_lock lock(m_mutex);
    for (;;) {
        m_wake.wait(lock, [&] { return m_asked || m_stop; });
        if (m_stop)
            break;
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

bool WalCheckpointer::copy()
{
    if (m_damaged || (m_fileSound && !m_fileSound())) {
        m_damaged = true;
        qWarning("The store's log was not copied to its file: the file is damaged");
        return false;
    }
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

void WalCheckpointer::waitUntilIdle()
{
    std::unique_lock lock(m_mutex);
    m_idle.wait(lock, [&] { return (!m_asked && !m_running) || !m_thread.joinable(); });
}

int WalCheckpointer::completedCopies() const
{
    std::lock_guard lock(m_mutex);
    return m_completed;
}
