#pragma once

#include <QByteArray>
#include <functional>
#include <thread>

struct sqlite3;

// A read-only connection of its own to the file of a store's connection,
// running one job on a thread beside the store's thread: the open reads
// there what need not wait for the load (SQLite's check of the tables).
//
//   SideConnection side(db, [&](sqlite3 *own) { answer = check(own); });
//   ...                            // the store's thread goes on with db
//   if (!side.finish())            // waits; false when the job could not run
//       answer = check(db);        // so the caller does it itself
//
// The job must touch nothing the store's thread uses meanwhile. The
// connection goes through the same file layer as `db`, and is closed
// before finish() returns.
class SideConnection
{
public:
    using Job = std::function<void(sqlite3 *own)>;
    SideConnection(sqlite3 *db, Job job);
    // Waits for the job.
    ~SideConnection();
    SideConnection(const SideConnection &) = delete;
    SideConnection &operator=(const SideConnection &) = delete;

    // Waits for the job; false when it did not run (no connection could be
    // opened, or no thread started).
    bool finish();

    // Where such a connection goes: db's file, through db's file layer.
    struct Target {
        QByteArray path; // empty: db has no file
        QByteArray vfs;
    };
    static Target targetOf(sqlite3 *db);
    // A read-only connection to target for reads that visit each page once
    // (the caller closes it); nullptr when none can be opened.
    static sqlite3 *open(const Target &target);

private:
    void run();

    Target m_target;
    Job m_job;
    bool m_ran = false;
    std::thread m_thread;
};
