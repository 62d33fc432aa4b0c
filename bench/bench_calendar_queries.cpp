// Calendar and dashboard benchmark: prints the median time of the home
// dashboard's week and overdue blocks, the day calendar's queries for one
// day, the month view's query for a 42-day grid, the dock badge count and
// the calendar sync's look-up of the task of each of 1,000 events and a sync
// pass's look-ups of 5,000 events (its index built once), at 10k and 100k
// tasks.   bench_calendar_queries [tasks...]

#include "BenchSupport.h"
#include "SeedStore.h"

#include "platform/Clock.h"
#include "store/CalendarEventInfo.h"
#include "store/DBWorker.h"
#include "store/EntityTask.h"
#include "store/FileManager.h"
#include "store/StoreHooks.h"
#include "store/StoreStacks.h"
#include "store/TaskByEventIndex.h"

#include <QCoreApplication>
#include <QDir>
#include <QTemporaryDir>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>
#include <random>

int main(int argc, char **argv)
{
    QTemporaryDir dir;
    // A private data and config folder: the store stacks open the seeded file.
    qputenv("XDG_DATA_HOME", dir.path().toUtf8() + "/data");
    qputenv("XDG_CONFIG_HOME", dir.path().toUtf8() + "/config");
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("Quillmate"));
    const std::vector<int> sizes = bench::sizes(argc, argv, {10000, 100000});
    // The seeded dates spread a year either side of this moment.
    const QDateTime now(QDate(2026, 1, 1), QTime(10, 0));
    Clock::setFixed(now);
    // The seeded calendar is chosen, so that every task is visible.
    StoreHooks::chosenCalendarIdentifiers = [] { return QStringList{QStringLiteral("Work")}; };

    size_t weekRows = 0;
    int edits = 0;
    size_t overdueRows = 0;
    const std::vector<std::pair<const char *, std::function<void()>>> queries = {
        {"week block + overdue block",
         [&] {
             weekRows = DBWorker::getWeekBlockData().size();
             overdueRows = DBWorker::getOverdueBlockData().size();
         }},
        {"both blocks after an edit",
         [&] {
             // Any change makes the queries read the tasks afresh.
             ObjectStore *s = StoreStacks::managedObjectContext();
             s->records(EntityTask::EntityIndex)
                 .front()
                 ->setText(EntityTask::Attr::details, QString::number(++edits));
             DBWorker::getWeekBlockData();
             DBWorker::getOverdueBlockData();
         }},
        {"week block", [] { DBWorker::getWeekBlockData(); }},
        {"overdue block", [] { DBWorker::getOverdueBlockData(); }},
        {"day: all-day + timed",
         [&] {
             DBWorker::calendarDayAllDayTasks(now);
             DBWorker::calendarDayOtherTasks(now);
         }},
        {"month (42 days)", [&] { DBWorker::calendarMonthTasks(now.addDays(-3), now.addDays(38)); }},
        {"countStaleTasks", [] { DBWorker::countStaleTasks(); }},
    };

    for (int n : sizes) {
        StoreStacks::closeAll();
        QDir().mkpath(FileManager::appFolderURL());
        seed::generate(StoreStacks::userStorePath(), n);
        if (!StoreStacks::managedObjectContext())
            qFatal("cannot open the seeded store");
        std::printf("\n%d tasks\n", n);
        for (const auto &[name, fn] : queries)
            std::printf("  %-28s %9.3f ms\n", name, bench::medianMs(15, fn));
        std::printf("  (week block %zu rows, overdue block %zu rows)\n", weekRows, overdueRows);

        // The sync's loop: the task of each of 1,000 events of linked tasks.
        std::vector<CalendarEventInfo> events;
        std::mt19937 rng(11);
        const auto tasks = StoreStacks::managedObjectContext()->all<EntityTask>().toVector();
        while (events.size() < 1000) {
            const EntityTask *t = tasks[rng() % tasks.size()];
            if (t->calendarID().isEmpty() || !t->dueDate().isValid() || t->type() == TaskType::ToDo || t->status() == TaskStatus::Done)
                continue;
            // Repeating events: the first matching task is the answer.
            events.push_back({t->title(), t->calendarID(), t->startDate(), t->dueDate(), true});
        }
        int found = 0;
        const double lookUpMs = bench::medianMs(3, [&] {
            found = 0;
            for (const CalendarEventInfo &e : events)
                found += DBWorker::getTaskByEvent(e) != nullptr;
        });
        std::printf("  %-28s %9.3f ms (%d found)\n", "getTaskByEvent x 1000", lookUpMs, found);

        // A sync pass over 5,000 events: the index built once, then every
        // event looked up in it, with the tasks found claimed as the pass goes.
        std::vector<CalendarEventInfo> passEvents;
        while (passEvents.size() < 5000) {
            const EntityTask *t = tasks[rng() % tasks.size()];
            if (!t->dueDate().isValid() || t->status() == TaskStatus::Done)
                continue;
            passEvents.push_back({t->title(), t->calendarID(), t->startDate(), t->dueDate(), rng() % 2 == 0});
        }
        const double passMs = bench::medianMs(5, [&] {
            found = 0;
            QSet<const EntityTask *> claimed;
            const TaskByEventIndex index(StoreStacks::managedObjectContext());
            for (const CalendarEventInfo &e : passEvents)
                if (EntityTask *t = index.find(e, claimed, QStringLiteral("Work"))) {
                    claimed.insert(t);
                    ++found;
                }
        });
        std::printf("  %-28s %9.3f ms (%d found)\n", "sync pass look-ups x 5000", passMs, found);
        std::fflush(stdout);
    }
    StoreStacks::closeAll();
    return 0;
}
