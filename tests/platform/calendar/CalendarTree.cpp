/*
 * Gives the calendar tests real folders to work on and an independent answer to compare with. The
 * tree lives in a temporary directory, and its writing functions take paths relative to the root.
 * The khal functions run that program over such folders and reduce its output to sets of "UID
 * start" strings. FailingFileSystem refuses chosen operations and passes the rest to the real file
 * system, and two helpers set and read modification times.
 */
#include "CalendarTree.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

CalendarTree::CalendarTree()
{
    // root() is a subfolder of the temporary directory, so it does not exist until it is made
    // here.
    QDir().mkpath(root());
}

void CalendarTree::addCalendar(const QString &identifier, const QString &displayName, const QString &color)
{
    QDir().mkpath(path(identifier));
    // Null and empty differ here: a null name writes no file, while an empty one that is not null
    // writes an empty file.
    if (!displayName.isNull())
        write(identifier + QStringLiteral("/displayname"), displayName.toUtf8());
    if (!color.isNull())
        write(identifier + QStringLiteral("/color"), color.toUtf8());
}

void CalendarTree::write(const QString &relative, const QByteArray &bytes)
{
    QDir().mkpath(QFileInfo(path(relative)).absolutePath());
    QFile file(path(relative));
    // A failed assertion returns from this function only. The test is marked as failed, but its
    // body goes on unless it checks for that.
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(bytes);
}

// A file that cannot be opened gives an empty array, so a missing file and an empty one compare
// equal.
QByteArray CalendarTree::read(const QString &relative) const
{
    QFile file(path(relative));
    if (!file.open(QIODevice::ReadOnly))
        return QByteArray();
    return file.readAll();
}

void CalendarTree::copyCorpus(const QString &calendar)
{
    addCalendar(calendar);
    const QDir corpus(QStringLiteral(QM_CALENDAR_CORPUS));
    // QFile::copy() does not overwrite, so a file of the same name already in the calendar stays
    // as it is.
    for (const QString &name : corpus.entryList({QStringLiteral("*.ics")}, QDir::Files))
        QFile::copy(corpus.filePath(name), path(calendar + QLatin1Char('/') + name));
}

void CalendarTree::writeSettings(const QByteArray &json)
{
    write(QStringLiteral(".system-calendar.json"), json);
}

// dtstart is joined directly to the property name and so must bring its own separator:
// ":20260105T090000Z" or ";VALUE=DATE:20260105".
QByteArray CalendarTree::eventFile(const QString &uid, const QString &dtstart, const QStringList &extra)
{
    QStringList lines{QStringLiteral("BEGIN:VCALENDAR"),
                      QStringLiteral("VERSION:2.0"),
                      QStringLiteral("PRODID:-//Test//Tree//EN"),
                      QStringLiteral("BEGIN:VEVENT"),
                      QStringLiteral("UID:") + uid,
                      QStringLiteral("DTSTAMP:20260101T000000Z"),
                      QStringLiteral("DTSTART") + dtstart};
    lines += extra;
    lines << QStringLiteral("END:VEVENT") << QStringLiteral("END:VCALENDAR");
    // iCalendar lines end in CRLF, the last one included, which join() alone would leave out.
    return (lines.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n")).toUtf8();
}

QDateTime CalendarTree::local(const QString &text)
{
    return QDateTime::fromString(text, QStringLiteral("yyyy-MM-ddTHH:mm"));
}

QString CalendarTree::pair(const QString &uid, const QDateTime &start)
{
    return uid + QLatin1Char(' ') + start.toString(QStringLiteral("yyyy-MM-ddTHH:mm"));
}

std::optional<QSet<QString>> CalendarTree::khalPairs(const QStringList &calendars, const QDateTime &from,
                                                     const QDateTime &to)
{
    QList<std::pair<QString, QString>> named;
    // The name becomes a section header in khal's configuration, so slashes turn into underscores:
    // "a/b" is listed as "a_b". The path keeps the identifier unchanged.
    for (const QString &c : calendars)
        named.append({QString(c).replace(QLatin1Char('/'), QLatin1Char('_')), path(c)});
    const auto listing = khalListing(named, from, to);
    if (!listing)
        return std::nullopt;
    QSet<QString> pairs;
    // Drops the calendar name, "a_b|uid start" becoming "uid start", so the same occurrence in two
    // calendars counts once.
    for (const QString &line : *listing)
        pairs.insert(line.section(QLatin1Char('|'), 1));
    return pairs;
}

// Returns nothing when khal is not installed or its configuration cannot be written, which lets a
// caller skip the comparison. A run that fails is a test failure instead, and gives an empty set.
std::optional<QSet<QString>> CalendarTree::khalListing(const QList<std::pair<QString, QString>> &calendars,
                                                       const QDateTime &from, const QDateTime &to)
{
    const QString khal = QStandardPaths::findExecutable(QStringLiteral("khal"));
    if (khal.isEmpty())
        return std::nullopt;
    // A new home for each run, holding the configuration and the database, so nothing khal cached
    // for other folders can enter the listing.
    QTemporaryDir home;
    QString text = QStringLiteral("[calendars]\n");
    for (const auto &[name, folder] : calendars)
        text += QStringLiteral("[[%1]]\npath = %2\ntype = calendar\n").arg(name, folder);
    // The date formats must agree with those parsed from the output below.
    text += QStringLiteral("[locale]\ntimeformat = %H:%M\ndateformat = %Y-%m-%d\nlongdateformat = %Y-%m-%d\n"
                           "datetimeformat = %Y-%m-%dT%H:%M\nlongdatetimeformat = %Y-%m-%dT%H:%M\n"
                           "local_timezone = Europe/Berlin\ndefault_timezone = Europe/Berlin\n"
                           "[sqlite]\npath = %1/khal.db\n")
                .arg(home.path());
    QFile config(home.path() + QStringLiteral("/config"));
    if (!config.open(QIODevice::WriteOnly))
        return std::nullopt;
    config.write(text.toUtf8());
    // Closing flushes the buffered text, so khal finds the whole configuration when it starts.
    config.close();
    QProcess process;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("XDG_DATA_HOME"), home.path());
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), home.path());
    env.insert(QStringLiteral("TZ"), QStringLiteral("Europe/Berlin"));
    env.insert(QStringLiteral("LC_ALL"), QStringLiteral("C.UTF-8"));
    env.insert(QStringLiteral("LANG"), QStringLiteral("C.UTF-8"));
    process.setProcessEnvironment(env);
    // khal is given whole days here, so the range is widened by one day at each end and cut to the
    // exact times afterwards. For 5 January 10:00 to 6 January 10:00 it is asked for 4 to 7
    // January.
    process.start(
        khal, {QStringLiteral("-c"), config.fileName(), QStringLiteral("list"), QStringLiteral("-df"),
               QString(), QStringLiteral("-f"), QStringLiteral("{calendar}|{uid}|{start}"),
               from.date().addDays(-1).toString(Qt::ISODate), to.date().addDays(1).toString(Qt::ISODate)});
    if (!process.waitForFinished(100000) || process.exitCode() != 0) {
        ADD_FAILURE() << "khal: " << process.readAllStandardError().toStdString();
        return QSet<QString>();
    }
    QSet<QString> lines;
    for (const QString &line : QString::fromUtf8(process.readAllStandardOutput()).split(QLatin1Char('\n'))) {
        const QStringList parts = line.trimmed().split(QLatin1Char('|'));
        // Keeps only lines in the requested form of three fields, which passes over blank lines.
        if (parts.size() != 3)
            continue;
        QDateTime start = QDateTime::fromString(parts[2], QStringLiteral("yyyy-MM-ddTHH:mm"));
        // An all-day event is printed as a date without a time and is taken to start at midnight.
        if (!start.isValid())
            start = QDateTime(QDate::fromString(parts[2], QStringLiteral("yyyy-MM-dd")), QTime(0, 0));
        // The range is half open: a start equal to from is kept, one equal to to is not.
        if (start >= from && start < to)
            lines.insert(parts[0] + QLatin1Char('|') + pair(parts[1], start));
    }
    return lines;
}

// Paths are compared as plain strings, so a folder must be entered in unlistable exactly as the
// caller spells it. In this and the other overrides, error must point to a string when the
// operation is refused.
std::optional<QStringList> FailingFileSystem::list(const QString &directory, QString *error)
{
    if (unlistable.contains(directory)) {
        *error = directory + QStringLiteral(": Permission denied");
        return std::nullopt;
    }
    return VdirFileSystem::list(directory, error);
}

// Shares the unlistable set with list(), so a folder fails in the same way whichever of the two is
// used to read it.
std::optional<QList<VdirFileSystem::Entry>> FailingFileSystem::listWithStats(const QString &directory,
                                                                             QString *error)
{
    if (unlistable.contains(directory)) {
        *error = directory + QStringLiteral(": Permission denied");
        return std::nullopt;
    }
    return VdirFileSystem::listWithStats(directory, error);
}

// A refusal leaves stat untouched, so its contents mean nothing when no bytes come back.
std::optional<QByteArray> FailingFileSystem::read(const QString &path, qint64 maxBytes, FileStat *stat,
                                                  QString *error)
{
    if (unreadable.contains(path)) {
        *error = path + QStringLiteral(": Permission denied");
        return std::nullopt;
    }
    return VdirFileSystem::read(path, maxBytes, stat, error);
}

bool FailingFileSystem::writeAtomically(const QString &path, const QByteArray &bytes, FileStat *newStat,
                                        QString *error)
{
    // failWrites refuses every write, while unwritable is matched against the file's parent
    // folder: "/t/cal" refuses "/t/cal/a.ics". The refusal comes before anything touches the disk,
    // so the old file stays whole.
    if (failWrites || unwritable.contains(QFileInfo(path).absolutePath())) {
        *error = path + QStringLiteral(": No space left on device");
        return false;
    }
    return VdirFileSystem::writeAtomically(path, bytes, newStat, error);
}

// Sets a file's mtime, to the nanosecond.
void setMtime(const QString &path, const struct timespec &mtime)
{
    // The first entry is the access time, which UTIME_OMIT leaves unchanged.
    const struct timespec times[2] = {{0, UTIME_OMIT}, mtime};
    ASSERT_EQ(::utimensat(AT_FDCWD, QFile::encodeName(path).constData(), times, 0), 0);
}

// Returns the full timespec, nanoseconds included, so the value can be handed back to setMtime().
struct timespec mtimeOf(const QString &path)
{
    struct stat st {
    };
    ::stat(QFile::encodeName(path).constData(), &st);
    return st.st_mtim;
}
