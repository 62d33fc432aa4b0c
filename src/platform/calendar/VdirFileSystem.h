#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <optional>

// The file operations of the calendar folders. Writes are atomic: a dot-named
// temporary file in the same folder, fsync, rename over, fsync the folder.
// Tests replace single operations to make them fail.
class VdirFileSystem
{
public:
    struct FileStat {
        quint64 device = 0;
        quint64 inode = 0;
        qint64 size = 0;
        qint64 mtimeNs = 0;
        bool isDirectory = false;
        // Neither a folder nor a regular file (a named pipe, a device, a
        // socket): never opened for reading.
        bool isSpecial = false;
        bool operator==(const FileStat &) const = default;
    };

    virtual ~VdirFileSystem() = default;

    // The names in a folder (no "." or ".."); nothing when it cannot be listed.
    virtual std::optional<QStringList> list(const QString &directory, QString *error);
    struct Entry {
        QString name;
        // Nothing when it vanished or could not be examined (see missing).
        std::optional<FileStat> stat;
        bool missing = false;
        // A symbolic link or a file with other hard links: it can change
        // through a path outside its folder.
        bool linked = false;
    };
    // The names in a folder with their stats (cheaper than a stat per path).
    virtual std::optional<QList<Entry>> listWithStats(const QString &directory, QString *error);
    // Nothing when the path is missing or cannot be examined; *missing tells
    // a vanished path apart from an error.
    virtual std::optional<FileStat> stat(const QString &path, bool *missing);
    // The bytes of a file of at most maxBytes, with the stat of what was read.
    // Called from several threads at once while a folder is read.
    virtual std::optional<QByteArray> read(const QString &path, qint64 maxBytes, FileStat *stat,
                                           QString *error);
    virtual bool isWritableDirectory(const QString &directory);
    // Replaces or creates the file atomically; on failure the old file is
    // untouched and no temporary file is left.
    virtual bool writeAtomically(const QString &path, const QByteArray &bytes, FileStat *newStat,
                                 QString *error);
    virtual bool removeFile(const QString &path, QString *error);
    // Renames a file into another folder; across file systems it copies,
    // syncs and unlinks the original.
    virtual bool moveFile(const QString &from, const QString &to, FileStat *newStat, QString *error);
    virtual bool makeDirectory(const QString &path, QString *error);
    virtual bool removeDirectory(const QString &path, QString *error);
    // Each folder's entries made durable (fsync of the folder).
    virtual void syncFolders(const QStringList &folders);

    static VdirFileSystem &standard();
    // The name of a temporary file writeAtomically makes (".<file>.ics.qm"
    // and four letters or digits), never one another program makes.
    static bool isOwnTemporary(const QString &name);
    // Whether this run looked through the folder for temporary files left
    // by a write cut short (or wrote one there itself): from then on, one
    // there may be a write under way.
    static bool sweptInThisRun(const QString &folder);
    static void noteSwept(const QString &folder);

    // While one lives, this thread's next writeAtomically or removeFile of
    // its path replaces the file only while it still holds `expect`
    // (nothing: no file there), as read at the last moment, right before
    // the rename or unlink (a new file is never put over one made
    // meanwhile): a file another program wrote since the change was
    // planned is never written over blind. Else nothing is written, the
    // write answers false and changed() tells, with what the file holds
    // now.
    class ReplaceGuard
    {
    public:
        // seen: the stat of `expect` as it was read, if known; a file still
        // of that stat is taken to hold it without being read again.
        ReplaceGuard(const QString &path, const std::optional<QByteArray> &expect,
                     const std::optional<FileStat> &seen = std::nullopt);
        ~ReplaceGuard();
        ReplaceGuard(const ReplaceGuard &) = delete;
        ReplaceGuard &operator=(const ReplaceGuard &) = delete;
        bool changed() const { return m_changed; }
        const std::optional<QByteArray> &now() const { return m_now; }
        bool expected() const { return m_expect.has_value(); }
        // The one living on this thread for the path; nullptr for none.
        static ReplaceGuard *of(const QString &path);
        // Whether the file holds what is expected; else (or unreadable,
        // error set) the guard notes it.
        bool holds(VdirFileSystem &files, QString *error);

    private:
        ReplaceGuard *m_outer;
        QString m_path;
        std::optional<QByteArray> m_expect;
        std::optional<FileStat> m_seen;
        bool m_changed = false;
        std::optional<QByteArray> m_now;
    };

    // While one lives, the folder syncs of this thread's writes, moves and
    // removals wait, and each folder is synced once when it ends: a write
    // of thousands of files in one folder waited on the disk for each.
    class DeferredSyncs
    {
    public:
        DeferredSyncs();
        ~DeferredSyncs();
        DeferredSyncs(const DeferredSyncs &) = delete;
        DeferredSyncs &operator=(const DeferredSyncs &) = delete;
        // Notes the folder's sync in the one living on this thread; false
        // when none lives (sync it now).
        static bool defer(const QString &folder);
        // The folders noted so far, synced by the caller instead of here.
        QStringList take();

    private:
        DeferredSyncs *m_outer;
        QStringList m_folders;
    };
};
