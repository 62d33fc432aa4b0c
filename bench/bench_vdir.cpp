// System-calendar folder benchmark: 5,000 event files in 3 calendars (70 %
// single timed, 10 % all-day, 10 % weekly open-ended, 5 % daily COUNT=10,
// 5 % with alarms and GEO). Prints the cold parse and expansion of the sync
// window (31 days back, 93 ahead) and the warm query with no file changed,
// with the number of files parsed by each.   bench_vdir [events...]

#include "BenchSupport.h"

#include "platform/calendar/VdirEventStore.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <cstdio>
#include <random>

namespace
{
QString stamp(const QDateTime &t)
{
    return t.toUTC().toString(QStringLiteral("yyyyMMdd'T'HHmmss'Z'"));
}

QByteArray eventText(int i, const QDateTime &now, std::mt19937 &random)
{
    const int kind = i % 100;
    const QDateTime start = now.addDays(int(random() % 250) - 125).addSecs(int(random() % 40) * 900);
    QStringList lines{QStringLiteral("BEGIN:VCALENDAR"),        QStringLiteral("VERSION:2.0"),
                      QStringLiteral("PRODID:-//Bench//EN"),    QStringLiteral("BEGIN:VEVENT"),
                      QStringLiteral("UID:bench-%1").arg(i),    QStringLiteral("DTSTAMP:20260101T000000Z"),
                      QStringLiteral("SUMMARY:Event %1").arg(i)};
    if (kind < 10) {
        lines << QStringLiteral("DTSTART;VALUE=DATE:") + start.toString(QStringLiteral("yyyyMMdd"));
    } else {
        lines << QStringLiteral("DTSTART;TZID=Europe/Berlin:") +
                     start.toString(QStringLiteral("yyyyMMdd'T'HHmmss"))
              << QStringLiteral("DTEND;TZID=Europe/Berlin:") +
                     start.addSecs(3600).toString(QStringLiteral("yyyyMMdd'T'HHmmss"));
    }
    if (kind >= 10 && kind < 20)
        lines << QStringLiteral("RRULE:FREQ=WEEKLY");
    if (kind >= 20 && kind < 25)
        lines << QStringLiteral("RRULE:FREQ=DAILY;COUNT=10");
    if (kind >= 25 && kind < 30) {
        lines << QStringLiteral("LOCATION:Somewhere %1").arg(i) << QStringLiteral("GEO:52.5;13.4")
              << QStringLiteral("BEGIN:VALARM") << QStringLiteral("ACTION:DISPLAY")
              << QStringLiteral("DESCRIPTION:Reminder") << QStringLiteral("TRIGGER:-PT15M")
              << QStringLiteral("END:VALARM");
    }
    lines << QStringLiteral("LAST-MODIFIED:") + stamp(now) << QStringLiteral("END:VEVENT")
          << QStringLiteral("END:VCALENDAR");
    return (lines.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n")).toUtf8();
}
} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    qputenv("TZ", "Europe/Berlin");
    const QDateTime now(QDate(2026, 6, 15), QTime(10, 0));
    const QDateTime from = QDateTime(now.date().addDays(-31), QTime(0, 0));
    const QDateTime to = QDateTime(now.date().addDays(93), QTime(23, 59, 59));
    for (int count : bench::sizes(argc, argv, {5000})) {
        QTemporaryDir dir;
        const QString root = dir.path() + QStringLiteral("/calendars");
        const QStringList calendars{QStringLiteral("Home"), QStringLiteral("Work"), QStringLiteral("Family")};
        for (const QString &c : calendars)
            QDir().mkpath(root + QLatin1Char('/') + c);
        std::mt19937 random(7);
        for (int i = 0; i < count; ++i) {
            QFile file(QStringLiteral("%1/%2/event-%3.ics").arg(root, calendars[i % 3]).arg(i));
            if (!file.open(QIODevice::WriteOnly))
                return 1;
            file.write(eventText(i, now, random));
        }
        int events = 0;
        int coldParses = 0;
        const double cold = bench::medianMs(3, [&] {
            VdirEventStore store(root);
            store.refresh();
            events = int(store.events(from, to, calendars).size());
            coldParses = store.parseCount();
        });
        VdirEventStore store(root);
        store.refresh();
        store.events(from, to, calendars);
        const int parsesBefore = store.parseCount();
        const double warm = bench::medianMs(9, [&] {
            store.refresh();
            events = int(store.events(from, to, calendars).size());
        });
        const double warmRefresh = bench::medianMs(9, [&] { store.refresh(); });
        const double warmQuery =
            bench::medianMs(9, [&] { events = int(store.events(from, to, calendars).size()); });
        // What listing and stat-ing every file costs on this machine: the floor
        // of any rescan that notices a file changed in place.
        const double statFloor = bench::medianMs(9, [&] {
            QString error;
            for (const QString &c : calendars)
                VdirFileSystem::standard().listWithStats(root + QLatin1Char('/') + c, &error);
        });
        std::printf("%d event files, %d occurrences in the window\n", count, events);
        std::printf("  cold parse + expand: %8.1f ms (%d files parsed; budget 300 ms)\n", cold, coldParses);
        std::printf("  warm, nothing changed: %6.2f ms (%d files parsed; budget 10 ms)\n", warm,
                    store.parseCount() - parsesBefore);
        std::printf("    of which the rescan %6.2f ms and the query %6.2f ms\n", warmRefresh, warmQuery);
        std::printf("    listing and stat of every file alone: %6.2f ms\n", statFloor);
    }
    return 0;
}
