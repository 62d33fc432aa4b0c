// Home dashboard benchmark (wall-clock milliseconds, median of 5): showing
// the dashboard (both queries, both tables built and laid out), a reload
// with nothing changed, and a reload after a real edit (a task of today's
// block renamed and saved, so no cached rows can be reused), at 1k, 10k and
// 100k tasks, and showing it with the calendar's day column; then a summary
// with the goals.   bench_home [tasks...]

#include "BenchSupport.h"
#include "SeedStore.h"

#include "calendar/CalendarViews.h"
#include "platform/Clock.h"
#include "shell/home/HomeTabViewController.h"
#include "shell/home/HomeTableHooks.h"
#include "store/DBWorker.h"
#include "store/EntityTask.h"
#include "store/FileManager.h"
#include "store/StoreHooks.h"
#include "store/StoreStacks.h"

#include <QApplication>
#include <QDir>
#include <QTemporaryDir>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>

int main(int argc, char **argv)
{
    QTemporaryDir dir;
    qputenv("XDG_DATA_HOME", dir.path().toUtf8() + "/data");
    qputenv("XDG_CONFIG_HOME", dir.path().toUtf8() + "/config");
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Quillmate"));
    const std::vector<int> sizes = bench::sizes(argc, argv, {1000, 10000, 100000});
    Clock::setFixed(QDateTime(QDate(2026, 1, 1), QTime(10, 0)));
    StoreHooks::chosenCalendarIdentifiers = [] { return QStringList{QStringLiteral("Work")}; };
    StoreHooks::addSearchIndex = &SearchIndex::addIndexWithObject;
    StoreHooks::deleteSearchIndex = &SearchIndex::deleteIndexWithObjects;

    struct Row {
        int tasks;
        double shown, edited;
    };
    std::vector<Row> summary;
    for (int n : sizes) {
        StoreStacks::closeAll();
        QDir().mkpath(FileManager::appFolderURL());
        seed::generate(StoreStacks::userStorePath(), n);
        if (!StoreStacks::managedObjectContext())
            qFatal("cannot open the seeded store");
        HomeTabViewController home;
        home.resize(1060, 748);
        size_t overdue = 0, week = 0;
        const double appear = bench::medianMs(5, [&] {
            home.hide();
            home.show();
            overdue = home.overdueTaskData().size();
            week = home.weekEvetsData().size();
        });
        const double unchanged = bench::medianMs(5, [&] {
            home.reload();
            QApplication::processEvents(); // the replaced rows go
        });
        // A task the dashboard shows (the week block's, else an overdue one),
        // edited and saved before each timed reload.
        EntityTask *today = nullptr;
        for (const auto &row : DBWorker::getWeekBlockData())
            if (const auto *t = std::get_if<EntityTask *>(&row); t && !today)
                today = *t;
        for (const auto &row : DBWorker::getOverdueBlockData())
            if (const auto *t = std::get_if<EntityTask *>(&row); t && !today)
                today = *t;
        if (!today)
            qFatal("no task on the dashboard");
        int edits = 0;
        std::vector<double> times;
        for (int i = 0; i < 5; ++i) {
            today->setTitle(QStringLiteral("edited %1").arg(++edits));
            if (DBWorker::saveContext().failed())
                qFatal("save failed");
            times.push_back(bench::medianMs(1, [&] {
                home.reload();
                QApplication::processEvents();
            }));
        }
        const double edited = bench::median(times);
        // The same dashboard with and without the calendar's day column (as
        // the app wires it), each shown and its posted work done.
        const auto shownWith = [](bool dayColumn) {
            HomeTableHooks::dayCalendar = dayColumn ? &CalendarViews::dayCalendar : nullptr;
            HomeTabViewController h;
            h.resize(1060, 748);
            return bench::medianMs(5, [&] {
                h.hide();
                h.show();
                QApplication::processEvents();
            });
        };
        const double withoutDay = shownWith(false);
        const double withDay = shownWith(true);
        HomeTableHooks::dayCalendar = nullptr;
        std::printf("\n%d tasks (overdue %zu rows, week %zu rows)\n", n, overdue, week);
        std::printf("  %-34s %9.3f ms\n", "show the dashboard", appear);
        std::printf("  %-34s %9.3f ms\n", "reload, nothing changed", unchanged);
        std::printf("  %-34s %9.3f ms\n", "reload after an edit was saved", edited);
        std::printf("  %-34s %9.3f ms  (without it %.3f ms: %+.3f ms, at most +10)\n", "show with the day column",
                    withDay, withoutDay, withDay - withoutDay);
        std::fflush(stdout);
        summary.push_back({n, appear, edited});
    }
    StoreStacks::closeAll();
    std::printf("\nSummary (median ms)\n  %8s %12s %8s %16s %8s\n", "tasks", "shown", "goal",
                "reload after edit", "goal");
    for (const Row &r : summary)
        std::printf("  %8d %12.2f %8s %16.2f %8s\n", r.tasks, r.shown, r.tasks == 100000 ? "<= 20" : "",
                    r.edited, r.tasks == 100000 ? "<= 20" : "");
    return 0;
}
