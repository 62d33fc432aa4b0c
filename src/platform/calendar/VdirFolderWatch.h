#pragma once

#include "platform/calendar/VdirFileSystem.h"

#include <QHash>
#include <QSet>
#include <QString>

// Tells which calendar folders changed since it was last asked, from the
// kernel's change notices on each watched folder (inotify), so that a rescan
// lists only those. It vouches for a folder only while it watches the very
// folder found at that path (same device and inode) on a local file system;
// a folder it cannot vouch for (not watched, a network or FUSE file system,
// its watch lost) or a lost notice (the queue overflowed) counts as changed,
// so the caller lists it again and nothing is missed.
class VdirFolderWatch
{
public:
    struct Changes {
        // Notices were lost: every folder counts as changed.
        bool all = false;
        // Folders with a notice of their own or of a name in them.
        QSet<QString> folders;
        // Files written in place: their contents changed whatever their stat
        // says (a same-size write within one tick of a coarse clock).
        QSet<QString> rewritten;
    };

    VdirFolderWatch();
    virtual ~VdirFolderWatch();
    VdirFolderWatch(const VdirFolderWatch &) = delete;
    VdirFolderWatch &operator=(const VdirFolderWatch &) = delete;

    // Watches the folder found at path with this identity, from now on; the
    // caller lists it afterwards. False when its changes cannot be known so.
    virtual bool watch(const QString &folder, const VdirFileSystem::FileStat &identity);
    // True while the folder at path, with this identity, is watched.
    virtual bool isWatched(const QString &folder, const VdirFileSystem::FileStat &identity) const;
    // Every notice since the last call.
    virtual Changes take();

    // Whether notices on this kind of file system see every change (local
    // file systems do; network and FUSE ones miss other machines' writes).
    static bool isLocalFileSystem(const QString &folder);

private:
    struct Watched {
        QString folder;
        quint64 device = 0;
        quint64 inode = 0;
    };
    void forget(int descriptor);

    int m_fd = -1;
    QHash<int, Watched> m_watched; // watch descriptor -> folder
    QHash<QString, int> m_descriptorOf;
};
