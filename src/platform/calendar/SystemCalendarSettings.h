#pragma once

#include "platform/calendar/CalendarAuthorization.h"
#include "platform/calendar/CalendarSource.h"

#include <QJsonObject>
#include <QJsonValue>
#include <QList>
#include <QString>
#include <QStringList>
#include <optional>

// What the system's own calendar settings say, from ".system-calendar.json"
// in the calendar root. Every key is optional; a missing or malformed file
// reads as all keys missing, and says which it was (fileState).
struct SystemCalendarSettings {
    // How the file was found: read, not there, or there but not readable
    // as settings (emptied, cut short, a typo, not a regular file).
    enum class FileState { Read, Missing, Unreadable };

    struct Source {
        // A folder of calendar folders, relative to the root.
        QString path;
        QString title;
        CalendarSource::Kind kind = CalendarSource::Kind::Local;
    };

    std::optional<CalendarAuthorization> authorization;
    // How an access request is answered.
    bool requestGrants = true;
    // Missing: the root is one local source titled "On This Computer".
    std::optional<QList<Source>> sources;
    // Calendar identifiers the system shows as read-only.
    QStringList readOnly;
    // The user's own addresses (organizer and attendee matching).
    QStringList ownAddresses;
    std::optional<QString> defaultCalendar;
    FileState fileState = FileState::Missing;
    // Why it is Unreadable.
    QString readError;
    // The file's object as read (empty unless read).
    QJsonObject object;

    static QString fileName() { return QStringLiteral(".system-calendar.json"); }
    static SystemCalendarSettings read(const QString &root);
    // The settings an object holds, as read() takes them from the file.
    static SystemCalendarSettings fromObject(const QJsonObject &object);
    // Sets one key of the file, keeping the others; creates root and file.
    static bool writeKey(const QString &root, const QString &key, const QJsonValue &value,
                         QString *error = nullptr);
};
