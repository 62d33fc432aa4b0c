// Home dashboard benchmark (wall-clock milliseconds, median of 5): the
// dashboard made and shown with its paint as the first one after a fresh
// open of the store, then shown again with its paint (both queries, both
// tables built, laid out and painted), a reload with nothing changed, and a
// reload after a real edit (a task of today's block renamed and saved, so no
// cached rows can be reused) until what changed is painted, at 1k, 10k and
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
        double first, shown, edited;
    };
    std::vector<Row> summary;
    for (int n : sizes) {
        StoreStacks::closeAll();
        QDir().mkpath(FileManager::appFolderURL());
        seed::generate(StoreStacks::userStorePath(), n);
        StoreStacks::closeAll();
        if (!StoreStacks::managedObjectContext())
            qFatal("cannot open the seeded store");
        double firstShown = 0;
        {
            const double t0 = bench::clockMs();
            HomeTabViewController first;
            first.resize(1060, 748);
            first.show();
            QApplication::processEvents(); // laid out and painted
            firstShown = bench::clockMs() - t0;
        }
        HomeTabViewController home;
        home.resize(1060, 748);
        size_t overdue = 0, week = 0;
        const double appear = bench::medianMs(5, [&] {
            home.hide();
            home.show();
            QApplication::processEvents(); // laid out and painted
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
                QApplication::processEvents(); // what changed is painted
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
        std::printf("  %-34s %9.3f ms\n", "first shown after open, painted", firstShown);
        std::printf("  %-34s %9.3f ms\n", "shown again, painted", appear);
        std::printf("  %-34s %9.3f ms\n", "reload, nothing changed", unchanged);
        std::printf("  %-34s %9.3f ms\n", "reload after an edit was saved", edited);
        std::printf("  %-34s %9.3f ms  (without it %.3f ms: %+.3f ms, at most +10)\n", "show with the day column",
                    withDay, withoutDay, withDay - withoutDay);
        std::fflush(stdout);
        summary.push_back({n, firstShown, appear, edited});
    }
    StoreStacks::closeAll();
    std::printf("\nSummary (median ms; goals at 100k: shown with its paint <= 10, reload after an edit <= 10)\n"
                "  %8s %18s %14s %18s\n",
                "tasks", "first shown", "shown", "reload after edit");
    for (const Row &r : summary) {
        const bool goals = r.tasks == 100000;
        std::printf("  %8d %11.2f %-6s %7.2f %-6s %11.2f %-6s\n", r.tasks, r.first,
                    goals ? bench::verdict(r.first, 10) : "", r.shown, goals ? bench::verdict(r.shown, 10) : "",
                    r.edited, goals ? bench::verdict(r.edited, 10) : "");
    }
    return 0;
}
