#pragma once

#include <QByteArray>

// A file layer over another one that hands the writes SQLite makes to a
// write-ahead log one after another to the system as one: SQLite writes each
// frame of the log as two calls (its 24-byte header, then its page), some
// 1,600 system calls for a large change. Everything else goes to the layer
// under it as it is.
//
// Gathered bytes are written, in order, before anything that could depend on
// them: a read, sync, truncation, size query, file control, lock change or
// close of the log, a write elsewhere in it, and the shared index's barrier,
// lock changes and unmapping of its database (SQLite publishes a commit to
// other connections through that index). A commit frame and whatever follows
// it until the write lock is let go are written at once, so a commit that
// does not wait for the disk has its frames in the file before it returns. A
// write that fails when the bytes are written is the error of the call that
// wrote them, and every later write and sync of that transaction fails too
// (SQLite takes the gathered writes as done), until it lets go of the write
// lock: the transaction can only be rolled back. (It takes a connection
// that shares its index: in SQLite's exclusive locking mode a commit frame
// sends every later write at once, and a failure holds until the close.)
//
//   sqlite3_open_v2(path, &db, flags, GatheringVfs::over({}).constData());
class GatheringVfs
{
public:
    // The name of the layer over `vfs` (empty: the default one as it is now),
    // made and registered at the first call; empty when `vfs` is not
    // registered or memory runs out. The layer under it must stay
    // registered as long as the process runs.
    static QByteArray over(const QByteArray &vfs);

    // Bytes of a log gathered at most before they are written: what SQLite's
    // own layer writes in one call (it cuts a write at 128 KiB; some 30
    // frames).
    static constexpr int kGathered = 124 * 1024;
};
