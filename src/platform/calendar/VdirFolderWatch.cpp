/*
 * Keeps one inotify watch per calendar folder and turns the queued notices into sets of changed
 * folders and rewritten files. Two hashes map descriptor to folder and folder to descriptor, and
 * watch, forget and take must change them together. A folder counts as watched only while the
 * device and inode noted in watch() match those the caller passes. Nothing runs in the background:
 * notices wait in the kernel until take() drains them.
 */
#include "platform/calendar/VdirFolderWatch.h"

#include <QFile>
#include <cerrno>
#include <sys/inotify.h>
#include <sys/vfs.h>
#include <unistd.h>

namespace
{
// IN_ONLYDIR is no event: it makes adding the watch fail when the path is not a folder.
constexpr uint32_t WatchedNotices = IN_CREATE | IN_DELETE | IN_MOVED_FROM | IN_MOVED_TO | IN_MODIFY |
                                    IN_CLOSE_WRITE | IN_ATTRIB | IN_DELETE_SELF | IN_MOVE_SELF | IN_ONLYDIR;
} // namespace

// If this fails, m_fd is negative and watch() answers false each time, so no folder ever counts as
// watched.
VdirFolderWatch::VdirFolderWatch() : m_fd(::inotify_init1(IN_NONBLOCK | IN_CLOEXEC)) {}

VdirFolderWatch::~VdirFolderWatch()
{
    if (m_fd >= 0)
        ::close(m_fd);
}

// A type not listed, or a failed statfs, counts as not local, so the folder is listed each time
// instead of relied on.
bool VdirFolderWatch::isLocalFileSystem(const QString &folder)
{
    struct statfs fs;
    if (::statfs(QFile::encodeName(folder).constData(), &fs) != 0)
        return false;
    switch (static_cast<unsigned long>(fs.f_type)) {
    case 0xEF53:     // ext2, ext3, ext4
    case 0x58465342: // xfs
    case 0x9123683E: // btrfs
    case 0x01021994: // tmpfs
    case 0x858458F6: // ramfs
    case 0x794C7630: // overlayfs
    case 0xF2F52010: // f2fs
    case 0x2FC12FC1: // zfs
    case 0xCA451A4E: // bcachefs
    case 0x52654973: // reiserfs
    case 0x3153464A: // jfs
    case 0x3434:     // nilfs2
        return true;
    default:
        return false;
    }
}

bool VdirFolderWatch::watch(const QString &folder, const VdirFileSystem::FileStat &identity)
{
    if (m_fd < 0 || !identity.isDirectory || !isLocalFileSystem(folder))
        return false;
    const int descriptor = ::inotify_add_watch(m_fd, QFile::encodeName(folder).constData(), WatchedNotices);
    if (descriptor < 0)
        return false; // out of watches, gone, not allowed: listed every time
    // One inode has one descriptor: a folder watched under another path
    // before is watched under this one now.
    if (const auto old = m_descriptorOf.constFind(folder);
        old != m_descriptorOf.constEnd() && *old != descriptor)
        forget(*old);
    // inotify gives back the same descriptor for a folder it already watches. The entry of its
    // former path must go, or two paths would share one descriptor.
    if (const auto other = m_watched.constFind(descriptor); other != m_watched.constEnd())
        m_descriptorOf.remove(other->folder);
    m_watched.insert(descriptor, Watched{folder, identity.device, identity.inode});
    m_descriptorOf.insert(folder, descriptor);
    return true;
}

// A new folder put at the same path has another inode and gives false, even before the notice
// about the old one is taken.
bool VdirFolderWatch::isWatched(const QString &folder, const VdirFileSystem::FileStat &identity) const
{
    const auto it = m_descriptorOf.constFind(folder);
    if (it == m_descriptorOf.constEnd())
        return false;
    const Watched &w = m_watched.value(*it);
    return w.device == identity.device && w.inode == identity.inode;
}

// Removing a watch makes the kernel queue an IN_IGNORED for it. By the time take() reads that, the
// descriptor is unknown here and the notice is skipped.
void VdirFolderWatch::forget(int descriptor)
{
    const auto it = m_watched.constFind(descriptor);
    if (it == m_watched.constEnd())
        return;
    ::inotify_rm_watch(m_fd, descriptor);
    m_descriptorOf.remove(it->folder);
    m_watched.erase(it);
}

VdirFolderWatch::Changes VdirFolderWatch::take()
{
    Changes changes;
    if (m_fd < 0)
        return changes;
    // Notices are read in place through a struct pointer, hence the alignment. The kernel puts
    // only whole notices into the buffer.
    alignas(struct inotify_event) char buffer[64 * 1024];
    for (;;) {
        const ssize_t n = ::read(m_fd, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            if (n < 0 && errno != EAGAIN) {
                // The notices cannot be read: nothing can be vouched for.
                changes.all = true;
                // Works on a copy of the keys, because forget() erases from the hash.
                const QList<int> descriptors = m_watched.keys();
                for (int d : descriptors)
                    forget(d);
            }
            break;
        }
        for (ssize_t at = 0; at < n;) {
            const auto *notice = reinterpret_cast<const struct inotify_event *>(buffer + at);
            // Moves on before any `continue` below, which would otherwise loop on the same notice.
            // The length varies: a 16-byte header with a 16-byte name field takes 32 bytes.
            at += ssize_t(sizeof(struct inotify_event) + notice->len);
            if (notice->mask & IN_Q_OVERFLOW) {
                changes.all = true;
                continue;
            }
            const auto it = m_watched.constFind(notice->wd);
            if (it == m_watched.constEnd())
                continue;
            // A copy, since the entry that holds the name may be erased just below.
            const QString folder = it->folder;
            changes.folders.insert(folder);
            if (notice->mask & (IN_IGNORED | IN_DELETE_SELF | IN_MOVE_SELF | IN_UNMOUNT)) {
                // The folder at this path is no longer the one watched.
                if (notice->mask & IN_IGNORED) {
                    // After IN_IGNORED the kernel has already dropped the watch, so only the two
                    // hashes are cleared.
                    m_descriptorOf.remove(folder);
                    m_watched.remove(notice->wd);
                } else {
                    forget(notice->wd);
                }
                continue;
            }
            // A name is present only when the notice is about something in the folder, not the
            // folder itself.
            if (notice->len > 0 && (notice->mask & (IN_MODIFY | IN_CLOSE_WRITE)))
                changes.rewritten.insert(folder + QLatin1Char('/') + QFile::decodeName(notice->name));
        }
    }
    return changes;
}
