// A user's first minute at 100k tasks, replayed in one fresh app process
// set up as main() sets it up (its look, its wiring, the store-open hook):
// the launch until the main window is painted, a search keystroke typed at
// once (until the popover is painted, then until its whole answer is,
// from the key and from the store's open), the dashboard until complete,
// eight lists (the six task lists, Categories, People), a search of three
// keystrokes, a task edited and saved through the task services, and the
// calendar's week. Each step runs from the
// user's action (the launch: from the spawn) until its screen is complete:
// what it posted run and the end of the last paint it caused (ScreenBench's
// untilComplete), beside its CPU time and the process's peak and resident
// memory after it; then each figure beside its goal.
//
//   bench_session [tasks]      (default: 100000; QM_BENCH_RUNS sessions, default 5)
//
// With DISPLAY set (xvfb-run -s "-screen 0 1400x900x24" bench_session) the
// sessions run on that X display, under openbox when it is installed;
// without, offscreen. Each step's figure is printed with its median and its
// worst beside the goal, and the machine's load.
//
// The store is seeded in this process; each session runs in a child
// process (this program again, with --session ROOT) on its own folders. A
// step whose screen is not complete within 20 s ends the bench with a
// message naming it; a session that takes longer than QM_SESSION_LIMIT_S
// seconds (default 300) is ended. QM_BENCH_TRACE=1 traces each paint.

#include "BenchSupport.h"
#include "SeedStore.h"
#include "SeenFigures.h"

#include "ScreenBench.h"
#include "app/AppWiring.h"
#include "calendar/CalendarViewController.h"
#include "model/QMTask.h"
#include "model/TaskManager.h"
#include "notes_search/SearchCache.h"
#include "notes_search/SearchIndex.h"
#include "notes_search/popover/SearchViewController.h"
#include "platform/Clock.h"
#include "shell/app/AppDelegate.h"
#include "shell/home/HomeTabViewController.h"
#include "shell/home/OverdueTableView.h"
#include "shell/home/WeekEventsTableView.h"
#include "shell/main_window/MainWindowController.h"
#include "shell/main_window/SidebarModel.h"
#include "shell/menus/MainMenu.h"
#include "shell/search/RightToolbar.h"
#include "store/DBWorker.h"
#include "store/EntityTask.h"
#include "store/StoreHooks.h"
#include "tasks/lists/TabTaskViewController.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QKeyEvent>
#include <QLineEdit>
#include <QProcess>
#include <QStandardPaths>
#include <QThread>
#include <QTemporaryDir>
#include <chrono>
#include <cstdio>
#include <map>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace
{
qint64 nowNs()
{
    return bench::steadyNs();
}

// A key pressed and released in the widget, as the keyboard sends it.
void pressKey(QWidget *w, int key, const QString &text)
{
    QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, text);
    QApplication::sendEvent(w, &press);
    QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier, text);
    QApplication::sendEvent(w, &release);
}

std::function<bool(QObject *)> inside(const char *className)
{
    return [className](QObject *o) { return bench::inside(o, className); };
}

struct Session {
    qint64 spawnNs = 0;
    double cpu0 = 0;

    // Runs action and the app until the screen is complete (the awaited
    // paint came, `ready` holds, and nothing more was painted for quietMs);
    // the end of its last paint on the steady clock. The session fails,
    // naming the step, when the screen is not complete within 20 s.
    qint64 untilComplete(const char *step, const std::function<void()> &action,
                         const std::function<bool(QObject *)> &awaited,
                         const std::function<bool()> &ready = {}, int quietMs = 250)
    {
        cpu0 = bench::cpuMs();
        const bench::Complete c = bench::untilComplete(step, action, awaited, ready, quietMs);
        if (!c.complete)
            fail(step, "its screen was not complete within 20 s");
        return c.endNs;
    }

    [[noreturn]] static void fail(const char *step, const char *why)
    {
        std::fprintf(stderr, "bench_session: step \"%s\": %s\n", step, why);
        std::printf("failed\t%s\t%s\n", step, why);
        std::fflush(stdout);
        std::_Exit(2);
    }

    void report(const char *step, qint64 fromNs, qint64 paintedNs)
    {
        const double ms = paintedNs ? double(paintedNs - fromNs) / 1e6 : -1;
        std::printf("step\t%s\t%.2f\t%.2f\t%.1f\t%.1f\n", step, ms, bench::cpuMs() - cpu0, bench::peakMb(),
                    bench::residentMb());
        std::fflush(stdout);
    }
};

// The dashboard shown with its Overdue and Week columns filled.
bool dashboardFilled(MainWindowController *main)
{
    auto *home = main ? qobject_cast<HomeTabViewController *>(main->listOnShow()) : nullptr;
    return home && home->isVisible() && home->overdueTableView() && home->weekEventsTableView() &&
           home->overdueTableView()->numberOfRows() > 0 && home->weekEventsTableView()->numberOfRows() > 0;
}

int runSession(int argc, char **argv)
{
    Clock::pinSystemTimeZone();
    bench::ScreenApp app(argc, argv);
    // The search field keeps the focus after a search: its blinking cursor
    // would repaint the toolbar every half second, and a step would never
    // see its paints pause.
    QApplication::setCursorFlashTime(0);
    Session s{qgetenv("QM_SESSION_SPAWN_NS").toLongLong()};
    // Never a hang: a session that does not end in time is ended.
    const int limitS = qEnvironmentVariableIntValue("QM_SESSION_LIMIT_S") > 0
                           ? qEnvironmentVariableIntValue("QM_SESSION_LIMIT_S")
                           : 300;
    std::thread([limitS] {
        std::this_thread::sleep_for(std::chrono::seconds(limitS));
        Session::fail("the whole session", "it did not end in time (QM_SESSION_LIMIT_S)");
    }).detach();

    // Launch, as main() does, until the main window is painted; the user
    // types a search at once, while the store's search texts are still
    // being read and the dashboard fills.
    bench::setUpAsApp();
    AppDelegate delegate;
    // The end of the dashboard's last paint with its columns filled.
    qint64 dashboardPaintedNs = 0;
    app.painted = [&](QObject *o) {
        if (bench::inside(o, "HomeTabViewController") && dashboardFilled(delegate.mainWindow()))
            dashboardPaintedNs = app.lastPaintEndNs;
    };
    qint64 openNs = 0;
    s.report("launch, window painted", s.spawnNs,
             s.untilComplete(
                 "launch",
                 [&] {
                     openNs = nowNs();
                     if (!delegate.launch())
                         qFatal("the app did not launch");
                 },
                 inside("MainWindowController"), {}, 0));
    MainWindowController *main = delegate.mainWindow();
    if (!main)
        qFatal("no main window");

    QAction *find =
        delegate.mainMenu() ? delegate.mainMenu()->item(QStringLiteral("itemSearchQuillmate")) : nullptr;
    QLineEdit *field = main->findChild<QLineEdit *>(QStringLiteral("mainSearchField"));
    if (!find || !field)
        qFatal("no search field");
    auto *toolbar = main->findChild<RightToolbar *>();
    const auto results = [&] {
        return toolbar ? dynamic_cast<SearchViewController *>(toolbar->popoverSearchViewController())
                       : nullptr;
    };
    // Each keystroke until the popover is painted with what it shows; the
    // first one typed while the rows are read also until the whole answer
    // is painted, from the key and from the store's open.
    const auto search = [&](const char *first, const char *whole, const QStringList &keys) {
        find->trigger();
        int key = 0;
        for (const QString &text : keys) {
            const char *step = ++key == 1 ? first : "search, later keystroke";
            // Typed while the rows are read: its first answer, from the rows
            // read so far, until it is painted (the whole answer follows).
            SearchCache *cache = SearchCache::of(DBWorker::store());
            const bool reading = cache && !cache->ready();
            const qint64 t0 = nowNs();
            s.report(step, t0,
                     s.untilComplete(
                         step, [&] { pressKey(field, Qt::Key_A + (text[0].unicode() - 'a'), text); },
                         inside("Popover"), {}, reading ? 0 : 250));
            if (key == 1 && whole && reading) {
                const qint64 done = s.untilComplete(
                    whole, {}, inside("Popover"), [&] { return results() && !results()->partialResults(); });
                s.report(whole, t0, done);
                s.report(QByteArray(whole).append(", from the store's open").constData(), openNs, done);
            }
        }
        pressKey(field, Qt::Key_Escape, QString());
        bench::quietFor(100);
    };
    search("search at once, first keystroke", "search at once, whole answer", {QStringLiteral("r")});

    // The dashboard the launch showed, complete: its columns filled and
    // the last of its paints done (the search above ran meanwhile).
    s.untilComplete("dashboard", {}, {}, [&] { return dashboardFilled(main) && dashboardPaintedNs; });
    app.painted = nullptr;
    s.report("launch, dashboard complete", s.spawnNs, dashboardPaintedNs);

    // Each list from its sidebar row until its screen is complete.
    const std::pair<const char *, const char *> lists[] = {
        {"Inbox", "TabTaskViewController"},     {"Today", "TabTaskViewController"},
        {"Scheduled", "TabTaskViewController"}, {"Someday", "TabTaskViewController"},
        {"Delegated", "TabTaskViewController"}, {"Not Done", "TabTaskViewController"},
        {"Categories", "TabTaskViewController"}, {"People", "ContactViewController"},
    };
    for (const auto &[title, screen] : lists) {
        const QByteArray step = QByteArray("list ").append(title);
        const qint64 t0 = nowNs();
        s.report(step.constData(), t0,
                 s.untilComplete(
                     step.constData(),
                     [&, title = title] {
                         if (!main->selectSidebarItem(SidebarItem{QString::fromLatin1(title)}))
                             qFatal("no list %s", title);
                     },
                     inside(screen)));
    }

    search("search, first keystroke", nullptr,
           {QStringLiteral("r"), QStringLiteral("e"), QStringLiteral("p")});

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
        const qint64 t0 = nowNs();
        qint64 saved = 0;
        double saveCpu = 0;
        const qint64 painted = s.untilComplete(
            "save",
            [&] {
                QMTask copy(task);
                copy.setTitle(copy.title() + QStringLiteral(" (edited)"));
                if (!TaskManager::saveTaskTemp(copy, true))
                    qFatal("the save failed");
                saveCpu = bench::cpuMs() - s.cpu0;
                saved = nowNs();
            },
            [](QObject *) { return true; });
        std::printf("step\tsave, the call\t%.2f\t%.2f\t%.1f\t%.1f\n", double(saved - t0) / 1e6, saveCpu,
                    bench::peakMb(), bench::residentMb());
        s.report("save, until painted", t0, painted ? painted : saved);
    }

    {
        const qint64 t0 = nowNs();
        s.report("calendar week", t0,
                 s.untilComplete(
                     "calendar week",
                     [&] {
                         if (!main->selectSidebarItem(SidebarItem{QStringLiteral("Calendar")}))
                             qFatal("no calendar");
                         QApplication::processEvents();
                         auto *calendar = qobject_cast<CalendarViewController *>(main->listOnShow());
                         if (!calendar)
                             qFatal("no calendar screen");
                         calendar->calendarWeek();
                     },
                     inside("CalendarViewController")));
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
    const int runs =
        qEnvironmentVariableIntValue("QM_BENCH_RUNS") > 0 ? qEnvironmentVariableIntValue("QM_BENCH_RUNS") : 5;
    // On the X display of the environment when there is one (run it under
    // xvfb-run), with openbox as its window manager when installed: the
    // window is mapped, exposed and painted as its user sees it.
    const bool onDisplay = !qEnvironmentVariableIsEmpty("DISPLAY");
    QProcess manager;
    if (onDisplay) {
        const QString openbox = QStandardPaths::findExecutable(QStringLiteral("openbox"));
        if (!openbox.isEmpty()) {
            manager.start(openbox, {});
            manager.waitForStarted();
            QThread::msleep(500); // it takes the screen over
        }
    }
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
        env << (onDisplay ? "QT_QPA_PLATFORM=xcb" : "QT_QPA_PLATFORM=offscreen")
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
        {"launch, dashboard complete", {800, "wall"}},
        {"list Inbox", {50, "wall"}},
        {"list Today", {50, "wall"}},
        {"list Scheduled", {50, "wall"}},
        {"list Someday", {50, "wall"}},
        {"list Delegated", {50, "wall"}},
        {"list Not Done", {50, "wall"}},
        {"list Categories", {50, "wall"}},
        {"list People", {50, "wall"}},
        {"search at once, first keystroke", {50, "wall"}},
        {"search at once, whole answer, from the store's open", {1000, "wall"}},
        {"search, first keystroke", {50, "wall"}},
        {"search, later keystroke", {10, "wall"}},
        {"save, the call", {5, "cpu"}},
        {"calendar week", {50, "wall"}},
    };
    std::printf("\nbench_session: %d tasks, %d fresh sessions %s, load %.1f (wall ms from the action to the "
                "last paint it caused: median and worst; CPU ms and peak MB: medians)\n",
                tasks, runs, onDisplay ? "on an X display" : "offscreen", bench::loadAverage());
    std::printf("  %-52s %9s %9s %9s %9s  %s\n", "step", "wall ms", "worst", "CPU ms", "peak MB", "goal");
    for (const std::string &name : order) {
        const StepFigures &f = steps[name];
        const double wall = bench::median(f.wall), cpu = bench::median(f.cpu);
        const double worst = *std::max_element(f.wall.begin(), f.wall.end());
        char goal[96] = "-";
        if (auto g = goals.find(name); g != goals.end()) {
            const bool byCpu = std::strcmp(g->second.second, "cpu") == 0;
            if (byCpu)
                std::snprintf(goal, sizeof goal, "<= %g CPU %s", g->second.first,
                              bench::verdict(cpu, g->second.first));
            else
                std::snprintf(goal, sizeof goal, "<= %g wall %s, worst %s", g->second.first,
                              bench::verdict(wall, g->second.first), bench::verdict(worst, g->second.first));
        }
        std::printf("  %-52s %9.1f %9.1f %9.1f %9.1f  %s\n", name.c_str(), wall, worst, cpu,
                    bench::median(f.peak), goal);
    }
    const double peak = bench::median(peaks);
    std::printf("  %-52s %39.1f MB  goal <= 150 %s, worst %.1f %s\n", "peak memory over the session", peak,
                bench::verdict(peak, 150), *std::max_element(peaks.begin(), peaks.end()),
                bench::verdict(*std::max_element(peaks.begin(), peaks.end()), 150));
    std::fflush(stdout);
    if (manager.state() != QProcess::NotRunning) {
        manager.terminate();
        manager.waitForFinished(2000);
    }
    return 0;
}
