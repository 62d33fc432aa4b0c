#include "CalendarTree.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <gtest/gtest.h>

CalendarTree::CalendarTree()
{
    QDir().mkpath(root());
}

void CalendarTree::addCalendar(const QString &identifier, const QString &displayName, const QString &color)
{
    QDir().mkpath(path(identifier));
    if (!displayName.isNull())
        write(identifier + QStringLiteral("/displayname"), displayName.toUtf8());
    if (!color.isNull())
        write(identifier + QStringLiteral("/color"), color.toUtf8());
}

void CalendarTree::write(const QString &relative, const QByteArray &bytes)
{
    QDir().mkpath(QFileInfo(path(relative)).absolutePath());
    QFile file(path(relative));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(bytes);
}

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
    for (const QString &name : corpus.entryList({QStringLiteral("*.ics")}, QDir::Files))
        QFile::copy(corpus.filePath(name), path(calendar + QLatin1Char('/') + name));
}

void CalendarTree::writeSettings(const QByteArray &json)
{
    write(QStringLiteral(".system-calendar.json"), json);
}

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
    return (lines.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n")).toUtf8();
}

QDateTime CalendarTree::local(const QString &text)
{
    return QDateTime::fromString(text, QStringLiteral("yyyy-MM-ddTHH:mm"));
}

std::optional<QStringList> FailingFileSystem::list(const QString &directory, QString *error)
{
    if (unlistable.contains(directory)) {
        *error = directory + QStringLiteral(": Permission denied");
        return std::nullopt;
    }
    return VdirFileSystem::list(directory, error);
}

std::optional<QList<VdirFileSystem::Entry>> FailingFileSystem::listWithStats(const QString &directory,
                                                                             QString *error)
{
    if (unlistable.contains(directory)) {
        *error = directory + QStringLiteral(": Permission denied");
        return std::nullopt;
    }
    return VdirFileSystem::listWithStats(directory, error);
}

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
    if (failWrites || unwritable.contains(QFileInfo(path).absolutePath())) {
        *error = path + QStringLiteral(": No space left on device");
        return false;
    }
    return VdirFileSystem::writeAtomically(path, bytes, newStat, error);
}
