// Task table benchmark: at 10k and 100k tasks, in an offscreen 1280 x 800
// window of the app set up as main() sets it up (its look, its wiring, the
// store-open hook that starts reading the search texts), each list screen
// made and shown as the first screen after a fresh open of the store, right
// after it and half a second after it, until it is complete (what it posted
// run, the end of its last paint; goal at 100k: <= 50 ms), and again warm;
// the median time of each list's reload (query, model reset and the first
// paint of the visible rows), of Today grouped by category and by project,
// of an Inbox drop; wheel notches over Not Done and its window resized,
// each until its last paint. Given 100k and 1M, the first
// lists at 1M are set beside ten times their 100k figure.
//   bench_task_table [tasks...]
// QM_BENCH_LISTS="Not Done,Today,Delegated" times only the lists named;
// QM_BENCH_STORES=folder keeps the seeded stores there for later runs;
// QM_BENCH_GRAB=file.png keeps a picture of the Not Done list scrolled.

#include "BenchSupport.h"
#include "ScreenBench.h"
#include "SeedStore.h"
#include "SeenFigures.h"

#include "platform/Clock.h"
#include "platform/UserDefaults.h"
#include "store/DBWorker.h"
#include "store/FileManager.h"
#include "store/StoreHooks.h"
#include "store/StoreStacks.h"
#include "tasks/lists/DoneViewController.h"
#include "tasks/lists/InboxViewController.h"
#include "tasks/lists/NotDoneViewController.h"
#include "tasks/lists/ScheduledViewController.h"
#include "tasks/lists/SomedayViewController.h"
#include "tasks/lists/TodayViewController.h"
#include "tasks/lists/UserDelegateViewController.h"
#include "tasks/table/TaskTableModel.h"
#include "uikit/views/TableViewExtended.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QWheelEvent>
#include <chrono>
#include <cstdio>
#include <map>
#include <memory>
#include <string>
#include <sys/resource.h>
#include <thread>

namespace
{
// Paints the screen now, as the first frame after a change would.
void paint(QWidget *w)
{
    w->repaint();
}

// The screen made and shown, as a sidebar click does, until it is complete.
template <class S> double shown(std::unique_ptr<S> *screen, int *paints = nullptr)
{
    const bench::Complete c = bench::untilComplete(
        S::staticMetaObject.className(),
        [&] {
            *screen = std::make_unique<S>();
            (*screen)->resize(1280, 800);
            (*screen)->show();
        },
        [](QObject *o) { return bench::inside(o, S::staticMetaObject.className()); });
    if (paints)
        *paints = c.paints;
    return c.ms;
}

// The interface thread's CPU time (ms) and page faults so far: what a
// screen costs apart from the waits of a loaded machine.
struct ThreadUse {
    double cpuMs = 0;
    long faults = 0;
    static ThreadUse now()
    {
        rusage u{};
        getrusage(RUSAGE_THREAD, &u);
        const auto ms = [](const timeval &t) { return double(t.tv_sec) * 1e3 + double(t.tv_usec) / 1e3; };
        return {ms(u.ru_utime) + ms(u.ru_stime), u.ru_minflt + u.ru_majflt};
    }
};

// The first list after a fresh open, per list and store size.
std::map<std::string, std::map<int, double>> g_first;

template <class S> void listReload(const char *name, int runs, int tasks)
{
    // QM_BENCH_LISTS="Not Done,Today" times only the lists named.
    const QString only = qEnvironmentVariable("QM_BENCH_LISTS");
    const QString list = QString::fromLatin1(name).section(QLatin1Char(':'), 0, 0);
    if (!only.isEmpty() && !only.split(QLatin1Char(',')).contains(list))
        return;
    const bool goals = tasks == 100000;
    std::unique_ptr<S> screen;
    // The first screen right after a fresh open (the search texts are read
    // meanwhile, as in the app), and half a second after it (the window is
    // up by then).
    StoreStacks::closeAll();
    if (!StoreStacks::managedObjectContext())
        qFatal("cannot open the seeded store");
    int paints = 0;
    const ThreadUse before = ThreadUse::now();
    const double first = shown(&screen, &paints);
    const ThreadUse after = ThreadUse::now();
    screen.reset();
    StoreStacks::closeAll();
    if (!StoreStacks::managedObjectContext())
        qFatal("cannot open the seeded store");
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    const double later = shown(&screen);
    screen.reset();
    const double warm = shown(&screen);
    const double ms = bench::medianMs(runs, [&] {
        screen->reloadData();
        paint(screen->tableViewTasks()->viewport());
    });
    g_first[std::string(name).substr(0, std::string(name).find(':'))][tasks] = first;
    std::printf(
        "  %-34s %9.3f ms  (%d rows)  shown until complete: first right after open %8.2f ms (%d paints) "
        "%s (its thread: %.1f ms CPU, %ld page faults), 500 ms after open %8.2f ms %s, warm %8.2f ms\n",
        name, ms, screen->dataSourceTasks()->rowCount(), first, paints,
        goals ? bench::verdict(first, 50) : "", after.cpuMs - before.cpuMs, after.faults - before.faults,
        later, goals ? bench::verdict(later, 50) : "", warm);
}
// A mouse-wheel notch over the Not Done list, posted as the window system
// sends it, and the list's window resized, each until its last paint.
void scrollAndResize()
{
    NotDoneViewController notDone;
    notDone.resize(1280, 800);
    notDone.show();
    bench::quietFor(100);
    TableViewExtended *table = notDone.tableViewTasks();
    // A long list is measured in batches after its first rows are painted:
    // the user scrolls once it is (the scroll bar has its range).
    QElapsedTimer measuring;
    measuring.start();
    while (table->verticalScrollBar()->maximum() == 0 && measuring.elapsed() < 20000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    bench::quietFor(100);
    QWidget *viewport = table->viewport();
    const auto inTable = [table](QObject *o) {
        for (; o; o = o->parent())
            if (o == table)
                return true;
        return false;
    };
    const int rows = notDone.dataSourceTasks()->rowCount();
    std::vector<double> notches;
    int scrolled = 0;
    for (int i = 0; i < 30; ++i) {
        // Down the list, then back up: every notch moves it.
        const int delta = i < 15 ? -120 : 120;
        const QPointF at(viewport->width() / 2.0, viewport->height() / 2.0);
        const bench::Complete c = bench::untilComplete(
            "wheel notch",
            [&] {
                QCoreApplication::postEvent(
                    viewport, new QWheelEvent(at, viewport->mapToGlobal(at), QPoint(), QPoint(0, delta),
                                              Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false));
            },
            inTable, {}, 30);
        notches.push_back(c.ms);
        if (i == 14)
            scrolled = table->verticalScrollBar()->value();
        if (qEnvironmentVariableIsSet("QM_BENCH_TRACE"))
            std::fprintf(stderr, "notch %d: at %d of %d\n", i, table->verticalScrollBar()->value(),
                         table->verticalScrollBar()->maximum());
    }
    // QM_BENCH_GRAB=file.png keeps a picture of the list as scrolled.
    if (const QString grab = qEnvironmentVariable("QM_BENCH_GRAB"); !grab.isEmpty())
        notDone.grab().save(grab);
    std::vector<double> resizes;
    for (int i = 0; i < 10; ++i) {
        const QSize size = i % 2 ? QSize(1280, 800) : QSize(1180, 740);
        const bench::Complete c = bench::untilComplete(
            "resize", [&] { notDone.resize(size); }, inTable, {}, 250);
        resizes.push_back(c.ms);
    }
    char what[80];
    std::snprintf(what, sizeof what, "Not Done (%d rows): a wheel notch, until painted", rows);
    bench::seenLine(what, notches, 16,
                    qPrintable(QStringLiteral("(at %1 px after the first half)").arg(scrolled)));
    std::snprintf(what, sizeof what, "Not Done (%d rows): a resize, until its last paint", rows);
    bench::seenLine(what, resizes, 50);
}
} // namespace

int main(int argc, char **argv)
{
    QTemporaryDir dir;
    qputenv("XDG_DATA_HOME", dir.path().toUtf8() + "/data");
    qputenv("XDG_CONFIG_HOME", dir.path().toUtf8() + "/config");
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    bench::ScreenApp app(argc, argv);
    // The screens are timed as the app shows them: its look, its wiring and
    // its store-open hook.
    bench::setUpAsApp();
    const std::vector<int> sizes = bench::sizes(argc, argv, {10000, 100000});
    Clock::setFixed(QDateTime(QDate(2026, 1, 1), QTime(10, 0)));
    // The seeded store's calendar tasks are those of a chosen calendar.
    StoreHooks::chosenCalendarIdentifiers = [] { return QStringList{QStringLiteral("Work")}; };

    for (int n : sizes) {
        StoreStacks::closeAll();
        QDir().mkpath(FileManager::appFolderURL());
        seed::generate(StoreStacks::userStorePath(), n);
        if (!StoreStacks::managedObjectContext())
            qFatal("cannot open the seeded store");
        UserDefaults::standard().setValue(QStringLiteral("TaskGrouped"),
                                          QVariantMap{{QStringLiteral("0"), -1},
                                                      {QStringLiteral("1"), -1},
                                                      {QStringLiteral("2"), -1},
                                                      {QStringLiteral("3"), -1}});
        std::printf("\n%d tasks\n", n);
        if (n == sizes.front()) {
            // The app has shown its windows before a list comes up: the
            // process's first screen (style, widget classes, glyph caches) is
            // not what a list costs. Each list below opens the store afresh.
            std::unique_ptr<NotDoneViewController> first;
            shown(&first);
        }
        listReload<NotDoneViewController>("Not Done: reload + first paint", 5, n);
        listReload<InboxViewController>("Inbox: reload + first paint", 5, n);
        listReload<TodayViewController>("Today: reload + first paint", 5, n);
        listReload<ScheduledViewController>("Scheduled: reload + first paint", 5, n);
        listReload<SomedayViewController>("Someday: reload + first paint", 5, n);
        listReload<UserDelegateViewController>("Delegated: reload + first paint", 5, n);
        listReload<DoneViewController>("Done: reload + first paint", 5, n);

        {
            TodayViewController today;
            today.resize(1280, 800);
            today.show();
            QApplication::processEvents();
            for (int mode : {0, 1}) {
                today.chooseGrouping(mode);
                const double ms = bench::medianMs(5, [&] {
                    today.reloadData();
                    paint(today.tableViewTasks()->viewport());
                });
                std::printf("  %-34s %9.3f ms  (%d rows)\n",
                            mode == 0 ? "Today by category: reload + paint"
                                      : "Today by project: reload + paint",
                            ms, today.dataSourceTasks()->rowCount());
            }
            today.chooseGrouping(1); // clear again
        }
        scrollAndResize();
        {
            InboxViewController inbox;
            inbox.resize(1280, 800);
            inbox.show();
            QApplication::processEvents();
            const int rows = inbox.dataSourceTasks()->rowCount() - 1;
            if (rows >= 3) {
                const double ms = bench::medianMs(3, [&] {
                    inbox.dropRows({0}, rows - 1);
                    paint(inbox.tableViewTasks()->viewport());
                });
                std::printf("  %-34s %9.3f ms  (%d tasks)\n", "Inbox: drop (save, reload, paint)", ms, rows);
            }
        }
        std::fflush(stdout);
    }
    StoreStacks::closeAll();

    // The goals: the first Not Done, Today and Delegated lists after open
    // within 50 ms at 100k tasks; at 1M the first list within ten times its
    // 100k figure.
    std::printf("\nThe first list after open, until complete (goals)\n");
    for (const char *list : {"Not Done", "Today", "Delegated"})
        if (const auto &f = g_first[list]; f.count(100000))
            bench::goalLine((std::string(list) + ", first after open, 100k").c_str(), f.at(100000), 50);
    for (auto &[list, f] : g_first)
        if (f.count(100000) && f.count(1000000))
            bench::goalLine(
                (list + ", first after open, 1M").c_str(), f.at(1000000), 10 * f.at(100000),
                QStringLiteral("(%1x its 100k time)").arg(f.at(1000000) / f.at(100000), 0, 'f', 1));
    return 0;
}
