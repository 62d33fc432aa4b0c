/*
 * Runs one job on a second, read-only SQLite connection to the file of an open one. The
 * constructor takes the path and file layer from the caller's connection and starts a thread,
 * which opens the connection, runs the job and closes it again. finish() joins that thread and
 * tells whether the job ran; m_ran is a plain bool the thread writes, so it is read only after the
 * join.
 */
#include "platform/objectstore/SideConnection.h"

#include "platform/objectstore/KeepingVfs.h"

#include <QtGlobal>
#include <sqlite3.h>
#include <system_error>

SideConnection::Target SideConnection::targetOf(sqlite3 *db)
{
    Target target;
    sqlite3_vfs *vfs = nullptr;
    if (sqlite3_file_control(db, "main", SQLITE_FCNTL_VFS_POINTER, &vfs) == SQLITE_OK && vfs)
        target.vfs = vfs->zName;
    if (const char *path = sqlite3_db_filename(db, "main"))
        target.path = path;
    return target;
}

sqlite3 *SideConnection::open(const Target &target)
{
    if (target.path.isEmpty())
        return nullptr;
    // It removes nothing: a store file cut to 0 bytes keeps its log.
    const QByteArray vfs = KeepingVfs::over(target.vfs);
    if (vfs.isEmpty())
        return nullptr;
    sqlite3 *own = nullptr;
    // NOMUTEX leaves out SQLite's own locking of the connection, so it must be used by one thread
    // at a time.
    if (sqlite3_open_v2(target.path.constData(), &own, SQLITE_OPEN_READONLY | SQLITE_OPEN_NOMUTEX,
                        vfs.constData()) != SQLITE_OK) {
        sqlite3_close(own); // also after a failed open
        return nullptr;
    }
    sqlite3_extended_result_codes(own, 1);
    sqlite3_busy_timeout(own, 2000);
    // Its reads visit each page once: a small page cache does, and keeps
    // the open's peak memory down.
    sqlite3_exec(own, "PRAGMA cache_size=-256", nullptr, nullptr, nullptr);
    return own;
}

SideConnection::SideConnection(sqlite3 *db, Job job) : m_target(targetOf(db)), m_job(std::move(job))
{
    if (m_target.path.isEmpty())
        return;
    try {
        m_thread = std::thread([this] { run(); });
    } catch (const std::system_error &e) {
        // m_thread stays unjoinable, so finish() returns false at once and the caller does the job
        // itself.
        qWarning("The store's side reader could not start: %s", e.what());
    }
}

SideConnection::~SideConnection()
{
    finish();
}

bool SideConnection::finish()
{
    if (m_thread.joinable())
        m_thread.join();
    return m_ran;
}

void SideConnection::run()
{
    if (sqlite3 *own = open(m_target)) {
        m_job(own);
        m_ran = true;
        sqlite3_close(own);
    }
}
