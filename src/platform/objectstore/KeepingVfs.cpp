#include "platform/objectstore/KeepingVfs.h"

#include <map>
#include <memory>
#include <mutex>
#include <sqlite3.h>

namespace
{
// Every call goes to the layer under it, given as pAppData.
sqlite3_vfs *under(sqlite3_vfs *vfs)
{
    return static_cast<sqlite3_vfs *>(vfs->pAppData);
}

int xOpen(sqlite3_vfs *vfs, sqlite3_filename name, sqlite3_file *file, int flags, int *outFlags)
{
    // Only what stands is opened: a log is never made anew beside a file
    // that lost its own (moved aside with a damaged store).
    return under(vfs)->xOpen(under(vfs), name, file, flags & ~SQLITE_OPEN_CREATE, outFlags);
}
int xDelete(sqlite3_vfs *, const char *, int)
{
    return SQLITE_IOERR_DELETE;
}
int xAccess(sqlite3_vfs *vfs, const char *name, int flags, int *out)
{
    return under(vfs)->xAccess(under(vfs), name, flags, out);
}
int xFullPathname(sqlite3_vfs *vfs, const char *name, int size, char *out)
{
    return under(vfs)->xFullPathname(under(vfs), name, size, out);
}
void *xDlOpen(sqlite3_vfs *vfs, const char *name)
{
    return under(vfs)->xDlOpen(under(vfs), name);
}
void xDlError(sqlite3_vfs *vfs, int size, char *out)
{
    under(vfs)->xDlError(under(vfs), size, out);
}
void (*xDlSym(sqlite3_vfs *vfs, void *handle, const char *symbol))(void)
{
    return under(vfs)->xDlSym(under(vfs), handle, symbol);
}
void xDlClose(sqlite3_vfs *vfs, void *handle)
{
    under(vfs)->xDlClose(under(vfs), handle);
}
int xRandomness(sqlite3_vfs *vfs, int size, char *out)
{
    return under(vfs)->xRandomness(under(vfs), size, out);
}
int xSleep(sqlite3_vfs *vfs, int microseconds)
{
    return under(vfs)->xSleep(under(vfs), microseconds);
}
int xCurrentTime(sqlite3_vfs *vfs, double *now)
{
    return under(vfs)->xCurrentTime(under(vfs), now);
}
int xGetLastError(sqlite3_vfs *vfs, int size, char *out)
{
    return under(vfs)->xGetLastError ? under(vfs)->xGetLastError(under(vfs), size, out) : 0;
}
int xCurrentTimeInt64(sqlite3_vfs *vfs, sqlite3_int64 *now)
{
    if (under(vfs)->iVersion >= 2 && under(vfs)->xCurrentTimeInt64)
        return under(vfs)->xCurrentTimeInt64(under(vfs), now);
    double days = 0;
    const int rc = under(vfs)->xCurrentTime(under(vfs), &days);
    *now = sqlite3_int64(days * 86400000.0);
    return rc;
}

struct Layer {
    QByteArray name;
    sqlite3_vfs vfs{};
};
} // namespace

QByteArray KeepingVfs::over(const QByteArray &vfs)
{
    static std::mutex mutex;
    static std::map<QByteArray, std::unique_ptr<Layer>> layers;
    const std::lock_guard lock(mutex);
    if (const auto it = layers.find(vfs); it != layers.end())
        return it->second->name;
    sqlite3_vfs *base = sqlite3_vfs_find(vfs.isEmpty() ? nullptr : vfs.constData());
    if (!base)
        return {};
    // Memory may run out here, on a reader's own thread: no layer then, and
    // the caller reads on the store's connection instead.
    try {
        auto layer = std::make_unique<Layer>();
        layer->name = QByteArray(base->zName) + "+keeping";
        sqlite3_vfs &v = layer->vfs;
        v.iVersion = 2;
        v.szOsFile = base->szOsFile;
        v.mxPathname = base->mxPathname;
        v.zName = layer->name.constData();
        v.pAppData = base;
        v.xOpen = xOpen;
        v.xDelete = xDelete;
        v.xAccess = xAccess;
        v.xFullPathname = xFullPathname;
        v.xDlOpen = xDlOpen;
        v.xDlError = xDlError;
        v.xDlSym = xDlSym;
        v.xDlClose = xDlClose;
        v.xRandomness = xRandomness;
        v.xSleep = xSleep;
        v.xCurrentTime = xCurrentTime;
        v.xGetLastError = xGetLastError;
        v.xCurrentTimeInt64 = xCurrentTimeInt64;
        // Kept before it is registered: SQLite never holds a layer that is freed.
        const auto kept = layers.emplace(vfs, std::move(layer)).first;
        if (sqlite3_vfs_register(&kept->second->vfs, 0) != SQLITE_OK) {
            layers.erase(kept);
            return {};
        }
        return kept->second->name;
    } catch (const std::bad_alloc &) {
        return {};
    }
}
