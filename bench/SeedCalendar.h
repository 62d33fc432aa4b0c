#pragma once

// Event files of a generated calendar for the benchmarks: of every hundred
// events 10 all-day, 70 single timed, 10 weekly without end, 5 daily ten
// times and 5 with an alarm and a place, spread over 125 days around now.

#include <QByteArray>
#include <QDateTime>
#include <QStringList>
#include <random>

namespace seed
{

inline QString icsStamp(const QDateTime &t)
{
    return t.toUTC().toString(QStringLiteral("yyyyMMdd'T'HHmmss'Z'"));
}

// The i-th event's file (UID bench-i).
inline QByteArray eventText(int i, const QString &title, const QDateTime &now, std::mt19937 &random)
{
    const int kind = i % 100;
    const QDateTime start = now.addDays(int(random() % 250) - 125).addSecs(int(random() % 40) * 900);
    QStringList lines{QStringLiteral("BEGIN:VCALENDAR"),     QStringLiteral("VERSION:2.0"),
                      QStringLiteral("PRODID:-//Bench//EN"), QStringLiteral("BEGIN:VEVENT"),
                      QStringLiteral("UID:bench-%1").arg(i), QStringLiteral("DTSTAMP:20260101T000000Z"),
                      QStringLiteral("SUMMARY:") + title};
    if (kind < 10) {
        lines << QStringLiteral("DTSTART;VALUE=DATE:") + start.toString(QStringLiteral("yyyyMMdd"));
    } else {
        lines << QStringLiteral("DTSTART:") + icsStamp(start)
              << QStringLiteral("DTEND:") + icsStamp(start.addSecs(3600));
    }
    if (kind >= 10 && kind < 20)
        lines << QStringLiteral("RRULE:FREQ=WEEKLY");
    if (kind >= 20 && kind < 25)
        lines << QStringLiteral("RRULE:FREQ=DAILY;COUNT=10");
    if (kind >= 25 && kind < 30) {
        lines << QStringLiteral("LOCATION:Somewhere %1").arg(i % 40) << QStringLiteral("GEO:52.5;13.4")
              << QStringLiteral("BEGIN:VALARM") << QStringLiteral("ACTION:DISPLAY")
              << QStringLiteral("DESCRIPTION:Reminder") << QStringLiteral("TRIGGER:-PT15M")
              << QStringLiteral("END:VALARM");
    }
    lines << QStringLiteral("END:VEVENT") << QStringLiteral("END:VCALENDAR");
    return (lines.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n")).toUtf8();
}

} // namespace seed
