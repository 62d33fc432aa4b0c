/*
 * Puts a layer between SQLite and its default file system: each file opened through it carries the
 * real file behind its own header, and calls pass on to that one unless a failure is due. The
 * failures are set through static methods into globals that the file callbacks consult, some as a
 * lasting state, others as countdowns that run out. A refused call also leaves an error number for
 * xGetLastError. The constructor must run before a store is opened, since only files opened
 * through the layer get its methods.
 */
#include "FailingVfs.h"

#include <atomic>
#include <cerrno>
#include <cstring>
#include <sqlite3.h>
#include <thread>

namespace
{
// Atomic: a store's side connection reads through it on a thread of its own.
std::atomic<FailingVfs::Failure> g_failure = FailingVfs::None;
std::atomic<int> g_refused = 0;
std::atomic<int> g_readsBeforeFailure = -1; // none to fail
// The read of each thread that fails, counted from when it was set (a
// disk's failure as strace's per-thread count gives it): -1, none.
std::atomic<int> g_readOfEachThread = -1;
std::atomic<int> g_readCountSet = 0; // bumped at each setting: the counts start again
thread_local int t_readCountSet = -1;
thread_local int t_reads = 0;
std::atomic<int> g_opensToFail = 0; // opens of a database file still to refuse (EIO)
std::atomic<int> g_lastErrno = 0; // of the last refused write: the system's last error
std::atomic<int> g_logSyncsHere = 0;
std::atomic<int> g_logSyncsElsewhere = 0;
std::thread::id g_here;
sqlite3_vfs *g_real = nullptr;
sqlite3_vfs g_vfs;

// Our file: the real one lives right behind it.
struct File {
    // Must stay the first member: SQLite knows the file by a pointer to this base, and of() casts
    // that pointer back to File.
    sqlite3_file base;
    bool log; // a write-ahead log
    sqlite3_file *real() { return reinterpret_cast<sqlite3_file *>(this + 1); }
};
File *of(sqlite3_file *f)
{
    return reinterpret_cast<File *>(f);
}
sqlite3_file *real(sqlite3_file *f)
{
    return of(f)->real();
}

int xClose(sqlite3_file *f)
{
    return real(f)->pMethods->xClose(real(f));
}
// Counts the calling thread's reads and tells whether this is the one to fail. With nth = 2 a
// thread's reads 0 and 1 pass, the third fails and later ones pass again, until a new setting
// restarts the count.
bool eachThreadsReadFails()
{
    const int nth = g_readOfEachThread;
    if (nth < 0)
        return false;
    // One thread cannot reset another's thread_local count, so each compares the setting's number
    // with the last it saw and resets its own.
    if (t_readCountSet != g_readCountSet) {
        t_readCountSet = g_readCountSet;
        t_reads = 0;
    }
    return t_reads++ == nth;
}

int xRead(sqlite3_file *f, void *b, int n, sqlite3_int64 o)
{
    // The countdown fails the read that finds 0: from 2, two reads pass and the third fails; below
    // zero they pass. While ReadFails is set, the checks after it are not reached and their counts
    // stand still.
    if (g_failure == FailingVfs::ReadFails || g_readsBeforeFailure.fetch_sub(1) == 0 ||
        eachThreadsReadFails()) {
        errno = g_lastErrno = EIO;
        return SQLITE_IOERR_READ;
    }
    return real(f)->pMethods->xRead(real(f), b, n, o);
}
int xWrite(sqlite3_file *f, const void *b, int n, sqlite3_int64 o)
{
    switch (g_failure.load()) {
    case FailingVfs::DiskFull:
        // Counted here and where the log's index is refused room; failed reads, syncs and opens do
        // not count as refused writes.
        ++g_refused;
        errno = g_lastErrno = ENOSPC;
        return SQLITE_FULL;
    case FailingVfs::ReadOnly:
        ++g_refused;
        errno = g_lastErrno = EROFS;
        return SQLITE_IOERR_WRITE;
    case FailingVfs::None:
    case FailingVfs::ReadFails:
    case FailingVfs::IndexFull:
        break;
    }
    return real(f)->pMethods->xWrite(real(f), b, n, o);
}
int xTruncate(sqlite3_file *f, sqlite3_int64 size)
{
    return real(f)->pMethods->xTruncate(real(f), size);
}
int xSync(sqlite3_file *f, int flags)
{
    // Counted before the failure check, so a sync that is made to fail counts too.
    if (of(f)->log)
        ++(std::this_thread::get_id() == g_here ? g_logSyncsHere : g_logSyncsElsewhere);
    if (g_failure == FailingVfs::SyncFails) {
        errno = g_lastErrno = EIO;
        return SQLITE_IOERR_FSYNC;
    }
    return real(f)->pMethods->xSync(real(f), flags);
}
int xFileSize(sqlite3_file *f, sqlite3_int64 *size)
{
    return real(f)->pMethods->xFileSize(real(f), size);
}
int xLock(sqlite3_file *f, int l)
{
    return real(f)->pMethods->xLock(real(f), l);
}
int xUnlock(sqlite3_file *f, int l)
{
    return real(f)->pMethods->xUnlock(real(f), l);
}
int xCheckReservedLock(sqlite3_file *f, int *out)
{
    return real(f)->pMethods->xCheckReservedLock(real(f), out);
}
int xFileControl(sqlite3_file *f, int op, void *arg)
{
    return real(f)->pMethods->xFileControl(real(f), op, arg);
}
int xSectorSize(sqlite3_file *f)
{
    return real(f)->pMethods->xSectorSize(real(f));
}
int xDeviceCharacteristics(sqlite3_file *f)
{
    return real(f)->pMethods->xDeviceCharacteristics(real(f));
}
int xShmMap(sqlite3_file *f, int page, int size, int extend, void volatile **p)
{
    // Only a call that may extend the index is refused; mapping what already exists still works.
    if (extend && g_failure == FailingVfs::IndexFull) {
        ++g_refused;
        errno = g_lastErrno = ENOSPC;
        *p = nullptr;
        return SQLITE_IOERR_SHMSIZE;
    }
    return real(f)->pMethods->xShmMap(real(f), page, size, extend, p);
}
int xShmLock(sqlite3_file *f, int offset, int n, int flags)
{
    return real(f)->pMethods->xShmLock(real(f), offset, n, flags);
}
void xShmBarrier(sqlite3_file *f)
{
    real(f)->pMethods->xShmBarrier(real(f));
}
int xShmUnmap(sqlite3_file *f, int deleteFlag)
{
    return real(f)->pMethods->xShmUnmap(real(f), deleteFlag);
}
int xFetch(sqlite3_file *f, sqlite3_int64 o, int n, void **p)
{
    return real(f)->pMethods->xFetch(real(f), o, n, p);
}
int xUnfetch(sqlite3_file *f, sqlite3_int64 o, void *p)
{
    return real(f)->pMethods->xUnfetch(real(f), o, p);
}

// Version 3 tells SQLite that the shared-memory and fetch methods are present too; a write-ahead
// log shared between connections needs the former.
const sqlite3_io_methods g_methods = {3,
                                      xClose,
                                      xRead,
                                      xWrite,
                                      xTruncate,
                                      xSync,
                                      xFileSize,
                                      xLock,
                                      xUnlock,
                                      xCheckReservedLock,
                                      xFileControl,
                                      xSectorSize,
                                      xDeviceCharacteristics,
                                      xShmMap,
                                      xShmLock,
                                      xShmBarrier,
                                      xShmUnmap,
                                      xFetch,
                                      xUnfetch};

int xGetLastError(sqlite3_vfs *, int n, char *out)
{
    // A refusal's number stays until another replaces it or a setter clears it; until then the
    // real layer is not asked.
    if (const int e = g_lastErrno)
        return e;
    return g_real->xGetLastError(g_real, n, out);
}

int xOpen(sqlite3_vfs *, sqlite3_filename name, sqlite3_file *f, int flags, int *outFlags)
{
    File *file = of(f);
    // SQLite closes a file even after a failed open if its methods are set, so they stay null
    // until the real open has succeeded.
    file->base.pMethods = nullptr;
    // The flag is tested first, so opening a log or journal uses up none of the count. With a
    // count of 2, two database opens are refused and the third goes through.
    if ((flags & SQLITE_OPEN_MAIN_DB) && g_opensToFail.fetch_sub(1) > 0) {
        g_lastErrno = EIO;
        return SQLITE_CANTOPEN;
    }
    file->log = (flags & SQLITE_OPEN_WAL) != 0;
    const int rc = g_real->xOpen(g_real, name, file->real(), flags, outFlags);
    if (rc == SQLITE_OK && file->real()->pMethods)
        file->base.pMethods = &g_methods;
    return rc;
}
} // namespace

FailingVfs::FailingVfs()
{
    // Looked up before this layer is registered as the default; afterwards the same call would
    // return the layer itself.
    g_real = sqlite3_vfs_find(nullptr);
    // Starting from a copy keeps the real layer's other functions, such as deleting files, and its
    // private data; only opening and the last error are replaced.
    g_vfs = *g_real;
    g_vfs.zName = "quillmate-failing";
    // SQLite allocates this many bytes for each file, which must hold our header and the real file
    // behind it.
    g_vfs.szOsFile = int(sizeof(File)) + g_real->szOsFile;
    g_vfs.xOpen = xOpen;
    g_vfs.xGetLastError = xGetLastError;
    g_vfs.pNext = nullptr;
    g_failure = None;
    g_readsBeforeFailure = -1;
    g_refused = 0;
    g_logSyncsHere = g_logSyncsElsewhere = 0;
    // The thread that constructs the object is the one logSyncsHere() counts for.
    g_here = std::this_thread::get_id();
    sqlite3_vfs_register(&g_vfs, 1);
}

FailingVfs::~FailingVfs()
{
    g_failure = None;
    g_opensToFail = 0;
    g_readsBeforeFailure = -1;
    sqlite3_vfs_unregister(&g_vfs);
    // The default it replaced is the default again: unregistered, the head
    // of the list would go to whichever layer was registered next to it.
    sqlite3_vfs_register(g_real, 1);
}

void FailingVfs::failOneRead(int after)
{
    // An earlier refusal's number would otherwise still be reported for errors of the real layer.
    g_lastErrno = 0;
    g_readsBeforeFailure = after;
}

void FailingVfs::failReadOfEachThread(int nth)
{
    g_lastErrno = 0;
    // Raised before the new number is stored: a thread that sees the new number then also sees
    // that its count must restart.
    ++g_readCountSet;
    g_readOfEachThread = nth;
}

void FailingVfs::failOpens(int count)
{
    g_lastErrno = 0;
    g_opensToFail = count;
}

void FailingVfs::setFailure(Failure failure)
{
    g_failure = failure;
    // Setting None clears the count as well, so refusedWrites() has to be read before the failure
    // is lifted.
    g_refused = 0;
    g_lastErrno = 0;
}

int FailingVfs::refusedWrites()
{
    return g_refused;
}

int FailingVfs::logSyncsHere()
{
    return g_logSyncsHere;
}

int FailingVfs::logSyncsElsewhere()
{
    return g_logSyncsElsewhere;
}
