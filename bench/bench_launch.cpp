// Launch benchmark at 1k, 10k and 100k tasks: each run starts a fresh
// `quillmate` process (offscreen, its own data, settings, cache and runtime
// folders, the generated store copied in as the user's store) and times it
// from the spawn to the complete home dashboard: its Overdue and Week
// columns filled, what the launch posted run and its last paint done, which
// the app reports on its standard output before it ends
// (QUILLMATE_EXIT_AFTER_FIRST_PAINT=dashboard, see
// src/shell/app/LaunchProbe.h) together with its peak memory at that moment;
// the main window's and the dashboard's first paints are beside it.
// The table gives the median and the worst of the runs (10, or
// QM_BENCH_RUNS), wall-clock milliseconds, and the CPU time of the process
// (until it ended, 250 ms of quiet after the last paint), then where the
// launch time went: the steps the app marks on the way (LaunchProbe::mark),
// each as the median time from the step before.
//
// Then, when xvfb-run is there, the launch at 100k tasks on an X display
// (Xvfb, with openbox when installed): to the complete dashboard, and the
// peak memory once the launch's background reads (the search texts, the
// search rows' check, the calendar's pass) are over, each with its median
// and worst beside the goals (800 ms, 150 MB) and the machine's load
// (bench_launch --on-display under xvfb-run runs this part alone). With
// 1000000 among the sizes, last a million tasks on an X display: from the
// store read to the main window's first paint and to the dashboard's,
// beside the same at 100k (QM_BENCH_STORES=folder keeps the seeded stores
// for later runs; a million tasks take minutes to seed).
//
//   bench_launch [tasks...]     (default: 1000 10000 100000)

#include "BenchSupport.h"
#include "SeedStore.h"
#include "SeenFigures.h"

#include "notes_search/SearchIndex.h"
#include "store/StoreHooks.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QSettings>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QThread>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <map>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <utility>
#include <vector>

namespace
{
using Clock = std::chrono::steady_clock;

struct Launch {
    // To the dashboard's first paint, to the window's, to the complete
    // dashboard (the end of its last paint); with the probe's "settled",
    // to the end of the launch's background reads and the peak then.
    double paintedMs = 0, windowMs = 0, completeMs = 0, cpuMs = 0, peakMb = 0;
    double settledMs = 0, settledPeakMb = 0;
    // The store read (its open and load over).
    double storeReadMs = 0;
    // The app's marked steps, in order.
    struct Step {
        QByteArray name;
        double ms;            // since the spawn
        double peakMb, nowMb; // the process's peak and resident memory then
    };
    std::vector<Step> steps;
};

// What each marked step ends, for the table.
const char *stepTitle(const QByteArray &step)
{
    static const std::pair<const char *, const char *> titles[] = {
        {"main", "process start to main()"},
        {"app ready", "Qt, fonts, styles, wiring"},
        {"store open", "store open + load"},
        {"main window", "main window, sidebar, badges"},
        {"launched", "rest of launch (sync, dock badge)"},
        {"paint event", "event loop to the first paint"},
        {"first paint", "the window's first paint itself"},
        {"dashboard shown", "to the dashboard shown (0.3 s delay)"},
        {"dashboard paint event", "to the dashboard's first paint"},
        {"dashboard first painted", "the dashboard's first paint itself"},
        {"dashboard complete", "columns filled, last paint done"},
    };
    for (const auto &[key, title] : titles)
        if (step == key)
            return title;
    return step.constData();
}

// What the user's calendar folder holds at the launch.
enum class Calendar { None, Plain, Runaways, LongLine };

// One chosen calendar "Work" of 50 event files: ordinary events, or series
// repeating every second a billion times or every minute without end in
// named zones (with and without daylight saving); or the ordinary events
// and, beside them, a calendar not chosen whose one event has a SUMMARY
// line of 3 MB.
void writeCalendar(const QString &root, Calendar kind)
{
    if (kind == Calendar::None)
        return;
    const QString folder = root + QStringLiteral("/data/calendars/work");
    QDir().mkpath(folder);
    auto put = [](const QString &path, const QByteArray &bytes) {
        QFile f(path);
        if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size())
            qFatal("cannot write %s", qPrintable(path));
    };
    put(folder + QStringLiteral("/displayname"), "Work");
    QSettings defaults(root + QStringLiteral("/config/Quillmate/Quillmate.conf"), QSettings::IniFormat);
    defaults.setValue(QStringLiteral("savedChooseCalendars"), QStringLiteral("Work"));
    defaults.sync();
    const QDateTime now = QDateTime::currentDateTime();
    if (kind == Calendar::LongLine) {
        const QString home = root + QStringLiteral("/data/calendars/home");
        QDir().mkpath(home);
        put(home + QStringLiteral("/displayname"), "Home");
        put(home + QStringLiteral("/long.ics"),
            "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//Bench//EN\r\nBEGIN:VEVENT\r\nUID:bench-long\r\n"
            "DTSTAMP:20260101T000000Z\r\nSUMMARY:" +
                QByteArray(3 * 1024 * 1024, 'x') +
                "\r\nDTSTART:" + now.toUTC().toString(QStringLiteral("yyyyMMdd'T'HHmmss'Z'")).toLatin1() +
                "\r\nDURATION:PT1H\r\nEND:VEVENT\r\nEND:VCALENDAR\r\n");
    }
    for (int i = 0; i < 50; ++i) {
        const QByteArray zone = i % 2 ? "Asia/Tokyo" : "Europe/Berlin";
        const QByteArray start =
            now.addDays(-10 - i).toString(QStringLiteral("yyyyMMdd'T'HHmmss")).toLatin1();
        QByteArray rule;
        if (kind == Calendar::Runaways)
            rule = i % 4 < 2 ? "RRULE:FREQ=SECONDLY;COUNT=1000000000\r\n" : "RRULE:FREQ=MINUTELY\r\n";
        put(folder + QStringLiteral("/event-%1.ics").arg(i),
            "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//Bench//EN\r\nBEGIN:VEVENT\r\nUID:bench-" +
                QByteArray::number(i) + "\r\nDTSTAMP:20260101T000000Z\r\nSUMMARY:Event " +
                QByteArray::number(i) + "\r\nDTSTART;TZID=" + zone + ":" + start + "\r\nDURATION:PT1S\r\n" +
                rule + "END:VEVENT\r\nEND:VCALENDAR\r\n");
    }
}

// How the app is run: offscreen until its dashboard is complete, or on the
// X display of the environment (DISPLAY) until its background reads are over
// or until its dashboard is complete.
enum class Screen { Offscreen, Display, DisplayUntilDashboard };

Launch launchOnce(const QByteArray &app, const QString &seeded, const QString &root,
                  Calendar calendar = Calendar::None, Screen screen = Screen::Offscreen)
{
    QDir(root).removeRecursively();
    for (const char *sub : {"/data/Quillmate", "/config", "/cache", "/runtime"})
        QDir().mkpath(root + QLatin1String(sub));
    writeCalendar(root, calendar);
    ::chmod(QFile::encodeName(root + QStringLiteral("/runtime")).constData(), 0700);
    if (!QFile::copy(seeded, root + QStringLiteral("/data/Quillmate/Model0.sqlite")))
        qFatal("cannot copy the seeded store");

    QList<QByteArray> env;
    for (char **e = environ; *e; ++e) {
        const QByteArray entry(*e);
        if (!entry.startsWith("XDG_") && !entry.startsWith("QT_QPA_PLATFORM=") &&
            !entry.startsWith("QUILLMATE_"))
            env << entry;
    }
    const QByteArray r = QFile::encodeName(root);
    const bool display = screen != Screen::Offscreen;
    env << (display ? "QT_QPA_PLATFORM=xcb" : "QT_QPA_PLATFORM=offscreen")
        << (screen == Screen::Display ? "QUILLMATE_EXIT_AFTER_FIRST_PAINT=settled"
                                      : "QUILLMATE_EXIT_AFTER_FIRST_PAINT=dashboard")
        << "XDG_DATA_HOME=" + r + "/data"
        << "XDG_CONFIG_HOME=" + r + "/config"
        << "XDG_CACHE_HOME=" + r + "/cache"
        << "XDG_RUNTIME_DIR=" + r + "/runtime";
    std::vector<char *> envp;
    for (QByteArray &e : env)
        envp.push_back(e.data());
    envp.push_back(nullptr);

    int out[2];
    if (pipe(out) != 0)
        qFatal("pipe");
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
    posix_spawn_file_actions_addclose(&actions, out[0]);
    char *argv[] = {const_cast<char *>(app.constData()), nullptr};
    pid_t pid = 0;
    const auto t0 = Clock::now();
    const auto t0Ns = std::chrono::duration_cast<std::chrono::nanoseconds>(t0.time_since_epoch()).count();
    if (posix_spawn(&pid, app.constData(), &actions, nullptr, argv, envp.data()) != 0)
        qFatal("cannot start %s", app.constData());
    close(out[1]);
    QByteArray text;
    char buffer[256];
    for (ssize_t n; (n = read(out[0], buffer, sizeof buffer)) > 0;)
        text.append(buffer, n);
    close(out[0]);
    int status = 0;
    struct rusage usage {
    };
    wait4(pid, &status, 0, &usage);
    posix_spawn_file_actions_destroy(&actions);
    const qsizetype at = text.indexOf("painted ");
    if (at < 0 || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
        qFatal("the app did not report its first paint (%d): %s", status, text.constData());
    Launch l;
    l.cpuMs = (usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) * 1000.0 +
              (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1000.0;
    // "mark <ns> <peak KiB> <resident KiB> <step>": the app's steady clock is
    // this one (CLOCK_MONOTONIC).
    for (const QByteArray &line : text.split('\n')) {
        const QList<QByteArray> f = line.split(' ');
        if (f.size() < 5 || f[0] != "mark")
            continue;
        l.steps.push_back({line.mid(f[0].size() + f[1].size() + f[2].size() + f[3].size() + 4),
                           (f[1].toLongLong() - t0Ns) / 1e6, f[2].toDouble() / 1024.0,
                           f[3].toDouble() / 1024.0});
        const Launch::Step &step = l.steps.back();
        if (step.name == "first paint")
            l.windowMs = step.ms;
        else if (step.name == "store open")
            l.storeReadMs = step.ms;
        else if (step.name == "dashboard first painted")
            l.paintedMs = step.ms;
        else if (step.name == "dashboard complete")
            l.completeMs = step.ms, l.peakMb = step.peakMb;
        else if (step.name.startsWith("background reads"))
            l.settledMs = step.ms, l.settledPeakMb = step.peakMb;
    }
    if (!l.completeMs)
        qFatal("the app did not report its complete dashboard: %s", text.constData());
    return l;
}

std::pair<double, double> medianAndWorst(const std::vector<Launch> &runs, double Launch::*field)
{
    std::vector<double> v;
    for (const Launch &l : runs)
        v.push_back(l.*field);
    return {bench::median(v), *std::max_element(v.begin(), v.end())};
}

// Where the time and the memory went: each marked step's median time from
// the one before, and the peak and resident memory at its end.
void printSteps(const std::vector<Launch> &launches)
{
    if (launches.front().steps.empty())
        return;
    std::printf("  where the launch goes (medians)      ms from the step before, then peak / resident MB\n");
    const auto &first = launches.front().steps;
    for (size_t k = 0; k < first.size(); ++k) {
        std::vector<double> spans, peaks, residents;
        for (const Launch &l : launches) {
            if (k >= l.steps.size() || l.steps[k].name != first[k].name)
                continue;
            spans.push_back(l.steps[k].ms - (k ? l.steps[k - 1].ms : 0.0));
            peaks.push_back(l.steps[k].peakMb);
            residents.push_back(l.steps[k].nowMb);
        }
        std::printf("    %-36s %10.1f ms %8.1f %8.1f MB\n", stepTitle(first[k].name), bench::median(spans),
                    bench::median(peaks), bench::median(residents));
    }
}
} // namespace

// openbox on the display while a display run lasts, when it is installed.
class WindowManager
{
public:
    WindowManager()
    {
        const QString openbox = QStandardPaths::findExecutable(QStringLiteral("openbox"));
        if (openbox.isEmpty())
            return;
        m_process.start(openbox, {});
        m_process.waitForStarted();
        QThread::msleep(500); // it takes the screen over
    }
    ~WindowManager()
    {
        if (m_process.state() == QProcess::NotRunning)
            return;
        m_process.terminate();
        m_process.waitForFinished(2000);
    }
    WindowManager(const WindowManager &) = delete;
    WindowManager &operator=(const WindowManager &) = delete;
    // What the heading says of it.
    const char *label() const
    {
        return m_process.state() == QProcess::NotRunning ? ", no window manager" : " + openbox";
    }

private:
    QProcess m_process;
};

// The launch at 100k tasks on an X display, as its users see it: run under
// xvfb-run (bench_launch --on-display) with openbox as the window manager
// when there is one. The complete dashboard and the peak once the launch's
// background reads (the search texts, the calendar's pass) are over, each
// beside its goal.
int onDisplay(const QByteArray &quillmate, const QString &dir, int runs)
{
    const WindowManager manager;
    const int n = 100000;
    const QString seeded = dir + QStringLiteral("/seed-%1.sqlite").arg(n);
    if (!QFileInfo::exists(seeded))
        seed::generate(seeded, n);
    std::vector<Launch> launches;
    for (int i = 0; i < runs; ++i)
        launches.push_back(
            launchOnce(quillmate, seeded, dir + QStringLiteral("/run"), Calendar::None, Screen::Display));
    std::printf("\n%d tasks on an X display (Xvfb%s; median and worst of %d launches, load %.1f)\n", n,
                manager.label(), runs, bench::loadAverage());
    // A figure's median and worst, each beside its goal when it has one.
    const auto row = [&](const char *what, double Launch::*field, const char *unit, double goal) {
        const auto [median, worst] = medianAndWorst(launches, field);
        if (goal > 0)
            std::printf("  %-40s median %8.1f %s %-6s worst %8.1f %s %-6s goal <= %g %s\n", what, median, unit,
                        bench::verdict(median, goal), worst, unit, bench::verdict(worst, goal), goal, unit);
        else
            std::printf("  %-40s median %8.1f %s        worst %8.1f %s\n", what, median, unit, worst, unit);
    };
    row("launch to main window painted", &Launch::windowMs, "ms", 0);
    row("launch to complete dashboard", &Launch::completeMs, "ms", 800);
    row("peak memory, complete dashboard", &Launch::peakMb, "MB", 0);
    row("launch to its background reads over", &Launch::settledMs, "ms", 0);
    row("peak memory, background reads over", &Launch::settledPeakMb, "MB", 150);
    printSteps(launches);
    std::fflush(stdout);
    return 0;
}

// A store of a million tasks on an X display (bench_launch 1000000 runs
// it under xvfb-run, bench_launch --million-on-display alone): once the
// store is read, the main window's first paint and the dashboard's, each
// beside the same at 100k tasks, as a store ten times larger may take
// longer to read but should not keep the window blank once it is. Seeding a
// million tasks takes minutes: with QM_BENCH_STORES the store is kept for
// later runs.
int millionOnDisplay(const QByteArray &quillmate, const QString &dir, int runs)
{
    const WindowManager manager;
    std::map<int, std::vector<Launch>> bySize;
    for (int n : {100000, 1000000}) {
        const QString seeded = dir + QStringLiteral("/seed-%1.sqlite").arg(n);
        if (!QFileInfo::exists(seeded))
            seed::generate(seeded, n);
        for (int i = 0; i < runs; ++i)
            bySize[n].push_back(launchOnce(quillmate, seeded, dir + QStringLiteral("/run"), Calendar::None,
                                           Screen::DisplayUntilDashboard));
        QFile::remove(seeded);
    }
    double load[3] = {0, 0, 0};
    getloadavg(load, 3);
    std::printf("\nA million tasks on an X display (Xvfb%s; median and worst of %d launches; load %.2f)\n",
                manager.label(), runs, load[0]);
    std::printf("  %-44s %21s %21s\n", "", "100,000 tasks", "1,000,000 tasks");
    const auto row = [&](const char *what, const std::function<double(const Launch &)> &figure,
                         double goalOver100k) {
        double median[2], worst[2];
        int k = 0;
        for (int n : {100000, 1000000}) {
            std::vector<double> v;
            for (const Launch &l : bySize[n])
                v.push_back(figure(l));
            median[k] = bench::median(v);
            worst[k++] = *std::max_element(v.begin(), v.end());
        }
        std::printf("  %-44s %10.1f %10.1f %10.1f %10.1f ms", what, median[0], worst[0], median[1], worst[1]);
        if (goalOver100k >= 0)
            std::printf("   goal within %.0f ms of 100k: %s", goalOver100k,
                        bench::verdict(median[1] - median[0], goalOver100k));
        std::printf("\n");
    };
    row(
        "launch to the store read", [](const Launch &l) { return l.storeReadMs; }, -1);
    row(
        "store read to main window painted", [](const Launch &l) { return l.windowMs - l.storeReadMs; }, 100);
    row(
        "store read to dashboard's first paint", [](const Launch &l) { return l.paintedMs - l.storeReadMs; },
        -1);
    row(
        "store read to complete dashboard", [](const Launch &l) { return l.completeMs - l.storeReadMs; }, -1);
    std::fflush(stdout);
    return 0;
}

int main(int argc, char **argv)
{
    QTemporaryDir dir;
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(dir.path() + QStringLiteral("/seed-config")));
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("Quillmate"));
    StoreHooks::addSearchIndex = &SearchIndex::addIndexWithObject;
    StoreHooks::deleteSearchIndex = &SearchIndex::deleteIndexWithObjects;
    if (argc > 1 && std::strcmp(argv[1], "--million-on-display") == 0) {
        const int runs = qEnvironmentVariableIntValue("QM_BENCH_RUNS") > 0
                             ? qEnvironmentVariableIntValue("QM_BENCH_RUNS")
                             : 5;
        return millionOnDisplay(
            QFile::encodeName(QCoreApplication::applicationDirPath() + QStringLiteral("/quillmate")),
            dir.path(), runs);
    }
    if (argc > 1 && std::strcmp(argv[1], "--on-display") == 0) {
        const int runs = qEnvironmentVariableIntValue("QM_BENCH_RUNS") > 0
                             ? qEnvironmentVariableIntValue("QM_BENCH_RUNS")
                             : 10;
        return onDisplay(
            QFile::encodeName(QCoreApplication::applicationDirPath() + QStringLiteral("/quillmate")),
            dir.path(), runs);
    }
    const QByteArray quillmate =
        QFile::encodeName(QCoreApplication::applicationDirPath() + QStringLiteral("/quillmate"));
    if (!QFileInfo(QString::fromLocal8Bit(quillmate)).isExecutable())
        qFatal("no app at %s", quillmate.constData());
    const int runs = qEnvironmentVariableIntValue("QM_BENCH_RUNS") > 0
                         ? qEnvironmentVariableIntValue("QM_BENCH_RUNS")
                         : 10;
    struct Row {
        int tasks;
        double painted, peak;
    };
    std::vector<Row> summary;
    for (int n : bench::sizes(argc, argv, {1000, 10000, 100000})) {
        const QString seeded = dir.path() + QStringLiteral("/seed-%1.sqlite").arg(n);
        seed::generate(seeded, n);
        std::vector<Launch> launches;
        for (int i = 0; i < runs; ++i)
            launches.push_back(launchOnce(quillmate, seeded, dir.path() + QStringLiteral("/run")));
        std::printf("\n%d tasks, fresh app process (median and worst of %d launches)\n", n, runs);
        const auto line = [&](const char *what, const char *unit, double Launch::*field) {
            const auto [median, worst] = medianAndWorst(launches, field);
            std::printf("  %-34s %10.1f %10.1f %s\n", what, median, worst, unit);
            return median;
        };
        line("launch to main window painted", "ms", &Launch::windowMs);
        line("launch to dashboard's first paint", "ms", &Launch::paintedMs);
        const double painted = line("launch to complete dashboard", "ms", &Launch::completeMs);
        line("CPU time (user + system)", "ms", &Launch::cpuMs);
        const double peak = line("peak memory, complete dashboard", "MB", &Launch::peakMb);
        printSteps(launches);
        summary.push_back({n, painted, peak});
        std::fflush(stdout);
    }
    std::printf("\nSummary (medians)\n  %8s %30s %22s\n", "tasks", "complete dashboard ms (<= 800)",
                "peak MB (<= 150)");
    for (const Row &r : summary)
        std::printf("  %8d %23.1f %-6s %15.1f %-6s\n", r.tasks, r.painted, bench::verdict(r.painted, 800),
                    r.peak, bench::verdict(r.peak, 150));

    // No calendar file holds the launch: 50 runaway series in the chosen
    // calendar cost the main window no more than 50 ordinary events.
    const int tasks = 1000;
    const QString seeded = dir.path() + QStringLiteral("/seed-%1.sqlite").arg(tasks);
    if (!QFileInfo::exists(seeded))
        seed::generate(seeded, tasks);
    std::printf("\n%d tasks and a chosen calendar of 50 files (median and worst of %d launches)\n", tasks,
                runs);
    std::printf("  %-34s %21s %21s\n", "", "main window painted", "complete dashboard");
    double plainWindow = 0, plainPainted = 0;
    const std::pair<const char *, Calendar> kinds[] = {
        {"no calendar", Calendar::None},
        {"50 ordinary events", Calendar::Plain},
        {"50 runaway series, named zones", Calendar::Runaways},
        {"and a 3 MB SUMMARY line, not chosen", Calendar::LongLine}};
    for (const auto &[what, kind] : kinds) {
        std::vector<Launch> launches;
        for (int i = 0; i < runs; ++i)
            launches.push_back(launchOnce(quillmate, seeded, dir.path() + QStringLiteral("/run"), kind));
        const auto [window, windowWorst] = medianAndWorst(launches, &Launch::windowMs);
        const auto [painted, paintedWorst] = medianAndWorst(launches, &Launch::completeMs);
        std::printf("  %-34s %10.1f %10.1f %10.1f %10.1f ms", what, window, windowWorst, painted,
                    paintedWorst);
        if (kind == Calendar::Plain) {
            plainWindow = window;
            plainPainted = painted;
        }
        if (kind == Calendar::Runaways)
            std::printf("   %s (within 100 ms of ordinary events)",
                        bench::verdict(window - plainWindow, 100));
        if (kind == Calendar::LongLine)
            std::printf("   %s %s (both within 100 ms of ordinary events)",
                        bench::verdict(window - plainWindow, 100),
                        bench::verdict(painted - plainPainted, 100));
        std::printf("\n");
        std::fflush(stdout);
    }

    // On an X display, when one can be started.
    const QString xvfbRun = QStandardPaths::findExecutable(QStringLiteral("xvfb-run"));
    if (xvfbRun.isEmpty()) {
        std::printf("\nno xvfb-run: the launch on an X display is not measured\n");
        return 0;
    }
    std::fflush(stdout);
    QProcess onX;
    onX.setProcessChannelMode(QProcess::ForwardedChannels);
    onX.start(xvfbRun, {QStringLiteral("-a"), QStringLiteral("-s"), QStringLiteral("-screen 0 1400x900x24"),
                        QCoreApplication::applicationFilePath(), QStringLiteral("--on-display")});
    if (!onX.waitForFinished(-1) || onX.exitCode() != 0)
        std::printf("the launch on an X display failed\n");
    // A million tasks on a display, when they are asked for.
    const std::vector<int> asked = bench::sizes(argc, argv, {});
    if (std::find(asked.begin(), asked.end(), 1000000) != asked.end()) {
        std::fflush(stdout);
        QProcess million;
        million.setProcessChannelMode(QProcess::ForwardedChannels);
        million.start(xvfbRun,
                      {QStringLiteral("-a"), QStringLiteral("-s"), QStringLiteral("-screen 0 1400x900x24"),
                       QCoreApplication::applicationFilePath(), QStringLiteral("--million-on-display")});
        if (!million.waitForFinished(-1) || million.exitCode() != 0)
            std::printf("the launch of a million tasks on an X display failed\n");
    }
    return 0;
}
