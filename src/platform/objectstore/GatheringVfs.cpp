#include "platform/objectstore/GatheringVfs.h"

#include "platform/objectstore/Immortal.h"
#include "platform/objectstore/VfsLayer.h"
#include <algorithm>
#include <cstring>

#include <map>
#include <memory>
#include <mutex>
#include <sqlite3.h>
#include <vector>

// Named: the library builds in batches, beside KeepingVfs's layer.
namespace gathering_vfs
{
namespace
{
// SQLite's own layout of a log: its header, then frames of a 24-byte header
// (page number, the database's size in pages on a commit frame, ...) and a page.
constexpr int kLogHeader = 32;
constexpr int kFrameHeader = 24;
// The shared index's lock a writer holds for the whole of its transaction.
constexpr int kWriteLock = 0;

sqlite3_vfs *under(sqlite3_vfs *vfs)
{
    return VfsLayer::base(vfs);
}

// Ours; the file of the layer under it lies right behind it.
struct File {
    sqlite3_file base;
    bool isLog;
    // A database's name as SQLite gave it: its log's name leads back to it.
    const char *dbName;
    File *log; // a database's log while both are open
    File *db;  // a log's database
    // The bytes gathered of a log, from offset `at`.
    char *bytes;
    int held;
    sqlite3_int64 at;
    // A commit frame was written: everything up to the write lock's release
    // goes to the file at once.
    bool straight;
    // A write of gathered bytes failed: the transaction is lost.
    int failed;
    sqlite3_int64 failedFrom;

    sqlite3_file *real() { return reinterpret_cast<sqlite3_file *>(this + 1); }
};
static_assert(sizeof(File) % 8 == 0, "the file under it is aligned");
File *of(sqlite3_file *f)
{
    return reinterpret_cast<File *>(f);
}
sqlite3_file *real(sqlite3_file *f)
{
    return of(f)->real();
}

// The open databases of every connection over any layer, for their logs to
// find them. Never freed: a store a static holds is closed at the process's
// exit, after the statics made later are gone.
std::mutex g_openMutex;
std::vector<File *> &openDatabases()
{
    static Immortal<std::vector<File *>> all;
    return *all;
}

int flush(File *f)
{
    if (f->held == 0)
        return SQLITE_OK;
    sqlite3_file *r = f->real();
    const int rc = r->pMethods->xWrite(r, f->bytes, f->held, f->at);
    if (rc != SQLITE_OK) {
        f->failedFrom = f->failed ? std::min(f->failedFrom, f->at) : f->at;
        f->failed = rc;
    }
    f->held = 0;
    return rc;
}
// The log of a database, written out before its index shows anything of it.
int flushLogOf(File *db)
{
    return db->log ? flush(db->log) : SQLITE_OK;
}

bool isCommitFrameHeader(const void *b, int n, sqlite3_int64 o)
{
    if (n != kFrameHeader || o < kLogHeader)
        return false;
    const auto *p = static_cast<const unsigned char *>(b);
    return (p[4] | p[5] | p[6] | p[7]) != 0;
}

int xClose(sqlite3_file *f)
{
    File *file = of(f);
    const int rc = file->isLog ? flush(file) : SQLITE_OK;
    {
        const std::lock_guard lock(g_openMutex);
        if (file->isLog) {
            if (file->db)
                file->db->log = nullptr;
        } else if (file->dbName) {
            if (file->log)
                file->log->db = nullptr;
            std::vector<File *> &all = openDatabases();
            all.erase(std::remove(all.begin(), all.end(), file), all.end());
        }
    }
    sqlite3_free(file->bytes);
    file->bytes = nullptr;
    const int closed = real(f)->pMethods->xClose(real(f));
    return rc != SQLITE_OK ? rc : closed;
}
int xRead(sqlite3_file *f, void *b, int n, sqlite3_int64 o)
{
    File *file = of(f);
    if (file->isLog) {
        // What was never written is not read back as if it were.
        if (file->failed && o + n > file->failedFrom)
            return file->failed;
        if (const int rc = flush(file))
            return rc;
    }
    return real(f)->pMethods->xRead(real(f), b, n, o);
}
int xWrite(sqlite3_file *f, const void *b, int n, sqlite3_int64 o)
{
    File *file = of(f);
    if (!file->isLog)
        return real(f)->pMethods->xWrite(real(f), b, n, o);
    if (file->failed)
        return file->failed;
    // A write elsewhere than right after the gathered bytes, or past the room
    // for them, sends them first.
    if (file->held && (!file->db || o != file->at + file->held || file->held + n > GatheringVfs::kGathered))
        if (const int rc = flush(file))
            return rc;
    // Without its database nothing would send the bytes before the index
    // shows them: straight to the file (so too without memory for them).
    if (!file->db || n > GatheringVfs::kGathered)
        return real(f)->pMethods->xWrite(real(f), b, n, o);
    if (!file->bytes && !(file->bytes = static_cast<char *>(sqlite3_malloc(GatheringVfs::kGathered))))
        return real(f)->pMethods->xWrite(real(f), b, n, o);
    if (file->held == 0)
        file->at = o;
    std::memcpy(file->bytes + file->held, b, size_t(n));
    file->held += n;
    if (file->straight)
        return flush(file);
    // The commit frame's page is the next write: sent with it.
    if (isCommitFrameHeader(b, n, o))
        file->straight = true;
    return SQLITE_OK;
}
int xTruncate(sqlite3_file *f, sqlite3_int64 size)
{
    File *file = of(f);
    if (file->isLog) {
        if (file->failed)
            return file->failed;
        if (const int rc = flush(file))
            return rc;
    }
    return real(f)->pMethods->xTruncate(real(f), size);
}
int xSync(sqlite3_file *f, int flags)
{
    File *file = of(f);
    if (file->isLog) {
        if (file->failed)
            return file->failed;
        if (const int rc = flush(file))
            return rc;
    }
    return real(f)->pMethods->xSync(real(f), flags);
}
int xFileSize(sqlite3_file *f, sqlite3_int64 *size)
{
    if (of(f)->isLog)
        if (const int rc = flush(of(f)))
            return rc;
    return real(f)->pMethods->xFileSize(real(f), size);
}
int xLock(sqlite3_file *f, int l)
{
    if (of(f)->isLog)
        if (const int rc = flush(of(f)))
            return rc;
    return real(f)->pMethods->xLock(real(f), l);
}
int xUnlock(sqlite3_file *f, int l)
{
    if (of(f)->isLog)
        if (const int rc = flush(of(f)))
            return rc;
    return real(f)->pMethods->xUnlock(real(f), l);
}
int xCheckReservedLock(sqlite3_file *f, int *out)
{
    if (of(f)->isLog)
        if (const int rc = flush(of(f)))
            return rc;
    return real(f)->pMethods->xCheckReservedLock(real(f), out);
}
int xFileControl(sqlite3_file *f, int op, void *arg)
{
    if (of(f)->isLog)
        if (const int rc = flush(of(f)))
            return rc;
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
    return real(f)->pMethods->xShmMap(real(f), page, size, extend, p);
}
int xShmLock(sqlite3_file *f, int offset, int n, int flags)
{
    File *file = of(f);
    const int rc = flushLogOf(file);
    if (offset == kWriteLock && flags == (SQLITE_SHM_UNLOCK | SQLITE_SHM_EXCLUSIVE) && file->log) {
        // The transaction is over, committed or rolled back: whatever of it
        // failed is past the log's end for every reader.
        file->log->straight = false;
        file->log->failed = SQLITE_OK;
    } else if (rc != SQLITE_OK && !(flags & SQLITE_SHM_UNLOCK)) {
        return rc;
    }
    return real(f)->pMethods->xShmLock(real(f), offset, n, flags);
}
void xShmBarrier(sqlite3_file *f)
{
    // SQLite writes the index's header between two barriers: its frames are
    // in the file before. (A commit's are by then, sent with its commit
    // frame or its sync; a failure here is kept for the transaction's next
    // write or sync.)
    flushLogOf(of(f));
    real(f)->pMethods->xShmBarrier(real(f));
}
int xShmUnmap(sqlite3_file *f, int deleteFlag)
{
    flushLogOf(of(f));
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

// One table for each version of the methods under it: SQLite asks no more
// of a file than its layer gives.
constexpr sqlite3_io_methods methods(int version)
{
    return {version,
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
}
const sqlite3_io_methods g_methods[] = {methods(1), methods(2), methods(3)};

int xOpen(sqlite3_vfs *vfs, sqlite3_filename name, sqlite3_file *f, int flags, int *outFlags)
{
    File *file = of(f);
    std::memset(static_cast<void *>(file), 0, sizeof(File));
    const int rc = under(vfs)->xOpen(under(vfs), name, file->real(), flags, outFlags);
    const sqlite3_io_methods *inner = file->real()->pMethods;
    if (!inner)
        return rc;
    // Closed through us even when the open failed (SQLite does so).
    file->base.pMethods = &g_methods[std::clamp(inner->iVersion, 1, 3) - 1];
    if (rc != SQLITE_OK || !name)
        return rc;
    const std::lock_guard lock(g_openMutex);
    if (flags & SQLITE_OPEN_MAIN_DB) {
        file->dbName = name;
        openDatabases().push_back(file);
    } else if (flags & SQLITE_OPEN_WAL) {
        file->isLog = true;
        const char *db = sqlite3_filename_database(name);
        for (File *d : openDatabases())
            if (d->dbName == db && !d->log) {
                d->log = file;
                file->db = d;
                break;
            }
    }
    return rc;
}
int xDelete(sqlite3_vfs *vfs, const char *name, int syncDir)
{
    return under(vfs)->xDelete(under(vfs), name, syncDir);
}

struct Layer {
    QByteArray name;
    sqlite3_vfs vfs{};
};
} // namespace

QByteArray layerOver(const QByteArray &vfs)
{
    static std::mutex mutex;
    // Registered with SQLite for as long as the process runs, so never
    // freed (a store a static holds is closed at exit, through its layer).
    static Immortal<std::map<sqlite3_vfs *, std::unique_ptr<Layer>>> registered;
    auto &layers = *registered;
    const std::lock_guard lock(mutex);
    sqlite3_vfs *base = sqlite3_vfs_find(vfs.isEmpty() ? nullptr : vfs.constData());
    if (!base)
        return {};
    if (base->xOpen == xOpen)
        return base->zName;
    if (const auto it = layers.find(base); it != layers.end())
        return it->second->name;
    try {
        auto layer = std::make_unique<Layer>();
        // Another layer of the same name (a test's, made anew) gets a name of its own.
        layer->name = QByteArray(base->zName) + "+gathering";
        for (int n = 2; sqlite3_vfs_find(layer->name.constData()); ++n)
            layer->name = QByteArray(base->zName) + "+gathering" + QByteArray::number(n);
        sqlite3_vfs &v = layer->vfs;
        VfsLayer::forwardTo(v, base);
        v.szOsFile = int(sizeof(File)) + base->szOsFile;
        v.zName = layer->name.constData();
        v.xOpen = xOpen;
        v.xDelete = xDelete;
        // Kept before it is registered: SQLite never holds a layer that is freed.
        const auto kept = layers.emplace(base, std::move(layer)).first;
        if (sqlite3_vfs_register(&kept->second->vfs, 0) != SQLITE_OK) {
            layers.erase(kept);
            return {};
        }
        return kept->second->name;
    } catch (const std::bad_alloc &) {
        return {};
    }
}
} // namespace gathering_vfs

QByteArray GatheringVfs::over(const QByteArray &vfs)
{
    return gathering_vfs::layerOver(vfs);
}
