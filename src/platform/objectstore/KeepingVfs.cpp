#include "platform/objectstore/KeepingVfs.h"

#include "platform/objectstore/Immortal.h"
#include "platform/objectstore/VfsLayer.h"

#include <map>
#include <memory>
#include <mutex>
#include <sqlite3.h>

namespace
{
// Every call goes to the layer under it, given as pAppData.
sqlite3_vfs *under(sqlite3_vfs *vfs)
{
    return VfsLayer::base(vfs);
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

struct Layer {
    QByteArray name;
    sqlite3_vfs vfs{};
};
} // namespace

QByteArray KeepingVfs::over(const QByteArray &vfs)
{
    static std::mutex mutex;
    // Registered with SQLite for as long as the process runs, so never
    // freed (a store a static holds is closed at exit, through its layer).
    static Immortal<std::map<QByteArray, std::unique_ptr<Layer>>> registered;
    auto &layers = *registered;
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
        VfsLayer::forwardTo(v, base);
        v.szOsFile = base->szOsFile;
        v.zName = layer->name.constData();
        v.xOpen = xOpen;
        v.xDelete = xDelete;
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
