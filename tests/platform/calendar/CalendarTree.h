#pragma once

#include "platform/calendar/VdirFileSystem.h"

#include <QByteArray>
#include <QDateTime>
#include <QSet>
#include <QString>
#include <QTemporaryDir>
#include <ctime>

// Sets a file's mtime, to the nanosecond.
void setMtime(const QString &path, const struct timespec &mtime);
struct timespec mtimeOf(const QString &path);

// A small calendar folder tree in a temporary folder.
class CalendarTree
{
public:
    CalendarTree();
    QString root() const { return m_dir.path() + QStringLiteral("/calendars"); }
    QString path(const QString &relative) const { return root() + QLatin1Char('/') + relative; }
    // A calendar folder with an optional "displayname" and "color".
    void addCalendar(const QString &identifier, const QString &displayName = QString(),
                     const QString &color = QString());
    void write(const QString &relative, const QByteArray &bytes);
    QByteArray read(const QString &relative) const;
    void copyCorpus(const QString &calendar);
    void writeSettings(const QByteArray &json);

    // An iCalendar file of one event (extra lines inside the VEVENT).
    static QByteArray eventFile(const QString &uid, const QString &dtstart, const QStringList &extra = {});
    // Local time from "yyyy-MM-ddTHH:mm".
    static QDateTime local(const QString &text);
    // The distinct "UID start" pairs khal lists for these calendar folders,
    // starts in [from, to); nothing when khal is not installed.
    std::optional<QSet<QString>> khalPairs(const QStringList &calendars, const QDateTime &from,
                                           const QDateTime &to);
    // One khal run over folders from several trees: "name|UID start" for
    // each (name, folder) given.
    static std::optional<QSet<QString>> khalListing(const QList<std::pair<QString, QString>> &calendars,
                                                    const QDateTime &from, const QDateTime &to);
    // "UID start" as khalPairs gives it.
    static QString pair(const QString &uid, const QDateTime &start);

private:
    QTemporaryDir m_dir;
};

// Fails chosen operations on chosen paths, like an unreadable folder or a
// full disk would, whoever runs the tests (root reads everything).
class FailingFileSystem : public VdirFileSystem
{
public:
    QSet<QString> unlistable;
    QSet<QString> unreadable;
    QSet<QString> unwritable; // folders whose files cannot be written
    bool failWrites = false;

    std::optional<QStringList> list(const QString &directory, QString *error) override;
    std::optional<QList<Entry>> listWithStats(const QString &directory, QString *error) override;
    std::optional<QByteArray> read(const QString &path, qint64 maxBytes, FileStat *stat,
                                   QString *error) override;
    bool writeAtomically(const QString &path, const QByteArray &bytes, FileStat *newStat,
                         QString *error) override;
};
