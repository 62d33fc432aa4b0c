// Calendar sync benchmark: 5,000 events in 3 calendars (70 % single timed,
// 10 % all-day, 10 % weekly open-ended, 5 % daily COUNT=10, 5 % with alarms
// and GEO), window 31 days back and 93 ahead, N = 3, over a generated store of
// 100,000 tasks (SeedStore.h; 0 starts from an empty store). The saves do the
// app's upkeep: the search rows in the same transaction, then the badge and
// the sidebar's counts. Prints a CSV row per case: (0) first, in a process of
// its own on a copy of the seeded store, the app launched as a user launches
// it with the calendars chosen: its launch's first pass in steps (every
// event's task made), with nothing looked up or indexed before it: in a
// first row the longest event until the main window's first frame (that
// frame's included), then the longest step of the pass, in a third row the
// longest event of the loop while the calendars were read and the pass ran
// from the first frame on (a key is typed into a window shown), in a fourth
// the longest event after the pass until the loop is quiet (the screens'
// reloads it left, Home's among them), five such launches with the first,
// third and fourth rows' median and worst (QM_BENCH_FIRST_RUNS=N: N); (a) the cold first
// sync into an empty store, (b) a warm activation with nothing changed, (c)
// after 1 % of the files changed; each with the files parsed and written,
// store rows written and SQL statements run (f); then the writes from the task
// side: (d) 100 single tasks saved one by one (the row gives the time per
// save), (e) one "Save All Future Tasks" on an occurrence of a weekly series,
// each followed by the store's save; then a series repeating every second
// (COUNT=10^9, the 100,000-step expansion cap) added to one calendar: (g) the
// pass that reads it. Rows h to k run the activation's pass as the app does,
// in steps on the event loop: nothing changed, 1 % changed, the runaway series
// changed, and a cold pass (the tasks the calendars made gone); (l) 50 more
// runaway series, in named zones; (m) 1 % changed with the home dashboard
// shown; (n) "Save All Future Tasks" given from a task's panel with Home
// shown, its longest event beside a user's save's goal (50 ms), five times
// on five series, with their median and worst. The stepped rows run as the
// app runs: the app's wiring (AppWiring) installed as its main() does, the
// app launched with its main window up and the Not Done list shown (m:
// Home), every save's upkeep that of the app's widgets. longestStretchMs is
// the longest single stretch the event loop was held: for the rows h to l
// the longest one event (a step of the pass, the save at its end and what
// the save runs) took, timed from the delivery of each event of the loop
// (longestStretchCpuMs the longest in the thread's CPU time, which a busy
// machine does not stretch), the
// reading of the changed calendar files in steps before them included;
// activationMs is the activation's calendar part once the files are read
// (its refresh and reconciling, run at once as the app does); for the rows a to
// c and g the whole pass, which runs in one go; for d and e the longest
// single save. Each row ends with its longest beside the goal no event of
// the loop may pass (16 ms, a frame), ok or MISSED by the wall clock and by
// the thread's CPU time; the rows of a pass in one go (a to c, g: the road
// of the chooser's Save and the Preferences' closing, not the activation's)
// are judged so as well. The stepped rows end with how many events of the
// loop were over 16 ms, by the wall clock and by the CPU time. With
// QM_BENCH_TRACE set (see TimedApplication.h) each row's name follows its
// long events on stderr; QM_BENCH_REPEAT_L=N runs row l N times more, each
// from where it began, to catch a rare long event; QM_BENCH_SYNC_ONLY=0 runs
// row 0 alone. Row e runs as the app
// saves: the save in one event of the loop, the series' tasks rebuilt in
// steps after it (once the loop has done what the rows before left to
// it); its longest is the longest event of the loop from the
// save until the series is whole, beside its own goal (a user's save holds
// the loop at most 50 ms), and ms the whole of it. QM_BENCH_ROWS=abcde runs
// only the rows whose letters (0 included) it names; a row needs the rows
// before it that made its tasks (a).
//   bench_sync [events] [tasks]

#include "BenchSupport.h"
#include "SeedCalendar.h"
#include "SeedStore.h"
#include "SeenFigures.h"
#include "TimedApplication.h"

#include "app/AppWiring.h"
#include "shell/app/AppDelegate.h"
#include "shell/main_window/MainWindowController.h"
#include "shell/main_window/SidebarModel.h"

#include "calendar_sync/CalendarEvent.h"
#include "calendar_sync/InboundSyncRun.h"
#include "calendar_sync/SeriesSaveSteps.h"
#include "model/QMTask.h"
#include "model/TaskManager.h"
#include "notes_search/SearchIndex.h"
#include "platform/Alert.h"
#include "platform/Clock.h"
#include "platform/UserDefaults.h"
#include "platform/calendar/VdirEventStore.h"
#include "platform/objectstore/ObjectStoreTestAccess.h"
#include "shell/app/ShellQueries.h"
#include "store/CloudDefaults.h"
#include "store/DBWorker.h"
#include "store/EntityTask.h"
#include "store/FileManager.h"
#include "store/SearchRowsRepair.h"
#include "store/StoreHooks.h"
#include "store/StoreStacks.h"
#include "store/TaskValues.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTimer>
#include <QWindow>
#include <cstdio>
#include <ctime>
#include <functional>
#include <random>
#include <sqlite3.h>
#include <sys/resource.h>

namespace
{
using seed::eventText;

QString stamp(const QDateTime &t)
{
    return seed::icsStamp(t);
}

class CountingFileSystem : public VdirFileSystem
{
public:
    int writes = 0;
    bool writeAtomically(const QString &path, const QByteArray &bytes, FileStat *newStat,
                         QString *error) override
    {
        ++writes;
        return VdirFileSystem::writeAtomically(path, bytes, newStat, error);
    }
    bool removeFile(const QString &path, QString *error) override
    {
        ++writes;
        return VdirFileSystem::removeFile(path, error);
    }
};

int statements = 0;
int countStatement(unsigned, void *, void *, void *)
{
    ++statements;
    return 0;
}

long peakRssKiB()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

// No event of the loop may hold it longer than a frame.
constexpr double GoalMs = 16;

// A user's save (row e, "Save All Future Tasks") holds the loop at most this.
constexpr double SaveGoalMs = 50;

const char *verdict(double ms, double goal = GoalMs)
{
    return ms <= goal ? "ok" : "MISSED";
}

// QM_BENCH_ROWS names the rows to run (unset: all).
bool rowWanted(char row)
{
    const QByteArray rows = qgetenv("QM_BENCH_ROWS");
    return rows.isEmpty() || rows.contains(row);
}

const QDateTime benchNow(QDate(2026, 3, 11), QTime(10, 0));

void alertsPrinted()
{
    // No one answers an alert in a bench: it is printed and answered as Escape would.
    Alert::setAnswerer([](const AlertRequest &request) {
        std::fprintf(stderr, "alert: %s\n", qPrintable(request.title));
        return Alert::escapeAnswer(request);
    });
}

// The window's first frame: a key is typed into a window once it shows.
class FirstFrame : public QObject
{
public:
    bool shown = false;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        // Set as the frame's event begins: that event is still before it.
        if (event->type() == QEvent::Expose)
            if (auto *window = qobject_cast<QWindow *>(watched); window && window->isExposed())
                shown = true;
        return false;
    }
};

// Row 0, in a process of its own started on a copy of the seeded store:
// the app launched as a user launches it, its first pass in steps with
// nothing looked up or indexed before it (the one-go rows leave the
// store's look-ups made): the longest of its steps, then the longest event
// of the loop while the calendars were read and the pass ran, then the
// longest event after the pass (the screens' reloads it left), that one
// also added to the file `figures` (if named).
int firstPass(bench::TimedApplication &app, const QString &dir, int count, const QString &figures)
{
    qputenv("XDG_DATA_HOME", QFile::encodeName(dir + QStringLiteral("/first-data")));
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(dir + QStringLiteral("/first-config")));
    UserDefaults::standard().reload();
    UserDefaults::standard().clear();
    Clock::setFixed(benchNow);
    CloudDefaults::shared().setValue(QStringLiteral("SyncPeriodType"), 0);
    CloudDefaults::shared().setValue(QStringLiteral("FrequencyCalendarPeriod"), 1);
    CountingFileSystem files;
    auto events = std::make_shared<VdirEventStore>(dir + QStringLiteral("/calendars"), &files);
    CalendarEvent::setEventStoreFactory([events] { return events; });
    AppWiring::install();
    alertsPrinted();
    ObjectStore *store = StoreStacks::managedObjectContext();
    if (!store)
        return 1;
    sqlite3 *db = ObjectStoreTestAccess::handle(*store);
    CalendarEvent::saveChosenCalendars(CalendarEvent::getAllCalendars());
    AppWiring::installStoreHooks();
    // Keys typed while the calendars are read and the pass runs: from the
    // window's first frame on (the frame itself, and what came before it,
    // are timed on their own).
    FirstFrame frame;
    app.busy = [&frame] {
        return frame.shown && (CalendarEvent::isReadingCalendars() || InboundSyncRun::isRunning());
    };
    app.first = [&frame] { return !frame.shown; };
    app.namedReceiver = QStringLiteral("inboundSyncStep");
    // Every event after the pass's end (the screens' reloads it left).
    bool passOver = false;
    InboundSyncRun::passOver = [wired = static_cast<const std::function<void()> &>(InboundSyncRun::passOver),
                                &passOver] {
        if (wired)
            wired();
        passOver = true;
    };
    app.after = [&passOver] { return passOver && !InboundSyncRun::isRunning(); };
    const sqlite3_int64 changesBefore = sqlite3_total_changes64(db);
    QElapsedTimer timer;
    timer.start();
    auto *delegate = new AppDelegate; // lives to the end of the run
    if (!delegate->launch() || !delegate->mainWindow())
        qFatal("the app did not launch");
    if (QWindow *window = delegate->mainWindow()->windowHandle())
        window->installEventFilter(&frame);
    else
        frame.shown = true;
    while (CalendarEvent::isReadingCalendars() || InboundSyncRun::isRunning())
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
    const double ms = double(timer.nsecsElapsed()) / 1e6;
    const auto row = [&](const char *name, qint64 longestNs, qint64 longestCpuNs, int over, int overCpu) {
        const double longest = double(longestNs) / 1e6;
        const double longestCpu = double(longestCpuNs) / 1e6;
        std::printf("%s,%d,%.1f,%d,%d,%lld,,%zu,%ld,%.1f,,%.1f,%.0f,%s,%s,%d,%d\n", name, count, ms,
                    events->parseCount(), files.writes,
                    (long long)(sqlite3_total_changes64(db) - changesBefore),
                    size_t(store->all<EntityTask>().size()), peakRssKiB(), longest, longestCpu, GoalMs,
                    verdict(longest), verdict(longestCpu), over, overCpu);
    };
    const int overFrame = app.overFrame, overFrameCpu = app.overFrameCpu;
    // What the pass left to the loop once over: the screens that follow
    // saves take its thousands of new tasks in one reload each (Home's the
    // first), timed until the loop has had no work for half a second.
    QTimer wake; // the loop below waits for events: one at least every 20 ms
    wake.start(20);
    QElapsedTimer after;
    after.start();
    const auto working = [&] {
        return bench::TimedApplication::monotonicNs() - app.lastWorkEndNs < 500'000'000;
    };
    while (after.elapsed() < 1000 || (after.elapsed() < 10000 && working()))
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    wake.stop();
    // The pass's own steps; then every event meanwhile (the launch's
    // paints, the search texts put in once read, ...); then every event
    // after it.
    row("0-launch-first-frame", app.longestFirstNs, app.longestFirstCpuNs, overFrame, overFrameCpu);
    row("0-launch-first-pass-steps", app.longestNamedNs, app.longestNamedCpuNs, overFrame, overFrameCpu);
    row("0-launch-while-reading-and-pass", app.longestBusyNs, app.longestBusyCpuNs, overFrame, overFrameCpu);
    row("0-launch-after-first-pass", app.longestAfterNs, app.longestAfterCpuNs, app.overFrameAfter,
        app.overFrameAfterCpu);
    if (!figures.isEmpty()) {
        QFile out(figures);
        if (out.open(QIODevice::Append))
            out.write(QByteArray::number(double(app.longestAfterNs) / 1e6) + ' ' +
                      QByteArray::number(double(app.longestBusyNs) / 1e6) + ' ' +
                      QByteArray::number(double(app.longestFirstNs) / 1e6) + '\n');
    }
    std::fflush(stdout);
    std::_Exit(0);
}
} // namespace

int main(int argc, char **argv)
{
    Clock::pinSystemTimeZone();
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    bench::TimedApplication app(argc, argv);
    app.busy = &InboundSyncRun::isRunning;
    QApplication::setQuitOnLastWindowClosed(false);
    QCoreApplication::setApplicationName(QStringLiteral("Quillmate"));
    QCoreApplication::setOrganizationName(QStringLiteral("Quillmate"));
    qunsetenv("QUILLMATE_CLOUD_DIR");
    if (argc > 3 && qstrcmp(argv[1], "--first-pass") == 0)
        return firstPass(app, QString::fromLocal8Bit(argv[2]), std::atoi(argv[3]),
                         argc > 4 ? QString::fromLocal8Bit(argv[4]) : QString());
    const int count = argc > 1 ? std::atoi(argv[1]) : 5000;
    const int seededTasks = argc > 2 ? std::atoi(argv[2]) : 100000;
    QTemporaryDir dir;
    qputenv("XDG_DATA_HOME", QFile::encodeName(dir.path() + QStringLiteral("/data")));
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(dir.path() + QStringLiteral("/config")));
    qunsetenv("QUILLMATE_CLOUD_DIR");
    UserDefaults::standard().reload();
    UserDefaults::standard().clear();
    QDir().mkpath(FileManager::appFolderURL());
    if (seededTasks > 0)
        seed::generate(StoreStacks::userStorePath(), seededTasks);

    const QDateTime now = benchNow;
    Clock::setFixed(now);
    CloudDefaults::shared().setValue(QStringLiteral("SyncPeriodType"), 0);
    CloudDefaults::shared().setValue(QStringLiteral("FrequencyCalendarPeriod"), 1);

    const QString root = dir.path() + QStringLiteral("/calendars");
    std::mt19937 random(7);
    for (int c = 0; c < 3; ++c)
        QDir().mkpath(root + QStringLiteral("/cal-%1").arg(c));
    auto path = [&](int i) { return root + QStringLiteral("/cal-%1/bench-%2.ics").arg(i % 3).arg(i); };
    for (int i = 0; i < count; ++i) {
        QFile f(path(i));
        if (!f.open(QIODevice::WriteOnly))
            return 1;
        f.write(eventText(i, QStringLiteral("Event %1").arg(i), now, random));
    }

    std::printf("case,events,ms,parses,filesWritten,rowsWritten,statements,tasks,peakRssKiB,longestStretchMs,"
                "activationMs,longestStretchCpuMs,goalMs,wall,cpu,overGoal,overGoalCpu\n");
    std::fflush(stdout);
    if (rowWanted('0')) {
        // Row 0 on a copy of the store as seeded, in a fresh process, five
        // times (QM_BENCH_FIRST_RUNS=N: N times): the longest event after
        // the pass with its median and worst.
        const QString figures = dir.path() + QStringLiteral("/first-after.txt");
        const int runs = std::max(1, qEnvironmentVariableIsSet("QM_BENCH_FIRST_RUNS")
                                         ? qEnvironmentVariableIntValue("QM_BENCH_FIRST_RUNS")
                                         : 5);
        for (int r = 0; r < runs; ++r) {
            const QString copy = dir.path() + QStringLiteral("/first-data");
            if (QProcess::execute(QStringLiteral("cp"),
                                  {QStringLiteral("-a"), dir.path() + QStringLiteral("/data"), copy}) != 0)
                return 1;
            QProcess child;
            child.setProcessChannelMode(QProcess::ForwardedChannels);
            child.start(QCoreApplication::applicationFilePath(),
                        {QStringLiteral("--first-pass"), dir.path(), QString::number(count), figures});
            if (!child.waitForFinished(-1) || child.exitCode() != 0)
                std::fprintf(stderr, "row 0 failed\n");
            QDir(copy).removeRecursively();
            QDir(dir.path() + QStringLiteral("/first-config")).removeRecursively();
        }
        std::vector<double> after, reading, first;
        QFile in(figures);
        if (in.open(QIODevice::ReadOnly))
            for (const QByteArray &line : in.readAll().split('\n'))
                if (const QList<QByteArray> f = line.split(' '); f.size() == 3) {
                    after.push_back(f[0].toDouble());
                    reading.push_back(f[1].toDouble());
                    first.push_back(f[2].toDouble());
                }
        bench::seenLine("0: the longest event until the window's first frame", first, GoalMs);
        bench::seenLine("0: the longest event while reading and in the pass", reading, GoalMs);
        bench::seenLine("0: the longest event after the launch's first pass", after, GoalMs);
        if (qgetenv("QM_BENCH_SYNC_ONLY") == "0")
            return 0;
    }

    CountingFileSystem files;
    auto events = std::make_shared<VdirEventStore>(root, &files);
    CalendarEvent::setEventStoreFactory([events] { return events; });
    // The app's wiring, as its main() installs it before the first store
    // access; until the app is launched below, a save's upkeep is the
    // widgets' counts without the widgets.
    AppWiring::install();
    alertsPrinted();
    StoreHooks::badgeUpdate = [] {
        (void)DBWorker::countStaleTasks();
        (void)ShellQueries::listCounts();
    };
    ObjectStore *store = StoreStacks::managedObjectContext();
    if (!store)
        return 1;
    sqlite3 *db = ObjectStoreTestAccess::handle(*store);
    sqlite3_trace_v2(db, SQLITE_TRACE_STMT, countStatement, nullptr);
    CalendarEvent::saveChosenCalendars(CalendarEvent::getAllCalendars());

    auto run = [&](const char *name) {
        if (!rowWanted(name[0]))
            return;
        const int parsesBefore = events->parseCount();
        const int writesBefore = files.writes;
        const int statementsBefore = statements;
        const sqlite3_int64 changesBefore = sqlite3_total_changes64(db);
        QElapsedTimer timer;
        timer.start();
        const qint64 cpuBefore = bench::TimedApplication::threadCpuNs();
        // The activation's road: refresh, reconcile, sync, save.
        CalendarEvent::refreshSourcesIfNecessary();
        CalendarEvent::handleChangedCalendars();
        CalendarEvent::syncCalendarToAppWithTask(nullptr);
        (void)DBWorker::saveContext();
        const double ms = double(timer.nsecsElapsed()) / 1e6;
        const double cpuMs = double(bench::TimedApplication::threadCpuNs() - cpuBefore) / 1e6;
        if (app.trace)
            std::fprintf(stderr, "row %s over\n", name);
        std::printf("%s,%d,%.1f,%d,%d,%lld,%d,%zu,%ld,%.1f,,%.1f,%.0f,%s,%s\n", name, count, ms,
                    events->parseCount() - parsesBefore, files.writes - writesBefore,
                    (long long)(sqlite3_total_changes64(db) - changesBefore), statements - statementsBefore,
                    size_t(store->all<EntityTask>().size()), peakRssKiB(), ms, cpuMs, GoalMs, verdict(ms),
                    verdict(cpuMs));
    };
    // The activation's road as the app takes it (AppDelegate): the changed
    // calendar files read in steps on the event loop, then its refresh and
    // reconciling at once, then the pass in steps, saved when over. Every
    // event the loop delivers meanwhile is timed (TimedApplication); the
    // activation starts in one of its own, as in the app.
    auto stepped = [&](const char *name) {
        if (!rowWanted(name[0]))
            return;
        // Whatever waited from before runs first, outside the figures.
        QCoreApplication::processEvents();
        app.longestNs = 0;
        app.longestCpuNs = 0;
        app.overFrame = 0;
        app.overFrameCpu = 0;
        const int parsesBefore = events->parseCount();
        const int writesBefore = files.writes;
        const int statementsBefore = statements;
        const sqlite3_int64 changesBefore = sqlite3_total_changes64(db);
        QElapsedTimer timer;
        timer.start();
        double activation = 0;
        bool saved = false;
        QTimer::singleShot(0, &app, [&] {
            CalendarEvent::readCalendarsInSteps([&] {
                QElapsedTimer own;
                own.start();
                CalendarEvent::refreshSourcesIfNecessary();
                CalendarEvent::handleChangedCalendars();
                activation = double(own.nsecsElapsed()) / 1e6;
                CalendarEvent::syncCalendarToAppInSteps([&] {
                    (void)DBWorker::saveContext();
                    saved = true;
                });
            });
        });
        while (!saved)
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        const double ms = double(timer.nsecsElapsed()) / 1e6;
        const double longest = double(app.longestNs) / 1e6;
        const double longestCpu = double(app.longestCpuNs) / 1e6;
        if (app.trace)
            std::fprintf(stderr, "row %s over\n", name);
        std::printf("%s,%d,%.1f,%d,%d,%lld,%d,%zu,%ld,%.1f,%.1f,%.1f,%.0f,%s,%s,%d,%d\n", name, count, ms,
                    events->parseCount() - parsesBefore, files.writes - writesBefore,
                    (long long)(sqlite3_total_changes64(db) - changesBefore), statements - statementsBefore,
                    size_t(store->all<EntityTask>().size()), peakRssKiB(), longest, activation, longestCpu,
                    GoalMs, verdict(longest), verdict(longestCpu), app.overFrame, app.overFrameCpu);
    };
    run("a-cold");
    run("b-warm");
    std::mt19937 again(11);
    for (int i = 0; i < count; i += 100) {
        QFile f(path(i));
        if (f.open(QIODevice::WriteOnly))
            f.write(eventText(i, QStringLiteral("Event %1 changed").arg(i), now, again));
    }
    run("c-one-percent");

    // Writes from the task side, timed with the store's save after each;
    // the longest stretch is the longest single save (each run through
    // oneSave), not their sum.
    double longestSave = 0;
    double longestSaveCpu = 0;
    const auto oneSave = [&](const std::function<void()> &save) {
        QElapsedTimer each;
        each.start();
        const qint64 cpuBefore = bench::TimedApplication::threadCpuNs();
        save();
        longestSave = std::max(longestSave, double(each.nsecsElapsed()) / 1e6);
        longestSaveCpu =
            std::max(longestSaveCpu, double(bench::TimedApplication::threadCpuNs() - cpuBefore) / 1e6);
    };
    auto measure = [&](const char *name, int saves, const std::function<void()> &write,
                       double goal = GoalMs) {
        if (!rowWanted(name[0]))
            return;
        longestSave = 0;
        longestSaveCpu = 0;
        const int parsesBefore = events->parseCount();
        const int writesBefore = files.writes;
        const int statementsBefore = statements;
        const sqlite3_int64 changesBefore = sqlite3_total_changes64(db);
        QElapsedTimer timer;
        timer.start();
        write();
        const double ms = double(timer.nsecsElapsed()) / 1e6 / std::max(1, saves);
        std::printf("%s,%d,%.2f,%d,%d,%lld,%d,%zu,%ld,%.2f,,%.2f,%.0f,%s,%s\n", name, count, ms,
                    events->parseCount() - parsesBefore, files.writes - writesBefore,
                    (long long)(sqlite3_total_changes64(db) - changesBefore), statements - statementsBefore,
                    size_t(store->all<EntityTask>().size()), peakRssKiB(), longestSave, longestSaveCpu, goal,
                    verdict(longestSave, goal), verdict(longestSaveCpu, goal));
    };
    std::vector<EntityTask *> singles;
    EntityTask *occurrence = nullptr;
    for (EntityTask *t : store->all<EntityTask>()) {
        // Tasks of the bench's calendars (the generated store's linked
        // tasks name a calendar that is not there).
        if (!t->calendarID().startsWith(QLatin1String("bench-")) || t->type() != TaskType::Appointment)
            continue;
        if (t->repeat().isEmpty()) {
            if (singles.size() < 100)
                singles.push_back(t);
        } else if (!occurrence && t->repeat().contains(QLatin1String("WEEKLY")) &&
                   DBWorker::getAllTasksWithCalendarID(t->calendarID()).size() > 1) {
            occurrence = DBWorker::getAllTasksWithCalendarID(t->calendarID())[1];
        }
    }
    measure("d-single-saves", int(singles.size()), [&] {
        for (EntityTask *t : singles)
            oneSave([&] {
                t->setDetails(QStringLiteral("edited"));
                CalendarEvent::initEventCalendarFromTask(t, RepeatSpan::FutureEvents, t->startDate(), false);
                (void)DBWorker::saveContext();
            });
    });
    if (rowWanted('e')) {
        // What the rows before left queued on the loop (their saves'
        // upkeep, in slices) runs first, outside the figures, as it has run
        // long before a user saves in the app: until the store is left
        // unchanged for a while, and the launch's check of the search rows
        // is over (its read of the file runs on a thread of low priority,
        // which a busy machine may hold back past the rows before).
        QElapsedTimer quiet;
        quiet.start();
        for (quint64 changes = store->changeCount();
             quiet.elapsed() < 300 || SearchRowsRepair::running(store);) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
            if (store->changeCount() != changes) {
                changes = store->changeCount();
                quiet.restart();
            }
        }
    }
    // As the app saves it: the save in an event of the loop of its own,
    // the series' tasks rebuilt in the steps that follow (SeriesSaveSteps);
    // every event of the loop until the series is whole is timed.
    measure(
        "e-all-future", 1,
        [&] {
            if (!occurrence)
                return;
            app.longestNs = 0;
            app.longestCpuNs = 0;
            bool saved = false;
            QTimer::singleShot(0, &app, [&] {
                occurrence->setTitle(occurrence->title() + QStringLiteral(" from here"));
                CalendarEvent::initEventCalendarFromTask(occurrence, RepeatSpan::FutureEvents,
                                                         occurrence->startDate(), true);
                (void)DBWorker::saveContext();
                saved = true;
            });
            while (!saved || SeriesSaveSteps::isUnderWay())
                QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
            longestSave = double(app.longestNs) / 1e6;
            longestSaveCpu = double(app.longestCpuNs) / 1e6;
        },
        SaveGoalMs);
    if (!rowWanted('g') && !rowWanted('h') && !rowWanted('i') && !rowWanted('j') && !rowWanted('k') &&
        !rowWanted('l') && !rowWanted('m') && !rowWanted('n')) {
        std::fflush(stdout);
        dir.remove();
        std::_Exit(0);
    }

    // A series repeating every second since ten days ago, a billion times.
    auto writeRunaway = [&](const QString &title) {
        QFile f(root + QStringLiteral("/cal-0/bench-runaway.ics"));
        if (!f.open(QIODevice::WriteOnly))
            return false;
        const QDateTime start = now.addDays(-10);
        f.write((QStringList{QStringLiteral("BEGIN:VCALENDAR"), QStringLiteral("VERSION:2.0"),
                             QStringLiteral("PRODID:-//Bench//EN"), QStringLiteral("BEGIN:VEVENT"),
                             QStringLiteral("UID:bench-runaway"), QStringLiteral("DTSTAMP:20260101T000000Z"),
                             QStringLiteral("SUMMARY:") + title, QStringLiteral("DTSTART:") + stamp(start),
                             QStringLiteral("DTEND:") + stamp(start.addSecs(1)),
                             QStringLiteral("RRULE:FREQ=SECONDLY;COUNT=1000000000"),
                             QStringLiteral("END:VEVENT"), QStringLiteral("END:VCALENDAR")}
                     .join(QStringLiteral("\r\n")) +
                 QStringLiteral("\r\n"))
                    .toUtf8());
        return true;
    };
    if (!writeRunaway(QStringLiteral("Every second")))
        return 1;
    run("g-runaway-series");

    // The app launched on this store: its main window up, its launch's
    // activation over, the Not Done list shown.
    AppWiring::installStoreHooks();
    auto *delegate = new AppDelegate; // lives to the end of the run
    if (!delegate->launch() || !delegate->mainWindow())
        qFatal("the app did not launch");
    while (CalendarEvent::isReadingCalendars() || InboundSyncRun::isRunning())
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
    const auto show = [&](const char *list) {
        if (!delegate->mainWindow()->selectSidebarItem(SidebarItem{QString::fromLatin1(list)}))
            qFatal("no list %s", list);
        QElapsedTimer shown;
        shown.start();
        while (shown.elapsed() < 1000)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    };
    show("Not Done");
    stepped("h-stepped-warm");
    for (int i = 50; i < count; i += 100) {
        QFile f(path(i));
        if (f.open(QIODevice::WriteOnly))
            f.write(eventText(i, QStringLiteral("Event %1 changed again").arg(i), now, again));
    }
    stepped("i-stepped-one-percent");
    if (!writeRunaway(QStringLiteral("Every second, renamed")))
        return 1;
    stepped("j-stepped-runaway");
    // Cold: every task the calendars made gone (the generated store's stay),
    // the calendars read afresh.
    for (EntityTask *t : store->all<EntityTask>().toVector())
        if (t->calendarID().startsWith(QLatin1String("bench-")))
            store->deleteRecord(t);
    (void)DBWorker::saveContext();
    auto fresh = std::make_shared<VdirEventStore>(root, &files);
    events = fresh;
    CalendarEvent::setEventStoreFactory([fresh] { return fresh; });
    stepped("k-stepped-cold");

    // 50 runaway series in named zones (with and without daylight saving),
    // every second a billion times or every minute without end: the pass
    // in steps reads them.
    const auto writeZonedRunaways = [&]() -> bool {
        for (int i = 0; i < 50; ++i) {
            QFile f(root + QStringLiteral("/cal-1/bench-zoned-runaway-%1.ics").arg(i));
            if (!f.open(QIODevice::WriteOnly))
                return false;
            const QString zone = i % 2 ? QStringLiteral("Asia/Tokyo") : QStringLiteral("Europe/Berlin");
            const QString start = now.addDays(-10 - i).toString(QStringLiteral("yyyyMMdd'T'HHmmss"));
            f.write((QStringList{QStringLiteral("BEGIN:VCALENDAR"), QStringLiteral("VERSION:2.0"),
                                 QStringLiteral("PRODID:-//Bench//EN"), QStringLiteral("BEGIN:VEVENT"),
                                 QStringLiteral("UID:bench-zoned-runaway-%1").arg(i),
                                 QStringLiteral("DTSTAMP:20260101T000000Z"),
                                 QStringLiteral("SUMMARY:Runaway %1").arg(i),
                                 QStringLiteral("DTSTART;TZID=%1:%2").arg(zone, start),
                                 QStringLiteral("DURATION:PT1S"),
                                 i % 4 < 2 ? QStringLiteral("RRULE:FREQ=SECONDLY;COUNT=1000000000")
                                           : QStringLiteral("RRULE:FREQ=MINUTELY"),
                                 QStringLiteral("END:VEVENT"), QStringLiteral("END:VCALENDAR")}
                         .join(QStringLiteral("\r\n")) +
                     QStringLiteral("\r\n"))
                        .toUtf8());
        }
        return true;
    };
    if (!writeZonedRunaways())
        return 1;
    stepped("l-stepped-50-zoned-runaways");
    // QM_BENCH_REPEAT_L=N: row l N times more, each from where it began (the
    // series' tasks and files gone), to catch a rare long event.
    for (int again = qEnvironmentVariableIntValue("QM_BENCH_REPEAT_L"); again > 0; --again) {
        for (EntityTask *t : store->all<EntityTask>().toVector())
            if (t->calendarID().startsWith(QLatin1String("bench-zoned-runaway")))
                store->deleteRecord(t);
        for (int i = 0; i < 50; ++i)
            QFile::remove(root + QStringLiteral("/cal-1/bench-zoned-runaway-%1.ics").arg(i));
        (void)DBWorker::saveContext();
        stepped("l-cleared");
        if (!writeZonedRunaways())
            return 1;
        stepped("l-stepped-50-zoned-runaways-again");
    }
    show("Home");
    for (int i = 25; i < count; i += 100) {
        QFile f(path(i));
        if (f.open(QIODevice::WriteOnly))
            f.write(eventText(i, QStringLiteral("Event %1 changed on Home").arg(i), now, again));
    }
    stepped("m-stepped-one-percent-home");

    // (n) "Save All Future Tasks" as a user gives it from a task's panel
    // with Home shown: the panel's save (the question answered at once),
    // every event of the loop timed from it until the series is whole, its
    // longest beside the goal of a user's save (50 ms).
    if (rowWanted('n')) {
        // Five runs, each on an occurrence of another weekly series.
        std::vector<EntityTask *> weeklies;
        QSet<QString> series;
        for (EntityTask *t : store->all<EntityTask>()) {
            if (weeklies.size() == 5)
                break;
            if (!t->isDeleted() && t->calendarID().startsWith(QLatin1String("bench-")) &&
                t->type() == TaskType::Appointment && t->repeat().contains(QLatin1String("WEEKLY")) &&
                t->status() != TaskStatus::Done && !series.contains(t->calendarID()) &&
                DBWorker::getAllTasksWithCalendarID(t->calendarID()).size() > 1) {
                series.insert(t->calendarID());
                weeklies.push_back(DBWorker::getAllTasksWithCalendarID(t->calendarID())[1]);
            }
        }
        Alert::setAnswerer([](const AlertRequest &request) {
            return request.buttons.contains(QStringLiteral("Save All Future Tasks"))
                       ? int(Alert::SecondButton)
                       : Alert::escapeAnswer(request);
        });
        std::vector<double> longests;
        for (EntityTask *weekly : weeklies) {
            QElapsedTimer quiet;
            quiet.start();
            for (quint64 changes = store->changeCount(); quiet.elapsed() < 300;) {
                QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
                if (store->changeCount() != changes) {
                    changes = store->changeCount();
                    quiet.restart();
                }
            }
            app.longestNs = 0;
            app.longestCpuNs = 0;
            app.overFrame = 0;
            app.overFrameCpu = 0;
            const sqlite3_int64 changesBefore = sqlite3_total_changes64(db);
            QElapsedTimer timer;
            timer.start();
            bool saved = false;
            QTimer::singleShot(0, &app, [&] {
                QMTask copy(weekly);
                copy.setTitle(weekly->title() + QStringLiteral(" from the panel"));
                (void)TaskManager::saveTaskTemp(copy, true);
                saved = true;
            });
            while (!saved || SeriesSaveSteps::isUnderWay())
                QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
            // What the save left to the loop (the screens' reloads after it).
            QElapsedTimer after;
            after.start();
            while (after.elapsed() < 300)
                QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
            const double longest = double(app.longestNs) / 1e6;
            const double longestCpu = double(app.longestCpuNs) / 1e6;
            longests.push_back(longest);
            std::printf("n-all-future-from-panel-home,%d,%.1f,,,%lld,,%zu,%ld,%.1f,,%.1f,%.0f,%s,%s,%d,%d\n",
                        count, double(timer.nsecsElapsed()) / 1e6,
                        (long long)(sqlite3_total_changes64(db) - changesBefore),
                        size_t(store->all<EntityTask>().size()), peakRssKiB(), longest, longestCpu,
                        SaveGoalMs, verdict(longest, SaveGoalMs), verdict(longestCpu, SaveGoalMs),
                        app.overFrame, app.overFrameCpu);
            std::fflush(stdout);
        }
        bench::seenLine("n: \"Save All Future Tasks\" from a panel on Home, its longest event", longests,
                        SaveGoalMs);
        alertsPrinted();
    }
    std::fflush(stdout);
    // Its store and calendars (some 160 MB) go first: _Exit runs no destructor.
    dir.remove();
    // As the launch probe ends the app: no quit road.
    std::_Exit(0);
}
