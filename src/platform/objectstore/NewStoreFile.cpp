#include "platform/objectstore/NewStoreFile.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QUrl>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <optional>
#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

namespace
{
// "QmSt": the application id of our stores.
constexpr int kApplicationId = 0x516d5374;

QByteArray encoded(const QString &path)
{
    return QFile::encodeName(path);
}

bool exists(const QString &path)
{
    struct stat st {
    };
    return ::lstat(encoded(path).constData(), &st) == 0;
}

std::optional<std::pair<dev_t, ino_t>> identity(const QString &path)
{
    struct stat st {
    };
    if (::stat(encoded(path).constData(), &st) != 0)
        return std::nullopt;
    return std::pair{st.st_dev, st.st_ino};
}

QString now()
{
    return QDateTime::currentDateTimeUtc().toString(QStringLiteral("yyyyMMdd-hhmmss-zzz"));
}

QString reason(int error)
{
    return QString::fromLocal8Bit(std::strerror(error));
}

void step(NewStoreFile::Step s)
{
    if (const auto &hook = NewStoreFile::stepHook())
        hook(s);
}

// Syncs a file or a folder by its path: 0 or the errno.
int syncPath(const QString &path, bool folder)
{
    const int fd =
        ::open(encoded(path).constData(), (folder ? O_RDONLY | O_DIRECTORY : O_RDONLY) | O_CLOEXEC);
    if (fd < 0)
        return errno;
    const int error = ::fsync(fd) == 0 ? 0 : errno;
    ::close(fd);
    return error;
}

int renamed(const QString &from, const QString &to)
{
    return ::rename(encoded(from).constData(), encoded(to).constData()) == 0 ? 0 : errno;
}

// The file at `from` kept under `to` too: a second link, or where the file
// system has none, the file moved there.
int keptAs(const QString &from, const QString &to)
{
    if (::link(encoded(from).constData(), encoded(to).constData()) == 0)
        return 0;
    const int error = errno;
    if (error == EEXIST || error == ENOENT || error == ENOSPC || error == EIO || error == EROFS)
        return error;
    return renamed(from, to);
}

// A byte-for-byte copy of `from` at `to` (made 0600), synced; 0 or the errno.
int copied(const QString &from, const QString &to)
{
    const int in = ::open(encoded(from).constData(), O_RDONLY | O_CLOEXEC);
    if (in < 0)
        return errno;
    ::unlink(encoded(to).constData());
    const int out = ::open(encoded(to).constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (out < 0) {
        const int error = errno;
        ::close(in);
        return error;
    }
    int error = 0;
    char buffer[1 << 16];
    for (;;) {
        const ssize_t n = ::read(in, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            error = n < 0 ? errno : 0;
            break;
        }
        for (ssize_t done = 0; !error && done < n;) {
            const ssize_t w = ::write(out, buffer + done, size_t(n - done));
            if (w < 0 && errno == EINTR)
                continue;
            if (w <= 0)
                error = w < 0 ? errno : EIO;
            else
                done += w;
        }
        if (error)
            break;
    }
    if (!error && ::fsync(out) != 0)
        error = errno;
    if (::close(out) != 0 && !error)
        error = errno;
    ::close(in);
    if (error)
        ::unlink(encoded(to).constData());
    return error;
}

// The name in the folder under which the file at `path` is kept already
// (a link the road took before it was cut short), or "".
QString keptLinkOf(const QString &path)
{
    const auto id = identity(path);
    if (!id)
        return {};
    const QFileInfo info(path);
    const QString name = info.fileName();
    const QDir folder = info.absoluteDir();
    for (const QString &entry : folder.entryList(QDir::Files | QDir::Hidden | QDir::System)) {
        const QString ending = entry.mid(name.size());
        if (!entry.startsWith(name) ||
            !(ending.startsWith(QLatin1String(".replaced-")) ||
              ending.startsWith(QLatin1String(".damaged-"))) ||
            ending.endsWith(QLatin1String("-wal")) || ending.endsWith(QLatin1String("-shm")))
            continue;
        if (identity(folder.filePath(entry)) == id)
            return folder.filePath(entry);
    }
    return {};
}

// A damaged file's log moved aside when the damage was seen, waiting for
// the file to join it (the road cut short before): that set's name, or "".
QString logWaitingForItsFile(const QString &path)
{
    const QFileInfo info(path);
    const QString name = info.fileName();
    const QDir folder = info.absoluteDir();
    for (const QString &entry : folder.entryList(QDir::Files | QDir::Hidden | QDir::System)) {
        if (!entry.startsWith(name + QLatin1String(".damaged-")) || !entry.endsWith(QLatin1String("-wal")))
            continue;
        const QString set = folder.filePath(entry.chopped(4));
        if (!exists(set))
            return set;
    }
    return {};
}

// What stands at `path` (the file, its log and index) kept under `aside`,
// the file last: 0 or the errno.
int keepAside(const QString &path, const QString &aside, bool keepFile)
{
    for (const QString &part : {QStringLiteral("-wal"), QStringLiteral("-shm")}) {
        if (!exists(path + part))
            continue;
        step(NewStoreFile::Step::KeepPart);
        if (const int error = renamed(path + part, aside + part))
            return error;
    }
    if (keepFile && exists(path) && identity(path) != identity(aside)) {
        step(NewStoreFile::Step::KeepFile);
        if (const int error = keptAs(path, aside))
            return error;
    }
    return 0;
}

void unlinked(const QString &path)
{
    ::unlink(encoded(path).constData());
}

// A place for what stands at `path`: `preferred` when none of its names
// is taken by another file, else a new dated one.
QString asideFor(const QString &path, const QString &kind, const QString &preferred)
{
    const auto free = [&](const QString &aside) {
        if (aside.isEmpty() || (exists(aside) && identity(aside) != identity(path)))
            return false;
        for (const QString &part : {QStringLiteral("-wal"), QStringLiteral("-shm")})
            if (exists(path + part) && exists(aside + part))
                return false;
        return true;
    };
    if (free(preferred))
        return preferred;
    QString aside = path + kind + now();
    for (int n = 2; !free(aside); ++n)
        aside = path + kind + now() + QLatin1Char('-') + QString::number(n);
    return aside;
}
} // namespace

std::function<void(NewStoreFile::Step)> &NewStoreFile::stepHook()
{
    static std::function<void(Step)> hook;
    return hook;
}

NewStoreFile::Placed NewStoreFile::put(const QString &path, Kept kept, const QString &preferredAside,
                                       const Fill &fill, bool keepOther)
{
    const QString folder = QFileInfo(path).absolutePath();
    const QString partial = path + QStringLiteral(".writing-new");
    const QString whole = path + QStringLiteral(".writing");
    const auto failed = [](const QString &why, int error = 0) {
        return Placed{why.isEmpty() ? reason(error) : why, error, {}};
    };
    const auto dropPartial = [&] {
        for (const QString &suffix : {QString(), QStringLiteral("-journal")})
            ::unlink(encoded(partial + suffix).constData());
    };

    // 1. Whole under a name of its own before anything at the path moves.
    dropPartial(); // an earlier try's
    // Made first, so that only the user may read it (SQLite would make it
    // as the umask says); from here on a launch finds the road's trace.
    const int fd = ::open(encoded(partial).constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0)
        return failed({}, errno);
    ::close(fd);
    step(Step::Make);
    if (const QString why = fill(partial, [] { step(Step::Writing); }); !why.isEmpty()) {
        dropPartial();
        return failed(why);
    }
    step(Step::SyncNew);
    if (const int error = syncPath(partial, false)) {
        dropPartial();
        return failed({}, error);
    }
    step(Step::NameWhole);
    if (const int error = renamed(partial, whole)) {
        dropPartial();
        return failed({}, error);
    }
    step(Step::SyncFolder);
    if (const int error = syncPath(folder, true))
        return failed({}, error);

    // 2. The other file kept, by a link taken before the new one takes its name.
    QString aside;
    if (keepOther &&
        (exists(path) || exists(path + QStringLiteral("-wal")) || exists(path + QStringLiteral("-shm")))) {
        // A link an earlier try took of this very file keeps it already:
        // one name for it, however often the road is tried.
        const QString linked = keptLinkOf(path);
        aside = asideFor(path, kept == Damaged ? QStringLiteral(".damaged-") : QStringLiteral(".replaced-"),
                         linked.isEmpty() ? preferredAside : linked);
        if (const int error = keepAside(path, aside, true))
            return failed({}, error);
        step(Step::SyncFolder);
        if (const int error = syncPath(folder, true))
            return failed({}, error);
    } else if (!keepOther) {
        // Ours: the log and index of a file this store put there and never opened.
        for (const QString &part : {QStringLiteral("-wal"), QStringLiteral("-shm")})
            ::unlink(encoded(path + part).constData());
    }

    // 3. In place with one rename.
    step(Step::PutInPlace);
    if (const int error = renamed(whole, path))
        return failed({}, error);
    step(Step::SyncFolder);
    // In place all the same when the folder's sync fails: the next one makes it.
    syncPath(folder, true);
    return {{}, 0, aside};
}

std::optional<qint64> NewStoreFile::wholeStoreSaves(const QString &path)
{
    // A file with a journal beside it was cut short in a transaction.
    if (!QFileInfo(path).isFile() || QFileInfo(path).size() == 0 || exists(path + QStringLiteral("-journal")))
        return std::nullopt;
    QUrl url = QUrl::fromLocalFile(path);
    url.setQuery(QStringLiteral("immutable=1"));
    sqlite3 *db = nullptr;
    std::optional<qint64> saves;
    if (sqlite3_open_v2(url.toEncoded().constData(), &db, SQLITE_OPEN_READONLY | SQLITE_OPEN_URI, nullptr) ==
        SQLITE_OK) {
        const auto answer = [&](const char *sql) {
            sqlite3_stmt *st = nullptr;
            QByteArray out;
            if (sqlite3_prepare_v2(db, sql, -1, &st, nullptr) == SQLITE_OK && sqlite3_step(st) == SQLITE_ROW)
                out = QByteArray(reinterpret_cast<const char *>(sqlite3_column_text(st, 0)));
            sqlite3_finalize(st);
            return out;
        };
        if (answer("PRAGMA application_id").toInt() == kApplicationId &&
            !answer("SELECT value FROM qm_meta WHERE key = 'uuid'").isEmpty() &&
            answer("PRAGMA quick_check") == "ok")
            saves = answer("SELECT value FROM qm_meta WHERE key = 'saves'").toLongLong();
    }
    sqlite3_close(db);
    return saves;
}

bool NewStoreFile::isWholeStore(const QString &path)
{
    return wholeStoreSaves(path).has_value();
}

QString NewStoreFile::newestKept(const QString &path)
{
    const QFileInfo info(path);
    const QString name = info.fileName();
    const QDir dir = info.absoluteDir();
    QString newest;
    qint64 newestSaves = -1;
    // Sorted by name: of two with as many saves, the later name.
    for (const QString &entry : dir.entryList(QDir::Files | QDir::Hidden | QDir::System, QDir::Name)) {
        const QString ending = entry.mid(name.size());
        if (!entry.startsWith(name) || ending.endsWith(QLatin1String("-wal")) ||
            ending.endsWith(QLatin1String("-shm")) || ending.endsWith(QLatin1String("-journal")))
            continue;
        bool kept = ending == QLatin1String(".writing");
        for (const char *kind : {".replaced-", ".damaged-", ".empty-", ".unreadable-"})
            kept = kept || ending.startsWith(QLatin1String(kind));
        if (!kept)
            continue;
        // The newest by what it holds (its count of saves), never by its time.
        const QString candidate = dir.filePath(entry);
        const auto saves = wholeStoreSaves(candidate);
        if (saves && *saves >= newestSaves) {
            newest = candidate;
            newestSaves = *saves;
        }
    }
    return newest;
}

QString NewStoreFile::restoreNewestKept(const QString &path, QString *whyNot)
{
    whyNot->clear();
    const QString newest = newestKept(path);
    if (newest.isEmpty())
        return {};
    const QString shown = QDir::toNativeSeparators(path);
    const QString partial = path + QStringLiteral(".writing-new");
    // A copy: what was kept stays as it is.
    int error = copied(newest, partial);
    if (!error && exists(newest + QStringLiteral("-wal")))
        error = copied(newest + QStringLiteral("-wal"), path + QStringLiteral("-wal"));
    unlinked(path + QStringLiteral("-shm"));
    if (!error)
        error = renamed(partial, path);
    if (error) {
        unlinked(partial);
        qWarning("The store file %s could not be put back from %s: %s", qPrintable(path), qPrintable(newest),
                 std::strerror(error));
        // Never an empty store begun beside a whole one.
        *whyNot = QStringLiteral(
                      "The store file “%1” was missing or empty, and a copy of the newest whole store file "
                      "Quillmate had kept aside, “%2”, could not be put in its place (%3). Nothing "
                      "was changed; open Quillmate again, and if this goes on, check the disk that "
                      "holds it.")
                      .arg(shown, QDir::toNativeSeparators(newest), reason(error));
        return {};
    }
    syncPath(QFileInfo(path).absolutePath(), true);
    return QStringLiteral("The store file “%1” was missing, and store files Quillmate had kept aside lay "
                          "beside it. A copy of the newest whole one, “%2”, was put in its place and opened; "
                          "“%2” is left unchanged.")
        .arg(shown, QDir::toNativeSeparators(newest));
}

QString NewStoreFile::finishAtLaunch(const QString &path, QString *whyNot)
{
    whyNot->clear();
    const QString shown = QDir::toNativeSeparators(path);
    const QString folder = QFileInfo(path).absolutePath();
    const QString partial = path + QStringLiteral(".writing-new");
    const QString whole = path + QStringLiteral(".writing");
    // A new file cut short before it was whole holds nothing to keep.
    bool cutShort = false;
    for (const QString &suffix : {QString(), QStringLiteral("-journal")})
        if (exists(partial + suffix)) {
            unlinked(partial + suffix);
            cutShort = true;
        }
    // Names an earlier version gave the store's own file and log while it
    // ran: dropped where they are only other names of what is at the path.
    for (const auto &[second, first] : {std::pair{QStringLiteral(".running"), QString()},
                                        std::pair{QStringLiteral(".running-log"), QStringLiteral("-wal")}})
        for (const QString &left : {path + second, path + second + QStringLiteral(".new")})
            if (exists(left) && identity(left) == identity(path + first))
                unlinked(left);

    // The newer file stays where it is, and nothing older is opened.
    const auto notPlaced = [&](int error) {
        qWarning("A new store file %s could not be put in place: %s", qPrintable(whole),
                 std::strerror(error));
        *whyNot = QStringLiteral("A new store file “%1”, which holds everything Quillmate held when it was "
                                 "stopped, could not be put in place of “%2” (%3). Nothing was changed; open "
                                 "Quillmate again, and if this goes on, check the disk that holds it.")
                      .arg(QDir::toNativeSeparators(whole), shown, reason(error));
        return QString();
    };
    if (exists(whole) && isWholeStore(whole)) {
        // Cut short after the new file was whole: finished now.
        QString aside;
        if (exists(path) || exists(path + QStringLiteral("-wal")) || exists(path + QStringLiteral("-shm"))) {
            QString preferred = keptLinkOf(path);
            if (preferred.isEmpty())
                preferred = logWaitingForItsFile(path);
            aside = asideFor(path,
                             preferred.contains(QLatin1String(".damaged-")) ? QStringLiteral(".damaged-")
                                                                            : QStringLiteral(".replaced-"),
                             preferred);
            if (const int error = keepAside(path, aside, true))
                return notPlaced(error);
        }
        if (const int error = renamed(whole, path))
            return notPlaced(error);
        syncPath(folder, true);
        qWarning("The new store file %s was put in place at launch", qPrintable(path));
        QString told =
            QStringLiteral("Quillmate was stopped while it put a new store file in place of “%1”. The new "
                           "file was whole and holds everything Quillmate held then; it was put in "
                           "place now.")
                .arg(shown);
        if (!aside.isEmpty())
            told += QStringLiteral(" The file that stood there was kept, unchanged, as “%1”.")
                        .arg(QDir::toNativeSeparators(aside));
        return told;
    }

    // No store at the path, or an empty one (0 bytes, holding nothing),
    // beside a whole store kept aside: a copy of the newest of those.
    const QFileInfo there(path);
    const bool empty = there.isFile() && there.size() == 0;
    if ((!exists(path) || empty) && !newestKept(path).isEmpty()) {
        const QFileInfo log(path + QStringLiteral("-wal"));
        if (empty && log.isFile() && log.size() > 0)
            return {}; // a log that may hold records: the open sets both aside first
        if (empty)
            unlinked(path);
        return restoreNewestKept(path, whyNot);
    }
    if (cutShort)
        return QStringLiteral(
                   "Quillmate was stopped while it wrote a new store file to take the place of "
                   "“%1”, before that new file was whole. %2 What Quillmate held then and had saved "
                   "only in its own file, which another program had taken away, could not be kept.")
            .arg(shown, exists(path)
                            ? QStringLiteral("The file at “%1” was opened as it is.").arg(shown)
                            : QStringLiteral("No store file was left there: a new store was started."));
    return {};
}
