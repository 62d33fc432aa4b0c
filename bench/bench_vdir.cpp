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
// whole read, and how many times the zone was expanded (goal 1); the
// same files without their zone block (the system's zone) read first, and
// what the zone block adds to the whole read (goal 300 ms). Last the
// launch with one file of 50,000 events (3.9 MB; some programs export a
// whole calendar so): the longest step of the read and of the preparation
// of the window's events, and the query after them (goal 16 ms each); and
// the save of one of its events renamed, the file written (median of 5). Then
// Undo of "Delete This Task Only" on a daily series of 10,000 and 20,000
// EXDATE lines after another program added a line: the putting back of its
// file as Undo runs it on the window's thread (goal 100 ms), median of 3.
//   bench_vdir [events...] | bench_vdir --undo (the Undo rows alone)
//   | bench_vdir --rename (the rename row alone)

#include "BenchSupport.h"

#include "platform/calendar/EventFileChanges.h"
#include "platform/calendar/IcalZones.h"
#include "platform/calendar/VdirEventStore.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QThread>
#include <algorithm>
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

// How a launch reads a calendar folder: the read in steps of 8 ms, then the
// window's events prepared in steps, then the query; the longest step of
// each, by the wall clock.
struct SteppedLaunch {
    double longestRead = 0;
    double longestReadCpu = 0;
    double longestPrepare = 0;
    double longestPrepareCpu = 0;
    double query = 0;
    double whole = 0;
    int steps = 0;
    int occurrences = 0;
};

SteppedLaunch steppedLaunch(const QString &root, const QString &calendar, const QDateTime &from,
                            const QDateTime &to)
{
    SteppedLaunch out;
    VdirEventStore store(root);
    QElapsedTimer whole;
    whole.start();
    for (bool done = false; !done;) {
        QElapsedTimer step;
        step.start();
        const qint64 cpu = threadCpuNs();
        done = store.refreshInSteps(QDeadlineTimer(8));
        out.longestRead = std::max(out.longestRead, double(step.nsecsElapsed()) / 1e6);
        out.longestReadCpu = std::max(out.longestReadCpu, double(threadCpuNs() - cpu) / 1e6);
        ++out.steps;
        // The loop's other work between the steps.
        QThread::msleep(1);
    }
    for (bool done = false; !done;) {
        QElapsedTimer step;
        step.start();
        const qint64 cpu = threadCpuNs();
        done = store.prepareEvents(from, to, {calendar}, QDeadlineTimer(8));
        out.longestPrepare = std::max(out.longestPrepare, double(step.nsecsElapsed()) / 1e6);
        out.longestPrepareCpu = std::max(out.longestPrepareCpu, double(threadCpuNs() - cpu) / 1e6);
        ++out.steps;
        QThread::msleep(1);
    }
    QElapsedTimer query;
    query.start();
    out.occurrences = int(store.events(from, to, {calendar}).size());
    out.query = double(query.nsecsElapsed()) / 1e6;
    out.whole = double(whole.nsecsElapsed()) / 1e6;
    return out;
}

// The files of the zone row without their zone block (the system's zone).
double saoPauloWithoutZoneMs(const QByteArray &text)
{
    const qsizetype from = text.indexOf("BEGIN:VTIMEZONE");
    const qsizetype to = text.indexOf("END:VTIMEZONE", from);
    if (from < 0 || to < 0)
        return -1;
    QByteArray without = text;
    without.remove(from, to + qsizetype(qstrlen("END:VTIMEZONE\r\n")) - from);
    QTemporaryDir dir;
    const QString root = dir.path() + QStringLiteral("/calendars");
    QDir().mkpath(root + QStringLiteral("/Invitations"));
    for (int i = 0; i < 8; ++i) {
        QFile file(QStringLiteral("%1/Invitations/plain-%2.ics").arg(root).arg(i));
        if (!file.open(QIODevice::WriteOnly))
            return -1;
        QByteArray own = without;
        own.replace("UID:20170131152036", "UID:" + QByteArray::number(i) + "-20170131152036");
        file.write(own);
    }
    return steppedLaunch(root, QStringLiteral("Invitations"), QDateTime(QDate(2017, 4, 1), QTime(0, 0)),
                         QDateTime(QDate(2017, 6, 1), QTime(0, 0)))
        .whole;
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
    const double withoutZone = saoPauloWithoutZoneMs(text);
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
    std::printf("  without the zone block: %7.1f ms; the zone adds %7.1f ms (goal 300 ms) %s\n", withoutZone,
                wholeMs - withoutZone, wholeMs - withoutZone <= 300 ? "ok" : "MISSED");
}

// One file of many events as an export writes it: over ten years around
// now, every tenth in the window.
QByteArray exportText(int count, const QDateTime &now)
{
    QByteArray text = "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//Bench//Export//EN\r\n";
    text.reserve(qsizetype(count) * 80);
    for (int i = 0; i < count; ++i) {
        const QDateTime start = now.addDays(i % 10 == 0 ? (i / 10) % 120 - 30 : i % 3650 - 1825);
        text += "BEGIN:VEVENT\r\nUID:e" + QByteArray::number(i) + "\r\nDTSTART:" + stamp(start).toLatin1() +
                "\r\nSUMMARY:E" + QByteArray::number(i) + "\r\nEND:VEVENT\r\n";
    }
    text += "END:VCALENDAR\r\n";
    return text;
}

bool writeExport(const QString &root, const QByteArray &text)
{
    QDir().mkpath(root + QStringLiteral("/Export"));
    QFile file(root + QStringLiteral("/Export/export.ics"));
    if (!file.open(QIODevice::WriteOnly))
        return false;
    return file.write(text) == text.size();
}

// The row of one file of many events (see the top).
void largeFileRow(int count)
{
    QTemporaryDir dir;
    const QString root = dir.path() + QStringLiteral("/calendars");
    const QDateTime now(QDate(2026, 6, 15), QTime(10, 0));
    const QByteArray text = exportText(count, now);
    if (!writeExport(root, text))
        return;
    const QDateTime from = QDateTime(now.date().addDays(-31), QTime(0, 0));
    const QDateTime to = QDateTime(now.date().addDays(93), QTime(23, 59, 59));
    const SteppedLaunch launch = steppedLaunch(root, QStringLiteral("Export"), from, to);
    auto verdict = [](double ms) { return ms <= 16 ? "ok" : "MISSED"; };
    if (text.size() > 4 * 1024 * 1024)
        std::printf("one file of %d events: over the 4 MiB limit\n", count);
    std::printf("one file of %d events (%.1f MB), %d occurrences in the window\n", count,
                double(text.size()) / 1e6, launch.occurrences);
    std::printf("  longest read step:    %7.1f ms, CPU %7.1f ms (goal 16 ms) %s/%s\n", launch.longestRead,
                launch.longestReadCpu, verdict(launch.longestRead), verdict(launch.longestReadCpu));
    std::printf("  longest prepare step: %7.1f ms, CPU %7.1f ms (goal 16 ms) %s/%s\n", launch.longestPrepare,
                launch.longestPrepareCpu, verdict(launch.longestPrepare), verdict(launch.longestPrepareCpu));
    std::printf("  query after it:       %7.1f ms (goal 16 ms) %s\n", launch.query, verdict(launch.query));
    std::printf("  whole launch:         %7.1f ms in %d steps\n", launch.whole, launch.steps);
}

// The rename row (see the top).
void renameRow(int count)
{
    QTemporaryDir dir;
    const QString root = dir.path() + QStringLiteral("/calendars");
    const QDateTime now(QDate(2026, 6, 15), QTime(10, 0));
    if (!writeExport(root, exportText(count, now)))
        return;
    VdirEventStore store(root);
    store.refresh();
    const QDateTime day = now.date().startOfDay();
    const QList<Event> window = store.events(day.addDays(-31), day.addDays(93), {QStringLiteral("Export")});
    if (window.isEmpty())
        return;
    Event event = window[window.size() / 2];
    std::vector<double> runs;
    for (int run = 0; run < 5; ++run) {
        event.title = QStringLiteral("Renamed %1").arg(run);
        QString error;
        const double start = bench::clockMs();
        if (!store.save(event, RepeatSpan::ThisEvent, true, &error)) {
            std::printf("rename row: %s\n", qPrintable(error));
            return;
        }
        runs.push_back(bench::clockMs() - start);
    }
    std::printf("rename of one event in one file of %d events: %8.1f ms (median of 5, worst %.1f ms)\n",
                count, bench::median(runs), *std::max_element(runs.begin(), runs.end()));
}

// The Undo row (see the top).
void undoRow(int exdates)
{
    QTemporaryDir dir;
    const QString root = dir.path() + QStringLiteral("/calendars");
    QDir().mkpath(root + QStringLiteral("/Home"));
    const QString path = root + QStringLiteral("/Home/series.ics");
    const QDateTime now(QDate(2026, 6, 15), QTime(10, 0));
    // Daily since 1960, every day to 2014 cancelled.
    QByteArray text = "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//Bench//EN\r\nBEGIN:VEVENT\r\n"
                      "UID:series\r\nDTSTAMP:20260101T000000Z\r\nSUMMARY:Stand-up\r\n"
                      "DTSTART;TZID=Europe/Berlin:19600101T090000\r\nDURATION:PT15M\r\nRRULE:FREQ=DAILY\r\n";
    for (int i = 0; i < exdates; ++i)
        text += "EXDATE;TZID=Europe/Berlin:" +
                QDate(1960, 1, 1).addDays(i).toString(QStringLiteral("yyyyMMdd")).toLatin1() + "T090000\r\n";
    text += "END:VEVENT\r\nEND:VCALENDAR\r\n";
    std::vector<double> runs;
    for (int run = 0; run < 3; ++run) {
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly))
            return;
        file.write(text);
        file.close();
        VdirEventStore store(root);
        store.refresh();
        const QDateTime day = now.date().startOfDay();
        const QList<Event> today = store.events(day, day.addDays(1), {QStringLiteral("Home")});
        if (today.isEmpty())
            return;
        QString error;
        std::vector<EventFileChange> changes;
        {
            EventFileChanges listening;
            if (!store.remove(today.front(), RepeatSpan::ThisEvent, true, &error)) {
                std::printf("undo row: %s\n", qPrintable(error));
                return;
            }
            changes = listening.take();
        }
        // Another program cancels one more day.
        if (!file.open(QIODevice::ReadOnly))
            return;
        QByteArray theirs = file.readAll();
        file.close();
        theirs.replace("END:VEVENT", "EXDATE;TZID=Europe/Berlin:20260620T090000\r\nEND:VEVENT");
        if (!file.open(QIODevice::WriteOnly))
            return;
        file.write(theirs);
        file.close();
        QElapsedTimer undo;
        undo.start();
        if (!store.putFilesBack(changes, true, &error)) {
            std::printf("undo row: %s\n", qPrintable(error));
            return;
        }
        runs.push_back(double(undo.nsecsElapsed()) / 1e6);
    }
    const double ms = bench::median(runs);
    std::printf("Undo of one occurrence's delete over %d EXDATE lines, another program's line added since: "
                "%8.1f ms (goal 100 ms) %s\n",
                exdates, ms, ms <= 100 ? "ok" : "MISSED");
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
    if (argc > 1 && qstrcmp(argv[1], "--undo") == 0) {
        undoRow(10000);
        undoRow(20000);
        return 0;
    }
    if (argc > 1 && qstrcmp(argv[1], "--rename") == 0) {
        renameRow(50000);
        return 0;
    }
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
    largeFileRow(50000);
    renameRow(50000);
    undoRow(10000);
    undoRow(20000);
    return 0;
}
