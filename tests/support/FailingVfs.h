#pragma once

// The store's file layer with failures on demand: SQLite's default file
// system wrapped so that, while a failure is set, every write fails as the
// system would fail it (a full disk: ENOSPC; a read-only file system: EROFS),
// or every read of the store file fails as a failing disk would (EIO), or
// every sync of a file fails so (EIO), or the log's index cannot grow (its
// file extended on a full disk: ENOSPC). Stores opened while it is installed
// write through it. It counts the syncs of the stores' logs by thread.
//
//   FailingVfs vfs;                          // installed as the default
//   FailingVfs::setFailure(FailingVfs::DiskFull);
class FailingVfs
{
public:
    enum Failure { None, DiskFull, ReadOnly, ReadFails, SyncFails, IndexFull };
    FailingVfs();
    ~FailingVfs();
    FailingVfs(const FailingVfs &) = delete;
    FailingVfs &operator=(const FailingVfs &) = delete;

    static void setFailure(Failure failure);
    // One read only fails (EIO): the one after `after` more reads through
    // the layer (a failing disk's bad moment).
    static void failOneRead(int after);
    // On every thread, its read number `nth` (from 0, counted from this
    // call) fails (EIO): a disk that fails as often as it is read anew.
    // -1: none.
    static void failReadOfEachThread(int nth);
    // The next `count` opens of a database file (not of a log or index)
    // through the layer are refused (EIO), as a failing disk's bad moment.
    static void failOpens(int count);
    // Writes refused since the last setFailure.
    static int refusedWrites();
    // Syncs of a write-ahead log since the VFS was made: on the thread
    // that made it, and on others.
    static int logSyncsHere();
    static int logSyncsElsewhere();
};
