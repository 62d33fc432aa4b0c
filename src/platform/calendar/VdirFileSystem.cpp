/*
 * Does file work with POSIX calls and reports failure as a false or empty result plus a text in
 * *error. A write fills a temporary file beside the target, syncs it, asks the thread's
 * ReplaceGuard for that path, if one lives, and renames it into place. Folder syncs after a change
 * go through syncDirectory, which leaves them to the thread's DeferredSyncs or does them at once.
 * Guards and deferrals form per-thread stacks linked by m_outer, so each must end on its own
 * thread and in reverse order of creation. The set of swept folders is shared by all threads under
 * a mutex.
 */
#include "platform/calendar/VdirFileSystem.h"

#include "platform/Log.h"

#include <QDir>
#include <QFileInfo>
#include <QMutex>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QSet>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace
{
// Takes the error as a value: callers must read errno before a close or unlink can overwrite it.
QString errnoText(const QString &path, int error)
{
    return QStringLiteral("%1: %2").arg(path, QString::fromLocal8Bit(std::strerror(error)));
}

VdirFileSystem::FileStat fromStat(const struct stat &st)
{
    VdirFileSystem::FileStat out;
    out.device = st.st_dev;
    out.inode = st.st_ino;
    out.size = st.st_size;
    // Seconds and nanoseconds become one number: 5 s and 20 ns give 5000000020. Comparing two
    // stats therefore notices a rewrite that kept the size but moved the time.
    out.mtimeNs = qint64(st.st_mtim.tv_sec) * 1000000000LL + st.st_mtim.tv_nsec;
    out.isDirectory = S_ISDIR(st.st_mode);
    out.isSpecial = !S_ISDIR(st.st_mode) && !S_ISREG(st.st_mode);
    return out;
}

// A path that is no regular file is logged the first time it is met, not
// at every read of its folder.
void tellOnce(const QString &path, const QString &message)
{
    static QMutex mutex;
    static QSet<QString> told;
    {
        // The lock covers only the set, so no thread waits for it while another one logs.
        const QMutexLocker lock(&mutex);
        if (told.contains(path))
            return;
        told.insert(path);
    }
    Log::line("calendar: %@", message);
}

// A single write may take only part of the bytes, so it goes on from where the last one stopped.
// On failure errno is left for the caller to report.
bool writeAll(int fd, const QByteArray &bytes)
{
    qint64 done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.constData() + done, size_t(bytes.size() - done));
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        done += n;
    }
    return true;
}

// A rename or unlink changes the folder, not the file, so the folder itself needs an fsync before
// the change is sure to survive a crash. A read-only descriptor is enough for that.
bool syncFolderNow(const QString &directory)
{
    const int fd = ::open(QFile::encodeName(directory).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return false;
    const bool ok = ::fsync(fd) == 0;
    ::close(fd);
    return ok;
}

// The innermost deferral living on this thread; null means that folders are synced at once.
thread_local VdirFileSystem::DeferredSyncs *g_deferred = nullptr;

// A deferral that takes the folder ends the matter; syncFolderNow runs only when none lives on
// this thread.
bool syncDirectory(const QString &directory)
{
    return VdirFileSystem::DeferredSyncs::defer(directory) || syncFolderNow(directory);
}

// Writes bytes to a new dot-named file beside path and answers its name.
QString writeTemporary(const QString &path, const QByteArray &bytes, mode_t mode, QString *error)
{
    // ".<file>.ics.qm" and four letters or digits: a name only our own
    // writes make (VdirFileSystem::isOwnTemporary).
    const QFileInfo info(path);
    // Noted before the file exists, so that code asking sweptInThisRun cannot take this write's
    // temporary file for a leftover.
    VdirFileSystem::noteSwept(info.absolutePath());
    // The temporary file must share the target's folder, since a rename works only within one file
    // system. For "/c/a.ics" the stem is "/c/.a.ics.qm", and a finished name could be
    // "/c/.a.ics.qmX7b2".
    const QByteArray stem = QFile::encodeName(info.absolutePath() + QStringLiteral("/.") + info.fileName() +
                                              QStringLiteral(".qm"));
    static constexpr char Letters[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    QByteArray pattern;
    int fd = -1;
    // O_EXCL refuses a name that is taken, and then another is drawn. Any other error, such as a
    // missing folder, would come back for every name and ends the loop at once.
    for (int tries = 0; fd < 0 && tries < 1000; ++tries) {
        pattern = stem;
        for (int i = 0; i < 4; ++i)
            pattern += Letters[QRandomGenerator::global()->bounded(int(sizeof(Letters) - 1))];
        // Only the owner can open the file while it is being filled; fchmod sets the final mode
        // later, unaffected by the umask.
        fd = ::open(pattern.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
        if (fd < 0 && errno != EEXIST)
            break;
    }
    if (fd < 0) {
        *error = errnoText(path, errno);
        return QString();
    }
    // The contents must reach the disk before the caller renames the file. Otherwise a crash could
    // leave the final name pointing at an empty or partial file.
    bool ok = writeAll(fd, bytes) && ::fchmod(fd, mode) == 0 && ::fsync(fd) == 0;
    const int savedErrno = errno;
    // The close stands first in the expression so that it also runs when an earlier step failed;
    // the descriptor would leak otherwise.
    ok = (::close(fd) == 0) && ok;
    if (!ok) {
        *error = errnoText(path, savedErrno ? savedErrno : errno);
        ::unlink(pattern.constData());
        return QString();
    }
    return QFile::decodeName(pattern);
}
} // namespace

// Takes a bare file name, not a path. ".a.ics.qmX7b2" matches; "a.ics.qmX7b2" lacks the leading
// dot and ".a.ics.qmX7" has too few trailing characters.
bool VdirFileSystem::isOwnTemporary(const QString &name)
{
    static const QRegularExpression pattern(QStringLiteral("^\\..+\\.ics\\.qm[A-Za-z0-9]{4}$"));
    return pattern.match(name).hasMatch();
}

namespace
{
QMutex sweptMutex;
// Callers must hold sweptMutex for as long as they use the returned reference.
QSet<QString> &sweptFolders()
{
    static QSet<QString> swept;
    return swept;
}
} // namespace

// Cleaning the path makes "/c/a/" and "/c//a" the same entry as "/c/a". Links are not resolved, so
// a folder reached by two paths has two entries.
bool VdirFileSystem::sweptInThisRun(const QString &folder)
{
    QMutexLocker lock(&sweptMutex);
    return sweptFolders().contains(QDir::cleanPath(folder));
}

void VdirFileSystem::noteSwept(const QString &folder)
{
    QMutexLocker lock(&sweptMutex);
    sweptFolders().insert(QDir::cleanPath(folder));
}

// The class has no data members, so one object can serve several threads at once.
VdirFileSystem &VdirFileSystem::standard()
{
    static VdirFileSystem files;
    return files;
}

std::optional<QStringList> VdirFileSystem::list(const QString &directory, QString *error)
{
    DIR *dir = ::opendir(QFile::encodeName(directory).constData());
    if (!dir) {
        *error = errnoText(directory, errno);
        return std::nullopt;
    }
    QStringList names;
    // readdir answers null both at the end and on an error, and only errno tells them apart. It
    // has to be zero beforehand.
    errno = 0;
    while (struct dirent *entry = ::readdir(dir)) {
        const char *name = entry->d_name;
        if (std::strcmp(name, ".") == 0 || std::strcmp(name, "..") == 0)
            continue;
        names << QFile::decodeName(name);
    }
    // Saved before closedir, which may set errno itself.
    const int listErrno = errno;
    ::closedir(dir);
    if (listErrno) {
        *error = errnoText(directory, listErrno);
        return std::nullopt;
    }
    return names;
}

std::optional<QList<VdirFileSystem::Entry>> VdirFileSystem::listWithStats(const QString &directory,
                                                                          QString *error)
{
    DIR *dir = ::opendir(QFile::encodeName(directory).constData());
    if (!dir) {
        *error = errnoText(directory, errno);
        return std::nullopt;
    }
    // The descriptor belongs to dir: closedir closes it, and it must not be closed separately.
    const int fd = ::dirfd(dir);
    QList<Entry> entries;
    errno = 0;
    while (struct dirent *entry = ::readdir(dir)) {
        const char *name = entry->d_name;
        if (std::strcmp(name, ".") == 0 || std::strcmp(name, "..") == 0)
            continue;
        Entry out;
        out.name = QFile::decodeName(name);
        struct stat st;
        // Looks the name up in the open folder, without walking the whole path again. Links are
        // followed, as in stat(), so the results of both can be compared.
        if (::fstatat(fd, name, &st, 0) == 0) {
            out.stat = fromStat(st);
            out.linked = entry->d_type == DT_LNK || st.st_nlink > 1;
            // Some file systems do not give the type in the entry. Only then is a second look
            // needed, this time at the link itself instead of its target.
            struct stat own;
            if (entry->d_type == DT_UNKNOWN && ::fstatat(fd, name, &own, AT_SYMLINK_NOFOLLOW) == 0)
                out.linked = out.linked || S_ISLNK(own.st_mode);
        } else {
            // A link whose target is gone counts as missing too. Other errors leave both stat
            // empty and missing false, and the entry is listed all the same.
            out.missing = errno == ENOENT || errno == ENOTDIR;
        }
        entries << out;
        // A failed fstatat leaves its error behind: one dangling link as the last entry would
        // otherwise make the whole listing look failed.
        errno = 0;
    }
    const int listErrno = errno;
    ::closedir(dir);
    if (listErrno) {
        *error = errnoText(directory, listErrno);
        return std::nullopt;
    }
    return entries;
}

// Follows links, so the identity and size are those of the target.
std::optional<VdirFileSystem::FileStat> VdirFileSystem::stat(const QString &path, bool *missing)
{
    struct stat st;
    if (::stat(QFile::encodeName(path).constData(), &st) != 0) {
        *missing = errno == ENOENT || errno == ENOTDIR;
        return std::nullopt;
    }
    *missing = false;
    return fromStat(st);
}

std::optional<QByteArray> VdirFileSystem::read(const QString &path, qint64 maxBytes, FileStat *stat,
                                               QString *error)
{
    // Opened so that nothing blocks: a named pipe (or a device) of that name
    // would hold the caller in open() until some writer came. Only a
    // regular file is read.
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    if (fd < 0) {
        *error = errnoText(path, errno);
        return std::nullopt;
    }
    // The type, the size and the bytes are all taken from the one open descriptor. A rename over
    // the path meanwhile cannot mix two files.
    struct stat st;
    if (::fstat(fd, &st) != 0) {
        *error = errnoText(path, errno);
        ::close(fd);
        return std::nullopt;
    }
    if (!S_ISREG(st.st_mode)) {
        *error = S_ISDIR(st.st_mode) ? QStringLiteral("%1: not a file").arg(path)
                                     : QStringLiteral("%1: not a regular file; left alone").arg(path);
        if (!S_ISDIR(st.st_mode))
            tellOnce(path, *error);
        ::close(fd);
        return std::nullopt;
    }
    // A file written in place while we read it (a program writing it anew,
    // `>` then the text) reads as a part of it: read again from its start
    // until it holds still over a read, a few times, else it is not read
    // now (the next look reads it again).
    constexpr int Attempts = 4;
    // Each attempt starts from the newest stat, since st takes over `after` at the end of the
    // loop. The size limit is checked again each time because the file may have grown.
    for (int attempt = 1;; ++attempt) {
        *stat = fromStat(st);
        if (st.st_size > maxBytes) {
            *error = QStringLiteral("%1: larger than %2 bytes").arg(path).arg(maxBytes);
            ::close(fd);
            return std::nullopt;
        }
        // Left unfilled because the array is handed out only once all of it has been read. An
        // empty file skips the read loop and gives an empty array, not nullopt.
        QByteArray bytes(qsizetype(st.st_size), Qt::Uninitialized);
        qint64 done = 0;
        while (done < bytes.size()) {
            // The explicit offset lets every attempt begin at byte 0 without a seek.
            const ssize_t n = ::pread(fd, bytes.data() + done, size_t(bytes.size() - done), off_t(done));
            if (n < 0 && errno == EINTR)
                continue;
            if (n < 0) {
                *error = errnoText(path, errno);
                ::close(fd);
                return std::nullopt;
            }
            if (n == 0)
                break; // cut short while we read
            done += n;
        }
        struct stat after;
        if (::fstat(fd, &after) != 0) {
            *error = errnoText(path, errno);
            ::close(fd);
            return std::nullopt;
        }
        const FileStat now = fromStat(after);
        // Both tests are needed. A file cut from 100 to 60 bytes while it is read ends with done
        // at 60; one that grew to 150 fills the 100 bytes but has a different stat.
        if (done == bytes.size() && now == *stat) {
            ::close(fd);
            return bytes;
        }
        if (attempt == Attempts) {
            *error = QStringLiteral("%1: changed while it was read").arg(path);
            ::close(fd);
            return std::nullopt;
        }
        st = after;
    }
}

// Creating, renaming and removing names in a folder takes both write and search permission. A
// missing path gives false.
bool VdirFileSystem::isWritableDirectory(const QString &directory)
{
    return ::access(QFile::encodeName(directory).constData(), W_OK | X_OK) == 0;
}

bool VdirFileSystem::writeAtomically(const QString &path, const QByteArray &bytes, FileStat *newStat,
                                     QString *error)
{
    // The rename puts a new file in the old one's place, so the old permissions have to be carried
    // over by hand. The mask drops the type bits: 0100640 becomes 0640.
    mode_t mode = 0644;
    struct stat old;
    if (::stat(QFile::encodeName(path).constData(), &old) == 0)
        mode = old.st_mode & 07777;
    const QString temporary = writeTemporary(path, bytes, mode, error);
    if (temporary.isEmpty())
        return false;
    // The file is looked at once the new text is on the disk, right before
    // it replaces it.
    ReplaceGuard *guard = ReplaceGuard::of(path);
    // The guard has already set the error; what remains is to remove the temporary file.
    if (guard && !guard->holds(*this, error)) {
        ::unlink(QFile::encodeName(temporary).constData());
        return false;
    }
    int renamed = 0;
    if (guard && !guard->expected()) {
        // A new file: never over one another program made meanwhile.
        renamed = ::renameat2(AT_FDCWD, QFile::encodeName(temporary).constData(), AT_FDCWD,
                              QFile::encodeName(path).constData(), RENAME_NOREPLACE);
        // EINVAL or ENOSYS means that the file system or kernel does not know RENAME_NOREPLACE.
        // The check just made by the guard then stands in for it.
        if (renamed != 0 && (errno == EINVAL || errno == ENOSYS))
            renamed = ::rename(QFile::encodeName(temporary).constData(), QFile::encodeName(path).constData());
        else if (renamed != 0 && errno == EEXIST) {
            ::unlink(QFile::encodeName(temporary).constData());
            // Asked again for its side effects: it reads the file that has just appeared, so that
            // changed(), now() and the error text describe it.
            guard->holds(*this, error);
            return false;
        }
    } else {
        // Replaces the old file in one step: a reader opening the path finds the old text or the
        // new one, never a mixture.
        renamed = ::rename(QFile::encodeName(temporary).constData(), QFile::encodeName(path).constData());
    }
    if (renamed != 0) {
        *error = errnoText(path, errno);
        ::unlink(QFile::encodeName(temporary).constData());
        return false;
    }
    // From here on the write counts as done. Neither the folder sync nor a failed stat turns it
    // into a failure; without a stat, *newStat keeps what the caller had put there.
    syncDirectory(QFileInfo(path).absolutePath());
    bool missing = false;
    if (const auto st = stat(path, &missing))
        *newStat = *st;
    return true;
}

// A file that is already gone counts as a failure, with the text for ENOENT.
bool VdirFileSystem::removeFile(const QString &path, QString *error)
{
    if (ReplaceGuard *guard = ReplaceGuard::of(path); guard && !guard->holds(*this, error))
        return false;
    if (::unlink(QFile::encodeName(path).constData()) != 0) {
        *error = errnoText(path, errno);
        return false;
    }
    syncDirectory(QFileInfo(path).absolutePath());
    return true;
}

bool VdirFileSystem::moveFile(const QString &from, const QString &to, FileStat *newStat, QString *error)
{
    if (::rename(QFile::encodeName(from).constData(), QFile::encodeName(to).constData()) != 0) {
        // EXDEV means that the two paths lie on different file systems, where only a copy can
        // help. Any other error ends the move with the original in place.
        if (errno != EXDEV) {
            *error = errnoText(to, errno);
            return false;
        }
        FileStat readStat;
        // The limit of 2^40 bytes (1 TiB) is there because read() demands one.
        const auto bytes = read(from, qint64(1) << 40, &readStat, error);
        if (!bytes || !writeAtomically(to, *bytes, newStat, error))
            return false;
        // The original goes only after the copy is synced and in place. A failure here leaves both
        // files and answers false.
        if (::unlink(QFile::encodeName(from).constData()) != 0) {
            *error = errnoText(from, errno);
            return false;
        }
    }
    // A rename changes the entries of two folders, so both need a sync. If they are the same
    // folder, a living deferral notes it once.
    syncDirectory(QFileInfo(to).absolutePath());
    syncDirectory(QFileInfo(from).absolutePath());
    bool missing = false;
    if (const auto st = stat(to, &missing))
        *newStat = *st;
    return true;
}

// Creates missing parent folders too, and an existing folder counts as success.
bool VdirFileSystem::makeDirectory(const QString &path, QString *error)
{
    if (!QDir().mkpath(path)) {
        *error = QStringLiteral("%1: cannot create the folder").arg(path);
        return false;
    }
    return true;
}

// rmdir takes only an empty folder; one with files left in it fails and stays.
bool VdirFileSystem::removeDirectory(const QString &path, QString *error)
{
    if (::rmdir(QFile::encodeName(path).constData()) != 0) {
        *error = errnoText(path, errno);
        return false;
    }
    return true;
}

// Goes past any living deferral, so a caller can sync the folders it got from
// DeferredSyncs::take() right away.
void VdirFileSystem::syncFolders(const QStringList &folders)
{
    for (const QString &folder : folders)
        syncFolderNow(folder);
}

namespace
{
thread_local VdirFileSystem::ReplaceGuard *t_guard = nullptr;
}

VdirFileSystem::ReplaceGuard::ReplaceGuard(const QString &path, const std::optional<QByteArray> &expect,
                                           const std::optional<FileStat> &seen)
    : m_outer(t_guard), m_path(path), m_expect(expect), m_seen(seen)
{
    // Becomes the thread's innermost guard; the destructor puts the outer one back.
    t_guard = this;
}

VdirFileSystem::ReplaceGuard::~ReplaceGuard()
{
    t_guard = m_outer;
}

// Searches from the innermost guard outwards, so a nested one hides an outer one for the same
// path. Paths are compared as plain text: the guard and the write must spell them alike.
VdirFileSystem::ReplaceGuard *VdirFileSystem::ReplaceGuard::of(const QString &path)
{
    for (ReplaceGuard *g = t_guard; g; g = g->m_outer)
        if (g->m_path == path)
            return g;
    return nullptr;
}

// Compares contents in the end, so a file that was merely touched, with a new time but the same
// bytes, still holds. A file that cannot be read gives false with an error but leaves m_changed
// unset, which tells this apart from a real change.
bool VdirFileSystem::ReplaceGuard::holds(VdirFileSystem &files, QString *error)
{
    bool missing = false;
    std::optional<QByteArray> now;
    if (const auto st = files.stat(m_path, &missing)) {
        // The shortcut needs contents to be expected. When no file is expected, one being there is
        // already a difference, and it is read so that now() can show it.
        if (m_expect && m_seen && *st == *m_seen)
            return true;
        FileStat read;
        now = files.read(m_path, qint64(1) << 40, &read, error);
        if (!now)
            return false;
    } else if (!missing) {
        *error = QStringLiteral("Cannot read %1.").arg(m_path);
        return false;
    }
    // An absent value equals only another absent one: no file matches "no file expected", while an
    // empty file does not.
    if (now == m_expect)
        return true;
    m_changed = true;
    m_now = std::move(now);
    *error = QStringLiteral("%1 changed on disk since it was read; it was left as it is.").arg(m_path);
    return false;
}

VdirFileSystem::DeferredSyncs::DeferredSyncs() : m_outer(g_deferred)
{
    g_deferred = this;
}

VdirFileSystem::DeferredSyncs::~DeferredSyncs()
{
    // The outer deferral has to be back in place before the loop. syncDirectory then passes the
    // folders on to it, or syncs them if there is none; with this object still current, defer()
    // would find each folder already noted and nothing would be synced.
    g_deferred = m_outer;
    for (const QString &folder : std::as_const(m_folders))
        syncDirectory(folder);
}

// Empties the list, so the destructor does not sync these folders again.
QStringList VdirFileSystem::DeferredSyncs::take()
{
    return std::exchange(m_folders, {});
}

bool VdirFileSystem::DeferredSyncs::defer(const QString &folder)
{
    if (!g_deferred)
        return false;
    // A thousand writes into one folder leave one entry here, and so one fsync.
    if (!g_deferred->m_folders.contains(folder))
        g_deferred->m_folders << folder;
    return true;
}
