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

QString ownName(const QString &path)
{
    return path + QStringLiteral(".running");
}

QString ownLogName(const QString &path)
{
    return path + QStringLiteral(".running-log");
}

void unlinked(const QString &path)
{
    ::unlink(encoded(path).constData());
}

// `to` made a second name of the file `from` names, only when that file
// is `expected`: taken under a name of its own first and checked there,
// then renamed over `to` (so `to` names the old file or the new, never
// none). Whether `to` names it now.
bool linkedAs(const QString &from, const QString &to, const NewStoreFile::Identity &expected)
{
    if (!expected)
        return false;
    if (identity(to) == expected)
        return true;
    const QString taken = to + QStringLiteral(".new");
    unlinked(taken);
    if (::link(encoded(from).constData(), encoded(taken).constData()) != 0)
        return false;
    if (identity(taken) != expected || renamed(taken, to) != 0) {
        unlinked(taken);
        return false;
    }
    return true;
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

bool NewStoreFile::isWholeStore(const QString &path)
{
    // A file with a journal beside it was cut short in a transaction.
    if (!QFileInfo(path).isFile() || QFileInfo(path).size() == 0 || exists(path + QStringLiteral("-journal")))
        return false;
    QUrl url = QUrl::fromLocalFile(path);
    url.setQuery(QStringLiteral("immutable=1"));
    sqlite3 *db = nullptr;
    bool whole = false;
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
        whole = answer("PRAGMA application_id").toInt() == kApplicationId &&
                !answer("SELECT value FROM qm_meta WHERE key = 'uuid'").isEmpty() &&
                answer("PRAGMA quick_check") == "ok";
    }
    sqlite3_close(db);
    return whole;
}

void NewStoreFile::keepOwn(const QString &path, int fileFd, const Identity &log)
{
    struct stat held {
    };
    if (fileFd < 0 || ::fstat(fileFd, &held) != 0 || held.st_nlink == 0) {
        dropOwn(path);
        return;
    }
    const Identity file = std::pair{held.st_dev, held.st_ino};
    const QString own = ownName(path), ownLog = ownLogName(path);
    bool changed = false;
    if (identity(own) != file) {
        changed = true;
        if (!linkedAs(path, own, file))
            unlinked(own); // a name of another file says nothing of ours
    }
    if (identity(ownLog) != log) {
        changed = true;
        if (!linkedAs(path + QStringLiteral("-wal"), ownLog, log))
            unlinked(ownLog); // (with no log: a name left of an earlier one)
    }
    // Synced, so that a stop of the machine finds the names a kill would.
    if (changed)
        syncPath(QFileInfo(path).absolutePath(), true);
}

void NewStoreFile::dropOwnLog(const QString &path)
{
    unlinked(ownLogName(path));
    unlinked(ownLogName(path) + QStringLiteral(".new"));
}

void NewStoreFile::dropOwn(const QString &path)
{
    dropOwnLog(path);
    unlinked(ownName(path));
    unlinked(ownName(path) + QStringLiteral(".new"));
}

bool NewStoreFile::ownKeptApart(const QString &path, int fileFd)
{
    struct stat held {
    };
    if (fileFd < 0 || ::fstat(fileFd, &held) != 0)
        return false;
    const Identity file = std::pair{held.st_dev, held.st_ino};
    return identity(ownName(path)) == file && identity(path) != file;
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

    // The store's own second names go to the new file first: from here on
    // a stop finds it whole as `.writing` or in place, and never takes the
    // older file those names held for the newer one.
    if (exists(ownName(path))) {
        step(Step::MoveOwn);
        dropOwnLog(path);
        if (!linkedAs(whole, ownName(path), identity(whole)))
            unlinked(ownName(path));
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

namespace
{
// At launch: the store's own file and log, kept under their second names
// by a run stopped after another file took their place (or their place
// was left empty), put back; what stands there kept aside. What was done,
// in the user's words ("" when nothing was to do).
QString ownPutBack(const QString &path, QString *whyNot)
{
    const QString own = ownName(path), ownLog = ownLogName(path);
    const QString log = path + QStringLiteral("-wal"), index = path + QStringLiteral("-shm");
    for (const QString &left : {own + QStringLiteral(".new"), ownLog + QStringLiteral(".new")})
        unlinked(left);
    // (Not read for wholeness: a stop in the middle of a copy of the log
    // leaves the file alone unlike a store until its log is read with it.)
    if (!QFileInfo(own).isFile() || QFileInfo(own).size() == 0) {
        NewStoreFile::dropOwn(path);
        return {};
    }
    const bool fileOurs = identity(own) == identity(path);
    // Without a second name of the log, the log at the path is taken as
    // the file's (the launch's check of the log tells one that is not).
    const bool logOurs = !exists(ownLog) || identity(ownLog) == identity(log);
    if (fileOurs && logOurs) {
        NewStoreFile::dropOwn(path); // a stop of a run, nothing else
        return {};
    }
    const QString folder = QFileInfo(path).absolutePath();
    const bool otherFile = !fileOurs && exists(path);
    const bool otherLog = !logOurs && (exists(log) || exists(index));
    QString aside;
    const auto failed = [&](int error) {
        qWarning("The store's own file %s could not be put back: %s", qPrintable(own), std::strerror(error));
        *whyNot =
            QStringLiteral("Quillmate's own store file, kept as “%1” while another file took the place of "
                           "“%2”, could not be put back (%3). Nothing was changed; open Quillmate "
                           "again, and if this goes on, check the disk that holds it.")
                .arg(QDir::toNativeSeparators(own), QDir::toNativeSeparators(path), reason(error));
        return QString();
    };
    if (otherFile || otherLog) {
        // One name for what another program put there, however often this is tried.
        // (A link an earlier try took is that name even with its log moved
        // beside it and ours back at the path.)
        aside = otherFile ? keptLinkOf(path) : QString();
        if (aside.isEmpty())
            aside = asideFor(path, QStringLiteral(".replaced-"), {});
        if (otherFile && identity(aside) != identity(path)) {
            step(NewStoreFile::Step::KeepFile);
            if (const int error = keptAs(path, aside))
                return failed(error);
        }
        if (otherLog)
            for (const QString &part : {QStringLiteral("-wal"), QStringLiteral("-shm")})
                if (exists(path + part)) {
                    step(NewStoreFile::Step::KeepPart);
                    if (const int error = renamed(path + part, aside + part))
                        return failed(error);
                }
    }
    // The log first: a stop before the file follows finds ours at the
    // path's log, and the file still to put back.
    if (!logOurs) {
        step(NewStoreFile::Step::MoveOwn);
        if (const int error = renamed(ownLog, log))
            return failed(error);
    }
    if (!fileOurs) {
        step(NewStoreFile::Step::PutInPlace);
        if (const int error = renamed(own, path))
            return failed(error);
    }
    NewStoreFile::dropOwn(path);
    step(NewStoreFile::Step::SyncFolder);
    syncPath(folder, true);
    qWarning("The store's own file was put back at %s at launch", qPrintable(path));
    const QString shown = QDir::toNativeSeparators(path);
    const QString what = !fileOurs
                             ? (otherFile ? QStringLiteral("another file was put in place of the "
                                                           "store file “%1”")
                                          : QStringLiteral("the store file “%1” was removed"))
                             : QStringLiteral("another file was put in place of the store's log “%1-wal”");
    QString told =
        QStringLiteral("Quillmate was stopped after %1 while it was open, before it could write "
                       "everything to a new store file. Quillmate's own %2, which holds everything "
                       "it saved, was put back in place and opened.")
            .arg(what.arg(shown), fileOurs ? QStringLiteral("log") : QStringLiteral("store file"));
    if (!aside.isEmpty())
        told += QStringLiteral(" The other file was kept, unchanged, as “%1”; to open it instead, quit "
                               "Quillmate and put it back at “%2”.")
                    .arg(QDir::toNativeSeparators(aside + (otherFile ? QString() : QStringLiteral("-wal"))),
                         otherFile ? shown : shown + QStringLiteral("-wal"));
    return told;
}
} // namespace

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
            ::unlink(encoded(partial + suffix).constData());
            cutShort = true;
        }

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
        // Everything the run held is in it: the older file its second names held goes.
        dropOwn(path);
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

    // The run's own file and log, where another file took their place.
    if (const QString told = ownPutBack(path, whyNot); !told.isEmpty() || !whyNot->isEmpty())
        return told;

    if (!exists(path)) {
        // No store: the newest whole store file kept aside comes back, as a
        // copy (what was kept stays as it is), never an empty store beside it.
        const QFileInfo info(path);
        const QString name = info.fileName();
        const QDir dir = info.absoluteDir();
        QString newest;
        qint64 newestTime = 0;
        for (const QString &entry : dir.entryList(QDir::Files | QDir::Hidden | QDir::System)) {
            const QString ending = entry.mid(name.size());
            if (!entry.startsWith(name) ||
                !(ending.startsWith(QLatin1String(".replaced-")) ||
                  ending.startsWith(QLatin1String(".damaged-")) || ending == QLatin1String(".writing")) ||
                ending.endsWith(QLatin1String("-wal")) || ending.endsWith(QLatin1String("-shm")) ||
                ending.endsWith(QLatin1String("-journal")))
                continue;
            const QString candidate = dir.filePath(entry);
            if (!isWholeStore(candidate))
                continue;
            qint64 time = QFileInfo(candidate).lastModified().toMSecsSinceEpoch();
            if (exists(candidate + QStringLiteral("-wal")))
                time = std::max(
                    time, QFileInfo(candidate + QStringLiteral("-wal")).lastModified().toMSecsSinceEpoch());
            if (newest.isEmpty() || time > newestTime) {
                newest = candidate;
                newestTime = time;
            }
        }
        if (!newest.isEmpty()) {
            int error = copied(newest, partial);
            if (!error && exists(newest + QStringLiteral("-wal")))
                error = copied(newest + QStringLiteral("-wal"), path + QStringLiteral("-wal"));
            ::unlink(encoded(path + QStringLiteral("-shm")).constData());
            if (!error)
                error = renamed(partial, path);
            if (error) {
                ::unlink(encoded(partial).constData());
                qWarning("The store file %s could not be put back from %s: %s", qPrintable(path),
                         qPrintable(newest), std::strerror(error));
                // Never an empty store begun beside a whole one.
                *whyNot = QStringLiteral("The store file “%1” was missing, and a copy of the newest whole "
                                         "store file Quillmate had kept aside, “%2”, could not be put in its "
                                         "place (%3). Nothing was changed; open Quillmate again, and if this "
                                         "goes on, check the disk that holds it.")
                              .arg(shown, QDir::toNativeSeparators(newest), reason(error));
                return {};
            }
            syncPath(folder, true);
            return QStringLiteral(
                       "The store file “%1” was missing, and store files Quillmate had kept aside lay "
                       "beside it. A copy of the newest whole one, “%2”, was put in its place and "
                       "opened; “%2” is left unchanged.")
                .arg(shown, QDir::toNativeSeparators(newest));
        }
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
