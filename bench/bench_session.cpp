// A user's first minute at 100k tasks, replayed in one fresh app process:
// the launch until the dashboard is painted, a search keystroke typed at
// once, five lists each until its rows are painted, a search of three
// keystrokes each until its results are painted, a task edited and saved
// through the task services until the app has painted what followed, and
// the calendar's week. Each step's wall
// time runs from the user's action to the end of the last paint it caused
// (the launch: from the spawn), beside its CPU time and the process's peak
// and resident memory after it; then each figure beside its goal.
//
//   bench_session [tasks]      (default: 100000; QM_BENCH_RUNS sessions, default 3)
//
// The store is seeded in this process; each session runs in a child
// process (this program again, with --session ROOT) on its own folders. A
// step whose awaited paint never comes, or whose paints never stop, ends
// the bench with a message naming it; a session that takes longer than
// QM_SESSION_LIMIT_S seconds (default 300) is ended.

#include "BenchSupport.h"
#include "SeedStore.h"

#include "app/AppWiring.h"
#include "calendar/CalendarViewController.h"
#include "model/QMTask.h"
#include "model/TaskManager.h"
#include "notes_search/SearchIndex.h"
#include "notes_search/popover/SearchViewController.h"
#include "platform/Clock.h"
#include "platform/FormatLocale.h"
#include "shell/app/AppDelegate.h"
#include "shell/home/HomeTabViewController.h"
#include "shell/main_window/MainWindowController.h"
#include "shell/main_window/SidebarModel.h"
#include "shell/search/RightToolbar.h"
#include "shell/menus/MainMenu.h"
#include "store/DBWorker.h"
#include "store/EntityTask.h"
#include "store/StoreHooks.h"
#include "tasks/lists/TabTaskViewController.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QKeyEvent>
#include <chrono>
#include <cstdio>
#include <map>
#include <thread>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace
{
using SteadyClock = std::chrono::steady_clock;

qint64 nowNs()
{
    return std::chrono::duration_cast<std::chrono::nanoseconds>(SteadyClock::now().time_since_epoch()).count();
}

// Notes when each paint ends, and whether a paint of the awaited kind came.
class SessionApp : public QApplication
{
public:
    using QApplication::QApplication;
    std::function<bool(QObject *)> awaited;
        bool awaitedPainted = false;
    qint64 lastPaintEndNs = 0;
    qint64 lastAwaitedEndNs = 0; // the end of the last paint of the awaited kind

    // With QM_BENCH_TRACE set, each paint and timer is printed to stderr
    // (where a step's wall time goes).
    const bool trace = qEnvironmentVariableIsSet("QM_BENCH_TRACE");

    bool notify(QObject *receiver, QEvent *event) override
    {
        const bool paint = event->type() == QEvent::Paint;
        const bool timer = trace && event->type() == QEvent::Timer;
        const qint64 begin = trace ? nowNs() : 0;
        // Named before: the event may delete the receiver.
        const QByteArray name = trace ? QByteArray(receiver->metaObject()->className()) + ' ' +
                                            receiver->objectName().toUtf8()
                                      : QByteArray();
        const int type = int(event->type());
        const bool result = QApplication::notify(receiver, event);
        if (trace && (paint || timer || nowNs() - begin > 2'000'000))
            std::fprintf(stderr, "%.3f %s %d %.2f ms\n", double(nowNs()) / 1e6, name.constData(), type,
                         double(nowNs() - begin) / 1e6);
        if (paint) {
            lastPaintEndNs = nowNs();
                        if (awaited && awaited(receiver)) {
                awaitedPainted = true;
                lastAwaitedEndNs = lastPaintEndNs;
            }
        }
        return result;
    }
};

bool within(QObject *o, const char *className)
{
    for (; o; o = o->parent())
        if (o->inherits(className))
            return true;
    return false;
}

// A key pressed and released in the widget, as the keyboard sends it.
void pressKey(QWidget *w, int key, const QString &text)
{
    QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, text);
    QApplication::sendEvent(w, &press);
    QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier, text);
    QApplication::sendEvent(w, &release);
}

struct Session {
    SessionApp *app;
    qint64 spawnNs = 0;

    // Runs the app until a paint of the awaited kind has come and then
    // nothing was painted for quietMs; the end of the last paint. The
    // session fails, naming the step, when the awaited paint does not come
    // within 20 s or the paints go on for 20 s without a quiet gap.
    qint64 untilPainted(const char *step, const std::function<bool(QObject *)> &awaited, int quietMs = 250)
    {
        app->awaited = awaited;
        app->awaitedPainted = false;
        app->lastPaintEndNs = 0;
        const qint64 start = nowNs();
        constexpr qint64 limit = 20'000'000'000LL;
        while (!app->awaitedPainted && nowNs() - start < limit) {
            QApplication::processEvents(QEventLoop::AllEvents, 5);
            std::this_thread::sleep_for(std::chrono::microseconds(200));
        }
        if (!app->awaitedPainted)
            fail(step, "the paint it waits for never came (20 s)");
        qint64 last = app->lastPaintEndNs;
        const qint64 painted = nowNs();
        while (nowNs() - app->lastPaintEndNs < qint64(quietMs) * 1'000'000) {
            if (nowNs() - painted > limit)
                fail(step, "its paints went on for 20 s without a pause");
            QApplication::processEvents(QEventLoop::AllEvents, 5);
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
            last = app->lastPaintEndNs;
        }
        app->awaited = nullptr;
        return last;
    }

    // Runs the app until nothing was painted for quietMs (a paint or none).
    void settle(int quietMs)
    {
        app->lastPaintEndNs = nowNs();
        const qint64 start = nowNs();
        while (nowNs() - app->lastPaintEndNs < qint64(quietMs) * 1'000'000 && nowNs() - start < 20'000'000'000LL) {
            QApplication::processEvents(QEventLoop::AllEvents, 5);
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
    }

    [[noreturn]] static void fail(const char *step, const char *why)
    {
        std::fprintf(stderr, "bench_session: step \"%s\": %s\n", step, why);
        std::printf("failed\t%s\t%s\n", step, why);
        std::fflush(stdout);
        std::_Exit(2);
    }

    void report(const char *step, qint64 fromNs, qint64 paintedNs, double cpu0)
    {
        const double ms = paintedNs ? double(paintedNs - fromNs) / 1e6 : -1;
        std::printf("step\t%s\t%.2f\t%.2f\t%.1f\t%.1f\n", step, ms, bench::cpuMs() - cpu0, bench::peakMb(),
                    bench::residentMb());
        std::fflush(stdout);
    }
};

int runSession(int argc, char **argv)
{
    Clock::pinSystemTimeZone();
    SessionApp app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Quillmate"));
    QApplication::setOrganizationName(QStringLiteral("Quillmate"));
    QApplication::setQuitOnLastWindowClosed(false);
    FormatLocale::apply();
    // The search field keeps the focus after a search: its blinking cursor
    // would repaint the toolbar every half second, and a step's wall time
    // would end at a blink that came in its quiet wait, not at its own paint.
    QApplication::setCursorFlashTime(0);
    Session s{&app, qgetenv("QM_SESSION_SPAWN_NS").toLongLong()};
    // Never a hang: a session that does not end in time is ended.
    const int limitS = qEnvironmentVariableIntValue("QM_SESSION_LIMIT_S") > 0
                           ? qEnvironmentVariableIntValue("QM_SESSION_LIMIT_S")
                           : 300;
    std::thread([limitS] {
        std::this_thread::sleep_for(std::chrono::seconds(limitS));
        Session::fail("the whole session", "it did not end in time (QM_SESSION_LIMIT_S)");
    }).detach();

    // Launch: until the dashboard is painted (the first row's delay included).
    double cpu0 = 0;
    AppWiring::install();
    AppDelegate delegate;
    if (!delegate.launch())
        qFatal("the app did not launch");
    s.report("launch, dashboard painted", s.spawnNs,
             s.untilPainted("launch", [](QObject *o) { return within(o, "HomeTabViewController"); }), cpu0);
    MainWindowController *main = delegate.mainWindow();
    if (!main)
        qFatal("no main window");

    QAction *find = delegate.mainMenu() ? delegate.mainMenu()->item(QStringLiteral("itemSearchQuillmate")) : nullptr;
    QLineEdit *field = main->findChild<QLineEdit *>(QStringLiteral("mainSearchField"));
    if (!find || !field)
        qFatal("no search field");
        // A search typed as soon as the window shows, then one a few lists later.
    auto *toolbar = main->findChild<RightToolbar *>();
    const auto results = [&] {
        return toolbar ? dynamic_cast<SearchViewController *>(toolbar->popoverSearchViewController()) : nullptr;
    };
    const auto inPopover = [](QObject *o) { return within(o, "Popover"); };
    const auto search = [&](const char *first, const QStringList &keys) {
        find->trigger();
        s.settle(100);
        int key = 0;
        for (const QString &text : keys) {
            cpu0 = bench::cpuMs();
            const qint64 t0 = nowNs();
            pressKey(field, Qt::Key_A + (text[0].unicode() - 'a'), text);
            const char *step = ++key == 1 ? first : "search, later keystroke";
            if (key == 1 && results() && results()->partialResults()) {
                // Typed while the rows are read: its first answer, from the
                // rows read so far, until painted; then the whole answer,
                // shown once they are read, until painted.
                s.report(step, t0, s.untilPainted(step, inPopover, 0), cpu0);
                const QByteArray whole = QByteArray(first).replace("first keystroke", "whole answer");
                s.app->awaited = inPopover;
                s.app->lastAwaitedEndNs = 0;
                while (results()->partialResults()) {
                    if (nowNs() - t0 > 20'000'000'000LL)
                        Session::fail(whole.constData(), "the rows were not read within 20 s");
                    QApplication::processEvents(QEventLoop::AllEvents, 5);
                }
                const qint64 completed = nowNs();
                s.settle(250);
                s.app->awaited = nullptr;
                s.report(whole.constData(), t0, std::max(completed, s.app->lastAwaitedEndNs), cpu0);
                continue;
            }
            const qint64 painted = s.untilPainted(step, inPopover);
            s.report(step, t0, painted, cpu0);
        }
        pressKey(field, Qt::Key_Escape, QString());
        s.settle(100);
    };
    search("search at once, first keystroke", {QStringLiteral("r")});

    for (const char *title : {"Inbox", "Today", "Scheduled", "Someday", "Not Done"}) {
        cpu0 = bench::cpuMs();
        const qint64 t0 = nowNs();
        if (!main->selectSidebarItem(SidebarItem{QString::fromLatin1(title)}))
            qFatal("no list %s", title);
        const QByteArray step = QByteArray("list ").append(title);
        const qint64 painted =
            s.untilPainted(step.constData(), [](QObject *o) { return within(o, "TabTaskViewController"); });
        s.report(step.constData(), t0, painted, cpu0);
    }

    search("search, first keystroke", {QStringLiteral("r"), QStringLiteral("e"), QStringLiteral("p")});

    // An edit of a task the shown list holds, saved as the task panel saves:
    // one that does not repeat (a repeating one asks which occurrences the
    // save is for, in a window the session cannot answer).
    {
        EntityTask *task = nullptr;
        for (Record *r : DBWorker::allNotDoneTasks())
            if ((task = dynamic_cast<EntityTask *>(r)) && task->repeat().isEmpty())
                break;
            else
                task = nullptr;
        if (!task)
            qFatal("no task to edit");
        cpu0 = bench::cpuMs();
        const qint64 t0 = nowNs();
        QMTask copy(task);
        copy.setTitle(copy.title() + QStringLiteral(" (edited)"));
        if (!TaskManager::saveTaskTemp(copy, true))
            qFatal("the save failed");
        const double saveCpu = bench::cpuMs() - cpu0;
        const qint64 saved = nowNs();
        std::printf("step\tsave, the call\t%.2f\t%.2f\t%.1f\t%.1f\n", double(saved - t0) / 1e6, saveCpu,
                    bench::peakMb(), bench::residentMb());
        const qint64 painted = s.untilPainted("save", [](QObject *) { return true; });
        s.report("save, until painted", t0, painted ? painted : saved, cpu0);
    }

    {
        cpu0 = bench::cpuMs();
        const qint64 t0 = nowNs();
        if (app.trace)
            std::fprintf(stderr, "%.3f select Calendar\n", double(nowNs()) / 1e6);
        if (!main->selectSidebarItem(SidebarItem{QStringLiteral("Calendar")}))
            qFatal("no calendar");
        QApplication::processEvents();
        auto *calendar = qobject_cast<CalendarViewController *>(main->listOnShow());
        if (!calendar)
            qFatal("no calendar screen");
        if (app.trace)
            std::fprintf(stderr, "%.3f calendarWeek\n", double(nowNs()) / 1e6);
        calendar->calendarWeek();
        s.report("calendar week", t0,
                 s.untilPainted("calendar week", [](QObject *o) { return within(o, "CalendarViewController"); }),
                 cpu0);
    }
    std::printf("peak\t%.1f\n", bench::peakMb());
    std::fflush(stdout);
    std::_Exit(0); // as the launch probe ends: no quit road, nothing saved
}

struct StepFigures {
    std::vector<double> wall, cpu, peak;
};

} // namespace

int main(int argc, char **argv)
{
    if (argc >= 3 && std::strcmp(argv[1], "--session") == 0)
        return runSession(argc, argv);

    QTemporaryDir dir;
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(dir.path() + QStringLiteral("/seed-config")));
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("Quillmate"));
    StoreHooks::addSearchIndex = &SearchIndex::addIndexWithObject;
    StoreHooks::deleteSearchIndex = &SearchIndex::deleteIndexWithObjects;
    const int tasks = argc > 1 ? std::atoi(argv[1]) : 100000;
    const int runs = qEnvironmentVariableIntValue("QM_BENCH_RUNS") > 0 ? qEnvironmentVariableIntValue("QM_BENCH_RUNS") : 3;
    const QString seeded = dir.path() + QStringLiteral("/seed.sqlite");
    seed::generate(seeded, tasks);

    std::vector<std::string> order;
    std::map<std::string, StepFigures> steps;
    std::vector<double> peaks;
    const QByteArray self = QFile::encodeName(QCoreApplication::applicationFilePath());
    for (int run = 0; run < runs; ++run) {
        const QString root = dir.path() + QStringLiteral("/run");
        QDir(root).removeRecursively();
        for (const char *sub : {"/data/Quillmate", "/config", "/cache", "/runtime"})
            QDir().mkpath(root + QLatin1String(sub));
        ::chmod(QFile::encodeName(root + QStringLiteral("/runtime")).constData(), 0700);
        if (!QFile::copy(seeded, root + QStringLiteral("/data/Quillmate/Model0.sqlite")))
            qFatal("cannot copy the seeded store");
        QList<QByteArray> env;
        for (char **e = environ; *e; ++e) {
            const QByteArray entry(*e);
            if (!entry.startsWith("XDG_") && !entry.startsWith("QT_QPA_PLATFORM=") &&
                !entry.startsWith("QUILLMATE_") && !entry.startsWith("QM_SESSION_"))
                env << entry;
        }
        const QByteArray r = QFile::encodeName(root);
        env << "QT_QPA_PLATFORM=offscreen"
            << "XDG_DATA_HOME=" + r + "/data"
            << "XDG_CONFIG_HOME=" + r + "/config"
            << "XDG_CACHE_HOME=" + r + "/cache"
            << "XDG_RUNTIME_DIR=" + r + "/runtime";
        env << "QM_SESSION_SPAWN_NS=" + QByteArray::number(nowNs());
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
        QByteArray rootArg = r;
        char *childArgv[] = {self.data() ? const_cast<char *>(self.constData()) : nullptr,
                             const_cast<char *>("--session"), rootArg.data(), nullptr};
        pid_t pid = 0;
        if (posix_spawn(&pid, self.constData(), &actions, nullptr, childArgv, envp.data()) != 0)
            qFatal("cannot start the session");
        close(out[1]);
        QByteArray text;
        char buffer[4096];
        for (ssize_t n; (n = read(out[0], buffer, sizeof buffer)) > 0;)
            text.append(buffer, n);
        close(out[0]);
        int status = 0;
        waitpid(pid, &status, 0);
        posix_spawn_file_actions_destroy(&actions);
        if (!WIFEXITED(status) || WEXITSTATUS(status) != 0 || !text.contains("peak\t"))
            qFatal("the session failed (%d): %s", status, text.constData());
        for (const QByteArray &line : text.split('\n')) {
            const QList<QByteArray> f = line.split('\t');
            if (f.size() == 2 && f[0] == "peak")
                peaks.push_back(f[1].toDouble());
            if (f.size() < 6 || f[0] != "step")
                continue;
            std::string name = f[1].toStdString();
            // The later keystrokes are one figure.
            if (!steps.count(name))
                order.push_back(name);
            steps[name].wall.push_back(f[2].toDouble());
            steps[name].cpu.push_back(f[3].toDouble());
            steps[name].peak.push_back(f[4].toDouble());
        }
    }

    const std::map<std::string, std::pair<double, const char *>> goals = {
        {"launch, dashboard painted", {800, "wall"}},
        {"list Inbox", {50, "wall"}},
        {"list Today", {50, "wall"}},
        {"list Scheduled", {50, "wall"}},
        {"list Someday", {50, "wall"}},
        {"list Not Done", {50, "wall"}},
        {"search at once, first keystroke", {50, "wall"}},
        {"search, first keystroke", {50, "wall"}},
        {"search, later keystroke", {10, "wall"}},
        {"save, the call", {5, "cpu"}},
        {"calendar week", {50, "wall"}},
    };
    std::printf("\nbench_session: %d tasks, %d fresh sessions (medians; wall ms from the action to the "
                "last paint it caused)\n",
                tasks, runs);
    std::printf("  %-32s %10s %10s %10s %14s\n", "step", "wall ms", "CPU ms", "peak MB", "goal");
    for (const std::string &name : order) {
        const StepFigures &f = steps[name];
        const double wall = bench::median(f.wall), cpu = bench::median(f.cpu);
        char goal[64] = "-";
        if (auto g = goals.find(name); g != goals.end()) {
            const bool byCpu = std::strcmp(g->second.second, "cpu") == 0;
            std::snprintf(goal, sizeof goal, "<= %g %s %s", g->second.first, byCpu ? "CPU" : "wall",
                          bench::verdict(byCpu ? cpu : wall, g->second.first));
        }
        std::printf("  %-32s %10.1f %10.1f %10.1f %14s\n", name.c_str(), wall, cpu, bench::median(f.peak), goal);
    }
    const double peak = bench::median(peaks);
    std::printf("  %-32s %32.1f MB  goal <= 150 %s\n", "peak memory over the session", peak,
                bench::verdict(peak, 150));
    return 0;
}
