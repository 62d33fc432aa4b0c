// A small hand-made zone block whose yearly rules ask for an onset on every
// day since 1601 (months, month days and weekdays; months and month days),
// 2 and 8 such rules, in a calendar file of a few events. Read in a fresh
// process each time, as a user meets it: qm-synccheck syncing the folder
// into a new store, and the app's calendar folder read with the window's
// events asked. Each row: the process's wall time and its peak memory,
// median of 3, beside the goals (1 s, 200 MB).
//   bench_zone_rules

#include "BenchSupport.h"

#include "platform/Clock.h"
#include "platform/calendar/VdirEventStore.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <cstdio>
#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>

extern char **environ;

namespace
{
const QDateTime benchNow(QDate(2026, 3, 11), QTime(10, 0));

QByteArray zoneFile(int rules)
{
    QByteArray days, months;
    for (int d = 1; d <= 31; ++d)
        days += (d > 1 ? "," : "") + QByteArray::number(d);
    for (int m = 1; m <= 12; ++m)
        months += (m > 1 ? "," : "") + QByteArray::number(m);
    QByteArray text = "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//Hand made//EN\r\n"
                      "BEGIN:VTIMEZONE\r\nTZID:Hand/Daily\r\n";
    for (int r = 0; r < rules; ++r) {
        const QByteArray kind = r % 2 ? "DAYLIGHT" : "STANDARD";
        const QByteArray hour = QByteArray::number(10 + r * 12 / rules).rightJustified(2, '0');
        const QByteArray rule = "RRULE:FREQ=YEARLY;BYMONTH=" + months + ";BYMONTHDAY=" + days +
                                (r % 4 < 2 ? ";BYDAY=MO,TU,WE,TH,FR,SA,SU" : "");
        text += "BEGIN:" + kind + "\r\nDTSTART:16010101T" + hour +
                "0000\r\nTZOFFSETFROM:" + (r % 2 ? "+0100" : "+0200") +
                "\r\nTZOFFSETTO:" + (r % 2 ? "+0200" : "+0100") + "\r\n" + rule + "\r\nEND:" + kind + "\r\n";
    }
    text += "END:VTIMEZONE\r\n";
    for (int i = 0; i < 5; ++i)
        text += "BEGIN:VEVENT\r\nUID:hand-" + QByteArray::number(i) +
                "\r\nDTSTAMP:20260301T000000Z\r\nSUMMARY:Meeting " + QByteArray::number(i) +
                "\r\nDTSTART;TZID=Hand/Daily:202603" + QByteArray::number(12 + i) +
                "T090000\r\nDURATION:PT1H\r\nEND:VEVENT\r\n";
    text += "END:VCALENDAR\r\n";
    return text;
}

struct Figures {
    double ms = 0;
    double peakMb = 0;
    int status = 0;
};

// A fresh process: its wall time and its peak resident memory.
Figures runChild(const QStringList &arguments)
{
    std::vector<QByteArray> bytes;
    for (const QString &a : arguments)
        bytes.push_back(QFile::encodeName(a));
    std::vector<char *> argv;
    for (QByteArray &b : bytes)
        argv.push_back(b.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    QElapsedTimer timer;
    timer.start();
    pid_t pid = 0;
    Figures out;
    if (posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ) != 0) {
        posix_spawn_file_actions_destroy(&actions);
        out.status = -1;
        return out;
    }
    posix_spawn_file_actions_destroy(&actions);
    int status = 0;
    rusage usage{};
    wait4(pid, &status, 0, &usage);
    out.ms = double(timer.nsecsElapsed()) / 1e6;
    out.peakMb = double(usage.ru_maxrss) / 1024.0;
    out.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return out;
}

void row(const char *what, int rules, const QStringList &arguments)
{
    std::vector<double> ms, mb;
    int status = 0;
    for (int run = 0; run < 3; ++run) {
        const Figures f = runChild(arguments);
        ms.push_back(f.ms);
        mb.push_back(f.peakMb);
        status = status ? status : f.status;
    }
    const double m = bench::median(ms);
    const double peak = bench::median(mb);
    std::printf("  %d rules, %-34s %8.1f ms %-6s peak %7.1f MB %-6s (goals 1000 ms, 200 MB)%s\n", rules, what,
                m, bench::verdict(m, 1000), peak, bench::verdict(peak, 200), status ? "  FAILED" : "");
    std::fflush(stdout);
}
} // namespace

int main(int argc, char **argv)
{
    if (argc > 2 && qstrcmp(argv[1], "--read") == 0) {
        // The app's road: the folder read, the window's events asked.
        QCoreApplication app(argc, argv);
        Clock::setFixed(benchNow);
        VdirEventStore store(QString::fromLocal8Bit(argv[2]));
        store.refresh();
        const QList<Event> events =
            store.events(QDateTime(benchNow.date().addDays(-31), QTime(0, 0)),
                         QDateTime(benchNow.date().addDays(93), QTime(23, 59, 59)), {QStringLiteral("Hand")});
        std::printf("%lld events\n", (long long)events.size());
        return events.size() == 5 ? 0 : 1;
    }
    QCoreApplication app(argc, argv);
    const QString synccheck = QCoreApplication::applicationDirPath() + QStringLiteral("/qm-synccheck");
    std::printf("\nA hand-made zone block of rules asking for an onset every day, read in a fresh process\n");
    for (const int rules : {2, 8}) {
        QTemporaryDir dir;
        const QString root = dir.path() + QStringLiteral("/calendars");
        QDir().mkpath(root + QStringLiteral("/Hand"));
        QFile file(root + QStringLiteral("/Hand/zone.ics"));
        const QByteArray text = zoneFile(rules);
        if (!file.open(QIODevice::WriteOnly) || file.write(text) != text.size())
            return 1;
        file.close();
        std::printf("  a zone block of %lld bytes\n", (long long)text.size());
        row("qm-synccheck sync", rules,
            {synccheck, QStringLiteral("sync"), QStringLiteral("--vdir"), root, QStringLiteral("--store"),
             dir.path() + QStringLiteral("/store.sqlite"), QStringLiteral("--now"),
             benchNow.toString(Qt::ISODate)});
        row("the app's read of the folder", rules,
            {QCoreApplication::applicationFilePath(), QStringLiteral("--read"), root});
    }
    return 0;
}
