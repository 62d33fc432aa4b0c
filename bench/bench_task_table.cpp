// Task table benchmark: at 10k and 100k tasks, in an offscreen 1280 x 800
// window, each list screen made, shown and painted with its first rows as
// the first screen after a fresh open of the store, right after it and half
// a second after it (goal at 100k: <= 50 ms), and again warm, the median time of each list's reload (query, model reset
// and the first paint of the visible rows), of Today grouped by category and
// by project, of one page scrolled, and of an Inbox drop.
//   bench_task_table [tasks...]

#include "BenchSupport.h"
#include "SeedStore.h"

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
#include "uikit/style/ApplicationFont.h"
#include "uikit/views/TableViewExtended.h"

#include <QApplication>
#include <QDir>
#include <QScrollBar>
#include <QTemporaryDir>
#include <cstdio>
#include <chrono>
#include <memory>
#include <thread>

namespace
{
// Paints the screen now, as the first frame after a change would.
void paint(QWidget *w)
{
    w->repaint();
}

// The screen made, shown and its rows painted, as a sidebar click does.
template <class S> double shown(std::unique_ptr<S> *screen)
{
    const double t0 = bench::clockMs();
    *screen = std::make_unique<S>();
    (*screen)->resize(1280, 800);
    (*screen)->show();
    QApplication::processEvents();
    paint((*screen)->tableViewTasks()->viewport());
    return bench::clockMs() - t0;
}

template <class S> void listReload(const char *name, int runs, bool goals)
{
    std::unique_ptr<S> screen;
    // The first screen right after a fresh open, and half a second after
    // it (the window is up by then).
    StoreStacks::closeAll();
    if (!StoreStacks::managedObjectContext())
        qFatal("cannot open the seeded store");
    const double first = shown(&screen);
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
    std::printf("  %-34s %9.3f ms  (%d rows)  shown: first right after open %8.2f ms %s, 500 ms after open "
                "%8.2f ms %s, warm %8.2f ms\n",
                name, ms, screen->dataSourceTasks()->rowCount(), first, goals ? bench::verdict(first, 50) : "",
                later, goals ? bench::verdict(later, 50) : "", warm);
}
} // namespace

int main(int argc, char **argv)
{
    QTemporaryDir dir;
    qputenv("XDG_DATA_HOME", dir.path().toUtf8() + "/data");
    qputenv("XDG_CONFIG_HOME", dir.path().toUtf8() + "/config");
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Quillmate"));
    // The app's own fonts, installed as the app does before its first window:
    // the screens are timed as the app shows them.
    ApplicationFont::install();
    const std::vector<int> sizes = bench::sizes(argc, argv, {10000, 100000});
    Clock::setFixed(QDateTime(QDate(2026, 1, 1), QTime(10, 0)));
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
        listReload<NotDoneViewController>("Not Done: reload + first paint", 5, n == 100000);
        listReload<InboxViewController>("Inbox: reload + first paint", 5, n == 100000);
        listReload<TodayViewController>("Today: reload + first paint", 5, n == 100000);
        listReload<ScheduledViewController>("Scheduled: reload + first paint", 5, n == 100000);
        listReload<SomedayViewController>("Someday: reload + first paint", 5, n == 100000);
        listReload<UserDelegateViewController>("Delegated: reload + first paint", 5, n == 100000);
        listReload<DoneViewController>("Done: reload + first paint", 5, n == 100000);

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
        {
            NotDoneViewController notDone;
            notDone.resize(1280, 800);
            notDone.show();
            QApplication::processEvents();
            QScrollBar *bar = notDone.tableViewTasks()->verticalScrollBar();
            const double ms = bench::medianMs(20, [&] {
                bar->setValue(bar->value() + notDone.tableViewTasks()->viewport()->height());
                paint(notDone.tableViewTasks()->viewport());
            });
            std::printf("  %-34s %9.3f ms\n", "Not Done: one page scrolled", ms);
        }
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
    return 0;
}
