/*
 * Passes SQLite's calls that concern no single open file to the layer beneath. forwardTo() keeps
 * that layer in pAppData and installs the functions here, and each of them gets it back through
 * base(). The layer beneath must therefore outlive this one, and pAppData must not be put to
 * another use.
 */
#include "platform/objectstore/VfsLayer.h"

#include <sqlite3.h>

namespace vfs_layer
{
namespace
{
sqlite3_vfs *under(sqlite3_vfs *vfs)
{
    return VfsLayer::base(vfs);
}
int xAccess(sqlite3_vfs *vfs, const char *name, int flags, int *out)
{
    // The lower layer is handed itself, not the outer layer, since its method may read its own
    // pAppData.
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
    // The field exists only from version 2 of the structure, so the version is tested before it is
    // read.
    if (under(vfs)->iVersion >= 2 && under(vfs)->xCurrentTimeInt64)
        return under(vfs)->xCurrentTimeInt64(under(vfs), now);
    double days = 0;
    const int rc = under(vfs)->xCurrentTime(under(vfs), &days);
    *now = sqlite3_int64(days * 86400000.0);
    return rc;
}
} // namespace
} // namespace vfs_layer

void VfsLayer::forwardTo(sqlite3_vfs &layer, sqlite3_vfs *base)
{
    using namespace vfs_layer;
    // Version 2 lets SQLite call xCurrentTimeInt64; version 3 would promise system-call methods
    // that are not set here.
    layer.iVersion = 2;
    // SQLite sizes its path buffers by this, and the lower layer's xFullPathname fills them.
    layer.mxPathname = base->mxPathname;
    layer.pAppData = base;
    layer.xAccess = xAccess;
    layer.xFullPathname = xFullPathname;
    layer.xDlOpen = xDlOpen;
    layer.xDlError = xDlError;
    layer.xDlSym = xDlSym;
    layer.xDlClose = xDlClose;
    layer.xRandomness = xRandomness;
    layer.xSleep = xSleep;
    layer.xCurrentTime = xCurrentTime;
    layer.xGetLastError = xGetLastError;
    layer.xCurrentTimeInt64 = xCurrentTimeInt64;
}

sqlite3_vfs *VfsLayer::base(sqlite3_vfs *layer)
{
    return static_cast<sqlite3_vfs *>(layer->pAppData);
}
