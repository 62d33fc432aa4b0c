#pragma once

// The calendar of the delete and put-back benches: one short call an event
// file, spread over 50 days after a fixed now, and the counts both check.

#include "platform/objectstore/ObjectStore.h"
#include "store/EntityTask.h"

#include <QByteArray>
#include <QDateTime>
#include <QDir>
#include <QString>

namespace calls
{
inline const QDateTime benchNow(QDate(2026, 3, 11), QTime(10, 0), Qt::UTC);

inline QByteArray stamp(const QDateTime &t)
{
    return t.toUTC().toString(QStringLiteral("yyyyMMdd'T'HHmmss'Z'")).toLatin1();
}

// The i-th call's file (UID call-i).
inline QByteArray eventFile(int i)
{
    const QDateTime start = benchNow.addDays(1 + i % 50).addSecs((i / 50) % 20 * 1800);
    return "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//Bench//EN\r\nBEGIN:VEVENT\r\nUID:call-" +
           QByteArray::number(i) + "\r\nDTSTAMP:20260101T000000Z\r\nSUMMARY:Call " + QByteArray::number(i) +
           "\r\nDTSTART:" + stamp(start) + "\r\nDTEND:" + stamp(start.addSecs(1800)) +
           "\r\nEND:VEVENT\r\nEND:VCALENDAR\r\n";
}

// The live tasks of a calendar in the store.
inline int calendarTasks(ObjectStore *store)
{
    int n = 0;
    for (EntityTask *t : store->all<EntityTask>())
        n += !t->isDeleted() && !t->calendarID().isEmpty();
    return n;
}

inline int eventFiles(const QString &folder)
{
    return int(QDir(folder).entryList({QStringLiteral("*.ics")}).size());
}
} // namespace calls
