#pragma once

#include <QByteArray>

// A file layer over another one that removes no file and makes none. The
// connections that read or copy beside the store's own use it: SQLite
// removes the log it finds beside a file of 0 bytes when a connection first
// reads, and a store file cut to 0 bytes (or being written over) while the
// app runs would lose its log, which may hold the latest saves, to a reader
// that happened to start just then; and a reader of a file whose log was
// moved aside (damaged) would make a new, empty log at its path.
//
//   sqlite3_open_v2(path, &db, flags, KeepingVfs::over(vfsOfStore).constData());
class KeepingVfs
{
public:
    // The name of the layer over `vfs` (empty: the default one), made and
    // registered at the first call; empty when `vfs` is not registered. The
    // layer under it must stay registered as long as the process runs.
    static QByteArray over(const QByteArray &vfs);
};
