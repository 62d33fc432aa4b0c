#pragma once

#include "platform/calendar/CalendarAuthorization.h"
#include "platform/calendar/CalendarSource.h"

#include <QJsonValue>
#include <QList>
#include <QString>
#include <QStringList>
#include <optional>

// What the system's own calendar settings say, from ".system-calendar.json"
// in the calendar root. Every key is optional; a missing or malformed file
// reads as all keys missing.
struct SystemCalendarSettings {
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

    static QString fileName() { return QStringLiteral(".system-calendar.json"); }
    static SystemCalendarSettings read(const QString &root);
    // Sets one key of the file, keeping the others; creates root and file.
    static bool writeKey(const QString &root, const QString &key, const QJsonValue &value,
                         QString *error = nullptr);
};
