#pragma once

struct sqlite3;
class ObjectStore;
class WalCheckpointer;

// What tests, benchmarks and the probe look at inside an object store, kept
// out of the store's own interface.
class ObjectStoreTestAccess
{
public:
    // The open SQLite connection (nullptr when closed).
    static sqlite3 *handle(const ObjectStore &store);
    // What copies the log back into the file after large saves.
    static WalCheckpointer *checkpointer(const ObjectStore &store);
    // The schema version stored in the file.
    static int fileVersion(const ObjectStore &store);
    // How many kinds the last open read on its side connection, beside the
    // store's thread (0 when the open wrote first, or the other thread took
    // every kind).
    static int kindsReadBeside(const ObjectStore &store);
};
