#pragma once

#include <QByteArray>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>

struct sqlite3;

// Copies a store's write-ahead log back into the store file on a thread of
// its own, so that a save waits only for its own commit (the log written and
// synced), not for the copy SQLite would otherwise make inside the commit
// once the log holds `frames` pages. On the same thread it syncs the log
// for commits that did not wait for the disk (syncLogSoon).
//
// Nothing becomes less durable: a commit is on disk once the log is synced;
// the copy syncs the store file before SQLite may reuse the log. A copy that
// fails leaves the log as it is (SQLite reads it, the next copy retries).
//
// Once a copy took in the whole log, the next write starts the log over,
// and SQLite syncs the log's new header inside that commit, whatever the
// sync level (tens of milliseconds on a busy disk). The thread makes that
// write itself, one that changes nothing, so that no save of the store's
// connection waits for it: the store's connection writes only in its turn
// (writeTurn), which the thread takes for that write alone.
//
//   auto checkpointer = std::make_unique<WalCheckpointer>(db); // after WAL is on
//   ...                                                        // saves kick it
//   checkpointer.reset(); // before sqlite3_close(db): waits for a running copy
class WalCheckpointer
{
public:
    // Takes over `db`'s automatic checkpoint. The thread and its connection
    // are made at the first copy. With `quiet`, the whole log is also copied
    // once no commit came for that long (the store file alone then holds
    // every commit while the store is idle); a log of `frames` pages or more
    // is copied after a shorter quiet (`largeQuiet`, at most `quiet`), not
    // on the heels of its commit: the user's next key (Undo right after a
    // large Redo) found the store's turn to write held by the log's
    // start-over. A log eight times as large is copied at once, quiet or not.
    explicit WalCheckpointer(sqlite3 *db, int frames = 1000,
                             std::chrono::milliseconds quiet = std::chrono::milliseconds(0),
                             std::chrono::milliseconds largeQuiet = std::chrono::milliseconds(300));
    // Waits for a running copy, closes the thread's connection and gives
    // `db` its automatic checkpoint back.
    ~WalCheckpointer();
    WalCheckpointer(const WalCheckpointer &) = delete;
    WalCheckpointer &operator=(const WalCheckpointer &) = delete;

    // Asked on the copying thread before each copy: a file that is no
    // longer sound (damaged in place) is never written; the copy is skipped
    // and refusedDamagedFile() says so from then on. Set before the first save.
    // It is asked with the store's turn to write held (see writeTurn): the
    // log is not being written meanwhile.
    using FileCheck = std::function<bool()>;
    void checkFileBeforeEachCopy(FileCheck fileSound) { m_fileSound = std::move(fileSound); }
    // Asked on the copying thread with its own connection open, before
    // each copy and each start of the log over: false (the file at the path
    // is not the one the store opened, or not the one that connection
    // opened) skips the write, and the file is not taken as damaged.
    using OwnFileCheck = std::function<bool(sqlite3 *own)>;
    void writeOnlyWhile(OwnFileCheck ours) { m_ours = std::move(ours); }
    // Called on the copying thread after each of its writes (a copy into
    // the file, the log started over), never after a copy it refused. Set
    // before the first save.
    void afterEachWrite(std::function<void()> written) { m_written = std::move(written); }
    // A statement the write that starts the log over runs too (so that the
    // log's first commit says from which state of the file it goes on).
    void startOverAlsoRuns(QByteArray sql) { m_startOverSql = std::move(sql); }
    // A copy was refused or failed because the store file is damaged.
    bool refusedDamagedFile() const { return m_damaged.load(); }

    // After a commit that did not sync the log (synchronous=NORMAL): the
    // log synced at once on the thread, everything written to it so far.
    void syncLogSoon();
    // After a commit that synced the log itself: every earlier one is synced too.
    void noteLogSynced();
    // Whether every sync asked for is done (or failed); with wait, waits
    // for that first.
    bool logSynced(bool wait = false);
    // A sync of the log that failed: SQLite's code and the system's errno.
    // It stands until clearSyncFailure: whatever was written before it may
    // not be on the disk.
    struct SyncFailure {
        int code = 0;
        int systemError = 0;
        explicit operator bool() const { return code != 0; }
    };
    SyncFailure syncFailure() const;
    void clearSyncFailure();
    // A copy of the whole log into the file (and the file synced), waited
    // for: true when every page of the log is in the file now.
    bool copyAllNow();

    // The store connection's turn to write, held from before its save's
    // upkeep to its commit. With wait false it is not taken (owns_lock()
    // false) while the thread starts the log over: a save that must not
    // wait for the disk comes back later. Let go of it before the
    // checkpointer is destroyed.
    std::unique_lock<std::timed_mutex> writeTurn(bool wait);

    // Held while no write of the thread's is under way (taken only when
    // free): what the store file and log hold is then what the last write
    // left, for a check of their content from another thread.
    std::unique_lock<std::mutex> betweenWrites() { return std::unique_lock(m_writing, std::try_to_lock); }

    // For tests: waits until no copy or sync is asked for (a large log's
    // after its quiet too) or running.
    void waitUntilIdle();
    // Copies that ran to their end (every page of the log then in the file).
    int completedCopies() const;
    // Times the thread's own write started the log over.
    int logsStartedOver() const;

private:
    static int onCommit(void *self, sqlite3 *db, const char *name, int frames);
    void ask();
    // With the mutex held: the thread started and woken.
    void wake();
    void run();
    bool openOwn();
    bool copy();
    // After a copy of the whole log, with no commit of the store's since
    // `commits`: the write that starts the log over, made here.
    void startLogOver(quint64 commits);
    SyncFailure syncLog();

    sqlite3 *m_db;
    int m_frames;
    QByteArray m_path;
    QByteArray m_vfs;
    sqlite3 *m_own = nullptr; // the thread's connection
    FileCheck m_fileSound;
    OwnFileCheck m_ours;
    std::function<void()> m_written;
    QByteArray m_startOverSql;
    std::chrono::milliseconds m_quiet;
    std::chrono::milliseconds m_largeQuiet;
    quint64 m_commitsInFile = 0; // the commits a complete copy took in
    std::atomic<bool> m_damaged{false};

    mutable std::mutex m_mutex;
    std::condition_variable m_wake;
    std::condition_variable m_idle;
    bool m_asked = false;
    bool m_running = false;
    // A commit left the log at `frames` pages or more: copied after the
    // shorter quiet. `m_hurried`: the wait under way starts again, shorter.
    bool m_large = false;
    bool m_hurried = false;
    // Syncs of the log: asked for, and done (or failed) up to.
    quint64 m_syncAsked = 0;
    quint64 m_syncDone = 0;
    SyncFailure m_syncFailure;
    bool m_stop = false;
    int m_completed = 0;
    int m_startedOver = 0;
    // Commits of the store's connection (counted in onCommit).
    std::atomic<quint64> m_commits{0};
    std::timed_mutex m_writeTurn;
    std::mutex m_writing; // held by the thread across each copy and start-over
    std::thread m_thread;
};
