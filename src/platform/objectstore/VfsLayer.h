#pragma once

struct sqlite3_vfs;

// What every file layer of ours over another SQLite layer shares: the calls
// that are not about one file go to the layer under it as they are.
class VfsLayer
{
public:
    // `layer` (version 2) forwards to `base`, given as its pAppData, every
    // call but xOpen and xDelete, which the layer sets itself with its name
    // and the size of its files.
    static void forwardTo(sqlite3_vfs &layer, sqlite3_vfs *base);
    // The layer under `layer`.
    static sqlite3_vfs *base(sqlite3_vfs *layer);
};
