// System-calendar folder benchmark: 5,000 event files in 3 calendars (70 %
// single timed, 10 % all-day, 10 % weekly open-ended, 5 % daily COUNT=10,
// 5 % with alarms and GEO). Prints the cold parse and expansion of the sync
// window (31 days back, 93 ahead) and the warm query with no file changed,
// with the number of files parsed by each. Then the row of a zone of many
// observances: 8 invitations from Horde, each holding the VTIMEZONE of
// America/Sao_Paulo with its 66 observances (which libical expands in
// seconds), read in steps of 8 ms as the app reads changed files: the
// longest step on the reading thread (goal 100 ms, by the wall clock and by
// the thread's CPU time), the query of their occurrences after it, the
// whole read, and how many times the zone was expanded (goal 1).
//   bench_vdir [events...]

#include "BenchSupport.h"

#include "platform/calendar/IcalZones.h"
#include "platform/calendar/VdirEventStore.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QThread>
#include <cstdio>
#include <ctime>
#include <random>

namespace
{
QString stamp(const QDateTime &t)
{
    return t.toUTC().toString(QStringLiteral("yyyyMMdd'T'HHmmss'Z'"));
}

qint64 threadCpuNs()
{
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return qint64(t.tv_sec) * 1'000'000'000 + t.tv_nsec;
}

// The zone row (see the top).
void saoPauloRow()
{
    QFile fixture(QStringLiteral(QM_SAO_PAULO_ICS));
    if (!fixture.open(QIODevice::ReadOnly)) {
        std::printf("sao-paulo zone: the fixture is missing\n");
        return;
    }
    const QByteArray text = fixture.readAll();
    QTemporaryDir dir;
    const QString root = dir.path() + QStringLiteral("/calendars");
    QDir().mkpath(root + QStringLiteral("/Invitations"));
    constexpr int Files = 8;
    for (int i = 0; i < Files; ++i) {
        QFile file(QStringLiteral("%1/Invitations/invitation-%2.ics").arg(root).arg(i));
        if (!file.open(QIODevice::WriteOnly))
            return;
        QByteArray own = text;
        own.replace("UID:20170131152036", "UID:" + QByteArray::number(i) + "-20170131152036");
        file.write(own);
    }
    const int expansionsBefore = IcalZones::expansions();
    VdirEventStore store(root);
    QElapsedTimer whole;
    whole.start();
    double longest = 0;
    double longestCpu = 0;
    int steps = 0;
    for (bool done = false; !done;) {
        QElapsedTimer step;
        step.start();
        const qint64 cpu = threadCpuNs();
        done = store.refreshInSteps(QDeadlineTimer(8));
        longest = std::max(longest, double(step.nsecsElapsed()) / 1e6);
        longestCpu = std::max(longestCpu, double(threadCpuNs() - cpu) / 1e6);
        ++steps;
        // The loop's other work between the steps.
        QThread::msleep(1);
    }
    QElapsedTimer query;
    query.start();
    const qint64 queryCpu = threadCpuNs();
    const int occurrences =
        int(store
                .events(QDateTime(QDate(2017, 4, 1), QTime(0, 0)), QDateTime(QDate(2017, 6, 1), QTime(0, 0)),
                        {QStringLiteral("Invitations")})
                .size());
    const double queryMs = double(query.nsecsElapsed()) / 1e6;
    const double queryCpuMs = double(threadCpuNs() - queryCpu) / 1e6;
    const double wholeMs = double(whole.nsecsElapsed()) / 1e6;
    const int expansions = IcalZones::expansions() - expansionsBefore;
    auto verdict = [](double ms) { return ms <= 100 ? "ok" : "MISSED"; };
    std::printf("sao-paulo zone: %d files, %d occurrences, zone expanded %d time(s) (goal 1) %s\n", Files,
                occurrences, expansions, expansions == 1 ? "ok" : "MISSED");
    std::printf("  longest read step: %7.1f ms, CPU %7.1f ms (goal 100 ms) %s/%s, %d steps\n", longest,
                longestCpu, verdict(longest), verdict(longestCpu), steps);
    std::printf("  query after it:    %7.1f ms, CPU %7.1f ms (goal 100 ms) %s/%s\n", queryMs, queryCpuMs,
                verdict(queryMs), verdict(queryCpuMs));
    std::printf("  whole read:        %7.1f ms (the zone expanded on the reading thread)\n", wholeMs);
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
    saoPauloRow();
    return 0;
}
