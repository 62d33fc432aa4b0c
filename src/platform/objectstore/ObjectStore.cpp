#include "platform/objectstore/ObjectStore.h"
#include "platform/objectstore/ApartValueTables.h"
#include "platform/objectstore/GatheringVfs.h"
#include "platform/objectstore/KeepingVfs.h"
#include "platform/objectstore/NewStoreFile.h"
#include "platform/objectstore/ObjectStoreImpl.h"
#include "platform/objectstore/ObjectStoreTestAccess.h"
#include "platform/objectstore/SideConnection.h"
#include "platform/objectstore/SqlName.h"
#include "platform/objectstore/StoreUndoLog.h"
#include "platform/objectstore/StoreWillSave.h"
#include "platform/objectstore/WalCheckpointer.h"

#include <QDateTime>
#include <QDeadlineTimer>
#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLockFile>
#include <QRegularExpression>
#include <QSet>
#include <QStringEncoder>
#include <QSysInfo>
#include <QThread>
#include <QUrl>
#include <QUuid>
#include <algorithm>
#include <atomic>
#include <bit>
#include <cerrno>
#include <charconv>
#include <chrono>
#include <cstring>
#include <exception>
#include <fcntl.h>
#include <functional>
#include <limits>
#include <map>
#include <numeric>
#include <optional>
#include <ranges>
#include <signal.h>
#include <sqlite3.h>
#include <string_view>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <system_error>
#include <thread>
#include <unistd.h>
#include <unordered_map>

namespace
{
// "QmSt": marks a file as a Quillmate store.
constexpr int kApplicationId = 0x516d5374;
// The keys of the texts kept with the records (ObjectStore::keptText) in qm_meta.
constexpr char kKeptPrefix[] = "kept:";
// SQLite's log: a header of 32 bytes, then its frames.
constexpr qint64 kLogHeaderBytes = 32;
// The byte of the store file its process holds locked: far past any page
// and SQLite's own lock bytes (at 1 GiB).
constexpr off_t kStoreLockByte = off_t(1) << 60;
// After this long without a save the log is copied into the store file, so
// that the file alone holds every save while the app is idle (a copy of the
// data folder taken then is whole).
constexpr std::chrono::milliseconds kQuietCopyDelay{2000};
// A log belongs to one history of the file: qm_meta "log_id" names the
// history the store's saves go on (made anew by the first save into each
// log), "log_from" the one the file held when the log began (noted by the
// log's first commit, the store's own). A log whose beginning is not the
// file's history, nor its own history copied into the file in part, was
// begun beside another copy of the file (two computers saving apart into
// one synced folder reach the same save counts) and is never opened over it.
// Each written only when it changes: the store's own commit that begins a
// log, copied in, leaves the file's bytes as they were.
constexpr char kNoteLogFrom[] =
    "INSERT OR REPLACE INTO qm_meta (key, value) SELECT 'log_from', "
    "coalesce((SELECT value FROM qm_meta WHERE key = 'log_id'), '') WHERE NOT EXISTS "
    "(SELECT 1 FROM qm_meta WHERE key = 'log_from' AND value IS coalesce((SELECT value FROM qm_meta "
    "WHERE key = 'log_id'), ''))";
constexpr char kNewLogId[] =
    "INSERT OR REPLACE INTO qm_meta (key, value) SELECT 'log_id', lower(hex(randomblob(16))) WHERE "
    "NOT EXISTS (SELECT 1 FROM qm_meta WHERE key = 'log_id' AND value IS NOT (SELECT value FROM qm_meta "
    "WHERE key = 'log_from'))";

// Room for a kind's records at load: its rows and an eighth more, so that the
// inserts of a session rarely grow (and so copy) its arrays.
size_t withHeadroom(size_t rows)
{
    return rows + rows / 8 + 64;
}

// The file layer of the store's own connection: the writes of its log
// gathered into few system calls, over the default layer as it is now (the
// default itself where the layer cannot be had).
const char *ownVfs()
{
    const QByteArray name = GatheringVfs::over({});
    sqlite3_vfs *vfs = name.isEmpty() ? nullptr : sqlite3_vfs_find(name.constData());
    return vfs ? vfs->zName : nullptr;
}

QString systemReason(int error)
{
    return QString::fromLocal8Bit(std::strerror(error));
}

// Why a file or folder cannot be written (an errno value), or 0. A path on a
// file system mounted read-only, one the user may not write, and one without
// any write permission (marked read-only: also for an administrator, whom
// the permissions do not stop) all count.
int unwritableReason(const QString &path)
{
    const QByteArray p = QFile::encodeName(path);
    struct statvfs fs {
    };
    if (::statvfs(p.constData(), &fs) == 0 && (fs.f_flag & ST_RDONLY))
        return EROFS;
    if (::access(p.constData(), W_OK) != 0)
        return errno == ENOENT ? 0 : errno;
    struct stat st {
    };
    if (::stat(p.constData(), &st) == 0 && (st.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0)
        return EACCES;
    return 0;
}

// The first 100 bytes of the store file, read through the descriptor the
// store keeps for the file's life: a descriptor of the file opened and
// closed beside SQLite would end every POSIX lock the process holds on it,
// SQLite's shared lock too, and another program's connection closing last
// would then take the log away.
struct StoreHeader {
    bool statted = false;
    qint64 size = 0;
    bool read = false;
    unsigned char bytes[100] = {};
};

StoreHeader readHeader(int fd)
{
    StoreHeader h;
    struct stat st {
    };
    if (fd < 0 || ::fstat(fd, &st) != 0)
        return h;
    h.statted = true;
    h.size = st.st_size;
    h.read = st.st_size >= qint64(sizeof h.bytes) &&
             ::pread(fd, h.bytes, sizeof h.bytes, 0) == qint64(sizeof h.bytes);
    return h;
}

quint32 bigEndian32(const unsigned char *p)
{
    return quint32(p[0]) << 24 | quint32(p[1]) << 16 | quint32(p[2]) << 8 | quint32(p[3]);
}

// SQLite's change counter in the file's header (bytes 24-27), or nullopt.
std::optional<quint32> changeCounter(const StoreHeader &h)
{
    if (!h.read || std::memcmp(h.bytes, "SQLite format 3", 16) != 0)
        return std::nullopt;
    return bigEndian32(h.bytes + 24);
}

// Why the store file open at `fd` is not one of our stores by its first
// page ("" when it may be one): cut to 0 bytes, not SQLite's header,
// another page size, or another kind once the file named ours.
QString headerDamage(int fd, int pageSize, bool kindInFile)
{
    const StoreHeader h = readHeader(fd);
    if (!h.statted)
        return {}; // unreadable for now: tells nothing
    if (h.size == 0)
        return QStringLiteral("it was cut to 0 bytes");
    if (!h.read || std::memcmp(h.bytes, "SQLite format 3", 16) != 0)
        return QStringLiteral("it is no longer a SQLite file");
    const int size = h.bytes[16] << 8 | h.bytes[17];
    const quint32 kind = bigEndian32(h.bytes + 68);
    if ((size == 1 ? 65536 : size) != pageSize || (kindInFile && kind != quint32(kApplicationId)))
        return QStringLiteral("it now holds another kind of data");
    return {};
}

// Whether the log of the store at `path` is no longer the one its index
// describes: the log's header, or the last frame the index counts, is not
// what SQLite wrote there (another copy of the log written over it in
// place). Read while nothing writes the log; false when it cannot tell.
bool logNotAsIndexed(const QString &path)
{
    QFile index(path + QStringLiteral("-shm")), log(path + QStringLiteral("-wal"));
    if (!index.open(QIODevice::ReadOnly) || !log.open(QIODevice::ReadOnly))
        return false;
    // The index's header, twice over (SQLite's two copies agree when whole).
    const QByteArray header = index.read(96);
    if (header.size() != 96 || std::memcmp(header.constData(), header.constData() + 48, 48) != 0 ||
        header[12] != 1)
        return false;
    const auto native = [&](int at) {
        quint32 v = 0;
        std::memcpy(&v, header.constData() + at, sizeof v);
        return v;
    };
    quint16 size = 0;
    std::memcpy(&size, header.constData() + 14, sizeof size);
    const qint64 pageSize = (size & 0xfe00) + (qint64(size & 0x0001) << 16);
    const quint32 frames = native(16);
    if (frames == 0 || pageSize < 512)
        return false; // nothing of the log is read
    const QByteArray logHeader = log.read(kLogHeaderBytes);
    if (logHeader.size() != kLogHeaderBytes ||
        std::memcmp(logHeader.constData() + 16, header.constData() + 32, 8))
        return true;
    constexpr qint64 kFrameHeader = 24;
    if (!log.seek(kLogHeaderBytes + (frames - 1) * (kFrameHeader + pageSize)))
        return true;
    const QByteArray last = log.read(kFrameHeader);
    if (last.size() != kFrameHeader)
        return true; // the log is shorter than what was written to it
    const auto *bytes = reinterpret_cast<const unsigned char *>(last.constData());
    return std::memcmp(last.constData() + 8, header.constData() + 32, 8) != 0 ||
           bigEndian32(bytes + 16) != native(24) || bigEndian32(bytes + 20) != native(28);
}

// Whether the log at `path` holds frames of which SQLite would take none
// into the store: a header it refuses, or no committed frame that belongs
// to the header (a log copied at another moment than the file, or torn).
// Read as SQLite's recovery reads it, before any connection is open.
bool logNotTaken(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    constexpr qint64 kHeader = 32, kFrameHeader = 24;
    const QByteArray header = file.read(kHeader);
    if (file.size() <= kHeader)
        return false; // nothing in it (or only a header): nothing lost
    const auto u32 = [](const char *p) { return bigEndian32(reinterpret_cast<const unsigned char *>(p)); };
    const quint32 magic = u32(header.constData());
    const quint32 pageSize = u32(header.constData() + 8);
    if ((magic & 0xfffffffe) != 0x377f0682 || u32(header.constData() + 4) != 3007000 || pageSize < 512 ||
        pageSize > 65536 || (pageSize & (pageSize - 1)) != 0)
        return true;
    // The checksum words are big-endian with the odd magic, little-endian otherwise.
    const bool bigWords = magic & 1;
    const auto word = [&](const char *p) {
        const auto *b = reinterpret_cast<const unsigned char *>(p);
        return bigWords ? bigEndian32(b)
                        : quint32(b[3]) << 24 | quint32(b[2]) << 16 | quint32(b[1]) << 8 | b[0];
    };
    quint32 s1 = 0, s2 = 0;
    const auto sum = [&](const char *p, qint64 n) {
        for (qint64 i = 0; i + 8 <= n; i += 8) {
            s1 += word(p + i) + s2;
            s2 += word(p + i + 4) + s1;
        }
    };
    sum(header.constData(), 24);
    if (s1 != u32(header.constData() + 24) || s2 != u32(header.constData() + 28))
        return true;
    const QByteArray salts = header.mid(16, 8);
    QByteArray frame(int(kFrameHeader + pageSize), Qt::Uninitialized);
    for (bool first = true;; first = false) {
        if (file.read(frame.data(), frame.size()) != frame.size())
            return true; // no committed frame
        const char *f = frame.constData();
        // A log started over (its first salt one past the last log's) whose
        // first frame is still the last log's: that log was all in the file
        // when it was started over, and nothing was committed since (a kill
        // between the new header and its first frame). SQLite takes it as
        // empty, as a header alone.
        if (first && u32(f + 8) + 1 == u32(salts.constData()))
            return false;
        if (std::memcmp(f + 8, salts.constData(), 8) != 0 || u32(f) == 0)
            return true;
        sum(f, 8);
        sum(f + kFrameHeader, pageSize);
        if (s1 != u32(f + 16) || s2 != u32(f + 20))
            return true;
        if (u32(f + 4) != 0)
            return false; // a commit: SQLite takes it
    }
}

// The saves the store file at `path` holds by itself, its log left out,
// and the identity of its history (qm_meta "log_id", "" when it has none)
// (read as an unchanging file: no lock, no log, nothing written); nullopt
// when it cannot tell.
std::optional<ObjectStoreImpl::FileAlone> fileAlone(const QString &path)
{
    QUrl url = QUrl::fromLocalFile(path);
    url.setQuery(QStringLiteral("immutable=1"));
    sqlite3 *db = nullptr;
    std::optional<ObjectStoreImpl::FileAlone> alone;
    if (sqlite3_open_v2(url.toEncoded().constData(), &db, SQLITE_OPEN_READONLY | SQLITE_OPEN_URI, nullptr) ==
        SQLITE_OK) {
        sqlite3_stmt *st = nullptr;
        if (sqlite3_prepare_v2(db,
                               "SELECT value, (SELECT value FROM qm_meta WHERE key = 'log_id') FROM qm_meta "
                               "WHERE key = 'saves'",
                               -1, &st, nullptr) == SQLITE_OK &&
            sqlite3_step(st) == SQLITE_ROW)
            alone = ObjectStoreImpl::FileAlone{
                sqlite3_column_int64(st, 0),
                QByteArray(reinterpret_cast<const char *>(sqlite3_column_text(st, 1)))};
        sqlite3_finalize(st);
    }
    sqlite3_close(db);
    return alone;
}

// What the store file at `path` holds by itself: its identity, the count
// of saves and the history they go on (written by each save), read as an
// unchanging file; nullopt when it cannot be read.
std::optional<ObjectStoreImpl::FileStamp> fileStamp(const QString &path)
{
    QUrl url = QUrl::fromLocalFile(path);
    url.setQuery(QStringLiteral("immutable=1"));
    sqlite3 *db = nullptr;
    std::optional<ObjectStoreImpl::FileStamp> stamp;
    if (sqlite3_open_v2(url.toEncoded().constData(), &db, SQLITE_OPEN_READONLY | SQLITE_OPEN_URI, nullptr) ==
        SQLITE_OK) {
        sqlite3_stmt *st = nullptr;
        if (sqlite3_prepare_v2(db,
                               "SELECT (SELECT value FROM qm_meta WHERE key = 'uuid'), value, (SELECT value "
                               "FROM qm_meta WHERE key = 'log_id') FROM qm_meta WHERE key = 'saves'",
                               -1, &st, nullptr) == SQLITE_OK &&
            sqlite3_step(st) == SQLITE_ROW)
            stamp = ObjectStoreImpl::FileStamp{
                QByteArray(reinterpret_cast<const char *>(sqlite3_column_text(st, 0))),
                sqlite3_column_int64(st, 1),
                QByteArray(reinterpret_cast<const char *>(sqlite3_column_text(st, 2)))};
        sqlite3_finalize(st);
    }
    sqlite3_close(db);
    return stamp;
}

// A byte-for-byte copy of the file open at `fd` to a new file `to` (made
// 0600), synced; the descriptor stays open. False (nothing left at `to`)
// when it could not be made.
bool copyOpenFile(int fd, const QString &to)
{
    const QByteArray target = QFile::encodeName(to);
    ::unlink(target.constData());
    const int out = ::open(target.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0 || out < 0) {
        if (out >= 0)
            ::close(out);
        return false;
    }
    std::vector<char> buffer(1 << 20);
    off_t at = 0;
    bool ok = true;
    for (;;) {
        const ssize_t n = ::pread(fd, buffer.data(), buffer.size(), at);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            ok = n == 0;
            break;
        }
        for (ssize_t done = 0; ok && done < n;) {
            const ssize_t w = ::write(out, buffer.data() + done, size_t(n - done));
            if (w < 0 && errno == EINTR)
                continue;
            ok = w > 0;
            done += std::max<ssize_t>(w, 0);
        }
        if (!ok)
            break;
        at += n;
    }
    ok = ok && ::fsync(out) == 0;
    ok = ::close(out) == 0 && ok;
    if (!ok)
        ::unlink(target.constData());
    return ok;
}

// SQLite's answer for a file that is not (or no longer) a sound database.
bool isDamage(int sqliteCode)
{
    return (sqliteCode & 0xff) == SQLITE_CORRUPT || (sqliteCode & 0xff) == SQLITE_NOTADB;
}

// A removal of a stale lock killed half-way leaves its guard `<lock>.rmlock`
// (often empty) behind, and QLockFile then waits until the guard is 30 s
// old. A live remover holds a lock on the guard for as long as it removes;
// one nobody holds beside a lock whose process is gone is left over, and
// goes, so that lock is taken at once.
void dropLeftoverRemovalGuard(const QString &lockPath)
{
    qint64 pid = 0;
    QString host, app;
    if (!QLockFile(lockPath).getLockInfo(&pid, &host, &app) || pid <= 0)
        return;
    if (!host.isEmpty() && host != QSysInfo::machineHostName())
        return; // another machine's process: not ours to judge
    if (::kill(pid_t(pid), 0) == 0 || errno != ESRCH)
        return; // its process runs
    const QByteArray guard = QFile::encodeName(lockPath + QStringLiteral(".rmlock"));
    const int fd = ::open(guard.constData(), O_RDWR | O_CLOEXEC);
    if (fd < 0)
        return;
    if (::flock(fd, LOCK_EX | LOCK_NB) == 0) {
        qWarning("A leftover %s was removed", guard.constData());
        ::unlink(guard.constData());
    }
    ::close(fd);
}

bool diskFull(const QString &folder)
{
    struct statvfs fs {
    };
    return ::statvfs(QFile::encodeName(folder).constData(), &fs) == 0 && fs.f_bavail == 0;
}

// A check's answer that names a page the system would not give it ("Page 5:
// unable to get the page. error code=266": a failing disk, no memory), not
// damage found in one: the system's reason, else "". SQLite's check tells
// such a read among its findings, not as an error of its own.
QString pageReadRefused(const QString &answer)
{
    static const QRegularExpression unread(QStringLiteral("unable to get the page\\. error code=(\\d+)"));
    for (auto it = unread.globalMatch(answer); it.hasNext();) {
        const int code = it.next().captured(1).toInt();
        const int primary = code & 0xff;
        if (primary == SQLITE_IOERR || primary == SQLITE_NOMEM || primary == SQLITE_FULL)
            return QString::fromUtf8(sqlite3_errstr(code));
    }
    return {};
}

// SQLite's quick check of one table with its indexes ("" when sound).
QString checkTable(sqlite3 *db, const QByteArray &table)
{
    sqlite3_stmt *st = nullptr;
    const QByteArray sql = "PRAGMA quick_check(" + table + ")";
    if (sqlite3_prepare_v2(db, sql.constData(), -1, &st, nullptr) != SQLITE_OK ||
        sqlite3_step(st) != SQLITE_ROW) {
        const QString why = QString::fromUtf8(sqlite3_errmsg(db));
        sqlite3_finalize(st);
        return why.isEmpty() ? QStringLiteral("unreadable") : why;
    }
    const auto *text = reinterpret_cast<const char *>(sqlite3_column_text(st, 0));
    const QString answer = text ? QString::fromUtf8(text) : QStringLiteral("unreadable");
    sqlite3_finalize(st);
    return answer == QLatin1String("ok") ? QString() : answer;
}

// The same for every table of db's file but those named in `later`, with
// their indexes, and for the schema with the list of free pages ("" when
// all are sound). Touches nothing but db: runs on any connection's thread.
QString checkTables(sqlite3 *db, const QStringList &later)
{
    sqlite3_stmt *st = nullptr;
    QList<QByteArray> tables{QByteArrayLiteral("sqlite_schema")};
    if (sqlite3_prepare_v2(db, "SELECT name FROM sqlite_schema WHERE type = 'table'", -1, &st, nullptr) !=
        SQLITE_OK) {
        const QString why = QString::fromUtf8(sqlite3_errmsg(db));
        sqlite3_finalize(st);
        return why;
    }
    int rc;
    while ((rc = sqlite3_step(st)) == SQLITE_ROW) {
        const auto *name = reinterpret_cast<const char *>(sqlite3_column_text(st, 0));
        const QString table = QString::fromUtf8(name ? name : "");
        if (!later.contains(table))
            tables << SqlName::quoted(table);
    }
    const QString why = rc == SQLITE_DONE ? QString() : QString::fromUtf8(sqlite3_errmsg(db));
    sqlite3_finalize(st);
    if (!why.isEmpty())
        return why;
    for (const QByteArray &t : std::as_const(tables))
        if (const QString answer = checkTable(db, t); !answer.isEmpty())
            return answer;
    return {};
}

QByteArray linkColumn(const RelationshipDescription &r)
{
    return SqlName::quoted(r.name + QStringLiteral("_pk"));
}

QByteArray joinTable(const EntityDescription &e, const RelationshipDescription &r)
{
    return SqlName::quoted(e.name + QLatin1Char('_') + r.name);
}

bool isManyToManyOwner(const Schema &s, const EntityDescription &, const RelationshipDescription &r)
{
    return r.toMany && r.storesLink && s.entity(r.target).relationships[size_t(r.inverse)].toMany;
}

bool isManyToMany(const Schema &s, const RelationshipDescription &r)
{
    return r.toMany && s.entity(r.target).relationships[size_t(r.inverse)].toMany;
}

// The columns a kind's rows are read with: pk, every attribute (none for
// one kept apart: ApartValueTables reads it), then the stored to-one links.
QByteArray selectRows(const EntityDescription &ent)
{
    QByteArray sql = "SELECT pk";
    for (const auto &a : ent.attributes)
        sql += a.apart ? QByteArray(", NULL") : ", " + SqlName::quoted(a.name);
    for (const auto &r : ent.relationships)
        if (!r.toMany && r.storesLink)
            sql += ", " + linkColumn(r);
    return sql + " FROM " + SqlName::quoted(ent.name);
}

// A kind's columns, numbers in their narrow forms but for the dates every
// insert sets: those are the instant of the insert, in milliseconds, and
// the first insert of a session would widen them (writing a whole column
// anew, on the first save).
std::unique_ptr<AttributeColumns> makeKindColumns(const EntityDescription &ent)
{
    auto cols = std::make_unique<AttributeColumns>(ent);
    for (const auto &a : ent.attributes) {
        if (a.setOnInsert && a.type == AttributeType::Date)
            cols->numeric[size_t(a.column)] = NumberColumn(&cols->block);
        if (a.type == AttributeType::Text && a.keptAsStrings)
            cols->text[size_t(a.column)].keepStrings();
    }
    return cols;
}

// A value read that its number column's form does not hold, set once the
// parts of a load are all read (see NumberColumn::setIfFits).
struct NumberOverflow {
    quint32 column;
    quint32 slot;
    qint64 value;
};

// The attribute values of the row st is on (pk in column 0, the attributes
// from column 1) into slot of the numeric columns and textSlot of texts.
// With overflow, a number column is never widened: what does not fit it is
// listed there instead.
void readValues(const EntityDescription &ent, sqlite3_stmt *st, std::vector<NumberColumn> &numeric,
                quint32 slotIndex, std::vector<TextColumn> &texts, quint32 textSlot,
                std::vector<NumberOverflow> *overflow = nullptr)
{
    const auto setNumber = [&](int column, qint64 value) {
        NumberColumn &c = numeric[size_t(column)];
        if (!overflow)
            c.set(slotIndex, value);
        else if (!c.setIfFits(slotIndex, value))
            overflow->push_back({quint32(column), slotIndex, value});
    };
    const int nAttr = int(ent.attributes.size());
    for (int a = 0; a < nAttr; ++a) {
        const int col = a + 1;
        const int type = sqlite3_column_type(st, col);
        if (type == SQLITE_NULL)
            continue;
        const auto &attr = ent.attributes[size_t(a)];
        switch (attr.type) {
        case AttributeType::Text: {
            const auto *p = reinterpret_cast<const char *>(sqlite3_column_text(st, col));
            const int n = sqlite3_column_bytes(st, col);
            texts[size_t(attr.column)].setUtf8(textSlot, p ? p : "", n);
            break;
        }
        case AttributeType::Decimal: {
            const double d = sqlite3_column_double(st, col);
            setNumber(attr.column, std::bit_cast<qint64>(d == 0.0 ? 0.0 : d));
            break;
        }
        default:
            setNumber(attr.column, sqlite3_column_int64(st, col));
            break;
        }
    }
}

void readValues(const EntityDescription &ent, sqlite3_stmt *st, AttributeColumns &cols, quint32 slotIndex,
                std::vector<NumberOverflow> *overflow = nullptr)
{
    readValues(ent, st, cols.numeric, slotIndex, cols.text, slotIndex, overflow);
}

// A read-only connection to the store's file through the same file layer,
// for reading beside the store's own connection; closed with this object.
class PartReaderConnection
{
public:
    explicit PartReaderConnection(const SideConnection::Target &target) : m_db(SideConnection::open(target))
    {
    }
    ~PartReaderConnection() { sqlite3_close(m_db); }
    PartReaderConnection(const PartReaderConnection &) = delete;
    PartReaderConnection &operator=(const PartReaderConnection &) = delete;
    sqlite3 *db() const { return m_db; }

private:
    sqlite3 *m_db = nullptr;
};

// Work run on a thread of its own while the caller goes on; finish() waits
// for it and hands on what it threw. Without a thread it runs in finish().
// Left without finish() (the caller failed first), it is waited for and
// what it threw is dropped.
class BesideWork
{
public:
    explicit BesideWork(std::function<void()> work) : m_work(std::move(work))
    {
        try {
            m_thread = std::thread([this] {
                try {
                    m_work();
                } catch (...) {
                    m_thrown = std::current_exception();
                }
            });
        } catch (const std::system_error &) {
        }
    }
    ~BesideWork()
    {
        if (m_thread.joinable())
            m_thread.join();
    }
    BesideWork(const BesideWork &) = delete;
    BesideWork &operator=(const BesideWork &) = delete;
    void finish()
    {
        if (!m_thread.joinable()) {
            m_work();
            return;
        }
        m_thread.join();
        if (m_thrown)
            std::rethrow_exception(std::exchange(m_thrown, nullptr));
    }

private:
    std::function<void()> m_work;
    std::exception_ptr m_thrown;
    std::thread m_thread;
};

// A kind of at least this many rows is read in parts at once: two, or one
// per kRowsPerPart rows up to kMostParts (each its own thread and
// connection) where the machine has the cores.
constexpr size_t kRowsReadInParts = 20000;
constexpr size_t kRowsPerPart = 10000;
constexpr size_t kMostParts = 4;
// The count notes the key of one row in this many (where parts may begin).
constexpr size_t kSampleRows = 1024;

// A kind's columns, its texts in the form the schema gives them.
// Moves the values of r's slot to a new slot at the end of `to`.
void moveSlot(AttributeColumns &from, quint32 fromSlot, AttributeColumns &to, quint32 toSlot)
{
    for (size_t c = 0; c < from.numeric.size(); ++c)
        to.numeric[c].set(toSlot, from.numeric[c][fromSlot]);
    for (size_t c = 0; c < from.text.size(); ++c)
        to.text[c].set(toSlot, from.text[c].take(fromSlot));
    for (size_t c = 0; c < from.toOne.size(); ++c)
        to.toOne[c][toSlot] = from.toOne[c][fromSlot];
}

const char *sqlType(AttributeType t)
{
    switch (t) {
    case AttributeType::Text:
        return "TEXT";
    case AttributeType::Decimal:
        return "REAL";
    default:
        return "INTEGER";
    }
}
} // namespace

bool RecordChange::changed(const QString &key) const
{
    if (!record)
        return false;
    const int a = record->entity().attributeIndex(key);
    if (a >= 0)
        return changedMask & (quint64(1) << a);
    const int r = record->entity().relationshipIndex(key);
    return r >= 0 && (changedMask & (quint64(1) << (int(record->entity().attributes.size()) + r)));
}

QStringList RecordChange::changedKeys() const
{
    QStringList keys;
    if (!record)
        return keys;
    for (int p = 0; p < record->entity().propertyCount(); ++p)
        if (changedMask & (quint64(1) << p))
            keys << record->entity().propertyName(p);
    return keys;
}

bool RecordChange::onlyChanged(const QString &key) const
{
    if (!record || changedMask == 0)
        return false;
    const int a = record->entity().attributeIndex(key);
    if (a >= 0)
        return changedMask == (quint64(1) << a);
    const int r = record->entity().relationshipIndex(key);
    return r >= 0 && changedMask == (quint64(1) << (int(record->entity().attributes.size()) + r));
}

// Prepared statements, made on first use and kept while the file is open.
struct ObjectStoreImpl::Statements {
    sqlite3 *db = nullptr;
    QHash<QByteArray, sqlite3_stmt *> cache;

    ~Statements()
    {
        for (auto *s : std::as_const(cache))
            sqlite3_finalize(s);
    }
    sqlite3_stmt *get(const QByteArray &sql)
    {
        if (auto *s = cache.value(sql))
            return s;
        sqlite3_stmt *s = nullptr;
        if (sqlite3_prepare_v3(db, sql.constData(), int(sql.size()), SQLITE_PREPARE_PERSISTENT, &s,
                               nullptr) != SQLITE_OK)
            return nullptr;
        cache.insert(sql, s);
        return s;
    }
};

// A kept maximum (addKeptMaximum): the highest value of the records it
// counts, without a note of each record. A change can only raise it (count);
// a record that held it and changes (forget) makes it stale, and it is read
// again from the value's column when next asked.
struct ObjectStoreImpl::KeptMaximum {
    QString name;
    int entity = 0;
    int attr = 0;
    RecordTest counts;
    bool stale = true; // read the records again before answering
    std::optional<qint64> best;

    bool counted(const Record *r) const
    {
        return !r->isDeleted() && !r->isNull(attr) && (!counts || counts(r));
    }
    void forget(const Record *r)
    {
        if (best && r->integer(attr) == *best && counted(r))
            stale = true;
    }
    void count(const Record *r)
    {
        if (counted(r) && (!best || r->integer(attr) > *best))
            best = r->integer(attr);
    }
};

ObjectStoreImpl::ObjectStoreImpl(ObjectStore &owner, std::shared_ptr<const Schema> schema)
    : q(owner), m_schema(std::move(schema))
{
    bumpChangeCount();
    m_live.resize(size_t(m_schema->entityCount()));
    m_liveDeleted.assign(size_t(m_schema->entityCount()), 0);
    m_byPk.resize(size_t(m_schema->entityCount()));
    m_onDemand.resize(size_t(m_schema->entityCount()));
    m_bare.resize(size_t(m_schema->entityCount()));
    m_textIndex.resize(size_t(m_schema->entityCount()));
    for (int e = 0; e < m_schema->entityCount(); ++e)
        m_textIndex[size_t(e)].resize(m_schema->entity(e).attributes.size());
    makeColumns();
    makeArenas();

    // The undo log replays through the graph's insides: these operations
    // change it without being recorded again (the log is replaying).
    StoreUndoLog::Operations ops;
    ops.isOpen = [this] { return m_db != nullptr; };
    ops.retire = [this](Record *r) { deleteRecord(r); };
    ops.revive = [this](Record *r) {
        if (!r->isDeleted())
            return;
        bumpChangeCount();
        takeOutOfIndexes(); // its entries too, before it counts as live
        const int e = r->entityIndex();
        records(e); // the retired record leaves the live list first
        if (r->m_flags & Record::DeletePending) {
            // Its row is still in the file: the pending delete is called off.
            m_deleted.erase(std::find(m_deleted.begin(), m_deleted.end(), r));
            r->m_flags &= ~(Record::Deleted | Record::DeletePending);
        } else {
            // Never written, or its row is gone: the next save inserts it
            // again under its own primary key (keys are never given twice).
            r->m_flags = Record::Inserted;
            r->m_changed = 0;
            m_inserted.push_back(r);
        }
        r->m_columns->records[r->m_slot] = r;
        m_byPk[size_t(e)].insert(r->m_pk, r);
        auto &live = m_live[size_t(e)];
        live.insert(std::lower_bound(live.begin(), live.end(), r,
                                     [](const Record *a, const Record *b) { return a->m_pk < b->m_pk; }),
                    r);
        const auto &ent = r->entity();
        for (int a = 0; a < int(ent.attributes.size()); ++a) {
            const auto &d = ent.attributes[size_t(a)];
            if (!d.indexed || d.type != AttributeType::Text)
                continue;
            TextColumn &column = r->m_columns->text[size_t(d.column)];
            const QString *shared = indexUpdate(r, a, Record::Value(), r->rawValue(a));
            if (shared && column.keepsStrings())
                column.set(r->m_slot, *shared);
        }
        if (!m_maxima.empty())
            maximaCount(r); // back among the records a kept maximum counts
    };
    ops.assign = [](Record *r, int attr, const Record::Value &v) { r->assign(attr, v); };
    ops.setToOne = [this](Record *r, int rel, Record *target) {
        r->toOneSlot(r->entity().relationships[size_t(rel)].slot) = target;
        noteChanged(r, r->propertyOfRelationship(rel));
    };
    ops.editToMany = [this](Record *r, int rel, Record *target, size_t position, bool enters) {
        ToManySet &set = r->m_toMany[size_t(r->entity().relationships[size_t(rel)].slot)];
        if (enters && !set.contains(target))
            set.insert(position, target);
        else if (!enters)
            set.remove(target);
        noteChanged(r, r->propertyOfRelationship(rel));
    };
    ops.read = [](Record *r, int attr) { return r->rawValue(attr); };
    ops.beginRetiring = [this] { ++m_manyDeletes; };
    ops.endRetiring = [this] {
        if (--m_manyDeletes == 0)
            takeOutOfIndexes();
    };
    StoreUndoLog::attach(&q, std::move(ops));
}

void ObjectStoreImpl::makeColumns()
{
    m_columns.clear();
    for (int e = 0; e < m_schema->entityCount(); ++e)
        m_columns.push_back(makeKindColumns(m_schema->entity(e)));
}

void ObjectStoreImpl::makeArenas()
{
    m_arenas.clear();
    for (int e = 0; e < m_schema->entityCount(); ++e)
        m_arenas.push_back(std::make_unique<RecordArena>(m_schema->entity(e)));
}

ObjectStoreImpl::~ObjectStoreImpl()
{
    close();
    StoreUndoLog::detach(&q);
    StoreWillSave::forget(&q);
}

QString ObjectStoreImpl::sqliteError() const
{
    return m_db ? QString::fromUtf8(sqlite3_errmsg(m_db)) : QString();
}

bool ObjectStoreImpl::exec(const char *sql, QString *error)
{
    char *msg = nullptr;
    if (sqlite3_exec(m_db, sql, nullptr, nullptr, &msg) == SQLITE_OK)
        return true;
    if (error)
        *error = QString::fromUtf8(msg ? msg : "unknown SQLite error");
    sqlite3_free(msg);
    return false;
}

StoreError ObjectStoreImpl::open(const QString &path)
{
    try {
        return openAt(path);
    } catch (const std::bad_alloc &) {
        // Before or after the load (which answers for itself): in order all the same.
        closeAfterFailedOpen();
        if (!m_openCopy.isEmpty()) {
            QFile::remove(m_path + QStringLiteral("-wal"));
            QFile::remove(m_path + QStringLiteral("-shm"));
            QFile::remove(m_path);
            QFile::rename(m_openCopy, m_path);
            m_openCopy.clear();
        }
        unlockStoreFile();
        m_lock.reset();
        retireGraph();
        m_path = path;
        return outOfMemory();
    }
}

StoreError ObjectStoreImpl::openAt(const QString &path)
{
    close();
    m_path = path;
    const QString shown = QDir::toNativeSeparators(path);

    // Nothing is created before the store is known to be writable: a store
    // that cannot be written would otherwise open read-only without a word
    // (and leave empty -wal and -shm files behind).
    const QString folder = QFileInfo(path).absolutePath();
    if (const int why = unwritableReason(folder)) {
        return {StoreError::ReadOnly,
                QStringLiteral(
                    "The folder “%1” of the store cannot be written (%2). The store was left unchanged.")
                    .arg(QDir::toNativeSeparators(folder), systemReason(why))};
    }
    if (QFileInfo::exists(path)) {
        if (const int why = unwritableReason(path)) {
            return {StoreError::ReadOnly,
                    QStringLiteral("The store file “%1” cannot be written (%2). It was left unchanged.")
                        .arg(shown, systemReason(why))};
        }
    }

    dropLeftoverRemovalGuard(path + QStringLiteral(".lock"));
    auto lock = std::make_unique<QLockFile>(path + QStringLiteral(".lock"));
    lock->setStaleLockTime(0); // only a lock whose process is gone is stale
    if (!lock->tryLock(0)) {
        switch (lock->error()) {
        case QLockFile::LockFailedError:
            return {StoreError::Locked,
                    QStringLiteral(
                        "The store “%1” is in use by another Quillmate process. Close it and try again.")
                        .arg(shown)};
        case QLockFile::PermissionError:
            return {StoreError::ReadOnly,
                    QStringLiteral("The folder “%1” of the store cannot be written (%2). The store was left "
                                   "unchanged.")
                        .arg(QDir::toNativeSeparators(folder), systemReason(EACCES))};
        default:
            if (diskFull(folder))
                return {
                    StoreError::DiskFull,
                    QStringLiteral("The disk holding the store “%1” is full (%2). Make room on it and open "
                                   "Quillmate again. The store was left unchanged.")
                        .arg(shown, systemReason(ENOSPC))};
            return {StoreError::CannotOpen,
                    QStringLiteral("The store “%1” could not be locked for this process. The store was left "
                                   "unchanged.")
                        .arg(shown)};
        }
    }
    m_lock = std::move(lock);
    // Like every file of the app's, the user's alone (it names the process and the machine).
    QFile::setPermissions(path + QStringLiteral(".lock"), QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    m_setAsideText.clear();
    // What a new store file's road cut short left is finished first: a
    // whole new file is put in place, never an empty store begun beside one.
    QString notFinished;
    m_finishedText = NewStoreFile::finishAtLaunch(path, &notFinished);
    if (!notFinished.isEmpty()) {
        m_lock.reset();
        return {StoreError::CannotOpen, notFinished};
    }
    // The lock file can be removed by anyone: the file itself is held too,
    // and a second process that finds it held is refused as above.
    if (StoreError held = lockStoreFile(); held.failed()) {
        m_lock.reset();
        return held;
    }
    const auto opened = [this] {
        try {
            return openFile();
        } catch (const std::bad_alloc &) {
            // Out of memory in the load: nothing of it stays, nothing was written.
            retireGraph();
            return outOfMemory();
        }
    };
    // A 0-byte file beside a log that is not empty would have its log
    // thrown away by SQLite: what may hold records goes aside first.
    StoreError err;
    if (QFileInfo(path).isFile() && QFileInfo(path).size() == 0 &&
        !setAside(QStringLiteral("0 bytes"), true, &err) && err.failed()) {
        unlockStoreFile();
        m_lock.reset();
        return err;
    }
    // A log SQLite would not take belongs to another state of the file (a
    // copy of the folder taken while the app saved): the file alone would
    // open in silence as an older, smaller store. Both are left as found.
    if (err.ok() && QFileInfo(path).size() > 0 && logNotTaken(path + QStringLiteral("-wal"))) {
        unlockStoreFile();
        m_lock.reset();
        return {
            StoreError::CannotOpen,
            QStringLiteral("The store “%1” has a log beside it, “%2”, that does not belong to this state of "
                           "the file (it was copied at another moment than the file, or cut short): the "
                           "store would open without the saves it holds. Both were left unchanged. Copy "
                           "the data folder again from a copy taken while Quillmate was quit or idle, or "
                           "move the log away to open the file alone.")
                .arg(shown, QDir::toNativeSeparators(path + QStringLiteral("-wal")))};
    }
    // What the file holds by itself, for the check of the log beside it.
    m_fileAlone.reset();
    if (err.ok() && QFileInfo(path).size() > 0 && QFileInfo(path + QStringLiteral("-wal")).size() > 32)
        m_fileAlone = fileAlone(path);
    if (err.ok())
        err = opened();
    if (err.failed())
        closeAfterFailedOpen();
    // A read the system failed is no damage: read once more (a bad
    // moment), and where the system still refuses it (a failing disk) the
    // store stays where it is, told.
    if (err.code == StoreError::Corrupt && m_openCopy.isEmpty()) {
        err = opened();
        if (err.failed())
            closeAfterFailedOpen();
    }
    // (A check that could not read a page says so among its findings.)
    if (QString why; err.code == StoreError::Corrupt && m_openCopy.isEmpty() &&
                     (!(why = pageReadRefused(err.message)).isEmpty() || readRefused(&why)))
        err = {StoreError::CannotOpen,
               QStringLiteral("The store “%1” could not be read (%2). It was left unchanged: open Quillmate "
                              "again, and if this goes on, check the disk that holds it.")
                   .arg(shown, why)};
    if (err.code == StoreError::Corrupt && m_openCopy.isEmpty()) {
        // An unreadable file with what may hold records beside it: all of
        // it aside, unchanged, and a new store.
        StoreError moved;
        if (setAside(err.message, false, &moved))
            err = opened();
        else if (moved.failed())
            err = moved;
        if (err.failed())
            closeAfterFailedOpen();
    }
    if (err.failed()) {
        if (!m_openCopy.isEmpty()) {
            // Put the file back as it was before this open wrote to it.
            QFile::remove(m_path + QStringLiteral("-wal"));
            QFile::remove(m_path + QStringLiteral("-shm"));
            QFile::remove(m_path);
            if (!QFile::rename(m_openCopy, m_path))
                qWarning("The store's copy %s could not be put back", qPrintable(m_openCopy));
            m_openCopy.clear();
            // The file is as it was: the upgrade's copy of it says nothing new.
            if (!m_upgradeCopy.isEmpty())
                QFile::remove(m_upgradeCopy);
        }
        m_upgradeCopy.clear();
        unlockStoreFile();
        m_lock.reset();
        return err;
    }
    m_upgradeCopy.clear();
    if (!m_openCopy.isEmpty()) {
        QFile::remove(m_openCopy);
        m_openCopy.clear();
    }
    int ignored = 0;
    sqlite3_db_config(m_db, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 0, &ignored);
    noteHeader();
    beginLogWithOwnCommit();
    noteFile();
    startCheckpointer();
    return {};
}

void ObjectStoreImpl::closeAfterFailedOpen()
{
    if (!m_db)
        return;
    m_statements.reset();
    // A load cut short (out of memory) may leave a statement of its own.
    while (sqlite3_stmt *left = sqlite3_next_stmt(m_db, nullptr))
        sqlite3_finalize(left);
    sqlite3_close(m_db);
    m_db = nullptr;
    // The log and index this open made (the close copies and removes
    // nothing now) go: the folder is as it was found.
    const QFileInfo log(m_path + QStringLiteral("-wal"));
    if (!m_logBeforeOpen && log.isFile() && log.size() == 0)
        QFile::remove(log.filePath());
    if (!m_indexBeforeOpen)
        QFile::remove(m_path + QStringLiteral("-shm"));
}

StoreError ObjectStoreImpl::outOfMemory() const
{
    return {StoreError::CannotOpen,
            QStringLiteral("The store “%1” could not be read: there is not enough memory (%2). It was left "
                           "unchanged.")
                .arg(QDir::toNativeSeparators(m_path), systemReason(ENOMEM))};
}

StoreError ObjectStoreImpl::lockStoreFile()
{
    unlockStoreFile();
    // Only the user may read the store.
    const int fd = ::open(QFile::encodeName(m_path).constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (fd < 0) {
        const int error = errno;
        return {StoreError::ReadOnly,
                QStringLiteral("The store file “%1” cannot be written (%2). It was left "
                               "unchanged.")
                    .arg(QDir::toNativeSeparators(m_path), systemReason(error))};
    }
    // A lock of the open file itself (not of the process), on a byte far
    // beyond any SQLite locks, so that neither disturbs the other.
    struct flock byte {
    };
    byte.l_type = F_WRLCK;
    byte.l_whence = SEEK_SET;
    byte.l_start = kStoreLockByte;
    byte.l_len = 1;
    if (::fcntl(fd, F_OFD_SETLK, &byte) != 0) {
        const int error = errno;
        if (error == EAGAIN || error == EACCES) {
            ::close(fd); // nothing of SQLite's is open on the file yet
            return {StoreError::Locked,
                    QStringLiteral(
                        "The store “%1” is in use by another Quillmate process. Close it and try again.")
                        .arg(QDir::toNativeSeparators(m_path))};
        }
        // A file system without locks: the lock file alone holds the store
        // (the descriptor is kept all the same, to read the file's header).
        qWarning("The store file %s could not be locked: %s", qPrintable(m_path), std::strerror(error));
    }
    m_fileLock = fd;
    return {};
}

void ObjectStoreImpl::unlockStoreFile()
{
    if (m_fileLock >= 0)
        ::close(m_fileLock);
    m_fileLock = -1;
}

bool ObjectStoreImpl::setAside(const QString &why, bool empty, StoreError *err)
{
    *err = {};
    const QDir folder = QFileInfo(m_path).absoluteDir();
    // Only the file and its own log and index go: the stores kept beside
    // it keep their names, where the launch's sweeper finds them.
    QStringList endings;
    const QFileInfo log(m_path + QStringLiteral("-wal"));
    const bool logHolds = log.isFile() && log.size() > 0;
    const QString kept = NewStoreFile::newestKept(m_path);
    if (!logHolds && kept.isEmpty())
        return false;
    for (const QString &ending : {QStringLiteral("-wal"), QStringLiteral("-shm")})
        if (QFileInfo::exists(m_path + ending))
            endings << ending;
    endings.prepend(QString());
    const QString aside = m_path + (empty ? QStringLiteral(".empty-") : QStringLiteral(".unreadable-")) +
                          QDateTime::currentDateTimeUtc().toString(QStringLiteral("yyyyMMdd-hhmmss-zzz"));
    QStringList moved;
    for (const QString &ending : std::as_const(endings)) {
        if (::rename(QFile::encodeName(m_path + ending).constData(),
                     QFile::encodeName(aside + ending).constData()) == 0) {
            moved << ending;
            continue;
        }
        const int error = errno;
        // What was moved goes back: the folder is left as it was.
        for (const QString &back : std::as_const(moved))
            ::rename(QFile::encodeName(aside + back).constData(),
                     QFile::encodeName(m_path + back).constData());
        *err = {StoreError::CannotOpen,
                QStringLiteral("The store “%1” %2, and the files beside it, which may hold records, could "
                               "not be moved aside (%3). Everything was left unchanged.")
                    .arg(QDir::toNativeSeparators(m_path),
                         empty ? QStringLiteral("is empty") : QStringLiteral("cannot be read"),
                         systemReason(error))};
        return false;
    }
    qWarning("The store file %s (%s) and what lay beside it went to %s", qPrintable(m_path), qPrintable(why),
             qPrintable(aside));
    QStringList shown;
    for (const QString &ending : std::as_const(moved))
        shown << QStringLiteral("“%1”").arg(QFileInfo(aside + ending).fileName());
    // Never an empty store while a whole one lies beside it.
    QString notRestored;
    const QString restored = NewStoreFile::restoreNewestKept(m_path, &notRestored);
    if (!notRestored.isEmpty()) {
        *err = {StoreError::CannotOpen, notRestored};
        return false;
    }
    m_setAsideText =
        QStringLiteral("The store file “%1” %2, and files beside it may hold records. They were moved aside, "
                       "unchanged, in the folder “%3”: %4. %5")
            .arg(QDir::toNativeSeparators(m_path),
                 empty ? QStringLiteral("was empty") : QStringLiteral("could not be read"),
                 QDir::toNativeSeparators(folder.absolutePath()), shown.join(QStringLiteral(", ")),
                 restored.isEmpty()
                     ? QStringLiteral("Quillmate has started a new store.")
                     : QStringLiteral("A copy of the newest whole store file Quillmate had kept aside, “%1”, "
                                      "was put in its place and opened; “%1” is left unchanged.")
                           .arg(QDir::toNativeSeparators(kept)));
    // The lock moves to the new file at the path.
    if (StoreError held = lockStoreFile(); held.failed()) {
        *err = held;
        return false;
    }
    return true;
}

// --- the file under the store

std::optional<ObjectStoreImpl::FileId> ObjectStoreImpl::fileIdOf(const QString &path, bool *gone)
{
    struct stat st {
    };
    if (gone)
        *gone = false;
    if (::stat(QFile::encodeName(path).constData(), &st) != 0) {
        // Only a path that names nothing is a file gone; a stat refused for
        // another reason (a folder we may not search) tells nothing.
        if (gone)
            *gone = errno == ENOENT || errno == ENOTDIR;
        return std::nullopt;
    }
    return FileId{quint64(st.st_dev), quint64(st.st_ino)};
}

void ObjectStoreImpl::noteFile()
{
    m_file = fileIdOf(m_path);
    m_log = fileIdOf(m_path + QStringLiteral("-wal"));
    m_logIndex = fileIdOf(m_path + QStringLiteral("-shm"));
    m_lockFile = fileIdOf(m_path + QStringLiteral(".lock"));
    noteWritten();
}

void ObjectStoreImpl::noteHeader()
{
    sqlite3_stmt *st = nullptr;
    m_pageSize = 0;
    if (sqlite3_prepare_v2(m_db, "PRAGMA page_size", -1, &st, nullptr) == SQLITE_OK &&
        sqlite3_step(st) == SQLITE_ROW)
        m_pageSize = sqlite3_column_int(st, 0);
    sqlite3_finalize(st);
    // A new store names our kind in its log only: the log (a few pages) is
    // copied into the file now, so that a file of another kind written over
    // it is told apart from it.
    m_kindInFile = m_pageSize > 0 && headerDamage(m_fileLock, m_pageSize, true).isEmpty();
    int log = 0, copied = 0;
    // Only into the file the connection opened, while the path names it.
    int moved = 1;
    if (!m_kindInFile && m_pageSize > 0 &&
        sqlite3_file_control(m_db, "main", SQLITE_FCNTL_HAS_MOVED, &moved) == SQLITE_OK && !moved) {
        if (sqlite3_wal_checkpoint_v2(m_db, "main", SQLITE_CHECKPOINT_PASSIVE, &log, &copied) != SQLITE_OK)
            log = -1;
        m_kindInFile = headerDamage(m_fileLock, m_pageSize, true).isEmpty();
    }
    // SQLite begins a new log at the next write when there is none (or only
    // its header), or when all of it is in the file.
    m_logToBegin =
        (log > 0 && copied == log) || QFileInfo(m_path + QStringLiteral("-wal")).size() <= kLogHeaderBytes;
}

bool ObjectStoreImpl::noteLogBase(QString *why)
{
    // Written only when it changes: a row written as it was is no change.
    return exec("INSERT INTO qm_meta (key, value) SELECT 'log_base', value FROM qm_meta "
                "WHERE key = 'saves' AND NOT EXISTS (SELECT 1 FROM qm_meta WHERE key = 'log_base')",
                why) &&
           exec("UPDATE qm_meta SET value = (SELECT value FROM qm_meta WHERE key = 'saves') WHERE key = "
                "'log_base' AND value IS NOT (SELECT value FROM qm_meta WHERE key = 'saves')",
                why) &&
           exec(kNoteLogFrom, why);
}

bool ObjectStoreImpl::logAllCopied() const
{
    // Only a store on its own file has a log (a new file being written has
    // none, and asking its index would make one beside it).
    sqlite3_file *file = nullptr;
    if (!m_db || !m_checkpointer ||
        sqlite3_file_control(m_db, "main", SQLITE_FCNTL_FILE_POINTER, &file) != SQLITE_OK || !file ||
        !file->pMethods || file->pMethods->iVersion < 2 || !file->pMethods->xShmMap)
        return false;
    volatile void *index = nullptr;
    if (file->pMethods->xShmMap(file, 0, 32768, 0, &index) != SQLITE_OK || !index)
        return false;
    // The log's index as SQLite lays it out: its header's last frame
    // (mxFrame, at byte 16) and how many frames are in the file (nBackfill,
    // at byte 96), in the machine's byte order.
    quint32 last = 0, copied = 0;
    std::memcpy(&last, const_cast<const char *>(static_cast<volatile char *>(index)) + 16, sizeof last);
    std::memcpy(&copied, const_cast<const char *>(static_cast<volatile char *>(index)) + 96, sizeof copied);
    return last > 0 && copied == last;
}

void ObjectStoreImpl::beginLogWithOwnCommit()
{
    if (!std::exchange(m_logToBegin, false) || !m_db || m_detached != FileState::Ours)
        return;
    // A kill part-way through the first transaction into a new log leaves
    // its frames with no commit before them, which the next open cannot tell
    // from a log copied at another moment than the file, and refuses. So the
    // log begins with a small commit of the store's own, as the checkpointer
    // begins each log it starts over; the next open takes it and leaves the
    // frames after it, as SQLite does. It notes the saves the file holds as
    // the log's base (a copy of the log beside an older copy of the file is
    // told by it), and writes the store's identity back as it is (its type
    // changed and changed back in place): the close notes the base too, so
    // once the log is copied in the file's bytes are as they were.
    QString why;
    sqlite3_stmt *st = nullptr;
    bool meta = false;
    if (sqlite3_prepare_v2(m_db, "SELECT 1 FROM sqlite_master WHERE type = 'table' AND name = 'qm_meta'", -1,
                           &st, nullptr) == SQLITE_OK)
        meta = sqlite3_step(st) == SQLITE_ROW;
    sqlite3_finalize(st);
    const auto rewrite = [&] {
        const qint64 before = sqlite3_total_changes64(m_db);
        if (!noteLogBase(&why) ||
            !exec("UPDATE qm_meta SET value = CAST(value AS BLOB) WHERE key IN ('uuid', 'log_base') AND "
                  "typeof(value) = 'text'",
                  &why))
            return false;
        const bool changed = sqlite3_total_changes64(m_db) > before;
        return exec("UPDATE qm_meta SET value = CAST(value AS TEXT) WHERE key IN ('uuid', 'log_base') AND "
                    "typeof(value) = 'blob'",
                    &why) &&
               changed;
    };
    // Without those rows (a new store, a file older than them), the version
    // written as it is.
    const auto sameVersion = [&] {
        qint64 version = -1;
        if (sqlite3_prepare_v2(m_db, "PRAGMA user_version", -1, &st, nullptr) == SQLITE_OK &&
            sqlite3_step(st) == SQLITE_ROW)
            version = sqlite3_column_int64(st, 0);
        sqlite3_finalize(st);
        return version >= 0 &&
               exec(("PRAGMA user_version = " + QByteArray::number(version)).constData(), &why);
    };
    // It needs no sync of its own (SQLite syncs the log's new header in it,
    // and nothing in it is to keep): the next save's sync takes it along.
    const bool low = exec("PRAGMA synchronous=NORMAL", &why);
    const bool made = low && exec("BEGIN IMMEDIATE", &why) &&
                      ((meta && rewrite()) || (why.isEmpty() && sameVersion())) && exec("COMMIT", &why);
    if (!made) {
        if (!sqlite3_get_autocommit(m_db))
            exec("ROLLBACK");
        // The store's next write begins the log as SQLite does.
        qWarning("The store's log could not be begun with a commit of its own: %s", qPrintable(why));
    }
    // Never left so (tried again before the next save, which fails while it cannot be set).
    if (low && !exec("PRAGMA synchronous=FULL"))
        m_syncLevelLow = true;
}

void ObjectStoreImpl::startCheckpointer()
{
    m_checkpointer = std::make_unique<WalCheckpointer>(m_db, 1000, kQuietCopyDelay);
    // Each new log notes the saves the file held as it began, and the
    // identity of the file's history it goes on from.
    m_checkpointer->startOverAlsoRuns(
        QByteArray("INSERT OR REPLACE INTO qm_meta (key, value) SELECT 'log_base', "
                   "value FROM qm_meta WHERE key = 'saves'; ") +
        kNoteLogFrom);
    if (m_pageSize <= 0)
        return;
    // Never a copy into a file no longer ours in place, nor from a log or
    // index another program put at their places.
    const QByteArray logPath = QFile::encodeName(m_path + QStringLiteral("-wal"));
    const QString path = m_path;
    m_checkpointer->checkFileBeforeEachCopy([fd = m_fileLock, pageSize = m_pageSize, kind = m_kindInFile,
                                             written = m_written, path, file = m_file, log = m_log,
                                             index = m_logIndex] {
        if (!headerDamage(fd, pageSize, kind).isEmpty() ||
            (log && fileIdOf(path + QStringLiteral("-wal")) != log) ||
            (index && fileIdOf(path + QStringLiteral("-shm")) != index))
            return false;
        // Another file at the path is never written (below), and not ours to judge.
        if (!file || fileIdOf(path) != file)
            return true;
        return !written->writtenOver(fileStamp(path)) && !logNotAsIndexed(path);
    });
    // Its connection opens the file by its path: a file another program put
    // there (renamed over ours) is never written. The copy goes only into
    // the file the store opened, while the path still names it.
    m_checkpointer->writeOnlyWhile([path, file = m_file](sqlite3 *own) {
        int moved = 1;
        return file && fileIdOf(path) == file &&
               sqlite3_file_control(own, "main", SQLITE_FCNTL_HAS_MOVED, &moved) == SQLITE_OK && !moved;
    });
    // What its writes leave in the file is what the checks above compare with.
    m_checkpointer->afterEachWrite([written = m_written, path, file = m_file] {
        if (file && fileIdOf(path) == file)
            written->set(fileStamp(path));
    });
}

QString ObjectStoreImpl::damageInPlace() const
{
    QString why = m_pageSize > 0 ? headerDamage(m_fileLock, m_pageSize, m_kindInFile) : QString();
    if (why.isEmpty() && m_checkpointer && m_checkpointer->refusedDamagedFile())
        why = QStringLiteral("SQLite found it damaged while copying its log into it");
    return why;
}

void ObjectStoreImpl::noteDamage(int sqliteCode, const QString &why)
{
    if (!isDamage(sqliteCode) || !m_db || !m_file || m_detached != FileState::Ours)
        return;
    m_damage = QStringLiteral("SQLite finds it damaged: %1").arg(why);
    detachFile(FileState::Damaged);
}

namespace
{
// A lock whose file is no longer ours is never unlocked: QLockFile would
// remove whatever stands at its name. It lives on with the process,
// still reachable.
void keepLocked(std::unique_ptr<QLockFile> lock)
{
    static auto *kept = new std::vector<QLockFile *>;
    kept->push_back(lock.release());
}
} // namespace

void ObjectStoreImpl::releaseLock()
{
    if (!m_lock)
        return;
    const auto there = fileIdOf(m_path + QStringLiteral(".lock"));
    if (!there || (m_lockFile && *there != *m_lockFile)) {
        // Another lock file stands at the name now (another process's), or
        // none (removed by another program): QLockFile would remove it by
        // name, so ours is dropped as it is.
        keepLocked(std::move(m_lock));
        return;
    }
    m_lock.reset();
}

ObjectStore::FileState ObjectStoreImpl::checkFile()
{
    if (!m_db || !m_file || m_detached != FileState::Ours)
        return m_detached;
    bool gone = false;
    const auto now = fileIdOf(m_path, &gone);
    if (now ? *now == *m_file : !gone) {
        if (!now)
            return FileState::Ours; // cannot be told now
        // Its log or index put back (renamed over, or removed) by another
        // program: SQLite would go on writing into a file no longer there.
        const std::pair<QString, std::optional<FileId>> parts[] = {{QStringLiteral("-wal"), m_log},
                                                                   {QStringLiteral("-shm"), m_logIndex}};
        for (const auto &[suffix, id] : parts) {
            bool partGone = false;
            const auto there = id ? fileIdOf(m_path + suffix, &partGone) : std::nullopt;
            if (id && (there ? *there != *id : partGone)) {
                detachPart(suffix);
                return m_detached;
            }
        }
        // The same file may have been changed in place past being a store,
        // or had another copy of itself written over it.
        QString why = writtenOver();
        m_wentBack = !why.isEmpty();
        if (why.isEmpty())
            why = damageInPlace();
        if (why.isEmpty())
            return FileState::Ours;
        m_damage = why;
        detachFile(FileState::Damaged);
        return m_detached;
    }
    detachFile(now ? FileState::Replaced : FileState::Removed);
    return m_detached;
}

void ObjectStoreImpl::detachPart(const QString &suffix)
{
    m_replacedPart = suffix;
    detachFile(FileState::Replaced); // our own parts still at the path go
    QString aside = m_path + QStringLiteral(".replaced-") +
                    QDateTime::currentDateTimeUtc().toString(QStringLiteral("yyyyMMdd-hhmmss-zzz"));
    for (const QString &part : {QStringLiteral("-wal"), QStringLiteral("-shm")}) {
        if (!QFileInfo::exists(m_path + part))
            continue;
        if (::rename(QFile::encodeName(m_path + part).constData(),
                     QFile::encodeName(aside + part).constData()) == 0)
            m_replacedAside = aside;
        else
            qWarning("The file %s%s could not be moved aside: %s", qPrintable(m_path), qPrintable(part),
                     std::strerror(errno));
    }
    // The file is ours still: our log (the connection holds it open) is
    // copied into it, so that the file alone holds every save.
    int log = 0, copied = 0;
    const int rc = sqlite3_wal_checkpoint_v2(m_db, "main", SQLITE_CHECKPOINT_FULL, &log, &copied);
    if (rc != SQLITE_OK || copied != log)
        qWarning("The store's log could not be copied into %s: %s", qPrintable(m_path),
                 qPrintable(sqliteError()));
    else
        noteWritten();
}

void ObjectStoreImpl::noteWritten()
{
    m_written->latest = m_saves;
    // With the checkpointer on, only its writes change the file: it notes them.
    if (m_checkpointer)
        return;
    m_written->set(m_file && fileIdOf(m_path) == m_file ? fileStamp(m_path) : std::nullopt);
}

QString ObjectStoreImpl::writtenOver() const
{
    // Only between the checkpointer's writes, and with the store's turn to
    // write (nothing is written to the log meanwhile); else told at the next look.
    if (!m_checkpointer)
        return {};
    const auto between = m_checkpointer->betweenWrites();
    if (!between.owns_lock())
        return {};
    if (const auto now = fileStamp(m_path); m_written->writtenOver(now))
        return QStringLiteral("another copy of it was written over it while Quillmate was open");
    const auto turn = m_checkpointer->writeTurn(false);
    if (turn.owns_lock() && logNotAsIndexed(m_path))
        return QStringLiteral("another copy of its log was written over the log while Quillmate was open");
    return {};
}

void ObjectStoreImpl::detachFile(FileState state)
{
    m_detached = state;
    const QString how = state == FileState::Removed    ? QStringLiteral("removed")
                        : state == FileState::Replaced ? QStringLiteral("replaced")
                                                       : QStringLiteral("damaged (%1)").arg(m_damage);
    qWarning("The store file %s was %s while open; nothing more is written to it", qPrintable(m_path),
             qPrintable(how));
    // No copy of the log into the old file any more, neither by the
    // checkpointer's thread nor by SQLite at a commit or at the close.
    m_checkpointer.reset();
    sqlite3_wal_autocheckpoint(m_db, 0);
    int ignored = 0;
    sqlite3_db_config(m_db, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, &ignored);
    // Our log and its index, where they still lie at the path, go: a file
    // now there (or made there later) would otherwise read our pages as its
    // own. The connection keeps them open; reads still see the old file.
    // Beside a damaged file they are moved to where it goes when a new
    // file is written: what they hold may help whoever mends it.
    if (state == FileState::Damaged)
        m_damagedAside = m_path + QStringLiteral(".damaged-") +
                         QDateTime::currentDateTimeUtc().toString(QStringLiteral("yyyyMMdd-hhmmss-zzz"));
    const std::pair<QString, std::optional<FileId>> ours[] = {{QStringLiteral("-wal"), m_log},
                                                              {QStringLiteral("-shm"), m_logIndex}};
    for (const auto &[suffix, id] : ours) {
        const auto there = fileIdOf(m_path + suffix);
        if (!there || !id || *there != *id)
            continue;
        if (state != FileState::Damaged ||
            ::rename(QFile::encodeName(m_path + suffix).constData(),
                     QFile::encodeName(m_damagedAside + suffix).constData()) != 0)
            QFile::remove(m_path + suffix);
    }
}

StoreError ObjectStoreImpl::detachedError() const
{
    const QString shown = QDir::toNativeSeparators(m_path);
    if (m_detached == FileState::Damaged)
        return {StoreError::FileGone,
                QStringLiteral("The store file “%1” can no longer be read as Quillmate's store (%2). Nothing "
                               "more is written to it; everything is still here and can be written to a new "
                               "store file. The damaged file is then moved aside, unchanged.")
                    .arg(shown, m_damage)};
    if (m_detached == FileState::Removed)
        return {StoreError::FileGone,
                QStringLiteral("The store file “%1” was removed while Quillmate was open. Nothing more is "
                               "written to it; everything is still here and can be written to a new store "
                               "file.")
                    .arg(shown)};
    if (!m_replacedPart.isEmpty())
        return {StoreError::FileGone,
                QStringLiteral("The store's %1 “%2” was replaced by another file while Quillmate was open (a "
                               "backup or file-sync tool may have put back an older copy). Everything saved "
                               "is in the store file; the other file was moved aside, unchanged, to “%3”. "
                               "Nothing more is written until a new store file is written; everything is "
                               "still here.")
                    .arg(m_replacedPart == QLatin1String("-wal") ? QStringLiteral("log")
                                                                 : QStringLiteral("log's index"),
                         shown + m_replacedPart,
                         QDir::toNativeSeparators(m_replacedAside.isEmpty() ? m_path : m_replacedAside) +
                             m_replacedPart)};
    return {StoreError::FileGone,
            QStringLiteral("The store file “%1” was replaced by another file while Quillmate was open. The "
                           "other file is left as it is; everything is still here and can be written to a "
                           "new store file.")
                .arg(shown)};
}

StoreError ObjectStoreImpl::writeNewFile(QString *movedAside, QString *told)
{
    if (!m_db)
        return {StoreError::NotOpen, QStringLiteral("The store is not open.")};
    if (checkFile() == FileState::Ours)
        return save();
    if (m_detached == FileState::Replaced && !m_replacedPart.isEmpty() && fileIdOf(m_path) == m_file)
        return reopenOwnFile(movedAside, told);
    const bool damaged = m_detached == FileState::Damaged;
    const QString target = m_path;
    const QString shown = QDir::toNativeSeparators(target);
    const auto failed = [&](const QString &why) {
        return StoreError{
            StoreError::SaveFailed,
            QStringLiteral("A new store file “%1” could not be written (%2). Everything is still "
                           "here.")
                .arg(shown, why)};
    };
    const QString folder = QFileInfo(target).absolutePath();
    if (!QDir().mkpath(folder))
        return failed(systemReason(EACCES));
    if (const int why = unwritableReason(folder))
        return failed(systemReason(why));
    // The lock went too (with the folder): taken again, unless another
    // process now holds the path (then it is theirs).
    const auto lockThere = fileIdOf(target + QStringLiteral(".lock"));
    if (!lockThere || !m_lockFile || *lockThere != *m_lockFile) {
        dropLeftoverRemovalGuard(target + QStringLiteral(".lock"));
        auto lock = std::make_unique<QLockFile>(target + QStringLiteral(".lock"));
        lock->setStaleLockTime(0);
        bool locked = lock->tryLock(0);
        // A copy of this process's own lock file (restored with a backup of
        // the folder) holds nothing: it goes, and the place is taken.
        qint64 pid = 0;
        QString host, app;
        if (!locked && lock->getLockInfo(&pid, &host, &app) && pid == qint64(::getpid()) &&
            host == QSysInfo::machineHostName() && QFile::remove(target + QStringLiteral(".lock")))
            locked = lock->tryLock(0);
        if (!locked)
            return failed(QStringLiteral("the place is in use by another Quillmate process"));
        keepLocked(std::move(m_lock)); // its file is gone: nothing of it to remove
        m_lock = std::move(lock);
        QFile::setPermissions(target + QStringLiteral(".lock"),
                              QFileDevice::ReadOwner | QFileDevice::WriteOwner);
        m_lockFile = fileIdOf(target + QStringLiteral(".lock"));
    }
    if (damaged && StoreWillSave::isRunning(&q))
        return failed(QStringLiteral("a save is under way"));

    // The file as last saved, page by page, read through the connection,
    // which still sees the app's own file and its log; the changes since go
    // with the save that follows. A damaged file is not read: the graph,
    // pending changes and all, is written.
    const NewStoreFile::Fill fill = [&](const QString &fresh, const std::function<void()> &step) -> QString {
        if (damaged) {
            if (hasChanges())
                runWillSave();
            return writeGraph(fresh, step);
        }
        sqlite3 *copy = nullptr;
        QString why;
        if (sqlite3_open_v2(QFile::encodeName(fresh).constData(), &copy, SQLITE_OPEN_READWRITE, nullptr) !=
            SQLITE_OK) {
            why = copy ? QString::fromUtf8(sqlite3_errmsg(copy)) : systemReason(ENOMEM);
            sqlite3_close(copy);
            return why;
        }
        // Nothing beside it: the road syncs the file once it is whole.
        sqlite3_exec(copy, "PRAGMA journal_mode=MEMORY", nullptr, nullptr, nullptr);
        sqlite3_exec(copy, "PRAGMA synchronous=OFF", nullptr, nullptr, nullptr);
        sqlite3_backup *backup = sqlite3_backup_init(copy, "main", m_db, "main");
        int rc = backup ? SQLITE_OK : SQLITE_ERROR;
        while (rc == SQLITE_OK) {
            step();
            rc = sqlite3_backup_step(backup, 16);
        }
        if (backup)
            sqlite3_backup_finish(backup);
        if (rc != SQLITE_DONE) {
            const int system = sqlite3_system_errno(copy);
            why = system ? systemReason(system) : QString::fromUtf8(sqlite3_errmsg(copy));
        }
        if (sqlite3_close(copy) != SQLITE_OK && why.isEmpty())
            why = QStringLiteral("the copy could not be closed");
        return why;
    };
    // A file an earlier road put here, whose connection could not be opened
    // then, is ours: replaced, not kept.
    const bool oursThere = m_placed && fileIdOf(target) == m_placed;
    const NewStoreFile::Placed placed =
        NewStoreFile::put(target, damaged ? NewStoreFile::Damaged : NewStoreFile::Replaced,
                          damaged ? m_damagedAside : QString(), fill, !oursThere);
    if (!placed.error.isEmpty())
        return failed(placed.error);
    m_placed = fileIdOf(target);
    const QString aside = oursThere ? m_placedAside : placed.aside;
    m_placedAside = aside;

    // The connection moves to the new file; the graph stays as it is. The
    // old connection writes nothing at its close (no copy of its log).
    if (StoreError opened = openConnection(target); opened.failed())
        return opened;
    m_placed.reset();
    m_placedAside.clear();
    if (movedAside)
        *movedAside = aside;
    if (told)
        *told = writtenAnewText(aside);
    // The store file's own lock goes with it to the new file.
    if (const StoreError held = lockStoreFile(); held.failed())
        qWarning("The new store file %s could not be locked: %s", qPrintable(target),
                 qPrintable(held.message));
    m_detached = FileState::Ours;
    m_damage.clear();
    m_damagedAside.clear();
    m_wentBack = false;
    noteHeader();
    beginLogWithOwnCommit();
    noteFile();
    startCheckpointer();
    StoreError result;
    if (damaged) {
        // The graph written held the changes made since the last save.
        keptTextsSaved();
        m_rowsGone.clear(); // rows without records are not in the new file
        if (hasChanges())
            finishSave();
    } else {
        // The changes made since the last save.
        result = save();
    }
    if (result.failed())
        return result;
    // Told written only once the file is checked: whole, and holding every
    // record memory holds. Otherwise it is written again from the graph.
    if (const QString why = newFileDiffers(); !why.isEmpty()) {
        if (told)
            told->clear();
        m_damage = why;
        detachFile(FileState::Damaged);
        return {StoreError::SaveFailed,
                QStringLiteral("A new store file “%1” was written, but it does not hold what Quillmate holds "
                               "(%2). Everything is still here; it is written again at the next save.")
                    .arg(shown, why)};
    }
    return {};
}

QString ObjectStoreImpl::newFileDiffers()
{
    sqlite3_stmt *st = nullptr;
    QString check;
    if (sqlite3_prepare_v2(m_db, "PRAGMA integrity_check", -1, &st, nullptr) == SQLITE_OK &&
        sqlite3_step(st) == SQLITE_ROW)
        check = QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(st, 0)));
    sqlite3_finalize(st);
    if (check != QLatin1String("ok"))
        return QStringLiteral("its check found: %1").arg(check.isEmpty() ? sqliteError() : check);
    for (int e = 0; e < m_schema->entityCount(); ++e) {
        const auto &records = q.records(e);
        std::unordered_set<qint64> rows;
        const QByteArray sql = "SELECT pk FROM " + SqlName::quoted(m_schema->entity(e).name);
        if (sqlite3_prepare_v2(m_db, sql.constData(), -1, &st, nullptr) != SQLITE_OK) {
            sqlite3_finalize(st);
            return QStringLiteral("its records could not be read: %1").arg(sqliteError());
        }
        while (sqlite3_step(st) == SQLITE_ROW)
            rows.insert(sqlite3_column_int64(st, 0));
        sqlite3_finalize(st);
        for (const Record *r : records)
            if (!rows.count(r->primaryKey()))
                return QStringLiteral("a record of the kind %1 is missing").arg(m_schema->entity(e).name);
    }
    return {};
}

QString ObjectStoreImpl::writtenAnewText(const QString &aside) const
{
    const QString shown = QDir::toNativeSeparators(m_path);
    const QString asideShown = QDir::toNativeSeparators(aside);
    if (!m_replacedPart.isEmpty())
        return QStringLiteral(
                   "The store's %1 “%2” was replaced by another file while Quillmate was open (a "
                   "backup or file-sync tool may have put back an older copy). Everything here was "
                   "written to the store file at once; the other file was moved aside, unchanged, "
                   "to “%3”.")
            .arg(m_replacedPart == QLatin1String("-wal") ? QStringLiteral("log")
                                                         : QStringLiteral("log's index"),
                 shown + m_replacedPart, asideShown);
    if (m_detached == FileState::Damaged && m_wentBack)
        return QStringLiteral(
                   "Another copy of the store file “%1” or of its log was written over it while "
                   "Quillmate was open. Everything here was written to a new store file at once; the "
                   "other copy was moved aside, unchanged, to “%2”.")
            .arg(shown, asideShown);
    if (m_detached == FileState::Damaged)
        return QStringLiteral(
                   "The store file “%1” could no longer be read as Quillmate's store (%2). Everything "
                   "here was written to a new store file at once; the damaged file was moved aside, "
                   "unchanged, to “%3”.")
            .arg(shown, m_damage, asideShown);
    if (m_detached == FileState::Removed || aside.isEmpty())
        return QStringLiteral("The store file “%1” was removed while Quillmate was open. Everything here was "
                              "written to a new store file at once.")
            .arg(shown);
    return QStringLiteral(
               "The store file “%1” was replaced by another file while Quillmate was open (a backup "
               "or file-sync tool may have put back an older copy). Everything here was written to a "
               "new store file at once; the other file was kept, unchanged, as “%2”.")
        .arg(shown, asideShown);
}

StoreError ObjectStoreImpl::openConnection(const QString &target, bool closeFirst)
{
    // The same file again: the old connection goes first (SQLite's index
    // of the log is shared by the connections of one file in the process).
    if (closeFirst) {
        m_statements.reset();
        sqlite3_close(m_db);
        m_db = nullptr;
    }
    QString why;
    sqlite3 *db = nullptr;
    // A moment's failure of the disk (an open refused, no room for the log
    // or its index) is tried again before it is told.
    for (int attempt = 0; attempt < 3; ++attempt) {
        if (attempt > 0)
            QThread::msleep(100);
        why.clear();
        db = nullptr;
        const auto run = [&](const char *sql) {
            char *error = nullptr;
            if (sqlite3_exec(db, sql, nullptr, nullptr, &error) == SQLITE_OK)
                return true;
            why = QString::fromUtf8(error ? error : sqlite3_errmsg(db));
            sqlite3_free(error);
            return false;
        };
        if (sqlite3_open_v2(QFile::encodeName(target).constData(), &db,
                            SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX, ownVfs()) == SQLITE_OK &&
            run("PRAGMA journal_mode=WAL") && run("PRAGMA synchronous=FULL") &&
            run("SELECT count(*) FROM sqlite_schema"))
            break;
        if (why.isEmpty())
            why = db ? QString::fromUtf8(sqlite3_errmsg(db)) : systemReason(ENOMEM);
        sqlite3_close(db);
        db = nullptr;
    }
    if (!db)
        return {StoreError::FileGone,
                QStringLiteral("The new store file “%1” was written but could not be opened yet (%2). "
                               "Everything is still here; it is tried again at the next save.")
                    .arg(QDir::toNativeSeparators(target), why)};
    m_statements.reset();
    sqlite3_close(m_db);
    m_db = db;
    sqlite3_extended_result_codes(m_db, 1);
    sqlite3_busy_timeout(m_db, 2000);
    exec("PRAGMA cache_size=-16384");
    keepStatementPagesInMemory();
    m_statements = std::make_unique<Statements>();
    m_statements->db = m_db;
    return {};
}

StoreError ObjectStoreImpl::reopenOwnFile(QString *movedAside, QString *told)
{
    const QString shown = QDir::toNativeSeparators(m_path);
    // Our log into the file once more (the detach did it; nothing was
    // saved since), and whatever stands at the log's and index's places
    // now goes aside too: the connection starts them anew.
    int log = 0, copied = 0;
    if (sqlite3_wal_checkpoint_v2(m_db, "main", SQLITE_CHECKPOINT_FULL, &log, &copied) != SQLITE_OK ||
        copied != log)
        return {StoreError::SaveFailed,
                QStringLiteral("A new store file “%1” could not be written (%2). Everything is still here.")
                    .arg(shown, sqliteError())};
    if (m_replacedAside.isEmpty())
        m_replacedAside = m_path + QStringLiteral(".replaced-") +
                          QDateTime::currentDateTimeUtc().toString(QStringLiteral("yyyyMMdd-hhmmss-zzz"));
    for (const QString &part : {QStringLiteral("-wal"), QStringLiteral("-shm")})
        if (QFileInfo::exists(m_path + part) &&
            ::rename(QFile::encodeName(m_path + part).constData(),
                     QFile::encodeName(m_replacedAside + part).constData()) != 0)
            return {
                StoreError::SaveFailed,
                QStringLiteral("A new store file “%1” could not be written (%2). Everything is still here.")
                    .arg(shown, systemReason(errno))};
    // The same file: its descriptor and own lock stay as they are.
    if (StoreError opened = openConnection(m_path, true); opened.failed())
        return opened;
    if (movedAside) // the file that had taken the place of ours
        *movedAside = m_replacedAside + m_replacedPart;
    if (told)
        *told = writtenAnewText(m_replacedAside + m_replacedPart);
    m_detached = FileState::Ours;
    m_replacedPart.clear();
    m_replacedAside.clear();
    noteHeader();
    beginLogWithOwnCommit();
    noteFile();
    startCheckpointer();
    return save();
}

QString ObjectStoreImpl::writeGraph(const QString &fresh, const std::function<void()> &step)
{
    sqlite3 *db = nullptr;
    if (sqlite3_open_v2(QFile::encodeName(fresh).constData(), &db,
                        SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX, nullptr) != SQLITE_OK) {
        const QString why = db ? QString::fromUtf8(sqlite3_errmsg(db)) : systemReason(ENOMEM);
        sqlite3_close(db);
        return why;
    }
    sqlite3_extended_result_codes(db, 1);
    // The schema and the rows are made by the store's own writers, which
    // work on the store's connection: the new file's stands in for it.
    std::swap(m_db, db);
    std::unique_ptr<Statements> statements = std::exchange(m_statements, std::make_unique<Statements>());
    m_statements->db = m_db;
    QString why;
    // Nothing beside it (no journal, log or index): the road syncs the file
    // once it is whole, and a file cut short is never taken.
    step();
    if (exec("PRAGMA journal_mode=MEMORY", &why) && exec("PRAGMA synchronous=OFF", &why)) {
        if (const StoreError made = createOrUpgradeSchema(0, false); made.failed())
            why = made.message;
    }
    if (why.isEmpty()) {
        // The store keeps its identity: identifiers kept elsewhere still name its records.
        sqlite3_stmt *st =
            m_statements->get("INSERT OR REPLACE INTO qm_meta (key, value) VALUES ('uuid', ?1)");
        const QByteArray uuid = m_uuid.toUtf8();
        if (!st ||
            sqlite3_bind_text(st, 1, uuid.constData(), int(uuid.size()), SQLITE_TRANSIENT) != SQLITE_OK ||
            sqlite3_step(st) != SQLITE_DONE)
            why = sqliteError();
    }
    if (why.isEmpty()) {
        // Every live record as a new row, with the key counter.
        std::vector<Record *> all;
        for (const auto &live : m_live)
            for (Record *r : live)
                if (!r->isDeleted())
                    all.push_back(r);
        std::vector<Record *> inserted = std::exchange(m_inserted, std::move(all));
        std::vector<Record *> updated = std::exchange(m_updated, {});
        std::vector<Record *> deleted = std::exchange(m_deleted, {});
        const qint64 savedNextPk = std::exchange(m_savedNextPk, 0);
        const int pendingVersion = std::exchange(m_pendingVersion, 0);
        // The kept texts, saved ones and pending ones alike.
        QHash<QString, KeptTextToCome> kept = m_keptPending;
        for (auto it = m_kept.cbegin(); it != m_kept.cend(); ++it)
            if (!kept.contains(it.key()))
                kept.insert(it.key(), KeptTextToCome(it.value()));
        std::swap(kept, m_keptPending);
        step();
        writeChanges(&why);
        step();
        std::swap(kept, m_keptPending);
        m_inserted = std::move(inserted);
        m_updated = std::move(updated);
        m_deleted = std::move(deleted);
        m_savedNextPk = savedNextPk;
        m_pendingVersion = pendingVersion;
    }
    m_statements = std::move(statements); // the new file's are finalized before it closes
    std::swap(m_db, db);
    if (sqlite3_close(db) != SQLITE_OK && why.isEmpty())
        why = QStringLiteral("the new file could not be closed");
    return why;
}

StoreError ObjectStoreImpl::openFile()
{
    const QString shown = QDir::toNativeSeparators(m_path);
    // SQLite's count of its own memory takes a global lock on every
    // allocation, and nothing here reads it: off, before SQLite starts (a
    // later call is refused and changes nothing).
    static const bool noMemoryCount = sqlite3_config(SQLITE_CONFIG_MEMSTATUS, 0) == SQLITE_OK;
    Q_UNUSED(noMemoryCount);
    // What of the log the open finds (a refused file is left as found).
    m_logBeforeOpen = QFileInfo::exists(m_path + QStringLiteral("-wal"));
    m_indexBeforeOpen = QFileInfo::exists(m_path + QStringLiteral("-shm"));
    // The connection is used by one thread only (the checkpointer has its
    // own): no lock around every call.
    if (sqlite3_open_v2(QFile::encodeName(m_path).constData(), &m_db,
                        SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX,
                        ownVfs()) != SQLITE_OK) {
        const QString why = sqliteError();
        return {StoreError::CannotOpen,
                QStringLiteral("The store “%1” could not be opened: %2").arg(shown, why)};
    }
    sqlite3_extended_result_codes(m_db, 1);
    sqlite3_busy_timeout(m_db, 2000);
    // Until the open succeeds the connection's close copies nothing of the
    // log into the file: a store that is refused is left as it was found,
    // its log beside it (SQLite would otherwise fold a log that belongs to
    // another state of the file into it, and remove it).
    int ignored = 0;
    sqlite3_db_config(m_db, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, &ignored);
    m_statements = std::make_unique<Statements>();
    m_statements->db = m_db;

    // Read the header before anything could write to the file.
    const auto corrupt = [&](const QString &why) {
        return StoreError{StoreError::Corrupt,
                          QStringLiteral("The store “%1” is damaged or is not a Quillmate store (%2). It was "
                                         "left unchanged.")
                              .arg(shown, why)};
    };
    // A read the system refused (no room to grow the log's index on a full
    // disk, no access, a failing disk) says nothing of what the file holds:
    // told as it is, never as damage, for which the open would set the
    // store aside and begin a new one.
    const auto failedRead = [&](const QString &why) {
        const int primary = sqlite3_extended_errcode(m_db) & 0xff;
        const bool refused = primary == SQLITE_FULL || primary == SQLITE_CANTOPEN ||
                             primary == SQLITE_READONLY || primary == SQLITE_NOMEM ||
                             primary == SQLITE_BUSY || primary == SQLITE_LOCKED || primary == SQLITE_PERM ||
                             (primary == SQLITE_IOERR && sqlite3_system_errno(m_db) != 0);
        if (!refused)
            return corrupt(why);
        return writeFailure({StoreError::CannotOpen,
                             QStringLiteral("The store “%1” could not be opened (%2). It was left unchanged.")
                                 .arg(shown, why)});
    };
    sqlite3_stmt *st = nullptr;
    int version = 0, appId = 0, pages = 0;
    for (auto [sql, out] :
         {std::pair{"PRAGMA user_version", &version}, std::pair{"PRAGMA application_id", &appId},
          std::pair{"PRAGMA page_count", &pages}}) {
        if (sqlite3_prepare_v2(m_db, sql, -1, &st, nullptr) != SQLITE_OK || sqlite3_step(st) != SQLITE_ROW) {
            const QString why = sqliteError();
            sqlite3_finalize(st);
            return failedRead(why);
        }
        *out = sqlite3_column_int(st, 0);
        sqlite3_finalize(st);
    }
    // A file that holds nothing at all, not even a table (a first launch
    // ended between SQLite's first page and the store's first write), is
    // a new store as much as a missing one: taking it loses nothing.
    const auto holdsNothing = [&] {
        if (appId != 0 || version != 0)
            return false;
        if (sqlite3_prepare_v2(m_db, "SELECT 1 FROM sqlite_master LIMIT 1", -1, &st, nullptr) != SQLITE_OK) {
            sqlite3_finalize(st);
            return false;
        }
        const bool none = sqlite3_step(st) == SQLITE_DONE;
        sqlite3_finalize(st);
        return none;
    };
    const bool fresh = pages == 0 || holdsNothing();
    // A write at open (a new store's tables, an upgrade, an index) into a
    // log of no frames begins it.
    m_logToBegin = QFileInfo(m_path + QStringLiteral("-wal")).size() <= kLogHeaderBytes;
    if (!fresh && appId != kApplicationId)
        return corrupt(QStringLiteral("unknown file kind"));
    if (version > m_schema->version()) {
        return {
            StoreError::NewerVersion,
            QStringLiteral("The store “%1” was written by a newer version of Quillmate (version %2). It was "
                           "left unchanged.")
                .arg(shown)
                .arg(version)};
    }
    bool wal = false;
    if (!fresh) {
        if (sqlite3_prepare_v2(m_db, "PRAGMA journal_mode", -1, &st, nullptr) == SQLITE_OK &&
            sqlite3_step(st) == SQLITE_ROW)
            wal = qstricmp(reinterpret_cast<const char *>(sqlite3_column_text(st, 0)), "wal") == 0;
        sqlite3_finalize(st);
    }
    // A file not yet in write-ahead mode, or one to upgrade, is written to
    // before its records are read.
    const bool writesFirst = !fresh && (!wal || version < m_schema->version());

    const QStringList later = fresh ? QStringList() : tablesCheckedLater();
    // A damaged page would otherwise show up half-way through a save. The
    // check comes before anything is written, so a damaged file is left as
    // it was. When nothing is written before the load, it runs on a
    // connection of its own beside the load, and its answer is awaited
    // before anything is written or the open is told.
    //
    // The kinds are then read by both threads, each taking the next kind
    // not taken yet (the store's thread from the first, the side's from the
    // last), so the large kinds of one and the many small ones of the other
    // are read at the same time. Each kind's records, columns and key table
    // are its own; what a thread read that concerns other kinds (links,
    // the highest key) is kept per kind and taken up after both are done.
    KindLoads loads(m_schema->entityCount());
    QString sideWhy; // the side check's answer
    std::optional<SideConnection> side;
    if (writesFirst) {
        if (const QString why = checkTables(m_db, later); !why.isEmpty())
            return failedRead(why);
    } else if (!fresh) {
        side.emplace(m_db, [this, &loads, &sideWhy, later](sqlite3 *own) {
            sideWhy = checkTables(own, later);
            if (sideWhy.isEmpty())
                readKinds(own, loads, false);
            else
                loads.close(); // the open is refused: nothing more to read
        });
    }

    if (writesFirst) {
        // Keep a copy until the open has finished, so a file that then
        // proves unreadable is left as it was.
        const QString copy = m_path + QStringLiteral(".opening");
        // Read through the store's own descriptor: SQLite's locks stay.
        if (!copyOpenFile(m_fileLock, copy))
            return {StoreError::CannotOpen,
                    QStringLiteral("The store “%1” could not be prepared: no room for a copy of it. It was "
                                   "left unchanged.")
                        .arg(shown)};
        m_openCopy = copy;
    }

    const int fileVersion = fresh ? 0 : version;
    const auto &steps = m_schema->dataSteps();
    const bool dataSteps = fileVersion > 0 && std::any_of(steps.begin(), steps.end(), [&](const auto &step) {
                               return step.first > fileVersion;
                           });
    // Without a write first, the journal mode is already WAL and the schema
    // current: neither step below writes.
    StoreError err = [&]() -> StoreError {
        QString why;
        if (!exec("PRAGMA journal_mode=WAL", &why) || !exec("PRAGMA synchronous=FULL", &why))
            return writeFailure(corrupt(why));
        // A new store's tables are made in a log begun by the store too: a
        // kill while they are written leaves a file that still holds nothing.
        if (fresh)
            beginLogWithOwnCommit();
        // With data steps the file keeps its version until they are written.
        if (StoreError schemaErr = createOrUpgradeSchema(fileVersion, dataSteps); schemaErr.failed())
            return writeFailure(schemaErr);
        return load(loads, side ? &*side : nullptr);
    }();
    if (side) {
        loads.close();       // after an early failure: the side reads no more
        if (!side->finish()) // no side connection: checked here, nothing written yet
            sideWhy = checkTables(m_db, later);
        if (!sideWhy.isEmpty())
            err = corrupt(sideWhy);
    }
    m_kindsReadBeside = loads.readBeside;
    // A log that goes on from a later state of the file than the file holds
    // (the file copied before a copy of the log into it, the log after), or
    // one that takes the file back to an earlier one: together they are a
    // mix of two moments, never opened in silence.
    if (err.ok() && m_fileAlone && (m_logBase > m_fileAlone->saves || m_saves < m_fileAlone->saves))
        err = {StoreError::CannotOpen,
               QStringLiteral(
                   "The store “%1” has a log beside it, “%2”, that belongs to another state of the file "
                   "(they were copied at different moments while Quillmate saved): together they "
                   "would open as a mix of both. Both were left unchanged. Copy the data folder "
                   "again from a copy taken while Quillmate was quit or idle.")
                   .arg(shown, QDir::toNativeSeparators(m_path + QStringLiteral("-wal")))};
    // A log begun beside another copy of the file, whose saves went on apart
    // from this file's (two computers on one synced folder): its beginning
    // is neither the file's history nor its own (a part of it copied in).
    // A log from before these were noted names no beginning: the counts
    // above are all there is to tell it by.
    if (err.ok() && m_fileAlone && m_logFrom && m_fileAlone->logId != *m_logFrom &&
        m_fileAlone->logId != m_logId)
        err = {StoreError::CannotOpen,
               QStringLiteral(
                   "The store “%1” has a log beside it, “%2”, that belongs to another copy of the store "
                   "(saved apart from this file, as on another computer sharing the folder): together "
                   "they would open as a mix of both, and the saves of one would be lost. Both were "
                   "left unchanged. Move the log away to open the file alone, or put the file it belongs "
                   "to beside it.")
                   .arg(shown, QDir::toNativeSeparators(m_path + QStringLiteral("-wal")))};
    // Only once the file and its log are known to go together: nothing is
    // written into a log that is told.
    if (err.ok())
        err = addMissingColumns();
    if (err.failed()) {
        // No record of a refused file stays reachable.
        retireGraph();
        return err;
    }
    // Room for the pages one save touches (a reorder rewrites thousands of
    // rows): with SQLite's 2 MB default a large save spills pages to the
    // file before it commits. Set after the load, which reads every page
    // once and needs no more than the default.
    exec("PRAGMA cache_size=-16384");
    ensureLookupIndexes();
    keepStatementPagesInMemory();
    if (!dataSteps)
        return err;
    return runDataSteps(fileVersion);
}

void ObjectStoreImpl::keepStatementPagesInMemory()
{
    // The pages a statement of many rows changes are kept aside until it has
    // run (to undo it alone): in memory, not in a file of their own that a
    // save of thousands of new rows wrote a page at a time (half of an Undo
    // of a large delete). A save's statements are a few hundred rows each;
    // an older file's upgrade, which may change a whole table in one
    // statement, and the indexes made over a whole table at open run before
    // this is set.
    exec("PRAGMA temp_store=MEMORY");
}

QStringList ObjectStoreImpl::tablesCheckedLater() const
{
    // The tables of the kinds read on demand (most of a large file: the
    // search rows and their index) are left to SQLite's own checks when
    // their rows are read, or to load() when they must be read at open
    // after all.
    QStringList later;
    for (int e = 0; e < m_schema->entityCount(); ++e)
        if (readsOnDemand(e))
            later << m_schema->entity(e).name;
    return later;
}

StoreError ObjectStoreImpl::runDataSteps(int fileVersion)
{
    // An upgrade is not the user's to undo.
    StoreUndoLog *log = StoreUndoLog::of(&q);
    if (log)
        log->disableRegistration();
    for (const auto &[version, step] : m_schema->dataSteps())
        if (version > fileVersion && step)
            step(q);
    if (log) {
        log->enableRegistration();
        log->removeAllActions();
    }
    m_pendingVersion = m_schema->version();
    QString why;
    bool written = false;
    if (hasChanges()) {
        const StoreError err = save();
        written = err.ok();
        why = err.message;
    } else {
        written = exec(("PRAGMA user_version = " + QByteArray::number(m_pendingVersion)).constData(), &why);
    }
    m_pendingVersion = 0;
    if (!written)
        return {StoreError::CannotOpen, QStringLiteral("The store “%1” could not be upgraded: %2")
                                            .arg(QDir::toNativeSeparators(m_path), why)};
    m_fileVersion = m_schema->version();
    return {};
}

StoreError ObjectStoreImpl::createOrUpgradeSchema(int fileVersion, bool keepFileVersion)
{
    const QString shown = QDir::toNativeSeparators(m_path);
    if (fileVersion == m_schema->version()) {
        m_fileVersion = fileVersion;
        return {};
    }
    QString why;
    if (fileVersion > 0) {
        // An upgrade: first keep a copy of the file as it was.
        int log = -1, copied = -1;
        if (sqlite3_wal_checkpoint_v2(m_db, "main", SQLITE_CHECKPOINT_TRUNCATE, &log, &copied) == SQLITE_OK)
            m_logToBegin = true; // the log is empty now: the upgrade would begin it
        const QString backup = m_path + QStringLiteral(".v%1.backup").arg(fileVersion);
        if (!copyOpenFile(m_fileLock, backup)) {
            return {
                StoreError::CannotOpen,
                QStringLiteral("The store “%1” could not be upgraded: no copy could be made.").arg(shown)};
        }
        m_upgradeCopy = backup;
        beginLogWithOwnCommit();
    }
    if (!exec("BEGIN IMMEDIATE", &why))
        return {StoreError::CannotOpen,
                QStringLiteral("The store “%1” could not be prepared: %2").arg(shown, why)};

    // Existing columns per table (empty for a missing table).
    const auto columnsOf = [&](const QString &table) {
        QSet<QString> cols;
        sqlite3_stmt *st = nullptr;
        const QByteArray sql = "PRAGMA table_info(" + SqlName::quoted(table) + ")";
        if (sqlite3_prepare_v2(m_db, sql.constData(), -1, &st, nullptr) == SQLITE_OK)
            while (sqlite3_step(st) == SQLITE_ROW)
                cols.insert(QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(st, 1))));
        sqlite3_finalize(st);
        return cols;
    };
    QList<QByteArray> sql;
    sql << "CREATE TABLE IF NOT EXISTS qm_meta (key TEXT PRIMARY KEY, value TEXT)";
    for (int e = 0; e < m_schema->entityCount(); ++e) {
        const auto &ent = m_schema->entity(e);
        const QSet<QString> cols = columnsOf(ent.name);
        if (cols.isEmpty()) {
            QByteArray create = "CREATE TABLE " + SqlName::quoted(ent.name) + " (pk INTEGER PRIMARY KEY";
            for (const auto &a : ent.attributes)
                if (!a.apart)
                    create += ", " + SqlName::quoted(a.name) + ' ' + sqlType(a.type);
            for (const auto &r : ent.relationships)
                if (!r.toMany && r.storesLink)
                    create += ", " + linkColumn(r) + " INTEGER";
            sql << create + ')';
        } else {
            for (const auto &a : ent.attributes)
                if (!a.apart && !cols.contains(a.name))
                    sql << "ALTER TABLE " + SqlName::quoted(ent.name) + " ADD COLUMN " +
                               SqlName::quoted(a.name) + ' ' + sqlType(a.type);
            for (const auto &r : ent.relationships)
                if (!r.toMany && r.storesLink && !cols.contains(r.name + QStringLiteral("_pk")))
                    sql << "ALTER TABLE " + SqlName::quoted(ent.name) + " ADD COLUMN " + linkColumn(r) +
                               " INTEGER";
        }
        sql << ApartValueTables::schemaSteps(ent, cols);
        if (readsOnDemand(e)) {
            // A look-up of an indexed text reads only its rows.
            for (const auto &a : ent.attributes)
                if (a.indexed)
                    sql << "CREATE INDEX IF NOT EXISTS " +
                               SqlName::quoted(ent.name + QLatin1Char('_') + a.name) + " ON " +
                               SqlName::quoted(ent.name) + " (" + SqlName::quoted(a.name) + ")";
        }
        for (const auto &r : ent.relationships) {
            if (isManyToManyOwner(*m_schema, ent, r)) {
                const QByteArray t = joinTable(ent, r);
                sql << "CREATE TABLE IF NOT EXISTS " + t +
                           " (a INTEGER NOT NULL, b INTEGER NOT NULL, PRIMARY KEY (a, b))";
                sql << "CREATE INDEX IF NOT EXISTS " +
                           SqlName::quoted(ent.name + QLatin1Char('_') + r.name + QStringLiteral("_b")) +
                           " ON " + t + " (b)";
            }
        }
    }
    if (fileVersion == 0) {
        sql << "INSERT OR IGNORE INTO qm_meta (key, value) VALUES ('uuid', '" +
                   QUuid::createUuid().toString(QUuid::WithoutBraces).toLatin1() + "')";
        sql << "PRAGMA application_id = " + QByteArray::number(kApplicationId);
        sql << "INSERT OR IGNORE INTO qm_meta (key, value) VALUES ('saves', '0')";
    }
    // An upgraded file's history goes on apart from a copy not upgraded.
    if (fileVersion > 0)
        sql << kNewLogId;
    const int written = keepFileVersion ? fileVersion : m_schema->version();
    sql << "PRAGMA user_version = " + QByteArray::number(written);
    for (const auto &s : std::as_const(sql)) {
        if (!exec(s.constData(), &why)) {
            exec("ROLLBACK");
            return {StoreError::CannotOpen,
                    QStringLiteral("The store “%1” could not be prepared: %2").arg(shown, why)};
        }
    }
    if (!exec("COMMIT", &why)) {
        exec("ROLLBACK");
        return {StoreError::CannotOpen,
                QStringLiteral("The store “%1” could not be prepared: %2").arg(shown, why)};
    }
    m_fileVersion = written;
    return {};
}

std::optional<int> ObjectStoreImpl::KindLoads::take(bool fromFront)
{
    std::lock_guard lock(mutex);
    if (front >= back)
        return std::nullopt;
    return fromFront ? front++ : --back;
}

void ObjectStoreImpl::KindLoads::close()
{
    std::lock_guard lock(mutex);
    back = front;
}

void ObjectStoreImpl::readKinds(sqlite3 *db, KindLoads &loads, bool fromFront)
{
    while (const auto e = loads.take(fromFront)) {
        if (!fromFront)
            ++loads.readBeside;
        StoreError err;
        try {
            err = loadKind(db, *e, loads);
        } catch (const std::bad_alloc &) {
            // Caught on the thread that read: the open fails in order.
            err = outOfMemory();
        }
        if (err.failed()) {
            loads.errors[size_t(*e)] = std::move(err);
            // The kinds after a failed one are not needed (the first
            // failure is told); those before it are all read: the store's
            // thread takes them from the front.
            if (fromFront)
                loads.close();
            return;
        }
    }
}

bool ObjectStoreImpl::readRefused(QString *why) const
{
    sqlite3 *db = nullptr;
    const QByteArray vfs = KeepingVfs::over({});
    const auto refusedBySystem = [&db, why](int primary) {
        const int system = db ? sqlite3_system_errno(db) : 0;
        // (A missing index of the log is no refusal: this connection makes
        // none, and the store's own made at open is gone with it.)
        const bool refused = primary == SQLITE_FULL || primary == SQLITE_NOMEM ||
                             (primary == SQLITE_IOERR && system != 0 && system != ENOENT);
        if (refused)
            *why = system ? systemReason(system) : QString::fromUtf8(sqlite3_errstr(primary));
        return refused;
    };
    bool refused = false;
    if (const int rc = sqlite3_open_v2(QFile::encodeName(m_path).constData(), &db,
                                       SQLITE_OPEN_READONLY | SQLITE_OPEN_NOMUTEX,
                                       vfs.isEmpty() ? nullptr : vfs.constData());
        rc != SQLITE_OK) {
        refused = refusedBySystem(db ? sqlite3_extended_errcode(db) & 0xff : rc & 0xff);
    } else {
        // Nothing of the log goes into the file at the close.
        int ignored = 0;
        sqlite3_db_config(db, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, &ignored);
        sqlite3_extended_result_codes(db, 1);
        sqlite3_stmt *st = nullptr;
        if (sqlite3_prepare_v2(db, "PRAGMA quick_check", -1, &st, nullptr) != SQLITE_OK) {
            refused = refusedBySystem(sqlite3_extended_errcode(db) & 0xff);
        } else {
            QString answer;
            int rc;
            while ((rc = sqlite3_step(st)) == SQLITE_ROW)
                if (const auto *text = reinterpret_cast<const char *>(sqlite3_column_text(st, 0)))
                    answer += QString::fromUtf8(text) + QLatin1Char('\n');
            if (rc != SQLITE_DONE) {
                refused = refusedBySystem(sqlite3_extended_errcode(db) & 0xff);
            } else if (const QString page = pageReadRefused(answer); !page.isEmpty()) {
                *why = page;
                refused = true;
            }
        }
        sqlite3_finalize(st);
    }
    sqlite3_close(db);
    return refused;
}

StoreError ObjectStoreImpl::unreadable(const QString &why) const
{
    return {StoreError::Corrupt,
            QStringLiteral("The store “%1” could not be read (%2). It was left unchanged.")
                .arg(QDir::toNativeSeparators(m_path), why)};
}

StoreError ObjectStoreImpl::loadKind(sqlite3 *db, int e, KindLoads &loads)
{
    const auto fail = [this](const QString &why) { return unreadable(why); };
    sqlite3_stmt *st = nullptr;
    using PendingLink = KindLoads::Link;
    // Room for the lists of the parts: the first one stays where it is.
    loads.links[size_t(e)].reserve(1 + kMostParts);
    std::vector<PendingLink> &links = loads.links[size_t(e)].front();
    qint64 &maxPk = loads.maxPk[size_t(e)];

    // Reads a large kind's rows in parts by key at once, each part after the
    // first on a thread of its own through a read-only connection of its
    // own. nullopt: not done, read it row by row; an empty text: done; else
    // why it failed.
    const auto readParts = [&](int e, const EntityDescription &ent, size_t counted,
                               const std::vector<qint64> &sampled,
                               const std::vector<int> &linkRels) -> std::optional<QString> {
        RecordArena &arena = *m_arenas[size_t(e)];
        if (!ent.place)
            return std::nullopt;
        // No more parts than half the cores this process may run on (a
        // container or an affinity mask may give it fewer than the machine
        // has): the other kinds and the interface need theirs.
        const size_t most = std::clamp<size_t>(size_t(QThread::idealThreadCount()) / 2, 2, kMostParts);
        const size_t parts = std::clamp<size_t>(counted / kRowsPerPart, 2, most);
        // Part p is the rows [firstRow[p], firstRow[p + 1]) in key order,
        // from key lowPk[p] on: each part begins at a row whose key the
        // count noted (one in kSampleRows), so the parts differ by less than
        // that many rows.
        if (sampled.empty())
            return std::nullopt;
        std::vector<size_t> firstRow(parts + 1);
        firstRow[parts] = counted;
        std::vector<qint64> lowPk(parts, std::numeric_limits<qint64>::min());
        for (size_t p = 1; p < parts; ++p) {
            const size_t sample = (counted * p / parts + kSampleRows / 2) / kSampleRows;
            if (sample == 0 || sample >= sampled.size() || sample * kSampleRows <= firstRow[p - 1])
                return std::nullopt;
            firstRow[p] = sample * kSampleRows;
            lowPk[p] = sampled[sample];
        }
        // Each part after the first opens its connection and prepares its
        // statement on its own thread (a fresh connection reads the schema
        // first); one that cannot is read here after the first part.
        const SideConnection::Target target = SideConnection::targetOf(db);
        std::vector<std::unique_ptr<PartReaderConnection>> readers(parts);
        const QByteArray select = selectRows(ent) + " WHERE pk >= ?1 AND pk < ?2 ORDER BY pk";
        std::vector<sqlite3_stmt *> statements(parts, nullptr);
        const auto finalizeAll = [&] {
            for (sqlite3_stmt *&st : statements) {
                sqlite3_finalize(st);
                st = nullptr;
            }
        };
        // Also when memory runs out on the way.
        const struct Finalizer {
            const decltype(finalizeAll) &f;
            ~Finalizer() { f(); }
        } finalizer{finalizeAll};
        // Part p's statement on `on`; false when it cannot be made.
        const auto prepare = [&](size_t p, sqlite3 *on) {
            const qint64 below = p + 1 < parts ? lowPk[p + 1] : std::numeric_limits<qint64>::max();
            return sqlite3_prepare_v2(on, select.constData(), -1, &statements[p], nullptr) == SQLITE_OK &&
                   sqlite3_bind_int64(statements[p], 1, lowPk[p]) == SQLITE_OK &&
                   sqlite3_bind_int64(statements[p], 2, below) == SQLITE_OK;
        };
        if (!prepare(0, db)) {
            finalizeAll();
            return std::nullopt;
        }
        if (!arena.beginRun(counted)) {
            finalizeAll();
            return std::nullopt;
        }

        AttributeColumns &cols = *m_columns[size_t(e)];
        const quint32 first = cols.size;
        auto &live = m_live[size_t(e)];
        const size_t liveFirst = live.size();
        // The run's records are whole even when memory runs out: a record
        // never made would be no record where the graph is thrown away.
        const auto makeRest = [&](size_t from) {
            for (size_t i = from; i < counted; ++i)
                arena.makeInRun(i);
            arena.endRun();
        };
        try {
            cols.growUnfilled(counted);
            live.resize(liveFirst + counted, nullptr);
        } catch (const std::bad_alloc &) {
            makeRest(0);
            live.resize(liveFirst);
            throw;
        }

        struct Part {
            sqlite3_stmt *st;
            sqlite3 *db; // of st
            size_t index;
            size_t from, count;
            // The texts of a part after the first wait in columns of their
            // own: a text column gives its entries out in order, one thread
            // at a time. Room for a text per row up front: grown as read,
            // each column's entries were copied over and over, and the
            // copies left behind stayed in the heap.
            std::vector<TextColumn> texts;
            std::vector<PendingLink> ownLinks;
            std::vector<PendingLink> *links;
            KeyMap *keys; // nullptr: entered after the parts
            std::vector<NumberOverflow> overflow;
            qint64 maxPk = 0;
            size_t made = 0;
            QString error;
            bool outOfMemory = false;
        };
        std::vector<Part> part;
        try {
            part.resize(parts);
        } catch (const std::bad_alloc &) {
            makeRest(0);
            live.resize(liveFirst);
            throw;
        }
        for (size_t p = 0; p < parts; ++p) {
            Part &h = part[p];
            h.st = statements[p];
            h.db = db;
            h.index = p;
            h.from = firstRow[p];
            h.count = firstRow[p + 1] - firstRow[p];
            if (p == 0) {
                h.links = &links;
                h.keys = &m_byPk[size_t(e)];
                continue;
            }
            h.texts.resize(cols.text.size());
            for (size_t c = 0; c < cols.text.size(); ++c)
                if (cols.text[c].keepsStrings())
                    h.texts[c].keepStrings();
            h.links = &h.ownLinks;
            h.keys = nullptr;
        }
        const int nAttr = int(ent.attributes.size());
        const auto readPart = [&](Part &h) {
            // The part's slots, and its own texts and links, are made
            // ready on its own thread.
            cols.fillAbsent(first + h.from, h.count);
            for (TextColumn &t : h.texts) {
                t.appendAbsent(h.count);
                t.reserveTexts(h.count);
            }
            if (h.links == &h.ownLinks)
                h.ownLinks.reserve(h.count * linkRels.size());
            qint64 previous = 0;
            int rc;
            while ((rc = sqlite3_step(h.st)) == SQLITE_ROW) {
                // Keys rise within a part and the parts do not meet: a
                // missing, repeated or unordered key is a damaged table.
                const qint64 pk = sqlite3_column_int64(h.st, 0);
                if (sqlite3_column_type(h.st, 0) != SQLITE_INTEGER || pk <= previous || h.made == h.count) {
                    h.error = h.made == h.count
                                  ? QStringLiteral("more rows than counted in %1").arg(ent.name)
                                  : QStringLiteral("a missing or repeated key in %1").arg(ent.name);
                    return;
                }
                previous = pk;
                const size_t index = h.from + h.made;
                Record *rec = arena.makeInRun(index);
                ++h.made;
                const quint32 slot = first + quint32(index);
                cols.records[slot] = rec;
                rec->init(&q, &ent, pk, &cols, slot);
                rec->m_flags = Record::Persisted;
                h.maxPk = std::max(h.maxPk, pk);
                if (!h.texts.empty())
                    readValues(ent, h.st, cols.numeric, slot, h.texts, quint32(index - h.from), &h.overflow);
                else
                    readValues(ent, h.st, cols, slot, &h.overflow);
                for (size_t i = 0; i < linkRels.size(); ++i) {
                    const int col = 1 + nAttr + int(i);
                    if (sqlite3_column_type(h.st, col) != SQLITE_NULL)
                        h.links->push_back({rec, linkRels[i], sqlite3_column_int64(h.st, col)});
                }
                live[liveFirst + index] = rec;
                if (h.keys && !h.keys->insertNew(pk, rec)) {
                    h.error = QStringLiteral("a missing or repeated key in %1").arg(ent.name);
                    return;
                }
            }
            if (rc != SQLITE_DONE)
                h.error = QString::fromUtf8(sqlite3_errmsg(h.db));
        };
        // A part that runs out of memory stops there (it may run on a
        // thread of its own, where nothing else would catch it).
        const auto read = [&](Part &h) {
            try {
                readPart(h);
            } catch (const std::bad_alloc &) {
                h.outOfMemory = true;
                h.error = QStringLiteral("-");
            }
        };
        // On a part's own thread: its connection and statement, then its
        // rows. Without them it is left for this thread (h.st stays null).
        const auto readBeside = [&](Part &h) {
            try {
                auto reader = std::make_unique<PartReaderConnection>(target);
                if (!reader->db() || !prepare(h.index, reader->db())) {
                    sqlite3_finalize(statements[h.index]);
                    statements[h.index] = nullptr;
                    return;
                }
                h.db = reader->db();
                readers[h.index] = std::move(reader);
            } catch (const std::bad_alloc &) {
                return;
            }
            h.st = statements[h.index];
            read(h);
        };
        // A part no thread could read, read here on the store's connection.
        const auto readHere = [&](Part &h) {
            if (!prepare(h.index, db)) {
                h.error = QString::fromUtf8(sqlite3_errmsg(db));
                return;
            }
            h.st = statements[h.index];
            h.db = db;
            read(h);
        };
        std::vector<std::thread> threads;
        try {
            threads.reserve(parts);
            for (size_t p = 1; p < parts; ++p)
                threads.emplace_back(readBeside, std::ref(part[p]));
        } catch (const std::exception &) {
            // Fewer threads: this one reads the parts none took.
        }
        // Once every part is read whole, each is taken in (its texts, keys
        // and links) in order, so the links stay in key order as one reading
        // would have listed them.
        const auto readWhole = [&](const Part &h) { return h.error.isEmpty() && h.made == h.count; };
        QString keyWhy;
        bool outOfMemory = false;
        // A text column takes in every part's texts, room for them all kept
        // first: taken in one after another, each part's moved the texts
        // before it to a larger block, a fresh one each time.
        const auto takeInTexts = [&](const std::vector<size_t> &columns) {
            std::vector<const TextColumn *> waiting(parts - 1);
            for (const size_t c : columns) {
                for (size_t p = 1; p < parts; ++p)
                    waiting[p - 1] = &part[p].texts[c];
                cols.text[c].reserveForAdopting(waiting);
                for (size_t p = 1; p < parts; ++p)
                    cols.text[c].adopt(std::move(part[p].texts[c]), first + quint32(part[p].from));
            }
        };
        const auto takeIn = [&](Part &h) {
            for (size_t j = 0; j < h.count; ++j) {
                const quint32 slot = first + quint32(h.from + j);
                Record *rec = cols.records[slot];
                if (!m_byPk[size_t(e)].insertNew(rec->m_pk, rec)) {
                    keyWhy = QStringLiteral("a missing or repeated key in %1").arg(ent.name);
                    return;
                }
            }
            loads.links[size_t(e)].push_back(std::move(h.ownLinks));
        };
        read(part[0]);
        bool whole = readWhole(part[0]);
        for (size_t p = 1; p < parts; ++p) {
            if (p <= threads.size())
                threads[p - 1].join();
            if (!part[p].st)
                readHere(part[p]); // no thread took it, or could open it
            whole = whole && readWhole(part[p]);
        }
        if (whole) {
            try {
                // Each column's texts are its own: the heavier columns are
                // taken in on a thread of their own while this one takes in
                // the others, then the keys and the links.
                std::vector<std::pair<size_t, size_t>> weights; // (bytes moved, column)
                for (size_t c = 0; c < cols.text.size(); ++c) {
                    size_t bytes = 0;
                    for (size_t p = 1; p < parts; ++p) {
                        const TextColumn &t = part[p].texts[c];
                        bytes +=
                            t.packedBytes() + t.textCount() * (t.keepsStrings() ? 24 : 8) + 4 * part[p].count;
                    }
                    weights.emplace_back(bytes, c);
                }
                std::sort(weights.begin(), weights.end(), std::greater<>());
                std::vector<size_t> here, beside;
                size_t hereBytes = 16 * (counted - part[0].count), besideBytes = 0; // the keys
                for (const auto &[bytes, c] : weights) {
                    if (besideBytes < hereBytes) {
                        beside.push_back(c);
                        besideBytes += bytes;
                    } else {
                        here.push_back(c);
                        hereBytes += bytes;
                    }
                }
                std::optional<BesideWork> besideTexts;
                if (!beside.empty())
                    besideTexts.emplace([&] { takeInTexts(beside); });
                takeInTexts(here);
                for (size_t p = 1; p < parts && keyWhy.isEmpty(); ++p)
                    takeIn(part[p]);
                if (besideTexts)
                    besideTexts->finish();
            } catch (const std::bad_alloc &) {
                outOfMemory = true;
                keyWhy = QStringLiteral("-");
            }
            for (size_t p = 1; p < parts; ++p)
                part[p].texts.clear();
        }
        finalizeAll();
        for (const Part &h : part)
            outOfMemory = outOfMemory || h.outOfMemory;
        // Every part is read: a column can move to its wide form now.
        if (!outOfMemory) {
            try {
                for (Part &h : part) {
                    for (const NumberOverflow &o : h.overflow)
                        cols.numeric[o.column].set(o.slot, o.value);
                    std::vector<NumberOverflow>().swap(h.overflow);
                }
            } catch (const std::bad_alloc &) {
                outOfMemory = true;
            }
        }

        QString why = outOfMemory ? QStringLiteral("-") : QString();
        for (const Part &h : part)
            if (why.isEmpty() && !h.error.isEmpty())
                why = h.error;
        for (const Part &h : part)
            if (why.isEmpty() && h.made != h.count)
                why = QStringLiteral("fewer rows than counted in %1").arg(ent.name);
        if (!why.isEmpty())
            for (const Part &h : part)
                for (size_t i = h.made; i < h.count; ++i)
                    arena.makeInRun(h.from + i); // the run's records are whole even when thrown away
        arena.endRun();
        if (!why.isEmpty()) {
            live.resize(liveFirst);
            if (outOfMemory)
                throw std::bad_alloc();
            return why;
        }
        if (!keyWhy.isEmpty())
            return keyWhy;
        for (const Part &h : part)
            maxPk = std::max(maxPk, h.maxPk);
        return QString();
    };
    const auto &ent = m_schema->entity(e);
    if (readsOnDemand(e)) {
        // Read when first asked for; the keys are checked here instead.
        if (const auto top = rowIdKeysTop(db, ent)) {
            maxPk = std::max(maxPk, *top);
            m_onDemand[size_t(e)].pending = true;
            return {};
        }
        // Read at open after all: checked as the other tables were.
        if (const QString why = checkTable(db, SqlName::quoted(ent.name)); !why.isEmpty())
            return StoreError{StoreError::Corrupt,
                              QStringLiteral("The store “%1” is damaged or is not a Quillmate store (%2). "
                                             "It was left unchanged.")
                                  .arg(QDir::toNativeSeparators(m_path), why)};
    }
    std::vector<int> linkRels;
    for (int r = 0; r < int(ent.relationships.size()); ++r) {
        const auto &rel = ent.relationships[size_t(r)];
        if (!rel.toMany && rel.storesLink)
            linkRels.push_back(r);
    }
    const QByteArray sql = selectRows(ent) + " ORDER BY pk";
    size_t counted = 0;
    std::vector<qint64> sampled; // the key of every kSampleRows-th row
    {
        // Counted by one walk over the keys in order, noting one key in
        // kSampleRows: where the parts of a large kind begin, without a walk
        // to each of them. Sampled keys that are not rising whole numbers (a
        // damaged table) leave none: the kind is then read row by row.
        const QByteArray count = "SELECT pk FROM " + SqlName::quoted(ent.name) + " ORDER BY pk";
        if (sqlite3_prepare_v2(db, count.constData(), -1, &st, nullptr) == SQLITE_OK)
            try {
                size_t rows = 0;
                bool rising = true;
                int rc;
                while ((rc = sqlite3_step(st)) == SQLITE_ROW) {
                    if (rows++ % kSampleRows != 0 || !rising)
                        continue;
                    const qint64 pk = sqlite3_column_int64(st, 0);
                    rising = sqlite3_column_type(st, 0) == SQLITE_INTEGER && pk > 0 &&
                             (sampled.empty() || pk > sampled.back());
                    sampled.push_back(pk);
                }
                if (!rising || rc != SQLITE_DONE)
                    sampled.clear();
                counted = rows;
                // Room for every row at once and some more: no re-growth of the
                // arrays while loading, and none on the first inserts after it
                // (growing reallocates every column of the kind).
                const size_t room = withHeadroom(rows);
                m_columns[size_t(e)]->reserve(room);
                m_live[size_t(e)].reserve(room);
                PageMemory::prefault(m_live[size_t(e)].data(), rows * sizeof(Record *));
                m_byPk[size_t(e)].reserve(room);
                m_arenas[size_t(e)]->reserve(room);
                // At most one link per row and relationship (pages not
                // written to cost nothing).
                links.reserve(links.size() + rows * linkRels.size());
            } catch (const std::bad_alloc &) {
                sqlite3_finalize(st);
                throw;
            }
        sqlite3_finalize(st);
    }
    AttributeColumns &cols = *m_columns[size_t(e)];
    std::optional<QString> inParts;
    if (counted >= kRowsReadInParts)
        inParts = readParts(e, ent, counted, sampled, linkRels);
    if (inParts && !inParts->isEmpty())
        return fail(*inParts);
    if (!inParts && sqlite3_prepare_v2(db, sql.constData(), -1, &st, nullptr) != SQLITE_OK)
        return fail(QString::fromUtf8(sqlite3_errmsg(db)));
    // Memory running out below lets go of the statement first.
    struct StepsEnd {
        sqlite3_stmt *&st;
        bool done = false;
        ~StepsEnd()
        {
            if (!done)
                sqlite3_finalize(st);
        }
    } stepsEnd{st, bool(inParts)};
    const int nAttr = int(ent.attributes.size());
    // The slots of the rows counted, filled in row by row; more rows
    // than counted get slots of their own, fewer give theirs back.
    quint32 nextSlot = cols.size;
    if (!inParts)
        cols.grow(counted);
    int rc = SQLITE_DONE;
    while (!inParts && (rc = sqlite3_step(st)) == SQLITE_ROW) {
        Record *rec = m_arenas[size_t(e)]->make();
        if (!rec)
            continue;
        // A damaged table can lose its primary key: a missing or repeated
        // key would make two records one, so such a file is refused.
        const qint64 pk = sqlite3_column_int64(st, 0);
        if (sqlite3_column_type(st, 0) != SQLITE_INTEGER || pk <= 0 ||
            !m_byPk[size_t(e)].insertNew(pk, rec)) {
            stepsEnd.done = true;
            sqlite3_finalize(st);
            return fail(QStringLiteral("a missing or repeated key in %1").arg(ent.name));
        }
        const quint32 slotIndex = nextSlot < cols.size ? nextSlot : cols.append(nullptr);
        ++nextSlot;
        cols.records[slotIndex] = rec;
        rec->init(&q, &ent, pk, &cols, slotIndex);
        rec->m_flags = Record::Persisted;
        maxPk = std::max(maxPk, pk);
        readValues(ent, st, cols, slotIndex);
        for (size_t i = 0; i < linkRels.size(); ++i) {
            const int col = 1 + nAttr + int(i);
            if (sqlite3_column_type(st, col) != SQLITE_NULL)
                links.push_back({rec, linkRels[i], sqlite3_column_int64(st, col)});
        }
        m_live[size_t(e)].push_back(rec);
    }
    if (!inParts) {
        stepsEnd.done = true;
        sqlite3_finalize(st);
        if (rc != SQLITE_DONE)
            return fail(QString::fromUtf8(sqlite3_errmsg(db)));
        cols.truncate(nextSlot);
    }
    if (ApartValueTables::anyIn(ent)) {
        QString why;
        const auto top = ApartValueTables::read(db, ent, m_live[size_t(e)], cols, &why);
        if (!top)
            return fail(why);
        maxPk = std::max(maxPk, *top); // no key of theirs is given again
    }
    return {};
}

StoreError ObjectStoreImpl::load(KindLoads &loads, SideConnection *side)
{
    const auto fail = [this](const QString &why) { return unreadable(why); };
    sqlite3_stmt *st = nullptr;
    // Meta values.
    if (sqlite3_prepare_v2(m_db, "SELECT key, value FROM qm_meta", -1, &st, nullptr) != SQLITE_OK) {
        loads.close();
        return fail(sqliteError());
    }
    qint64 storedNext = 1;
    m_saves = m_logBase = 0;
    m_logId.clear();
    m_logFrom.reset();
    while (sqlite3_step(st) == SQLITE_ROW) {
        const QByteArray key(reinterpret_cast<const char *>(sqlite3_column_text(st, 0)));
        const QByteArray value(reinterpret_cast<const char *>(sqlite3_column_text(st, 1)));
        if (key == "uuid")
            m_uuid = QString::fromLatin1(value);
        else if (key == "next_pk")
            storedNext = value.toLongLong();
        else if (key == "saves")
            m_saves = value.toLongLong();
        else if (key == "log_base")
            m_logBase = value.toLongLong();
        else if (key == "log_id")
            m_logId = value;
        else if (key == "log_from")
            m_logFrom = value;
        else if (key.startsWith(kKeptPrefix))
            m_kept.insert(QString::fromUtf8(key.mid(int(sizeof kKeptPrefix) - 1)), value);
    }
    sqlite3_finalize(st);
    if (m_uuid.isEmpty()) {
        loads.close();
        return fail(QStringLiteral("no store identity"));
    }
    m_identifierPrefix.clear();
    for (int e = 0; e < m_schema->entityCount(); ++e)
        m_identifierPrefix.push_back(QLatin1StringView("quillmate://") + m_uuid + u'/' +
                                     m_schema->entity(e).name + QLatin1StringView("/p"));
    readKinds(m_db, loads, true);
    // The side connection's thread reads kinds from the back meanwhile.
    if (side)
        side->finish();
    // The first kind (in the schema's order) that failed fails the load, as
    // if they had been read one after the other: every kind before it was
    // read, whichever thread read it.
    for (const StoreError &err : loads.errors)
        if (err.failed())
            return err;
    const Schema &s = *m_schema;
    // The shared texts' indexes and the columns' release touch nothing the
    // links below do (those write the to-one columns and the to-many sets):
    // they run on a thread of their own meanwhile.
    const auto indexAndRelease = [this, &s] {
        // A kind read on demand indexes its rows as they are read; the others
        // are indexed at their first look-up (textIndex()), but for the texts
        // shared from the load on.
        for (int e = 0; e < s.entityCount(); ++e) {
            if (m_onDemand[size_t(e)].pending) {
                for (auto &index : m_textIndex[size_t(e)])
                    index.built = true;
                continue;
            }
            const auto &attributes = s.entity(e).attributes;
            for (size_t a = 0; a < attributes.size(); ++a)
                if (attributes[a].sharedAtLoad)
                    textIndex(e, int(a));
        }
        // Attributes no record has a value of (a task's calendar colour in a
        // store without calendars) keep no memory.
        for (int e = 0; e < s.entityCount(); ++e) {
            if (m_onDemand[size_t(e)].pending)
                continue;
            AttributeColumns &cols = *m_columns[size_t(e)];
            for (const auto &a : s.entity(e).attributes) {
                if (a.type == AttributeType::Text)
                    cols.text[size_t(a.column)].release();
                else if (!a.setOnInsert)
                    cols.numeric[size_t(a.column)].release();
            }
        }
    };
    qint64 maxPk = 0;
    for (const qint64 top : loads.maxPk)
        maxPk = std::max(maxPk, top);
    // The stored links, spread over two threads by relationship: each
    // relationship's links write its own to-one column and its own inverse,
    // so those of one never meet those of another. Each keeps the order of
    // its links (a to-many set lists its records in key order).
    std::vector<size_t> firstRel(size_t(s.entityCount()) + 1, 0);
    for (int e = 0; e < s.entityCount(); ++e)
        firstRel[size_t(e) + 1] = firstRel[size_t(e)] + s.entity(e).relationships.size();
    std::vector<size_t> perRel(firstRel.back(), 0);
    size_t allLinks = 0;
    for (int e = 0; e < s.entityCount(); ++e)
        for (const auto &part : loads.links[size_t(e)])
            for (const auto &l : part)
                ++perRel[firstRel[size_t(e)] + size_t(l.rel)], ++allLinks;
    std::vector<size_t> byCount(perRel.size());
    std::iota(byCount.begin(), byCount.end(), size_t(0));
    std::sort(byCount.begin(), byCount.end(), [&](size_t a, size_t b) { return perRel[a] > perRel[b]; });
    std::vector<char> linkedHere(perRel.size(), 0);
    size_t here = 0, beside = allLinks / 4; // the indexes and the release go first there
    for (const size_t r : byCount) {
        if (here <= beside) {
            linkedHere[r] = 1;
            here += perRel[r];
        } else {
            beside += perRel[r];
        }
    }
    const auto link = [&](bool onThisThread) {
        for (int e = 0; e < s.entityCount(); ++e) {
            for (const auto &part : loads.links[size_t(e)])
                for (const auto &l : part) {
                    if (bool(linkedHere[firstRel[size_t(e)] + size_t(l.rel)]) != onThisThread)
                        continue;
                    const auto &rel = l.from->entity().relationships[size_t(l.rel)];
                    Record *target = m_byPk[size_t(rel.target)].value(l.pk);
                    if (!target)
                        continue; // a dangling link reads as none
                    // Each row links once: no duplicate check (it would make loading quadratic).
                    l.from->toOneSlot(rel.slot) = target;
                    const auto &inv = target->entity().relationships[size_t(rel.inverse)];
                    if (inv.toMany)
                        target->m_toMany[size_t(inv.slot)].append(l.from);
                    else
                        target->toOneSlot(inv.slot) = l.from;
                }
        }
    };
    BesideWork tail([&] {
        indexAndRelease();
        link(false);
    });
    link(true);
    for (int e = 0; e < s.entityCount(); ++e) {
        const auto &ent = s.entity(e);
        for (int r = 0; r < int(ent.relationships.size()); ++r) {
            const auto &rel = ent.relationships[size_t(r)];
            if (!isManyToManyOwner(s, ent, rel))
                continue;
            const QByteArray sql = "SELECT a, b FROM " + joinTable(ent, rel) + " ORDER BY a, b";
            if (sqlite3_prepare_v2(m_db, sql.constData(), -1, &st, nullptr) != SQLITE_OK)
                return fail(sqliteError());
            int rc;
            while ((rc = sqlite3_step(st)) == SQLITE_ROW) {
                Record *a = m_byPk[size_t(e)].value(sqlite3_column_int64(st, 0));
                Record *b = m_byPk[size_t(rel.target)].value(sqlite3_column_int64(st, 1));
                if (a && b) { // (a, b) is the table's key: no duplicates
                    a->m_toMany[size_t(rel.slot)].append(b);
                    b->m_toMany[size_t(s.entity(rel.target).relationships[size_t(rel.inverse)].slot)].append(
                        a);
                }
            }
            sqlite3_finalize(st);
            if (rc != SQLITE_DONE)
                return fail(sqliteError());
        }
    }
    tail.finish();
    m_nextPk = std::max(storedNext, maxPk + 1);
    m_savedNextPk = m_nextPk;
    bumpChangeCount();
    m_loadId = m_changeCount;
    // The pages read for the load are in the graph now: give back SQLite's
    // copies (a save reads the few it needs again).
    sqlite3_db_release_memory(m_db);
    return {};
}

bool ObjectStoreImpl::readsOnDemand(int entity) const
{
    const auto &ent = m_schema->entity(entity);
    return ent.loadedOnDemand && ent.relationships.empty() && (ent.factory || ent.place) &&
           !ApartValueTables::anyIn(ent);
}

std::optional<qint64> ObjectStoreImpl::rowIdKeysTop(sqlite3 *db, const EntityDescription &ent)
{
    sqlite3_stmt *st = nullptr;
    // A key that is the table's row id is a unique whole number by
    // construction: no row needs reading to know it.
    const QByteArray plan =
        "EXPLAIN QUERY PLAN SELECT pk FROM " + SqlName::quoted(ent.name) + " WHERE pk = 1";
    bool rowIds = false;
    if (sqlite3_prepare_v2(db, plan.constData(), -1, &st, nullptr) == SQLITE_OK) {
        while (sqlite3_step(st) == SQLITE_ROW) {
            const auto *detail = reinterpret_cast<const char *>(sqlite3_column_text(st, 3));
            rowIds = rowIds || (detail && std::strstr(detail, "USING INTEGER PRIMARY KEY"));
        }
    }
    sqlite3_finalize(st);
    if (!rowIds)
        return std::nullopt;
    std::optional<qint64> bounds[2];
    int i = 0;
    for (const char *f : {"min", "max"}) {
        const QByteArray sql = QByteArray("SELECT ") + f + "(pk) FROM " + SqlName::quoted(ent.name);
        if (sqlite3_prepare_v2(db, sql.constData(), -1, &st, nullptr) == SQLITE_OK &&
            sqlite3_step(st) == SQLITE_ROW)
            bounds[i] = sqlite3_column_type(st, 0) == SQLITE_NULL ? 0 : sqlite3_column_int64(st, 0);
        sqlite3_finalize(st);
        ++i;
    }
    // An empty table reads 0 for both.
    if (!bounds[0] || !bounds[1] || (*bounds[0] <= 0 && *bounds[1] != 0))
        return std::nullopt;
    return bounds[1];
}

StoreError ObjectStoreImpl::addMissingColumns()
{
    // A file of the current version written before an attribute was added
    // has no column for it, and every save would be refused: the columns
    // are added (empty, as for records read before), the version kept, so
    // that the version that wrote the file still opens it.
    QList<QByteArray> sql;
    for (int e = 0; e < m_schema->entityCount(); ++e) {
        const auto &ent = m_schema->entity(e);
        QSet<QString> cols;
        sqlite3_stmt *st = nullptr;
        const QByteArray info = "PRAGMA table_info(" + SqlName::quoted(ent.name) + ")";
        if (sqlite3_prepare_v2(m_db, info.constData(), -1, &st, nullptr) == SQLITE_OK)
            while (sqlite3_step(st) == SQLITE_ROW)
                cols.insert(QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(st, 1))));
        sqlite3_finalize(st);
        if (cols.isEmpty())
            continue; // made by the schema's own steps
        for (const auto &a : ent.attributes)
            if (!a.apart && !cols.contains(a.name))
                sql << "ALTER TABLE " + SqlName::quoted(ent.name) + " ADD COLUMN " + SqlName::quoted(a.name) +
                           ' ' + sqlType(a.type);
        for (const auto &r : ent.relationships)
            if (!r.toMany && r.storesLink && !cols.contains(r.name + QStringLiteral("_pk")))
                sql << "ALTER TABLE " + SqlName::quoted(ent.name) + " ADD COLUMN " + linkColumn(r) +
                           " INTEGER";
    }
    if (sql.isEmpty())
        return {};
    beginLogWithOwnCommit();
    QString why;
    bool made = exec("BEGIN IMMEDIATE", &why);
    for (const QByteArray &step : std::as_const(sql))
        made = made && exec(step.constData(), &why);
    if (made && exec("COMMIT", &why))
        return {};
    const StoreError failed =
        writeFailure({StoreError::CannotOpen,
                      QStringLiteral("The store “%1” could not be prepared: %2. It was left unchanged.")
                          .arg(QDir::toNativeSeparators(m_path), why)});
    exec("ROLLBACK");
    return failed;
}

void ObjectStoreImpl::ensureLookupIndexes()
{
    // Stores written before a kind was read on demand lack its indexes:
    // made once, at the first open. Without one a look-up still answers,
    // by reading the whole table.
    for (int e = 0; e < m_schema->entityCount(); ++e) {
        if (!readsOnDemand(e))
            continue;
        const auto &ent = m_schema->entity(e);
        for (const auto &a : ent.attributes) {
            if (!a.indexed)
                continue;
            const QByteArray name = ent.name.toUtf8() + '_' + a.name.toUtf8();
            sqlite3_stmt *st = nullptr;
            bool present = false;
            if (sqlite3_prepare_v2(m_db, "SELECT 1 FROM sqlite_master WHERE type = 'index' AND name = ?1", -1,
                                   &st, nullptr) == SQLITE_OK &&
                sqlite3_bind_text(st, 1, name.constData(), int(name.size()), SQLITE_TRANSIENT) == SQLITE_OK)
                present = sqlite3_step(st) == SQLITE_ROW;
            sqlite3_finalize(st);
            if (present)
                continue;
            QString why;
            const QByteArray create = "CREATE INDEX IF NOT EXISTS " +
                                      SqlName::quoted(QString::fromUtf8(name)) + " ON " +
                                      SqlName::quoted(ent.name) + " (" + SqlName::quoted(a.name) + ")";
            beginLogWithOwnCommit();
            if (!exec("BEGIN IMMEDIATE", &why) || !exec(create.constData(), &why) || !exec("COMMIT", &why)) {
                exec("ROLLBACK");
                qWarning("The store's index %s could not be made: %s", name.constData(), qPrintable(why));
            }
        }
    }
}

void ObjectStoreImpl::indexTexts(Record *r)
{
    const auto &ent = r->entity();
    for (size_t a = 0; a < ent.attributes.size(); ++a) {
        const auto &attr = ent.attributes[a];
        if (!attr.indexed)
            continue;
        TextColumn &column = r->m_columns->text[size_t(attr.column)];
        const QString slot = column[r->m_slot];
        if (slot.isNull())
            continue;
        // Equal values kept as strings share one text: less memory, and a
        // scan can tell them apart by their data.
        TextIndex &made = m_textIndex[size_t(ent.index)][a];
        if (!made.built)
            continue;
        auto &index = made.map;
        auto it = index.find(slot);
        if (it == index.end())
            it = index.insert(slot, {});
        else if (column.keepsStrings())
            column.set(r->m_slot, it.key());
        it.value().push_back(r);
    }
}

bool ObjectStoreImpl::readRows(int e, const QByteArray &where, const std::function<int(sqlite3_stmt *)> &bind)
{
    // Nothing read from a damaged file can be trusted (it may be another file's pages).
    if (m_detached == FileState::Damaged)
        return false;
    OnDemand &od = m_onDemand[size_t(e)];
    const auto &ent = m_schema->entity(e);
    sqlite3_stmt *st = m_statements ? m_statements->get(selectRows(ent) + " WHERE " + where) : nullptr;
    if (!st || bind(st) != SQLITE_OK) {
        if (st)
            sqlite3_clear_bindings(st);
        qWarning("The store could not read rows of %s: %s", qPrintable(ent.name), qPrintable(sqliteError()));
        return false;
    }
    AttributeColumns &cols = *m_columns[size_t(e)];
    int rc;
    while ((rc = sqlite3_step(st)) == SQLITE_ROW) {
        const qint64 pk = sqlite3_column_int64(st, 0);
        if (od.known.count(pk))
            continue; // read before (and perhaps changed or deleted since)
        Record *rec = m_arenas[size_t(e)]->make();
        if (!rec)
            continue;
        rec->init(&q, &ent, pk, &cols, cols.append(rec));
        rec->m_flags = Record::Persisted;
        readValues(ent, st, cols, rec->m_slot);
        indexTexts(rec);
        m_live[size_t(e)].push_back(rec);
        m_byPk[size_t(e)].insert(pk, rec);
        od.known.insert(pk);
        od.made.push_back(rec);
        deleteIfGone(rec);
    }
    const QString why = rc == SQLITE_DONE ? QString() : sqliteError();
    sqlite3_reset(st);
    sqlite3_clear_bindings(st);
    if (rc != SQLITE_DONE) {
        qWarning("The store could not read rows of %s: %s", qPrintable(ent.name), qPrintable(why));
        noteDamage(rc, why);
        return false;
    }
    return true;
}

bool ObjectStoreImpl::readRemainingRows(int e)
{
    OnDemand &od = m_onDemand[size_t(e)];
    if (!od.pending || !m_db || m_detached == FileState::Damaged)
        return od.pending == false;
    const auto &ent = m_schema->entity(e);
    sqlite3_stmt *st = nullptr;
    qint64 rows = 0;
    const QByteArray count = "SELECT count(*) FROM " + SqlName::quoted(ent.name);
    if (sqlite3_prepare_v2(m_db, count.constData(), -1, &st, nullptr) == SQLITE_OK &&
        sqlite3_step(st) == SQLITE_ROW)
        rows = sqlite3_column_int64(st, 0);
    sqlite3_finalize(st);

    // First every row without a record, into arrays of their own: a failed
    // read leaves the graph as it was.
    auto fresh = makeKindColumns(ent);
    fresh->reserve(size_t(std::max<qint64>(0, rows)));
    std::vector<Record *> read;
    read.reserve(size_t(std::max<qint64>(0, rows)));
    RecordArena &arena = *m_arenas[size_t(e)];
    arena.reserve(withHeadroom(size_t(std::max<qint64>(0, rows))));
    const QByteArray sql = selectRows(ent) + " ORDER BY pk";
    int rc = sqlite3_prepare_v2(m_db, sql.constData(), -1, &st, nullptr);
    bool damaged = false;
    if (rc == SQLITE_OK) {
        qint64 previous = 0;
        while ((rc = sqlite3_step(st)) == SQLITE_ROW) {
            const qint64 pk = sqlite3_column_int64(st, 0);
            // Keys come in rising order; one that does not (a damaged
            // table: it was not checked at open) would make two records one.
            if (pk <= previous) {
                damaged = true;
                break;
            }
            previous = pk;
            if (od.known.count(pk))
                continue;
            Record *rec = arena.make();
            if (!rec)
                continue;
            rec->init(&q, &ent, pk, fresh.get(), fresh->append(rec));
            rec->m_flags = Record::Persisted;
            readValues(ent, st, *fresh, rec->m_slot);
            read.push_back(rec);
        }
    }
    const QString why = damaged             ? QStringLiteral("keys out of order")
                        : rc == SQLITE_DONE ? QString()
                                            : sqliteError();
    sqlite3_finalize(st);
    if (damaged || rc != SQLITE_DONE) {
        // The records read stay in the arena, never seen by anyone: deleted,
        // their values kept with the retired ones.
        for (Record *r : read)
            r->m_flags = Record::Deleted;
        m_retiredColumns.push_back(std::move(fresh));
        qWarning("The store could not read the rows of %s: %s", qPrintable(ent.name), qPrintable(why));
        noteDamage(rc, why);
        return false;
    }

    // Then the records made before (read by a look-up, inserted, deleted)
    // and the new ones into one set of arrays in key order.
    std::vector<Record *> made = od.made;
    std::sort(made.begin(), made.end(), [](const Record *a, const Record *b) { return a->m_pk < b->m_pk; });
    const size_t total = read.size() + made.size();
    auto merged = makeKindColumns(ent);
    merged->reserve(withHeadroom(total));
    const auto place = [&](Record *r) {
        const quint32 slot = merged->append(r->isDeleted() ? nullptr : r);
        moveSlot(*r->m_columns, r->m_slot, *merged, slot);
        r->m_columns = merged.get();
        r->m_slot = slot;
    };
    auto &byPk = m_byPk[size_t(e)];
    byPk.reserve(withHeadroom(total));
    for (size_t a = 0; a < ent.attributes.size(); ++a)
        if (ent.attributes[a].indexed)
            m_textIndex[size_t(e)][a].map.reserve(qsizetype(withHeadroom(total)));
    size_t j = 0;
    for (Record *r : read) {
        for (; j < made.size() && made[j]->m_pk < r->m_pk; ++j)
            place(made[j]);
        place(r);
        indexTexts(r);
        byPk.insert(r->m_pk, r);
    }
    for (; j < made.size(); ++j)
        place(made[j]);
    auto &live = m_live[size_t(e)];
    live.clear();
    live.reserve(withHeadroom(total));
    for (Record *r : merged->records)
        if (r)
            live.push_back(r);
    m_liveDeleted[size_t(e)] = 0;
    m_columns[size_t(e)] = std::move(merged);
    od = OnDemand();
    for (auto &m : m_maxima)
        if (m->entity == e)
            m->stale = true;
    deleteGoneAsRecords(e);
    return true;
}

bool ObjectStoreImpl::isLoaded(int entity) const
{
    return entity >= 0 && entity < m_schema->entityCount() && !m_onDemand[size_t(entity)].pending;
}

void ObjectStoreImpl::retireGraph()
{
    bumpChangeCount();
    dropBareRows();
    for (auto &m : m_maxima)
        m->stale = true;
    // The log's steps name records of the graph that goes.
    if (StoreUndoLog *log = StoreUndoLog::of(&q))
        log->removeAllActions();
    for (auto &c : m_columns)
        m_retiredColumns.push_back(std::move(c));
    makeColumns();
    for (auto &arena : m_arenas) {
        for (Record *r : arena->records()) {
            r->m_flags = Record::Deleted;
            r->m_changed = 0;
        }
        m_retiredArenas.push_back(std::move(arena));
    }
    makeArenas();
    for (auto &v : m_live)
        v.clear();
    std::fill(m_liveDeleted.begin(), m_liveDeleted.end(), 0);
    for (auto &h : m_byPk)
        h.clear();
    for (auto &perEntity : m_textIndex)
        for (auto &index : perEntity)
            index = TextIndex();
    m_indexOut.clear();
    for (auto &od : m_onDemand)
        od = OnDemand();
    m_valuesRead.clear();
    m_rowsGone.clear();
    m_inserted.clear();
    m_updated.clear();
    m_deleted.clear();
}

void ObjectStoreImpl::close()
{
    // A file removed or replaced meanwhile is seen before the connection
    // closes, so that our log never stays at the path for another file.
    checkFile();
    retireGraph();
    m_statements.reset();
    m_checkpointer.reset(); // its connection closes first: the last one removes the log
    // The next log begins from the file as the close leaves it: noted now,
    // the commit that begins it writes its rows back as they are. Only once
    // the file holds every save: a log left beside it (another connection
    // still reads) must not go on from a later state than the file's.
    int log = -1, copied = -1;
    if (m_db && m_detached == FileState::Ours && sqlite3_get_autocommit(m_db) &&
        sqlite3_wal_checkpoint_v2(m_db, "main", SQLITE_CHECKPOINT_PASSIVE, &log, &copied) == SQLITE_OK &&
        log >= 0 && copied == log) {
        QString why;
        if (!exec("BEGIN IMMEDIATE", &why) || !noteLogBase(&why) || !exec("COMMIT", &why)) {
            if (!sqlite3_get_autocommit(m_db))
                exec("ROLLBACK");
            qWarning("The store's log base could not be noted at its close: %s", qPrintable(why));
        }
    }
    if (m_db) {
        // The close's own copy of the log goes into the file the connection
        // opened, and only while the path still names it.
        int moved = 0;
        if (sqlite3_file_control(m_db, "main", SQLITE_FCNTL_HAS_MOVED, &moved) != SQLITE_OK || moved) {
            int ignored = 0;
            sqlite3_db_config(m_db, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, &ignored);
        }
        sqlite3_close(m_db);
        m_db = nullptr;
    }
    unlockStoreFile(); // after the connection: closing it drops no lock of SQLite's
    releaseLock();
    m_kept.clear();
    dropKeptPending();
    m_uuid.clear();
    m_identifierPrefix.clear();
    m_file = m_log = m_logIndex = m_lockFile = std::nullopt;
    m_detached = FileState::Ours;
    m_damage.clear();
    m_damagedAside.clear();
    m_replacedPart.clear();
    m_replacedAside.clear();
    m_placed.reset();
    m_placedAside.clear();
    m_wentBack = false;
    m_written = std::make_shared<WrittenState>();
    m_saves = m_logBase = 0;
    m_logId.clear();
    m_logFrom.reset();
    m_fileAlone.reset();
    m_logToBegin = false;
    m_pageSize = 0;
    m_kindInFile = false;
}

StoreError ObjectStoreImpl::replaceStoreFile(const QString &source)
{
    const QString target = m_path;
    const QString shown = QDir::toNativeSeparators(target);
    // The copy is made beside the store first: if it fails, the store stays
    // open and untouched.
    const QString incoming = target + QStringLiteral(".incoming");
    QFile::remove(incoming);
    if (target.isEmpty() || !QFile::copy(source, incoming)) {
        QFile::remove(incoming);
        return {StoreError::CopyFailed, QStringLiteral("The store “%1” could not be replaced by “%2”.")
                                            .arg(shown, QDir::toNativeSeparators(source))};
    }
    // Writable, and only the user's to read.
    QFile::setPermissions(incoming, QFileDevice::WriteOwner | QFileDevice::ReadOwner);
    close();
    for (const QString &suffix : {QString(), QStringLiteral("-wal"), QStringLiteral("-shm")})
        QFile::remove(target + suffix);
    if (!QFile::rename(incoming, target)) {
        return {StoreError::CopyFailed,
                QStringLiteral("The store “%1” could not be put in place.").arg(shown)};
    }
    return open(target);
}

Record *ObjectStoreImpl::insert(int entity)
{
    if (!m_db || entity < 0 || entity >= m_schema->entityCount())
        return nullptr;
    const auto &ent = m_schema->entity(entity);
    Record *r = m_arenas[size_t(entity)]->make();
    if (!r)
        return nullptr;
    AttributeColumns &cols = *m_columns[size_t(entity)];
    r->init(&q, &ent, m_nextPk++, &cols, cols.append(r));
    r->m_flags = Record::Inserted;
    m_live[size_t(entity)].push_back(r);
    m_byPk[size_t(entity)].insert(r->m_pk, r);
    if (OnDemand &od = m_onDemand[size_t(entity)]; od.pending) {
        od.known.insert(r->m_pk);
        od.made.push_back(r);
    }
    m_inserted.push_back(r);
    bumpChangeCount();
    if (!m_maxima.empty())
        maximaCount(r);
    if (StoreUndoLog *log = StoreUndoLog::of(&q))
        log->recordInsert(r);
    return r;
}

void ObjectStoreImpl::deleteRecord(Record *r)
{
    if (!r || r->m_store != &q || r->isDeleted())
        return;
    bumpChangeCount();
    if (!m_maxima.empty())
        maximaForget(r);
    const auto &ent = r->entity();
    for (int rel = 0; rel < int(ent.relationships.size()); ++rel) {
        if (!ent.relationships[size_t(rel)].toMany) {
            r->setToOne(rel, nullptr);
        } else {
            const std::vector<Record *> targets = r->toMany(rel);
            for (Record *t : targets)
                r->removeFromMany(rel, t);
        }
    }
    const int e = ent.index;
    if (m_manyDeletes > 0) {
        m_indexOut.push_back(r);
    } else {
        for (int a = 0; a < int(ent.attributes.size()); ++a)
            if (ent.attributes[size_t(a)].indexed)
                indexUpdate(r, a, r->rawValue(a), Record::Value());
    }
    ++m_liveDeleted[size_t(e)];
    r->m_columns->records[r->m_slot] = nullptr;
    m_byPk[size_t(e)].remove(r->m_pk);
    if (r->m_flags & Record::Inserted) {
        m_inserted.erase(std::find(m_inserted.begin(), m_inserted.end(), r));
        r->m_flags = Record::Deleted;
    } else {
        r->m_flags |= Record::Deleted | Record::DeletePending;
        m_deleted.push_back(r);
    }
    if (StoreUndoLog *log = StoreUndoLog::of(&q))
        log->recordDelete(r);
}

const AttributeColumns &ObjectStoreImpl::columns(int entity) const
{
    // Reading the rest of a kind read on demand changes no record: it is
    // done on behalf of a const caller.
    if (m_onDemand[size_t(entity)].pending) {
        const_cast<ObjectStoreImpl *>(this)->recordBareRows(entity);
        const_cast<ObjectStoreImpl *>(this)->readRemainingRows(entity);
    }
    return *m_columns[size_t(entity)];
}

const std::vector<Record *> &ObjectStoreImpl::records(int entity) const
{
    auto &live = m_live[size_t(entity)];
    if (m_onDemand[size_t(entity)].pending)
        const_cast<ObjectStoreImpl *>(this)->recordBareRows(entity);
    if (m_onDemand[size_t(entity)].pending &&
        !const_cast<ObjectStoreImpl *>(this)->readRemainingRows(entity)) {
        // The rest could not be read: the records there are, in key order.
        std::sort(live.begin(), live.end(),
                  [](const Record *a, const Record *b) { return a->m_pk < b->m_pk; });
    }
    if (m_liveDeleted[size_t(entity)]) {
        std::erase_if(live, [](const Record *r) { return r->isDeleted(); });
        m_liveDeleted[size_t(entity)] = 0;
    }
    return live;
}

std::vector<Record *> ObjectStoreImpl::find(int entity, int attr, const QString &value,
                                            ObjectStore::Look look) const
{
    std::vector<Record *> out;
    const auto &ent = m_schema->entity(entity);
    if (look == ObjectStore::Look::FileToo)
        const_cast<ObjectStoreImpl *>(this)->recordBareRows(entity);
    if (look == ObjectStore::Look::FileToo && m_onDemand[size_t(entity)].pending &&
        ent.attributes[size_t(attr)].indexed && !goneUnread(entity, attr, value)) {
        // The file's index names the rows; those without a record yet are
        // read (unless readRowsOf read them all).
        const auto read = m_valuesRead.find({entity, attr});
        const QByteArray utf8 = value.toUtf8();
        if (read == m_valuesRead.end() || !read->second.contains(value))
            const_cast<ObjectStoreImpl *>(this)->readRows(
                entity, SqlName::quoted(ent.attributes[size_t(attr)].name) + " = ?1", [&](sqlite3_stmt *st) {
                    // A null text matches the empty text, as the hash below does.
                    return sqlite3_bind_text(st, 1, utf8.isNull() ? "" : utf8.constData(), int(utf8.size()),
                                             SQLITE_TRANSIENT);
                });
    }
    if (ent.attributes[size_t(attr)].indexed) {
        const auto &h = textIndex(entity, attr).map;
        auto it = h.constFind(value);
        if (it != h.constEnd())
            out.assign(it.value().begin(), it.value().end());
    } else {
        for (Record *r : records(entity))
            if (!r->isNull(attr) && r->text(attr) == value)
                out.push_back(r);
    }
    std::sort(out.begin(), out.end(), [](Record *a, Record *b) { return a->m_pk < b->m_pk; });
    return out;
}

void ObjectStoreImpl::readRowsOf(int entity, int attr, const QStringList &values)
{
    const auto &ent = m_schema->entity(entity);
    if (!m_onDemand[size_t(entity)].pending || !ent.attributes[size_t(attr)].indexed)
        return;
    recordBareRows(entity);
    QSet<QString> &read = m_valuesRead[{entity, attr}];
    // A set beside the list: thousands of values (a large delete) made the
    // list's own search quadratic.
    QStringList wanted;
    QSet<QString> seen;
    for (const QString &v : values)
        if (!v.isEmpty() && !read.contains(v) && !seen.contains(v) && !goneUnread(entity, attr, v)) {
            seen.insert(v);
            wanted << v;
        }
    // One statement for every chunk: those short of it bind nothing more.
    constexpr int Chunk = 200;
    QByteArray where = SqlName::quoted(ent.attributes[size_t(attr)].name) + " IN (";
    for (int i = 1; i <= Chunk; ++i)
        where += (i > 1 ? ",?" : "?") + QByteArray::number(i);
    where += ')';
    for (qsizetype from = 0; from < wanted.size(); from += Chunk) {
        std::vector<QByteArray> utf8;
        for (qsizetype i = from; i < std::min(wanted.size(), from + Chunk); ++i)
            utf8.push_back(wanted[i].toUtf8());
        const bool ok = readRows(entity, where, [&utf8](sqlite3_stmt *st) {
            for (int i = 0; i < Chunk; ++i) {
                const int rc = size_t(i) < utf8.size()
                                   ? sqlite3_bind_text(st, i + 1, utf8[size_t(i)].constData(),
                                                       int(utf8[size_t(i)].size()), SQLITE_TRANSIENT)
                                   : sqlite3_bind_null(st, i + 1);
                if (rc != SQLITE_OK)
                    return rc;
            }
            return SQLITE_OK;
        });
        if (!ok)
            return; // find() asks for each again
        for (qsizetype i = from; i < std::min(wanted.size(), from + Chunk); ++i)
            read.insert(wanted[i]);
    }
}

void ObjectStoreImpl::deleteRowsOf(int entity, int attr, const QString &value)
{
    if (entity < 0 || entity >= m_schema->entityCount())
        return;
    const auto &attributes = m_schema->entity(entity).attributes;
    if (attr < 0 || size_t(attr) >= attributes.size() || !attributes[size_t(attr)].indexed)
        return;
    // Rows without records pending are records first (not yet in the file:
    // a delete there would miss them).
    recordBareRows(entity);
    for (Record *r : find(entity, attr, value, ObjectStore::Look::HeldOnly))
        deleteRecord(r);
    if (!m_onDemand[size_t(entity)].pending || value.isEmpty())
        return; // every row has its record (an empty value is never looked up in the file)
    if (const auto read = m_valuesRead.find({entity, attr});
        read != m_valuesRead.end() && read->second.contains(value))
        return;
    m_rowsGone[{entity, attr}].insert(value);
    bumpChangeCount();
}

bool ObjectStoreImpl::goneUnread(int entity, int attr, const QString &value) const
{
    if (m_rowsGone.empty())
        return false;
    const auto it = m_rowsGone.find({entity, attr});
    return it != m_rowsGone.end() && it->second.contains(value);
}

void ObjectStoreImpl::deleteIfGone(Record *r)
{
    if (m_rowsGone.empty())
        return;
    const int e = r->entityIndex();
    const auto &attributes = r->entity().attributes;
    for (int a = 0; a < int(attributes.size()); ++a)
        if (attributes[size_t(a)].indexed && !r->isNull(a) && goneUnread(e, a, r->text(a))) {
            // The upkeep's own change: never a step of Undo.
            const StoreUndoLog::Pause quiet(&q);
            deleteRecord(r);
            return;
        }
}

void ObjectStoreImpl::deleteGoneAsRecords(int entity)
{
    const StoreUndoLog::Pause quiet(&q);
    for (auto it = m_rowsGone.begin(); it != m_rowsGone.end();) {
        if (it->first.first != entity) {
            ++it;
            continue;
        }
        // Rows written since (a record's rows made afresh) stay.
        for (const QString &value : it->second)
            for (Record *r : find(entity, it->first.second, value, ObjectStore::Look::HeldOnly))
                if (!r->isInserted())
                    deleteRecord(r);
        it = m_rowsGone.erase(it);
    }
}

bool ObjectStoreImpl::writeRowsGone()
{
    // One statement for every chunk: those short of it bind nothing more.
    constexpr int Chunk = 200;
    for (const auto &[key, values] : m_rowsGone) {
        const auto &ent = m_schema->entity(key.first);
        QByteArray sql = "DELETE FROM " + SqlName::quoted(ent.name) + " WHERE " +
                         SqlName::quoted(ent.attributes[size_t(key.second)].name) + " IN (";
        for (int i = 1; i <= Chunk; ++i)
            sql += (i > 1 ? ",?" : "?") + QByteArray::number(i);
        sql += ')';
        sqlite3_stmt *st = m_statements->get(sql);
        if (!st)
            return false;
        // In the index's order: each statement's rows are near each other
        // in the file, not spread over all of it. The UTF-8 of every value
        // in one block (a large delete's thousands of values were as many
        // arrays, each a fresh allocation).
        qsizetype most = 0;
        for (const QString &v : values)
            most += v.size() * 3;
        QByteArray utf8(most, Qt::Uninitialized);
        std::vector<std::pair<qsizetype, qsizetype>> spans; // offset, size
        spans.reserve(size_t(values.size()));
        QStringEncoder toUtf8(QStringEncoder::Utf8);
        char *end = utf8.data();
        for (const QString &v : values) {
            char *const begin = end;
            end = toUtf8.appendToBuffer(begin, v);
            spans.emplace_back(begin - utf8.constData(), end - begin);
        }
        const auto view = [&utf8](const std::pair<qsizetype, qsizetype> &span) {
            return std::string_view(utf8.constData() + span.first, size_t(span.second));
        };
        std::sort(spans.begin(), spans.end(),
                  [&view](const auto &a, const auto &b) { return view(a) < view(b); });
        for (size_t from = 0; from < spans.size(); from += Chunk) {
            for (size_t i = 0; i < size_t(Chunk); ++i) {
                const size_t at = from + i;
                const int rc = at < spans.size()
                                   ? sqlite3_bind_text(st, int(i) + 1, utf8.constData() + spans[at].first,
                                                       int(spans[at].second), SQLITE_STATIC)
                                   : sqlite3_bind_null(st, int(i) + 1);
                if (rc != SQLITE_OK) {
                    sqlite3_clear_bindings(st);
                    return false;
                }
            }
            const int rc = sqlite3_step(st);
            sqlite3_reset(st);
            sqlite3_clear_bindings(st);
            if (rc != SQLITE_DONE)
                return false;
        }
    }
    return true;
}

bool ObjectStoreImpl::TextIndex::holds(const Record *r) const
{
    return built || r->m_slot < next;
}

const ObjectStoreImpl::TextIndex &ObjectStoreImpl::textIndex(int entity, int attr) const
{
    takeOutOfIndexes();
    extendIndex(entity, attr, QDeadlineTimer(QDeadlineTimer::Forever));
    return m_textIndex[size_t(entity)][size_t(attr)];
}

bool ObjectStore::prepareFind(int entity, int attr, const QDeadlineTimer &deadline) const
{
    if (entity < 0 || entity >= d->m_schema->entityCount())
        return true;
    const auto &attributes = d->m_schema->entity(entity).attributes;
    if (attr < 0 || size_t(attr) >= attributes.size() || !attributes[size_t(attr)].indexed)
        return true;
    return d->extendIndex(entity, attr, deadline);
}

bool ObjectStoreImpl::extendIndex(int entity, int attr, const QDeadlineTimer &deadline) const
{
    TextIndex &index = m_textIndex[size_t(entity)][size_t(attr)];
    if (index.built)
        return true;
    const auto &d = m_schema->entity(entity).attributes[size_t(attr)];
    AttributeColumns &cols = *m_columns[size_t(entity)];
    TextColumn &column = cols.text[size_t(d.column)];
    if (index.next == 0)
        index.map.reserve(qsizetype(withHeadroom(cols.size)));
    // Looked at often: the first values put in touch a fresh part of the
    // table each (a page fault apiece, over ten microseconds in a virtual
    // machine), so a thousand of them took over ten milliseconds.
    constexpr quint32 LookEvery = 64;
    // A part at least each call, so a late call still moves on.
    quint32 read = 0;
    for (quint32 &slot = index.next; slot < cols.size; ++slot, ++read) {
        if (read > 0 && read % LookEvery == 0 && deadline.hasExpired())
            return false;
        Record *r = cols.records[slot]; // nullptr once deleted
        if (!r || column.isNull(slot))
            continue;
        // Equal values kept as strings share one text, as for records
        // indexed on reading.
        const QString text = column[slot];
        auto it = index.map.find(text);
        if (it == index.map.end())
            it = index.map.insert(text, {});
        else if (column.keepsStrings())
            column.set(slot, it.key());
        it.value().push_back(r);
    }
    // Few distinct values (categories' titles, calendars): the room
    // reserved for one value per record is given back.
    if (index.map.size() < index.map.capacity() / 8)
        index.map.squeeze();
    index.built = true;
    return true;
}

Record *ObjectStoreImpl::recordWithPrimaryKey(int entity, qint64 pk) const
{
    if (entity < 0 || entity >= m_schema->entityCount())
        return nullptr;
    const OnDemand &od = m_onDemand[size_t(entity)];
    if (od.pending && pk > 0 && !od.known.count(pk))
        const_cast<ObjectStoreImpl *>(this)->readRows(
            entity, "pk = ?1", [&](sqlite3_stmt *st) { return sqlite3_bind_int64(st, 1, pk); });
    return m_byPk[size_t(entity)].value(pk);
}

const QString *ObjectStoreImpl::indexUpdate(Record *r, int attr, const Record::Value &oldValue,
                                            const Record::Value &newValue)
{
    takeOutOfIndexes(); // r may be among them (a record deleted, then put back)
    TextIndex &index = m_textIndex[size_t(r->entityIndex())][size_t(attr)];
    if (!index.holds(r))
        return nullptr; // read from the records when the index gets to it
    auto &h = index.map;
    if (const auto *o = std::get_if<QString>(&oldValue)) {
        auto it = h.find(*o);
        if (it != h.end()) {
            auto &v = it.value();
            auto pos = std::find(v.begin(), v.end(), r);
            if (pos != v.end())
                v.erase(pos);
            if (v.empty())
                h.erase(it);
        }
    }
    if (const auto *n = std::get_if<QString>(&newValue)) {
        auto it = h.find(*n);
        if (it == h.end())
            it = h.insert(*n, {});
        it.value().push_back(r);
        return &it.key();
    }
    return nullptr;
}

void ObjectStoreImpl::takeOutOfIndexes() const
{
    if (m_indexOut.empty())
        return;
    const std::vector<Record *> out = std::exchange(m_indexOut, {});
    // Each value's records are looked through once, whatever number of
    // them went, and those deleted leave: a record is put back or given
    // another value only after this ran (revive, indexUpdate).
    std::map<std::pair<int, int>, QSet<QString>> done; // the values looked through
    for (const Record *r : out) {
        if (!r->isDeleted())
            continue; // put back meanwhile: its entries were never taken out
        const auto &ent = r->entity();
        for (int a = 0; a < int(ent.attributes.size()); ++a) {
            if (!ent.attributes[size_t(a)].indexed)
                continue;
            TextIndex &index = m_textIndex[size_t(ent.index)][size_t(a)];
            if (!index.holds(r))
                continue;
            const Record::Value value = r->rawValue(a);
            const auto *text = std::get_if<QString>(&value);
            if (!text)
                continue;
            auto it = index.map.find(*text);
            if (it == index.map.end())
                continue;
            QSet<QString> &seen = done[{ent.index, a}];
            if (seen.contains(*text))
                continue;
            seen.insert(*text);
            auto &records = it.value();
            records.erase(std::remove_if(records.begin(), records.end(),
                                         [](const Record *x) { return x->isDeleted(); }),
                          records.end());
            if (records.empty())
                index.map.erase(it);
        }
    }
}

ObjectStore::ManyDeletes::ManyDeletes(ObjectStore *store) : m_store(store)
{
    if (m_store)
        ++m_store->d->m_manyDeletes;
}

ObjectStore::ManyDeletes::~ManyDeletes()
{
    if (m_store && --m_store->d->m_manyDeletes == 0)
        m_store->d->takeOutOfIndexes();
}

QString ObjectStoreImpl::identifier(const Record *r) const
{
    if (!r || m_uuid.isEmpty())
        return {};
    // Made in one piece: a large import names every record it saves on
    // each of its search rows.
    static constexpr QLatin1StringView scheme("quillmate://");
    char digits[24];
    const auto [end, ec] = std::to_chars(digits, digits + sizeof digits, r->m_pk);
    const QLatin1StringView key(digits, ec == std::errc() ? end - digits : 0);
    if (const size_t e = size_t(r->entityIndex()); e < m_identifierPrefix.size()) {
        const QString &prefix = m_identifierPrefix[e];
        QString id;
        id.reserve(prefix.size() + key.size());
        id.append(prefix).append(key);
        return id;
    }
    const QString &kind = r->entity().name;
    QString id;
    id.reserve(scheme.size() + m_uuid.size() + kind.size() + key.size() + 3);
    id.append(scheme).append(m_uuid).append(u'/').append(kind).append(QLatin1StringView("/p")).append(key);
    return id;
}

std::optional<std::pair<int, qint64>> ObjectStoreImpl::parseIdentifier(const QString &text) const
{
    static const QString scheme = QStringLiteral("quillmate://");
    if (m_uuid.isEmpty() || !text.startsWith(scheme))
        return std::nullopt;
    const QStringView rest = QStringView(text).mid(scheme.size());
    const auto parts = rest.split(QLatin1Char('/'));
    if (parts.size() != 3 || parts[0] != m_uuid || parts[2].size() < 2 || parts[2][0] != QLatin1Char('p'))
        return std::nullopt;
    const int e = m_schema->entityIndex(parts[1].toString());
    if (e < 0)
        return std::nullopt;
    const QStringView digits = parts[2].mid(1);
    for (QChar c : digits)
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return std::nullopt;
    bool ok = false;
    const qint64 pk = digits.toLongLong(&ok);
    if (!ok)
        return std::nullopt;
    return std::pair<int, qint64>(e, pk);
}

Record *ObjectStoreImpl::recordForIdentifier(const QString &text) const
{
    const auto parsed = parseIdentifier(text);
    return parsed ? recordWithPrimaryKey(parsed->first, parsed->second) : nullptr;
}

void ObjectStoreImpl::noteChanged(Record *r, int property)
{
    if (r->m_flags & Record::Deleted)
        return;
    bumpChangeCount();
    r->m_changed |= quint64(1) << property;
    if (!(r->m_flags & (Record::Inserted | Record::Updated))) {
        r->m_flags |= Record::Updated;
        m_updated.push_back(r);
    }
}

bool ObjectStoreImpl::hasChanges() const
{
    if (!m_inserted.empty() || !m_deleted.empty() || anyBareRows() || !m_rowsGone.empty())
        return true;
    for (Record *r : m_updated)
        if (!r->isDeleted() && r->m_changed)
            return true;
    return false;
}

namespace
{
// The UTF-8 of the texts bound to a statement, kept until it has run (run()
// clears its bindings): SQLite takes them without a copy of its own, as a
// large save binds a few texts per row for hundreds of thousands of rows.
class BoundTexts
{
public:
    const QByteArray &keep(QByteArray bytes)
    {
        // A vector's growth moves the arrays, not their bytes.
        m_texts.push_back(std::move(bytes));
        return m_texts.back();
    }
    // After the statement ran (or its bindings were cleared).
    void clear() { m_texts.clear(); }

private:
    std::vector<QByteArray> m_texts;
};

bool bindValue(sqlite3_stmt *st, int col, const Record::Value &v, BoundTexts *kept = nullptr)
{
    if (const auto *s = std::get_if<QString>(&v)) {
        if (kept) {
            const QByteArray &utf8 = kept->keep(s->toUtf8());
            return sqlite3_bind_text(st, col, utf8.constData(), int(utf8.size()), SQLITE_STATIC) == SQLITE_OK;
        }
        const QByteArray utf8 = s->toUtf8();
        return sqlite3_bind_text(st, col, utf8.constData(), int(utf8.size()), SQLITE_TRANSIENT) == SQLITE_OK;
    }
    if (const auto *i = std::get_if<qint64>(&v))
        return sqlite3_bind_int64(st, col, *i) == SQLITE_OK;
    if (const auto *d = std::get_if<double>(&v))
        return sqlite3_bind_double(st, col, *d) == SQLITE_OK;
    return sqlite3_bind_null(st, col) == SQLITE_OK;
}

bool run(sqlite3_stmt *st)
{
    const int rc = sqlite3_step(st);
    sqlite3_reset(st);
    sqlite3_clear_bindings(st);
    return rc == SQLITE_DONE || rc == SQLITE_ROW;
}

// The UTF-8 of the texts of a few rows, bound without an allocation per
// text: ASCII as the store keeps it, the others written into blocks kept
// from one statement to the next. A large import's hundreds of thousands
// of rows spent about as long on their texts' arrays as on their writes. A
// text that is the one just given for the same column (a record's
// identifier on each of its search rows) is bound to the same bytes.
class RowTexts
{
public:
    // Before the texts of the next statement: those bound before are done.
    void clear()
    {
        m_block = 0;
        m_end = m_blocks.empty() ? nullptr : m_blocks.front().bytes.get();
        std::fill(m_last.begin(), m_last.end(), Last());
    }
    // A present text, kept as it is until the statement has run.
    bool bind(sqlite3_stmt *st, int param, size_t column, QAnyStringView text)
    {
        if (column >= m_last.size())
            m_last.resize(column + 1);
        Last &last = m_last[column];
        const Form form = text.visit([](auto view) { return formOf(view); });
        if (!last.bytes || last.from != text.data() || last.units != text.size() || last.form != form) {
            last = {text.data(), text.size(), form, nullptr, 0};
            text.visit([&](auto view) { write(last, view); });
        }
        if (last.size > std::numeric_limits<int>::max())
            return false;
        // Never a null pointer: SQLite would bind NULL for an empty text.
        return sqlite3_bind_text(st, param, last.size ? last.bytes : "", int(last.size), SQLITE_STATIC) ==
               SQLITE_OK;
    }

private:
    enum class Form { Utf8, Latin1, Utf16 };
    static Form formOf(QUtf8StringView) { return Form::Utf8; }
    static Form formOf(QLatin1StringView) { return Form::Latin1; }
    static Form formOf(QStringView) { return Form::Utf16; }
    struct Last {
        const void *from = nullptr;
        qsizetype units = 0;
        Form form = Form::Utf8;
        const char *bytes = nullptr;
        qsizetype size = 0;
    };
    void write(Last &last, QUtf8StringView text)
    {
        last.bytes = text.data();
        last.size = text.size();
    }
    void write(Last &last, QLatin1StringView text)
    {
        if (QtPrivate::isAscii(text)) {
            last.bytes = text.data();
            last.size = text.size();
            return;
        }
        char *at = room(2 * text.size());
        char *out = at;
        for (const char c : text) {
            const auto u = uchar(c);
            if (u < 0x80) {
                *out++ = char(u);
            } else {
                *out++ = char(0xc0 | (u >> 6));
                *out++ = char(0x80 | (u & 0x3f));
            }
        }
        m_end = out;
        last.bytes = at;
        last.size = out - at;
    }
    void write(Last &last, QStringView text)
    {
        char *at = room(m_encoder.requiredSpace(text.size()));
        m_end = m_encoder.appendToBuffer(at, text);
        last.bytes = at;
        last.size = m_end - at;
    }
    struct Block {
        std::unique_ptr<char[]> bytes;
        qsizetype size = 0;
    };
    static constexpr qsizetype kBlockBytes = 64 * 1024;
    // `bytes` free from m_end on, in the current block or a later one.
    char *room(qsizetype bytes)
    {
        while (m_end && m_blocks[m_block].bytes.get() + m_blocks[m_block].size - m_end < bytes) {
            if (++m_block == m_blocks.size()) {
                m_end = nullptr;
                break;
            }
            m_end = m_blocks[m_block].bytes.get();
        }
        if (!m_end) {
            const qsizetype size = std::max(kBlockBytes, bytes);
            m_blocks.push_back({std::make_unique<char[]>(size_t(size)), size});
            m_block = m_blocks.size() - 1;
            m_end = m_blocks.back().bytes.get();
        }
        return m_end;
    }

    QStringEncoder m_encoder{QStringConverter::Utf8, QStringConverter::Flag::Stateless};
    std::vector<Block> m_blocks;
    size_t m_block = 0;
    char *m_end = nullptr;
    std::vector<Last> m_last;
};

// New rows written this many to a statement (fewer when their values would
// pass SQLite's limit): each statement's run costs about as much as a row.
constexpr int kRowsPerInsert = 64;
// Deleted rows' keys this many to a statement (fewer when SQLite takes
// fewer values).
constexpr int kKeysPerDelete = 512;
// Rows of two values (a value kept apart, a join row) this many to a
// statement.
constexpr int kPairsPerInsert = 256;
} // namespace

std::vector<ObjectStoreImpl::KeyRun> ObjectStoreImpl::keyRuns(int entity,
                                                              const std::vector<qint64> &keys) const
{
    std::vector<KeyRun> runs;
    // Only where every row of the kind has its record here: a row read on
    // demand later, or one waiting to be written without a record, may lie
    // between two keys unseen.
    if (m_onDemand[size_t(entity)].pending || !m_bare[size_t(entity)].keys.empty())
        return runs;
    const KeyMap &live = m_byPk[size_t(entity)];
    // A run goes on over a gap only while no live record of the kind has a
    // key in it (the keys between are other kinds' or gone), and a wide gap
    // ends it unlooked at. Short runs stay in the lists.
    constexpr qint64 kWidestGap = 32;
    constexpr size_t kShortestRun = 16;
    size_t from = 0;
    const auto close = [&](size_t to) {
        if (to - from >= kShortestRun)
            runs.push_back({from, to});
        from = to;
    };
    for (size_t i = 1; i < keys.size(); ++i) {
        const qint64 a = keys[i - 1], b = keys[i];
        bool open = b - a - 1 <= kWidestGap;
        for (qint64 k = a + 1; open && k < b; ++k)
            open = !live.contains(k);
        if (!open)
            close(i);
    }
    close(keys.size());
    return runs;
}

bool ObjectStoreImpl::writeChanges(QString *error)
{
    const Schema &s = *m_schema;
    // The cause is taken before the rollback replaces SQLite's last error.
    const auto noteCause = [&] {
        m_lastWriteError = sqlite3_extended_errcode(m_db);
        m_lastSystemError = sqlite3_system_errno(m_db);
        // SQLite keeps no errno for a failed commit: ask the file layer for
        // the last one, right after the failing write.
        sqlite3_vfs *vfs = nullptr;
        if (!m_lastSystemError && (m_lastWriteError & 0xff) == SQLITE_IOERR &&
            sqlite3_file_control(m_db, "main", SQLITE_FCNTL_VFS_POINTER, &vfs) == SQLITE_OK && vfs &&
            vfs->xGetLastError)
            m_lastSystemError = vfs->xGetLastError(vfs, 0, nullptr);
    };
    const auto failed = [&]() {
        noteCause();
        *error = sqliteError();
        exec("ROLLBACK");
        return false;
    };
    if (!exec("BEGIN IMMEDIATE", error)) {
        noteCause();
        return false;
    }
    // All of the log copied into the file and not started over yet (the
    // checkpointer's start-over waits for this save's turn): SQLite would
    // start it over with this save's first write, its frames with no commit
    // before them, and a kill among them would leave a log the next open
    // refuses. The log begins with the store's own commit first, as every
    // log the store begins does. (Checked inside the transaction: once it
    // reads, nothing is added to the log; a copy that ends later leaves the
    // log to this save as it is.)
    if (logAllCopied()) {
        exec("ROLLBACK");
        // The save's own level (a save synced apart from the window) stays.
        sqlite3_stmt *st = nullptr;
        int level = -1;
        if (sqlite3_prepare_v2(m_db, "PRAGMA synchronous", -1, &st, nullptr) == SQLITE_OK &&
            sqlite3_step(st) == SQLITE_ROW)
            level = sqlite3_column_int(st, 0);
        sqlite3_finalize(st);
        m_logToBegin = true;
        beginLogWithOwnCommit();
        if (level == 1)
            exec("PRAGMA synchronous=NORMAL");
        if (!exec("BEGIN IMMEDIATE", error)) {
            noteCause();
            return false;
        }
    }

    // Texts bound from copies (a UTF-16 text packed at an odd address, an
    // updated value), until their statement has run.
    BoundTexts texts;
    const auto columnList = [&](const EntityDescription &ent) {
        QList<QByteArray> cols;
        for (const auto &a : ent.attributes)
            if (!a.apart)
                cols << SqlName::quoted(a.name);
        for (const auto &r : ent.relationships)
            if (!r.toMany && r.storesLink)
                cols << linkColumn(r);
        return cols;
    };

    // Each kind's INSERT statement, made once per save: a save of thousands
    // of rows of one kind builds no SQL text per row.
    QHash<const EntityDescription *, sqlite3_stmt *> inserts;
    const auto insertOf = [&](const EntityDescription &ent) -> sqlite3_stmt * {
        if (auto it = inserts.constFind(&ent); it != inserts.constEnd())
            return *it;
        const QList<QByteArray> cols = columnList(ent);
        QByteArray insert = "INSERT INTO " + SqlName::quoted(ent.name) + " (pk";
        QByteArray params = "?1";
        for (int i = 0; i < cols.size(); ++i) {
            insert += ", " + cols[i];
            params += ", ?" + QByteArray::number(i + 2);
        }
        insert += ") VALUES (" + params + ')';
        sqlite3_stmt *st = m_statements->get(insert);
        inserts.insert(&ent, st);
        return st;
    };

    // A row whose binding failed leaves no text of it bound.
    const auto unbound = [&](sqlite3_stmt *st) {
        sqlite3_clear_bindings(st);
        return failed();
    };
    // New records kind by kind, in the order made (their keys' order),
    // many rows to a statement; the last few of a kind one by one.
    RowTexts rowTexts;
    const int mostValues = sqlite3_limit(m_db, SQLITE_LIMIT_VARIABLE_NUMBER, -1);
    // A statement of `rows` rows of a kind, made once per save.
    QHash<const EntityDescription *, sqlite3_stmt *> insertsOfMany;
    const auto rowsPerInsert = [&](const EntityDescription &ent) {
        return std::clamp(mostValues / int(1 + columnList(ent).size()), 1, kRowsPerInsert);
    };
    const auto insertOfMany = [&](const EntityDescription &ent, int rows) -> sqlite3_stmt * {
        if (auto it = insertsOfMany.constFind(&ent); it != insertsOfMany.constEnd())
            return *it;
        const QList<QByteArray> cols = columnList(ent);
        QByteArray sql = "INSERT INTO " + SqlName::quoted(ent.name) + " (pk";
        for (const QByteArray &column : cols)
            sql += ", " + column;
        sql += ") VALUES ";
        // Parameters without numbers count on from one row to the next.
        QByteArray row = "(?";
        for (qsizetype c = 0; c < cols.size(); ++c)
            row += ", ?";
        row += ')';
        sql.reserve(sql.size() + rows * (row.size() + 2));
        for (int r = 0; r < rows; ++r) {
            if (r)
                sql += ", ";
            sql += row;
        }
        sqlite3_stmt *st = m_statements->get(sql);
        insertsOfMany.insert(&ent, st);
        return st;
    };
    // Binds r's key, attributes and stored links from parameter `param` on;
    // the next parameter, or -1.
    const auto bindNew = [&](sqlite3_stmt *st, Record *r, int param) {
        if (sqlite3_bind_int64(st, param++, r->m_pk) != SQLITE_OK)
            return -1;
        const auto &ent = r->entity();
        for (int a = 0; a < int(ent.attributes.size()); ++a) {
            const auto &d = ent.attributes[size_t(a)];
            if (d.apart)
                continue;
            bool bound;
            if (d.type != AttributeType::Text || r->isNull(a))
                bound = bindValue(st, param, r->rawValue(a));
            else if (const std::optional<QAnyStringView> stored = r->storedText(a))
                bound = rowTexts.bind(st, param, size_t(a), *stored);
            else
                bound = bindValue(st, param, r->rawValue(a), &texts);
            if (!bound)
                return -1;
            ++param;
        }
        for (int rel = 0; rel < int(ent.relationships.size()); ++rel) {
            const auto &d = ent.relationships[size_t(rel)];
            if (d.toMany || !d.storesLink)
                continue;
            Record *t = r->toOne(rel);
            if ((t ? sqlite3_bind_int64(st, param, t->m_pk) : sqlite3_bind_null(st, param)) != SQLITE_OK)
                return -1;
            ++param;
        }
        return param;
    };
    // Rows of two values, many to a statement "<head> (?, ?), (?, ?) …":
    // full statements, then shorter ones of a few set lengths (each kept
    // for the next save).
    const int pairsPerInsert = std::clamp(mostValues / 2, 1, kPairsPerInsert);
    const auto insertPairs = [&](const QByteArray &head, size_t count,
                                 const std::function<bool(sqlite3_stmt *, size_t, int)> &bind) {
        for (size_t first = 0; first < count;) {
            int n = pairsPerInsert;
            while (n > 1 && count - first < size_t(n))
                n = std::max(1, n / 8);
            QByteArray sql;
            sql.reserve(head.size() + 8 * n);
            sql += head;
            for (int i = 0; i < n; ++i)
                sql += i ? ",(?,?)" : "(?,?)";
            sqlite3_stmt *st = m_statements->get(sql);
            if (!st)
                return false;
            for (int i = 0; i < n; ++i, ++first)
                if (!bind(st, first, 2 * i + 1)) {
                    sqlite3_clear_bindings(st);
                    return false;
                }
            if (!run(st))
                return false;
        }
        return true;
    };
    // Keys many to a statement: "DELETE FROM <table> WHERE <column> IN (?, …)".
    // Those in runs (keyRuns) one run to a statement: "… BETWEEN ? AND ?"
    // (an IN list's values are each put in a table of SQLite's own first:
    // a delete of thousands spent a fifth of its event there).
    const int keysPerDelete = std::clamp(mostValues, 1, kKeysPerDelete);
    const auto deleteKeys = [&](const QByteArray &table, const char *column, const std::vector<qint64> &all,
                                const std::vector<KeyRun> &runs) {
        std::vector<qint64> rest;
        const std::vector<qint64> *listed = &all;
        if (!runs.empty()) {
            sqlite3_stmt *st =
                m_statements->get("DELETE FROM " + table + " WHERE " + column + " BETWEEN ?1 AND ?2");
            if (!st)
                return false;
            rest.reserve(all.size());
            size_t at = 0;
            for (const KeyRun &r : runs) {
                for (; at < r.from; ++at)
                    rest.push_back(all[at]);
                if (sqlite3_bind_int64(st, 1, all[r.from]) != SQLITE_OK ||
                    sqlite3_bind_int64(st, 2, all[r.to - 1]) != SQLITE_OK || !run(st))
                    return false;
                at = r.to;
            }
            for (; at < all.size(); ++at)
                rest.push_back(all[at]);
            listed = &rest;
        }
        const std::vector<qint64> &keys = *listed;
        const QByteArray head = "DELETE FROM " + table + " WHERE " + column + " IN (";
        for (size_t first = 0; first < keys.size();) {
            // The rest in shorter statements of a few set lengths: each
            // statement is kept for the next save.
            int n = keysPerDelete;
            while (n > 1 && keys.size() - first < size_t(n))
                n = std::max(1, n / 8);
            QByteArray sql;
            sql.reserve(head.size() + 2 * n + 1);
            sql += head;
            for (int i = 0; i < n; ++i)
                sql += i ? ",?" : "?";
            sql += ')';
            sqlite3_stmt *st = m_statements->get(sql);
            if (!st)
                return false;
            for (int i = 0; i < n; ++i, ++first)
                if (sqlite3_bind_int64(st, i + 1, keys[first]) != SQLITE_OK) {
                    sqlite3_clear_bindings(st);
                    return false;
                }
            if (!run(st))
                return false;
        }
        return true;
    };
    // The values kept apart and the join rows of records of one kind, new
    // or updated, many to a statement as their rows: a statement (and its
    // SQL text) per record and table took a large Undo of a delete as long
    // as the rows. An updated record's changed values only: an absent one
    // taken out, a changed relationship's rows all written again.
    const auto writeApartAndJoins = [&](Record *const *from, Record *const *to, bool inserted) {
        const auto &ent = (*from)->entity();
        const auto changed = [inserted](const Record *r, int property) {
            return inserted || (r->m_changed & (quint64(1) << property));
        };
        std::vector<std::pair<qint64, const Record *>> values;
        std::vector<qint64> keys;
        for (int a = 0; a < int(ent.attributes.size()) && a < 64; ++a) {
            const auto &d = ent.attributes[size_t(a)];
            if (!d.apart)
                continue;
            values.clear();
            keys.clear();
            for (Record *const *r = from; r != to; ++r) {
                if (!changed(*r, a))
                    continue;
                if (!(*r)->isNull(a))
                    values.emplace_back((*r)->m_pk, *r);
                else if (!inserted)
                    keys.push_back((*r)->m_pk);
            }
            const QByteArray table = ApartValueTables::table(ent, d);
            if (!deleteKeys(table, "pk", keys, {}))
                return false;
            const bool decimal = d.type == AttributeType::Decimal;
            if (!insertPairs("INSERT OR REPLACE INTO " + table + " (pk, value) VALUES ", values.size(),
                             [&](sqlite3_stmt *st, size_t i, int param) {
                                 const Record *r = values[i].second;
                                 return sqlite3_bind_int64(st, param, values[i].first) == SQLITE_OK &&
                                        (decimal
                                             ? sqlite3_bind_double(st, param + 1, r->decimal(a))
                                             : sqlite3_bind_int64(st, param + 1, r->integer(a))) == SQLITE_OK;
                             }))
                return false;
        }
        std::vector<std::pair<qint64, qint64>> links;
        for (int rel = 0; rel < int(ent.relationships.size()); ++rel) {
            const auto &d = ent.relationships[size_t(rel)];
            if (!isManyToManyOwner(s, ent, d))
                continue;
            links.clear();
            keys.clear();
            for (Record *const *r = from; r != to; ++r) {
                if (!changed(*r, (*r)->propertyOfRelationship(rel)))
                    continue;
                keys.push_back((*r)->m_pk);
                for (Record *other : (*r)->toMany(rel))
                    links.emplace_back((*r)->m_pk, other->m_pk);
            }
            const QByteArray table = joinTable(ent, d);
            if (!inserted && !deleteKeys(table, "a", keys, {}))
                return false;
            if (!insertPairs("INSERT OR IGNORE INTO " + table + " (a, b) VALUES ", links.size(),
                             [&](sqlite3_stmt *st, size_t i, int param) {
                                 return sqlite3_bind_int64(st, param, links[i].first) == SQLITE_OK &&
                                        sqlite3_bind_int64(st, param + 1, links[i].second) == SQLITE_OK;
                             }))
                return false;
        }
        return true;
    };
    // Before any insert: a row written in this save for a value gone
    // unread (a record's rows written afresh) stays.
    if (!writeRowsGone())
        return failed();
    std::vector<Record *> inserted = m_inserted;
    std::stable_sort(inserted.begin(), inserted.end(),
                     [](const Record *a, const Record *b) { return a->entityIndex() < b->entityIndex(); });
    for (size_t first = 0; first < inserted.size();) {
        const EntityDescription &ent = inserted[first]->entity();
        const size_t kindFirst = first;
        size_t end = first + 1;
        while (end < inserted.size() && &inserted[end]->entity() == &ent)
            ++end;
        const int perInsert = rowsPerInsert(ent);
        while (first < end) {
            const int rows = perInsert > 1 && end - first >= size_t(perInsert) ? perInsert : 1;
            sqlite3_stmt *st = rows > 1 ? insertOfMany(ent, rows) : insertOf(ent);
            if (!st)
                return failed();
            rowTexts.clear();
            int param = 1;
            for (int row = 0; row < rows; ++row)
                if ((param = bindNew(st, inserted[first + size_t(row)], param)) < 0) {
                    texts.clear();
                    return unbound(st);
                }
            const bool ran = run(st);
            texts.clear();
            if (!ran)
                return failed();
            first += size_t(rows);
        }
        if (!writeApartAndJoins(inserted.data() + kindFirst, inserted.data() + end, true))
            return failed();
    }
    // Rows without records: their attributes are texts, in order, written
    // many to a statement too.
    for (int e = 0; e < int(m_bare.size()); ++e) {
        const BareRows &bare = m_bare[size_t(e)];
        if (bare.keys.empty())
            continue;
        const auto &ent = s.entity(e);
        const size_t width = ent.attributes.size();
        const size_t perInsert = size_t(rowsPerInsert(ent));
        for (size_t row = 0; row < bare.keys.size();) {
            const size_t rows = perInsert > 1 && bare.keys.size() - row >= perInsert ? perInsert : 1;
            sqlite3_stmt *st = rows > 1 ? insertOfMany(ent, int(rows)) : insertOf(ent);
            if (!st)
                return failed();
            rowTexts.clear();
            int param = 0;
            for (const size_t end = row + rows; row < end; ++row) {
                if (sqlite3_bind_int64(st, ++param, bare.keys[row]) != SQLITE_OK)
                    return unbound(st);
                for (size_t a = 0; a < width; ++a) {
                    const QString &text = bare.texts[row * width + a];
                    if (!(text.isNull() ? sqlite3_bind_null(st, ++param) == SQLITE_OK
                                        : rowTexts.bind(st, ++param, a, text)))
                        return unbound(st);
                }
            }
            if (!run(st))
                return failed();
        }
    }
    // Updates in key order within each kind: the table's pages are visited
    // once each, in order, however the rows were changed.
    std::vector<Record *> updated;
    updated.reserve(m_updated.size());
    for (Record *r : m_updated)
        if (!r->isDeleted() && r->m_changed)
            updated.push_back(r);
    std::sort(updated.begin(), updated.end(), [](const Record *a, const Record *b) {
        if (&a->entity() != &b->entity())
            return &a->entity() < &b->entity();
        return a->m_pk < b->m_pk;
    });
    // An update writes the columns whose values changed (the others are in
    // the file already): one statement per kind and set of changed columns.
    const auto columnMask = [](Record *r) {
        const auto &ent = r->entity();
        const size_t n = ent.attributes.size();
        quint64 mask = n >= 64 ? r->m_changed : r->m_changed & ((quint64(1) << n) - 1);
        mask &= ~ApartValueTables::mask(ent); // written to their own tables
        for (int rel = 0; rel < int(ent.relationships.size()); ++rel) {
            const auto &d = ent.relationships[size_t(rel)];
            if (!d.toMany && d.storesLink)
                mask |= r->m_changed & (quint64(1) << r->propertyOfRelationship(rel));
        }
        return mask;
    };
    QHash<std::pair<const EntityDescription *, quint64>, sqlite3_stmt *> updates;
    const auto updateOf = [&](const EntityDescription &ent, quint64 mask) -> sqlite3_stmt * {
        const auto key = std::pair(&ent, mask);
        if (auto it = updates.constFind(key); it != updates.constEnd())
            return *it;
        QByteArray sql = "UPDATE " + SqlName::quoted(ent.name) + " SET ";
        int n = 0;
        const auto set = [&](const QByteArray &column) {
            ++n;
            if (n > 1)
                sql += ", ";
            sql += column + " = ?" + QByteArray::number(n);
        };
        for (int a = 0; a < int(ent.attributes.size()); ++a)
            if (mask & (quint64(1) << a))
                set(SqlName::quoted(ent.attributes[size_t(a)].name));
        for (int rel = 0; rel < int(ent.relationships.size()); ++rel)
            if (mask & (quint64(1) << (int(ent.attributes.size()) + rel)))
                set(linkColumn(ent.relationships[size_t(rel)]));
        sql += " WHERE pk = ?" + QByteArray::number(n + 1);
        sqlite3_stmt *st = m_statements->get(sql);
        updates.insert(key, st);
        return st;
    };
    const auto bindChanged = [&](sqlite3_stmt *st, Record *r, quint64 mask) {
        const auto &ent = r->entity();
        int col = 1;
        for (int a = 0; a < int(ent.attributes.size()); ++a)
            if ((mask & (quint64(1) << a)) && !bindValue(st, col++, r->rawValue(a)))
                return -1;
        for (int rel = 0; rel < int(ent.relationships.size()); ++rel) {
            if (!(mask & (quint64(1) << r->propertyOfRelationship(rel))))
                continue;
            Record *t = r->toOne(rel);
            if ((t ? sqlite3_bind_int64(st, col, t->m_pk) : sqlite3_bind_null(st, col)) != SQLITE_OK)
                return -1;
            ++col;
        }
        return col;
    };
    for (size_t first = 0; first < updated.size();) {
        size_t end = first;
        for (; end < updated.size() && &updated[end]->entity() == &updated[first]->entity(); ++end) {
            Record *r = updated[end];
            if (const quint64 mask = columnMask(r)) {
                sqlite3_stmt *st = updateOf(r->entity(), mask);
                const int next = st ? bindChanged(st, r, mask) : -1;
                if (next < 0 || sqlite3_bind_int64(st, next, r->m_pk) != SQLITE_OK || !run(st))
                    return failed();
            }
        }
        if (!writeApartAndJoins(updated.data() + first, updated.data() + end, false))
            return failed();
        first = end;
    }
    // Deleted rows kind by kind, in key order, many keys to a statement: the
    // kind's rows, its values kept apart and its join rows. A statement per
    // row and table (its SQL text made each time) took a large delete longer
    // than its pages.
    std::vector<std::vector<qint64>> deletedKeys(size_t(s.entityCount()));
    for (Record *r : m_deleted)
        deletedKeys[size_t(r->entityIndex())].push_back(r->m_pk);
    for (int e = 0; e < s.entityCount(); ++e) {
        std::vector<qint64> &keys = deletedKeys[size_t(e)];
        if (keys.empty())
            continue;
        std::sort(keys.begin(), keys.end());
        std::vector<KeyRun> runs = keyRuns(e, keys);
        const auto &ent = s.entity(e);
        if (!runs.empty()) {
            // The file holds no other row of the kind in a run: a row with
            // no record here (written by another program meanwhile) keeps
            // its run to the lists, which never name it.
            sqlite3_stmt *st = m_statements->get("SELECT count(*) FROM " + SqlName::quoted(ent.name) +
                                                 " WHERE pk BETWEEN ?1 AND ?2");
            if (!st)
                return failed();
            std::erase_if(runs, [&](const KeyRun &r) {
                sqlite3_bind_int64(st, 1, keys[r.from]);
                sqlite3_bind_int64(st, 2, keys[r.to - 1]);
                const bool whole =
                    sqlite3_step(st) == SQLITE_ROW && sqlite3_column_int64(st, 0) == qint64(r.to - r.from);
                sqlite3_reset(st);
                sqlite3_clear_bindings(st);
                return !whole;
            });
        }
        if (!deleteKeys(SqlName::quoted(ent.name), "pk", keys, runs))
            return failed();
        for (const auto &d : ent.attributes)
            if (d.apart && !deleteKeys(ApartValueTables::table(ent, d), "pk", keys, runs))
                return failed();
        for (const auto &d : ent.relationships) {
            if (!isManyToMany(s, d))
                continue;
            const bool owner = isManyToManyOwner(s, ent, d);
            const QByteArray table =
                owner ? joinTable(ent, d)
                      : joinTable(s.entity(d.target), s.entity(d.target).relationships[size_t(d.inverse)]);
            if (!deleteKeys(table, owner ? "a" : "b", keys, runs))
                return failed();
        }
    }
    // Those still in the making last: their threads go on while the others
    // are written.
    std::vector<std::pair<QString, const KeptTextToCome *>> keptTexts;
    keptTexts.reserve(size_t(m_keptPending.size()));
    for (auto it = m_keptPending.cbegin(); it != m_keptPending.cend(); ++it)
        keptTexts.emplace_back(it.key(), &it.value());
    std::stable_partition(keptTexts.begin(), keptTexts.end(),
                          [](const auto &kept) { return kept.second->isMade(); });
    for (const auto &[name, kept] : keptTexts) {
        const QByteArray key = kKeptPrefix + name.toUtf8();
        // Bound as it is kept (a plan of thousands of files is megabytes):
        // the hash holds it until the statement has run (run() unbinds it).
        const QByteArray &value = kept->text();
        sqlite3_stmt *st = m_statements->get(
            value.isEmpty() ? "DELETE FROM qm_meta WHERE key = ?1"
                            : "INSERT OR REPLACE INTO qm_meta (key, value) VALUES (?1, ?2)");
        if (!st ||
            sqlite3_bind_text(st, 1, key.constData(), int(key.size()), SQLITE_TRANSIENT) != SQLITE_OK ||
            (!value.isEmpty() &&
             sqlite3_bind_text(st, 2, value.constData(), int(value.size()), SQLITE_STATIC) != SQLITE_OK) ||
            !run(st))
            return failed();
    }
    if (m_nextPk != m_savedNextPk) {
        sqlite3_stmt *st =
            m_statements->get("INSERT OR REPLACE INTO qm_meta (key, value) VALUES ('next_pk', ?1)");
        const QByteArray v = QByteArray::number(m_nextPk);
        if (!st || sqlite3_bind_text(st, 1, v.constData(), int(v.size()), SQLITE_TRANSIENT) != SQLITE_OK ||
            !run(st))
            return failed();
    }
    if (m_pendingVersion &&
        !exec(("PRAGMA user_version = " + QByteArray::number(m_pendingVersion)).constData(), error)) {
        exec("ROLLBACK");
        return false;
    }
    // The first save into a log begins the history it goes on (see
    // kNewLogId): a log begun beside another copy of the file is told by it.
    if (sqlite3_stmt *st = m_statements->get(kNewLogId); !st || !run(st))
        return failed();
    // The count of saves: a log copied at another moment than its file is
    // told by it at the next open (see openFile).
    {
        sqlite3_stmt *st =
            m_statements->get("INSERT OR REPLACE INTO qm_meta (key, value) VALUES ('saves', ?1)");
        const QByteArray v = QByteArray::number(m_saves + 1);
        if (!st || sqlite3_bind_text(st, 1, v.constData(), int(v.size()), SQLITE_TRANSIENT) != SQLITE_OK ||
            !run(st))
            return failed();
    }
    // Known before the commit: a copy of the log into the file right after
    // it holds this save.
    m_written->latest = m_saves + 1;
    if (!exec("COMMIT", error)) {
        noteCause();
        exec("ROLLBACK");
        return false;
    }
    ++m_saves;
    return true;
}

StoreError ObjectStoreImpl::writeFailure(const StoreError &otherwise) const
{
    // A write at open (the journal, a new or upgraded schema) that failed
    // for want of room or of write access says so, not "damaged".
    const int primary = sqlite3_extended_errcode(m_db) & 0xff;
    const int system = sqlite3_system_errno(m_db);
    const QString shown = QDir::toNativeSeparators(m_path);
    if (primary == SQLITE_FULL || system == ENOSPC || system == EDQUOT)
        return {
            StoreError::DiskFull,
            QStringLiteral("The disk holding the store “%1” is full (%2). Make room on it and open Quillmate "
                           "again. The store was left unchanged.")
                .arg(shown, systemReason(ENOSPC))};
    if (primary == SQLITE_READONLY || primary == SQLITE_CANTOPEN || system == EROFS || system == EACCES)
        return {StoreError::ReadOnly,
                QStringLiteral("The store file “%1” cannot be written (%2). It was left "
                               "unchanged.")
                    .arg(shown, systemReason(system ? system : EACCES))};
    return otherwise;
}

StoreError ObjectStoreImpl::saveError(const QString &why) const
{
    // The system's reason when there is one ("No space left on device"),
    // else SQLite's.
    const int primary = m_lastWriteError & 0xff;
    // SQLite keeps the system's errno for I/O errors only; a full disk is
    // ENOSPC.
    const int system = m_lastSystemError ? m_lastSystemError : primary == SQLITE_FULL ? ENOSPC : 0;
    const QString reason = system ? systemReason(system) : why;
    if (primary == SQLITE_FULL || system == ENOSPC || system == EDQUOT)
        return {
            StoreError::DiskFull,
            QStringLiteral("The disk is full (%1). Your changes are kept and will be saved as soon as there "
                           "is room.")
                .arg(reason)};
    if (primary == SQLITE_READONLY || primary == SQLITE_PERM || primary == SQLITE_CANTOPEN ||
        system == EROFS || system == EACCES || system == EPERM)
        return {StoreError::ReadOnly,
                QStringLiteral(
                    "The store file cannot be written (%1). Your changes are kept and will be saved as "
                    "soon as it can be written.")
                    .arg(reason)};
    // Rows under keys this store gave out, written by someone else (a
    // second process, a file restored under it): nothing is overwritten.
    if (m_lastWriteError == SQLITE_CONSTRAINT_PRIMARYKEY || m_lastWriteError == SQLITE_CONSTRAINT_UNIQUE)
        return {StoreError::SaveFailed,
                QStringLiteral("The changes could not be saved: another program has written records to the "
                               "store file under the same keys (%1). Your changes are kept; nothing in the "
                               "file was changed.")
                    .arg(why)};
    return {StoreError::SaveFailed, QStringLiteral("The changes could not be saved: %1").arg(why)};
}

StoreError ObjectStoreImpl::logSyncFailure(ObjectStore::Durability durability)
{
    const WalCheckpointer::SyncFailure failure =
        m_checkpointer ? m_checkpointer->syncFailure() : WalCheckpointer::SyncFailure{};
    if (!failure)
        return {};
    // Returned as it is by the first save that waits for the disk (a Soon
    // save's caller may not tell it); after that, each such save first
    // tries to make the earlier saves safe: the whole log copied into the
    // file, then synced.
    const bool now = durability == ObjectStore::Durability::Now;
    if (now && m_syncFailureTold && m_checkpointer->copyAllNow()) {
        m_checkpointer->clearSyncFailure();
        m_syncFailureTold = false;
        return {};
    }
    m_syncFailureTold = m_syncFailureTold || now;
    m_lastWriteError = failure.code;
    m_lastSystemError = failure.systemError;
    return saveError(QStringLiteral("the disk did not confirm the changes written last (%1)")
                         .arg(failure.systemError ? systemReason(failure.systemError)
                                                  : QStringLiteral("SQLite code %1").arg(failure.code)));
}

bool ObjectStoreImpl::logSynced(bool wait)
{
    return !m_checkpointer || m_checkpointer->logSynced(wait);
}

bool ObjectStoreImpl::logSyncFailed() const
{
    return m_checkpointer && bool(m_checkpointer->syncFailure());
}

StoreError ObjectStoreImpl::save(ObjectStore::Durability durability)
{
    if (!m_db)
        return {StoreError::NotOpen, QStringLiteral("The store is not open.")};
    if (StoreError failed = logSyncFailure(durability); failed.failed())
        return failed;
    // Kept texts alone are a change too: work owed recorded on its own.
    if (!hasChanges() && m_keptPending.isEmpty())
        return {};
    if (m_syncLevelLow) {
        QString why;
        if (!exec("PRAGMA synchronous=FULL", &why))
            return saveError(why);
        m_syncLevelLow = false;
    }
    if (StoreWillSave::isRunning(&q))
        return {StoreError::SaveFailed,
                QStringLiteral("The changes could not be saved: a save is under way.")};
    if (checkFile() != FileState::Ours)
        return detachedError();
    // The store's writes take turns with the checkpointer's thread, which
    // starts the log over in a write of its own (a sync of the log's header
    // no save should wait for). A Soon save does not wait for it; a
    // SoonInTurn save waits for it, not for the disk.
    std::unique_lock<std::timed_mutex> turn;
    if (m_checkpointer) {
        turn = m_checkpointer->writeTurn(durability != ObjectStore::Durability::Soon);
        if (!turn.owns_lock())
            return {StoreError::Postponed,
                    QStringLiteral("The changes were not saved yet: the store's log is being started over.")};
    }
    // Rows without records pending before the upkeep stay pending when the
    // save fails; the upkeep adds its own again at the next try.
    std::vector<size_t> bareBefore;
    for (const BareRows &b : m_bare)
        bareBefore.push_back(b.keys.size());
    // So are the rows to delete unread.
    auto goneBefore = m_rowsGone;
    QString why;
    m_lastWriteError = m_lastSystemError = 0;
    bool soon = false;
    bool written = false;
    try {
        runWillSave();
        // Soon: the commit does not wait for the disk (WAL with NORMAL never
        // damages the store); the checkpointer's thread syncs the log next.
        // (Where the level cannot be set, the save waits for the disk as any.)
        soon =
            durability != ObjectStore::Durability::Now && m_checkpointer && exec("PRAGMA synchronous=NORMAL");
        written = writeChanges(&why);
    } catch (const std::bad_alloc &) {
        // Nothing of it stays written; the changes stay pending.
        if (!sqlite3_get_autocommit(m_db))
            exec("ROLLBACK");
        m_lastSystemError = ENOMEM;
        why = systemReason(ENOMEM);
    }
    // Never left so: a later save would not wait for the disk (tried again
    // before the next save, which fails while it cannot be set).
    m_syncLevelLow = soon && !exec("PRAGMA synchronous=FULL");
    // Let go of before anything below may let go of the checkpointer.
    if (turn.owns_lock())
        turn.unlock();
    if (!written) {
        for (size_t e = 0; e < m_bare.size(); ++e) {
            BareRows &b = m_bare[e];
            b.keys.resize(bareBefore[e]);
            b.texts.resize(bareBefore[e] * m_schema->entity(int(e)).attributes.size());
            // Those of a hold that ended during the upkeep (never a step of Undo).
            if (b.holds <= 0 && !b.keys.empty()) {
                const StoreUndoLog::Pause quiet(&q);
                recordBareRows(int(e));
            }
        }
        m_rowsGone = std::move(goneBefore);
        // A file SQLite finds damaged is never written again.
        noteDamage(m_lastWriteError, why);
        return isDetached() ? detachedError() : saveError(why);
    }
    if (m_checkpointer) {
        if (soon)
            m_checkpointer->syncLogSoon();
        else
            m_checkpointer->noteLogSynced();
    }
    // The log may have been made anew (after the last connection closed).
    if (!m_log || !m_logIndex)
        noteFile();
    keptTextsSaved();
    // The rows gone unread are gone from the file: every row of those values
    // has its record now (unless rows without records of the kind came with
    // this save), and a look-up asks the file no more.
    for (auto &[key, values] : m_rowsGone)
        if (m_bare[size_t(key.first)].keys.empty())
            m_valuesRead[key].unite(values);
    m_rowsGone.clear();
    finishSave();
    return {};
}

void ObjectStoreImpl::keptTextsSaved()
{
    for (auto it = m_keptPending.cbegin(); it != m_keptPending.cend(); ++it) {
        if (const QByteArray &text = it.value().text(); text.isEmpty())
            m_kept.remove(it.key());
        else
            m_kept.insert(it.key(), text);
    }
    m_keptPending.clear();
}

void ObjectStoreImpl::dropKeptPending()
{
    for (const KeptTextToCome &pending : std::as_const(m_keptPending))
        pending.letGo();
    m_keptPending.clear();
}

QByteArray ObjectStoreImpl::keptUtf8(const QString &name) const
{
    const auto pending = m_keptPending.constFind(name);
    return pending != m_keptPending.cend() ? pending->text() : m_kept.value(name);
}

void ObjectStoreImpl::setKeptUtf8(const QString &name, const QByteArray &value)
{
    // One still in the making is not waited for: replaced as it is.
    if (const auto pending = m_keptPending.constFind(name);
        pending != m_keptPending.cend() && !pending->isMade())
        setKeptUtf8(name, KeptTextToCome(value));
    else if (keptUtf8(name) != value)
        m_keptPending.insert(name, KeptTextToCome(value));
}

void ObjectStoreImpl::setKeptUtf8(const QString &name, const KeptTextToCome &value)
{
    // The last one set wins; no thread is left on the one before.
    if (const auto pending = m_keptPending.constFind(name); pending != m_keptPending.cend())
        pending->letGo();
    m_keptPending.insert(name, value);
}

QStringList ObjectStoreImpl::keptTextNames(const QString &prefix) const
{
    QStringList out;
    for (auto it = m_kept.cbegin(); it != m_kept.cend(); ++it)
        if (it.key().startsWith(prefix) && !m_keptPending.contains(it.key()))
            out << it.key();
    // A text in the making is waited for only where its name is asked for.
    for (auto it = m_keptPending.cbegin(); it != m_keptPending.cend(); ++it)
        if (it.key().startsWith(prefix) && !it.value().text().isEmpty())
            out << it.key();
    return out;
}

ObjectStore::NamedKeysJob ObjectStoreImpl::keysNamedInFile(int entity, int attr,
                                                           const std::vector<int> &repeatedIn,
                                                           size_t expected) const
{
    using Keys = std::vector<ObjectStore::NamedKey>;
    if (!m_db || m_uuid.isEmpty() || entity < 0 || entity >= m_schema->entityCount())
        return [] { return std::optional<Keys>(); };
    const auto &ent = m_schema->entity(entity);
    auto column = [&ent](int a) -> std::optional<QByteArray> {
        if (a < 0 || a >= int(ent.attributes.size()))
            return std::nullopt;
        return SqlName::quoted(ent.attributes[size_t(a)].name);
    };
    if (!column(attr) || ent.attributes[size_t(attr)].type != AttributeType::Text)
        return [] { return std::optional<Keys>(); };
    const QByteArray table = SqlName::quoted(ent.name);
    // With repeatedIn: the rows in the attribute's order (its index walked,
    // when it has one), each text's rows side by side, their repeated
    // values compared there; a GROUP BY over the texts would sort them all.
    QByteArray sql = "SELECT DISTINCT " + *column(attr) + " FROM " + table;
    if (!repeatedIn.empty()) {
        QByteArrayList columns{*column(attr)};
        for (int a : repeatedIn) {
            if (!column(a))
                return [] { return std::optional<Keys>(); };
            columns << *column(a);
        }
        sql = "SELECT " + columns.join(", ") + " FROM " + table + " ORDER BY " + *column(attr);
    }
    const int repeatedCount = int(repeatedIn.size());
    // What identifier() writes: "quillmate://<uuid>/<kind>/p<key>".
    const QByteArray prefix = "quillmate://" + m_uuid.toUtf8() + '/';
    std::vector<QByteArray> kinds;
    for (int e = 0; e < m_schema->entityCount(); ++e)
        kinds.push_back(m_schema->entity(e).name.toUtf8());
    return [target = SideConnection::targetOf(m_db), sql, prefix, kinds, repeatedCount,
            expected]() -> std::optional<Keys> {
        // The kind and key an identifier of this store names.
        const auto parse = [&](const char *text, int size) -> std::optional<ObjectStore::NamedKey> {
            const QByteArrayView id(text, size);
            if (!id.startsWith(prefix))
                return std::nullopt;
            const QByteArrayView rest = id.sliced(prefix.size());
            const qsizetype slash = rest.indexOf('/');
            if (slash < 0)
                return std::nullopt;
            const QByteArrayView kind = rest.first(slash), key = rest.sliced(slash + 1);
            // Only the key as identifier() writes it ("p7", never "p07").
            if (key.size() < 2 || key[0] != 'p' || (key[1] == '0' && key.size() > 2))
                return std::nullopt;
            qint64 pk = 0;
            for (const char c : key.sliced(1)) {
                if (c < '0' || c > '9' || pk > (std::numeric_limits<qint64>::max() - (c - '0')) / 10)
                    return std::nullopt;
                pk = pk * 10 + (c - '0');
            }
            for (size_t e = 0; e < kinds.size(); ++e)
                if (kinds[e] == kind)
                    return ObjectStore::NamedKey(int(e), pk);
            return std::nullopt;
        };
        sqlite3 *own = SideConnection::open(target);
        if (!own)
            return std::nullopt;
        std::optional<Keys> out;
        sqlite3_stmt *st = nullptr;
        try {
            if (sqlite3_prepare_v2(own, sql.constData(), -1, &st, nullptr) == SQLITE_OK) {
                Keys keys;
                keys.reserve(expected);
                int rc;
                if (repeatedCount == 0) {
                    while ((rc = sqlite3_step(st)) == SQLITE_ROW)
                        if (const auto key = parse(reinterpret_cast<const char *>(sqlite3_column_text(st, 0)),
                                                   sqlite3_column_bytes(st, 0)))
                            keys.push_back(*key);
                } else {
                    // One text's rows: each row's repeated values as one
                    // byte string (a NULL told apart from an empty text).
                    QByteArray text;
                    bool first = true;
                    std::vector<QByteArray> values;
                    const auto close = [&] {
                        if (values.size() < 2)
                            return;
                        std::sort(values.begin(), values.end());
                        if (std::adjacent_find(values.begin(), values.end()) == values.end())
                            return;
                        if (const auto key = parse(text.constData(), int(text.size())))
                            keys.push_back(*key);
                    };
                    while ((rc = sqlite3_step(st)) == SQLITE_ROW) {
                        const auto *named = reinterpret_cast<const char *>(sqlite3_column_text(st, 0));
                        const QByteArrayView id(named, named ? sqlite3_column_bytes(st, 0) : 0);
                        if (first || id != QByteArrayView(text)) {
                            close();
                            first = false;
                            text = id.toByteArray();
                            values.clear();
                        }
                        QByteArray value;
                        for (int c = 1; c <= repeatedCount; ++c) {
                            const auto *bytes = reinterpret_cast<const char *>(sqlite3_column_text(st, c));
                            if (!bytes) {
                                value += '\0';
                                continue;
                            }
                            const int n = sqlite3_column_bytes(st, c);
                            value += '\1';
                            value.append(reinterpret_cast<const char *>(&n), sizeof n);
                            value.append(bytes, n);
                        }
                        values.push_back(std::move(value));
                    }
                    close();
                }
                if (rc == SQLITE_DONE) {
                    // Distinct texts, each key in one form: each pair once.
                    // Not shrunk: its reader holds it briefly, and a copy
                    // would hold the keys twice at the read's peak.
                    std::sort(keys.begin(), keys.end());
                    out = std::move(keys);
                }
            }
        } catch (const std::bad_alloc &) {
            out.reset();
        }
        sqlite3_finalize(st);
        sqlite3_close(own);
        return out;
    };
}

void ObjectStoreImpl::runWillSave()
{
    if (StoreWillSave::any(&q)) {
        // The derived records they make are written with these changes.
        DidSaveInfo pending;
        pending.store = &q;
        pending.inserted.reserve(m_inserted.size());
        pending.updated.reserve(m_updated.size());
        pending.deleted.reserve(m_deleted.size());
        for (Record *r : m_inserted)
            pending.inserted.push_back({r, r->m_changed});
        for (Record *r : m_updated)
            if (!r->isDeleted() && r->m_changed)
                pending.updated.push_back({r, r->m_changed});
        for (Record *r : m_deleted)
            pending.deleted.push_back({r, r->m_changed});
        StoreWillSave::run(&q, pending);
    }
}

void ObjectStoreImpl::finishSave()
{
    DidSaveInfo info;
    info.store = &q;
    info.inserted.reserve(m_inserted.size());
    info.updated.reserve(m_updated.size());
    info.deleted.reserve(m_deleted.size());
    for (Record *r : m_inserted) {
        info.inserted.push_back({r, r->m_changed});
        r->m_flags = (r->m_flags & ~Record::Inserted) | Record::Persisted;
        r->m_changed = 0;
    }
    for (Record *r : m_updated) {
        r->m_flags &= ~Record::Updated;
        if (!r->isDeleted() && r->m_changed)
            info.updated.push_back({r, r->m_changed});
        r->m_changed = 0;
    }
    for (Record *r : m_deleted) {
        info.deleted.push_back({r, r->m_changed});
        r->m_flags &= ~(Record::DeletePending | Record::Persisted);
        r->m_changed = 0;
    }
    m_inserted.clear();
    m_updated.clear();
    m_deleted.clear();
    dropBareRows(); // in the file now, read from it when asked for
    m_savedNextPk = m_nextPk;

    // Handlers may save again (the store is clean now) or add observers.
    const std::vector<Observer> observers = m_observers;
    for (const auto &o : observers) {
        const bool stillThere = std::any_of(m_observers.begin(), m_observers.end(),
                                            [&](const Observer &x) { return x.token == o.token; });
        if (stillThere)
            o.fn(info);
    }
}

int ObjectStoreImpl::observeDidSave(DidSaveHandler handler)
{
    const int token = m_nextToken++;
    m_observers.push_back({token, std::move(handler)});
    return token;
}

void ObjectStoreImpl::removeDidSaveObserver(int token)
{
    m_observers.erase(std::remove_if(m_observers.begin(), m_observers.end(),
                                     [&](const Observer &o) { return o.token == token; }),
                      m_observers.end());
}

// --- rows without records

bool ObjectStoreImpl::takesRowsWithoutRecords(int entity) const
{
    if (entity < 0 || entity >= m_schema->entityCount() || !m_db || isDetached())
        return false;
    if (m_bare[size_t(entity)].holds <= 0 || !m_onDemand[size_t(entity)].pending)
        return false;
    const auto &ent = m_schema->entity(entity);
    if (!ent.relationships.empty())
        return false;
    return std::all_of(ent.attributes.begin(), ent.attributes.end(), [](const AttributeDescription &a) {
        return a.type == AttributeType::Text && !a.apart;
    });
}

bool ObjectStoreImpl::addRowWithoutRecord(int entity, std::initializer_list<QString> texts)
{
    if (!takesRowsWithoutRecords(entity) || texts.size() != m_schema->entity(entity).attributes.size())
        return false;
    BareRows &bare = m_bare[size_t(entity)];
    bare.keys.push_back(m_nextPk++);
    bare.texts.insert(bare.texts.end(), texts.begin(), texts.end());
    // A row that will be in the file without a record: its values' rows are
    // not all read any more.
    for (auto it = m_valuesRead.lower_bound({entity, 0});
         it != m_valuesRead.end() && it->first.first == entity; ++it)
        it->second.remove(*(texts.begin() + it->first.second));
    bumpChangeCount();
    return true;
}

void ObjectStoreImpl::holdRowsWithoutRecords(int entity, int by)
{
    if (entity < 0 || entity >= m_schema->entityCount())
        return;
    BareRows &bare = m_bare[size_t(entity)];
    bare.holds += by;
    // The last hold gone: what is pending becomes records, saved as any;
    // during a save's upkeep, the rows stay with that save.
    if (bare.holds <= 0 && !StoreWillSave::isRunning(&q))
        recordBareRows(entity);
}

void ObjectStoreImpl::recordBareRows(int entity)
{
    BareRows bare;
    std::swap(bare.keys, m_bare[size_t(entity)].keys);
    std::swap(bare.texts, m_bare[size_t(entity)].texts);
    if (bare.keys.empty())
        return;
    const size_t width = m_schema->entity(entity).attributes.size();
    for (size_t row = 0; row < bare.keys.size(); ++row) {
        Record *r = insert(entity);
        if (!r)
            return;
        for (size_t a = 0; a < width; ++a)
            if (!bare.texts[row * width + a].isNull())
                r->setText(int(a), bare.texts[row * width + a]);
    }
}

bool ObjectStoreImpl::anyBareRows() const
{
    return std::any_of(m_bare.begin(), m_bare.end(), [](const BareRows &b) { return !b.keys.empty(); });
}

void ObjectStoreImpl::dropBareRows()
{
    for (BareRows &b : m_bare) {
        if (b.holds > 0) {
            // Room kept for the next save of the same long run.
            b.keys.clear();
            b.texts.clear();
        } else {
            b.keys = {};
            b.texts = {};
        }
    }
}

ObjectStore::RowsWithoutRecords::RowsWithoutRecords(ObjectStore *store, int entity)
    : m_store(store), m_entity(entity)
{
    if (!m_store)
        return;
    m_storeAlive = m_store->d->m_alive;
    m_store->d->holdRowsWithoutRecords(m_entity, 1);
}

ObjectStore::RowsWithoutRecords::~RowsWithoutRecords()
{
    if (m_store && !m_storeAlive.expired())
        m_store->d->holdRowsWithoutRecords(m_entity, -1);
}

bool ObjectStore::takesRowsWithoutRecords(int entity) const
{
    return d->takesRowsWithoutRecords(entity);
}

ObjectStore::PageCacheLimit::PageCacheLimit(ObjectStore *store, int kib) : m_store(store)
{
    sqlite3 *db = m_store ? m_store->d->handle() : nullptr;
    if (!db)
        return;
    m_storeAlive = m_store->d->m_alive;
    sqlite3_stmt *st = nullptr;
    if (sqlite3_prepare_v2(db, "PRAGMA cache_size", -1, &st, nullptr) == SQLITE_OK &&
        sqlite3_step(st) == SQLITE_ROW)
        m_before = sqlite3_column_int(st, 0);
    sqlite3_finalize(st);
    const QByteArray set = "PRAGMA cache_size=" + QByteArray::number(-qint64(kib));
    sqlite3_exec(db, set.constData(), nullptr, nullptr, nullptr);
}

ObjectStore::PageCacheLimit::~PageCacheLimit()
{
    if (!m_before || m_storeAlive.expired())
        return;
    if (sqlite3 *db = m_store->d->handle()) {
        const QByteArray set = "PRAGMA cache_size=" + QByteArray::number(*m_before);
        sqlite3_exec(db, set.constData(), nullptr, nullptr, nullptr);
    }
}

bool ObjectStore::addRowWithoutRecord(int entity, std::initializer_list<QString> texts)
{
    return d->addRowWithoutRecord(entity, texts);
}

// --- changes from outside (a cloud import)

StoreError ObjectStoreImpl::applyExternalChanges(const std::function<void(ObjectStore &)> &changes)
{
    if (!m_db)
        return {StoreError::NotOpen, QStringLiteral("The store is not open.")};
    if (StoreError err = save(); err.failed())
        return err;
    // What came from outside is not the user's to undo, and the steps
    // recorded so far may no longer fit it.
    StoreUndoLog *log = StoreUndoLog::of(&q);
    if (log)
        log->disableRegistration();
    if (changes)
        changes(q);
    if (log) {
        log->enableRegistration();
        log->removeAllActions();
    }

    // Write the import through save() with the local observers set aside,
    // catching what it wrote for the import observers.
    DidSaveInfo imported;
    bool written = false;
    std::vector<Observer> local = std::move(m_observers);
    m_observers = {{0, [&](const DidSaveInfo &info) {
                        imported = info;
                        written = true;
                    }}};
    StoreError err;
    {
        // The local will-save upkeep too: the import observers do the import's own.
        const StoreWillSave::Aside aside(&q);
        err = save();
    }
    // Observers added meanwhile (none are expected) are kept.
    std::erase_if(m_observers, [](const Observer &o) { return o.token == 0; });
    local.insert(local.end(), m_observers.begin(), m_observers.end());
    m_observers = std::move(local);
    if (err.failed() || !written)
        return err;

    const std::vector<Observer> observers = m_importObservers;
    for (const auto &o : observers) {
        const bool stillThere = std::any_of(m_importObservers.begin(), m_importObservers.end(),
                                            [&](const Observer &x) { return x.token == o.token; });
        if (stillThere)
            o.fn(imported);
    }
    return {};
}

int ObjectStoreImpl::observeImport(ImportHandler handler)
{
    const int token = m_nextToken++;
    m_importObservers.push_back({token, std::move(handler)});
    return token;
}

void ObjectStoreImpl::removeImportObserver(int token)
{
    std::erase_if(m_importObservers, [&](const Observer &o) { return o.token == token; });
}

// --- change count

void ObjectStoreImpl::bumpChangeCount()
{
    // One sequence for every store of the process.
    static std::atomic<quint64> sequence{0};
    m_changeCount = ++sequence;
}

// --- kept maxima

int ObjectStoreImpl::addKeptMaximum(const QString &name, int entity, int attr,
                                    const std::vector<int> &dependsOn, RecordTest counts)
{
    if (const int existing = keptMaximumIndex(name); existing >= 0)
        return existing;
    if (entity < 0 || entity >= m_schema->entityCount())
        return -1;
    auto m = std::make_unique<KeptMaximum>();
    m->name = name;
    m->entity = entity;
    m->attr = attr;
    m->counts = std::move(counts);
    m_maximaWatch.resize(size_t(m_schema->entityCount()), 0);
    m_maximaWatch[size_t(entity)] |= quint64(1) << attr;
    for (int a : dependsOn)
        m_maximaWatch[size_t(entity)] |= quint64(1) << a;
    m_maxima.push_back(std::move(m));
    return int(m_maxima.size()) - 1;
}

int ObjectStoreImpl::keptMaximumIndex(const QString &name) const
{
    for (size_t i = 0; i < m_maxima.size(); ++i)
        if (m_maxima[i]->name == name)
            return int(i);
    return -1;
}

std::optional<qint64> ObjectStoreImpl::keptMaximum(int index) const
{
    if (index < 0 || index >= int(m_maxima.size()))
        return std::nullopt;
    KeptMaximum &m = *m_maxima[size_t(index)];
    if (m.stale) {
        m.best.reset();
        const AttributeColumns &cols = columns(m.entity);
        const auto &d = m_schema->entity(m.entity).attributes[size_t(m.attr)];
        if (d.type == AttributeType::Text) {
            for (Record *r : records(m.entity))
                m.count(r);
        } else {
            // Only records with a value can count, and only the highest of
            // those that do matters: the value's array is read, the record of
            // the highest value tested first (most often it counts), and the
            // others from the highest down only when it does not, so most
            // records are never touched.
            const NumberColumn &column = cols.numeric[size_t(d.column)];
            const NumberColumn::Values values = column.values();
            const bool decimal = d.type == AttributeType::Decimal; // its bits do not order as its value
            const auto valueAt = [&](quint32 slot) {
                return decimal ? cols.records[slot]->integer(m.attr) : values[slot];
            };
            std::optional<quint32> top;
            // An attribute without values has no highest (and its values
            // need no array to be read from).
            for (quint32 slot = 0; slot < cols.size && !column.isReleased(); ++slot)
                if (values[slot] != AttributeColumns::Absent && cols.records[slot] &&
                    (!top || valueAt(slot) > valueAt(*top)))
                    top = slot;
            if (top)
                m.count(cols.records[*top]);
            if (top && !m.best) {
                std::vector<std::pair<qint64, quint32>> present;
                for (quint32 slot = 0; slot < cols.size; ++slot)
                    if (values[slot] != AttributeColumns::Absent && cols.records[slot])
                        present.emplace_back(valueAt(slot), slot);
                std::make_heap(present.begin(), present.end());
                while (!present.empty() && !m.best) {
                    m.count(cols.records[present.front().second]);
                    std::pop_heap(present.begin(), present.end());
                    present.pop_back();
                }
            }
        }
        m.stale = false;
    }
    return m.best;
}

void ObjectStoreImpl::maximaForget(Record *r)
{
    for (auto &m : m_maxima)
        if (m->entity == r->entityIndex() && !m->stale)
            m->forget(r);
}

void ObjectStoreImpl::maximaCount(Record *r)
{
    for (auto &m : m_maxima)
        if (m->entity == r->entityIndex() && !m->stale)
            m->count(r);
}

// ---------------------------------------------------------------- the store

ObjectStore::ObjectStore(std::shared_ptr<const Schema> schema)
    : d(std::make_unique<ObjectStoreImpl>(*this, std::move(schema)))
{
}

ObjectStore::~ObjectStore() = default;

StoreError ObjectStore::open(const QString &path)
{
    return d->open(path);
}

void ObjectStore::close()
{
    d->close();
}

bool ObjectStore::isOpen() const
{
    return d->isOpen();
}

QString ObjectStore::path() const
{
    return d->path();
}

QString ObjectStore::uuid() const
{
    return d->uuid();
}

const Schema &ObjectStore::schema() const
{
    return d->schema();
}

StoreError ObjectStore::replaceStoreFile(const QString &source)
{
    return d->replaceStoreFile(source);
}

ObjectStore::FileState ObjectStore::checkFile()
{
    return d->checkFile();
}

bool ObjectStore::fileGoneButSavesKept() const
{
    return d->m_detached == FileState::Replaced && !d->m_replacedPart.isEmpty() && d->m_file &&
           ObjectStoreImpl::fileIdOf(d->m_path) == d->m_file;
}

bool ObjectStore::fileWentBack() const
{
    return d->m_detached == FileState::Damaged && d->m_wentBack;
}

bool ObjectStore::isDetached() const
{
    return d->isDetached();
}

StoreError ObjectStore::detachedError() const
{
    return d->detachedError();
}

StoreError ObjectStore::writeNewFile(QString *movedAside, QString *told)
{
    return d->writeNewFile(movedAside, told);
}

Record *ObjectStore::insert(int entity)
{
    return d->insert(entity);
}

void ObjectStore::deleteRecord(Record *record)
{
    d->deleteRecord(record);
}

const std::vector<Record *> &ObjectStore::records(int entity) const
{
    return d->records(entity);
}

const AttributeColumns &ObjectStore::columns(int entity) const
{
    return d->columns(entity);
}

std::vector<Record *> ObjectStore::find(int entity, int attr, const QString &value, Look look) const
{
    return d->find(entity, attr, value, look);
}

void ObjectStore::readRowsOf(int entity, int attr, const QStringList &values) const
{
    d->readRowsOf(entity, attr, values);
}

void ObjectStore::deleteRowsOf(int entity, int attr, const QString &value)
{
    d->deleteRowsOf(entity, attr, value);
}

Record *ObjectStore::recordWithPrimaryKey(int entity, qint64 pk) const
{
    return d->recordWithPrimaryKey(entity, pk);
}

bool ObjectStore::isLoaded(int entity) const
{
    return d->isLoaded(entity);
}

QString ObjectStore::identifier(const Record *record) const
{
    return d->identifier(record);
}

Record *ObjectStore::recordForIdentifier(const QString &text) const
{
    return d->recordForIdentifier(text);
}

std::optional<std::pair<int, qint64>> ObjectStore::parseIdentifier(const QString &text) const
{
    return d->parseIdentifier(text);
}

bool ObjectStore::hasChanges() const
{
    return d->hasChanges();
}

StoreError ObjectStore::save(Durability durability)
{
    return d->save(durability);
}

bool ObjectStore::logSynced(bool wait)
{
    return d->logSynced(wait);
}

bool ObjectStore::logSyncFailed() const
{
    return d->logSyncFailed();
}

int ObjectStore::observeDidSave(DidSaveHandler handler)
{
    return d->observeDidSave(std::move(handler));
}

void ObjectStore::removeDidSaveObserver(int token)
{
    d->removeDidSaveObserver(token);
}

StoreError ObjectStore::applyExternalChanges(const std::function<void(ObjectStore &)> &changes)
{
    return d->applyExternalChanges(changes);
}

int ObjectStore::observeImport(ImportHandler handler)
{
    return d->observeImport(std::move(handler));
}

void ObjectStore::removeImportObserver(int token)
{
    d->removeImportObserver(token);
}

QString ObjectStore::finishedAtOpen() const
{
    return d->m_finishedText;
}

QString ObjectStore::setAsideAtOpen() const
{
    return d->m_setAsideText;
}

QString ObjectStore::keptText(const QString &name) const
{
    return QString::fromUtf8(d->keptUtf8(name));
}

void ObjectStore::setKeptText(const QString &name, const QString &value)
{
    d->setKeptUtf8(name, value.toUtf8());
}

QByteArray ObjectStore::keptUtf8(const QString &name) const
{
    return d->keptUtf8(name);
}

void ObjectStore::setKeptUtf8(const QString &name, const QByteArray &value)
{
    d->setKeptUtf8(name, value);
}

void ObjectStore::setKeptUtf8(const QString &name, const KeptTextToCome &value)
{
    d->setKeptUtf8(name, value);
}

QStringList ObjectStore::keptTextNames(const QString &prefix) const
{
    return d->keptTextNames(prefix);
}

ObjectStore::NamedKeysJob
ObjectStore::keysNamedInFile(int entity, int attr, const std::vector<int> &repeatedIn, size_t expected) const
{
    return d->keysNamedInFile(entity, attr, repeatedIn, expected);
}

quint64 ObjectStore::changeCount() const
{
    return d->changeCount();
}

quint64 ObjectStore::loadId() const
{
    return d->loadId();
}

int ObjectStore::addKeptMaximum(const QString &name, int entity, int attr, const std::vector<int> &dependsOn,
                                RecordTest counts)
{
    return d->addKeptMaximum(name, entity, attr, dependsOn, std::move(counts));
}

int ObjectStore::keptMaximumIndex(const QString &name) const
{
    return d->keptMaximumIndex(name);
}

std::optional<qint64> ObjectStore::keptMaximum(int index) const
{
    return d->keptMaximum(index);
}

// ---------------------------------------------------------------- test access

sqlite3 *ObjectStoreTestAccess::handle(const ObjectStore &store)
{
    return store.d->handle();
}

WalCheckpointer *ObjectStoreTestAccess::checkpointer(const ObjectStore &store)
{
    return store.d->checkpointer();
}

int ObjectStoreTestAccess::fileVersion(const ObjectStore &store)
{
    return store.d->fileVersion();
}

int ObjectStoreTestAccess::kindsReadBeside(const ObjectStore &store)
{
    return store.d->kindsReadBeside();
}
