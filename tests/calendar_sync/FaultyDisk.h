#pragma once

#include "platform/calendar/VdirFileSystem.h"

#include <QSemaphore>
#include <csignal>
#include <memory>

// The calendar folder on a disk that fills up or fails at a chosen file
// write (a rename over, an unlink or a move into another folder), in a process that may die there, or
// that holds the writer there until the test lets it go on.
class FaultyDisk : public VdirFileSystem
{
public:
    QString unlistable;   // a folder that cannot be listed now, with all below it
    int writes = 0;       // the file writes so far
    int killAt = 0;       // the process dies at this write
    int failFrom = 0;     // this write fails, and with a full disk every one after
    bool ioError = false; // one write fails (an I/O error), not a full disk
    // The write held: reached tells the test the writer is there; it waits
    // until the test releases go (or gives up after a minute, told by
    // heldTooLong: a test that waits on the window's thread for a held
    // writer must fail, not hang).
    struct Hold {
        int at = 0;
        QSemaphore reached;
        QSemaphore go;
        bool heldTooLong = false;
    };
    std::shared_ptr<Hold> hold = std::make_shared<Hold>();
    // The same for the writer's sync of its folders after its files (at:
    // the n-th such sync from the start).
    int syncs = 0;
    std::shared_ptr<Hold> syncHold = std::make_shared<Hold>();

    std::optional<QStringList> list(const QString &directory, QString *error) override
    {
        if (below(directory, error))
            return std::nullopt;
        return VdirFileSystem::list(directory, error);
    }
    std::optional<QList<Entry>> listWithStats(const QString &directory, QString *error) override
    {
        if (below(directory, error))
            return std::nullopt;
        return VdirFileSystem::listWithStats(directory, error);
    }
    std::optional<QByteArray> read(const QString &path, qint64 maxBytes, FileStat *stat,
                                   QString *error) override
    {
        if (below(path, error))
            return std::nullopt;
        return VdirFileSystem::read(path, maxBytes, stat, error);
    }
    bool isWritableDirectory(const QString &directory) override
    {
        QString ignored;
        return !readOnly && !below(directory, &ignored) && VdirFileSystem::isWritableDirectory(directory);
    }
    bool readOnly = false; // every folder read-only (an immutable folder)
    bool writeAtomically(const QString &path, const QByteArray &bytes, FileStat *newStat,
                         QString *error) override
    {
        if (below(path, error) || fault(error))
            return false;
        return VdirFileSystem::writeAtomically(path, bytes, newStat, error);
    }
    bool removeFile(const QString &path, QString *error) override
    {
        if (below(path, error) || fault(error))
            return false;
        return VdirFileSystem::removeFile(path, error);
    }
    bool moveFile(const QString &from, const QString &to, FileStat *newStat, QString *error) override
    {
        if (below(from, error) || below(to, error) || fault(error))
            return false;
        return VdirFileSystem::moveFile(from, to, newStat, error);
    }

    void syncFolders(const QStringList &folders) override
    {
        if (syncHold->at > 0 && ++syncs == syncHold->at) {
            syncHold->reached.release();
            syncHold->heldTooLong = !syncHold->go.tryAcquire(1, 60000);
        }
        VdirFileSystem::syncFolders(folders);
    }

private:
    bool below(const QString &path, QString *error) const
    {
        if (unlistable.isEmpty() || !(path == unlistable || path.startsWith(unlistable + QLatin1Char('/'))))
            return false;
        *error = path + QStringLiteral(": Too many open files");
        return true;
    }
    bool fault(QString *error)
    {
        ++writes;
        if (killAt > 0 && writes == killAt)
            std::raise(SIGKILL);
        if (hold->at > 0 && writes == hold->at) {
            hold->reached.release();
            hold->heldTooLong = !hold->go.tryAcquire(1, 60000);
        }
        if (failFrom <= 0 || writes < failFrom || (ioError && writes > failFrom))
            return false;
        *error = ioError ? QStringLiteral("Input/output error") : QStringLiteral("No space left on device");
        return true;
    }
};
