// Task-list benchmark: for every task list, the grouped lists in modes 0, 1
// and 2, the sidebar badge tick and, beside it, the eight lists whose sizes
// it counts, at 10k and 100k tasks: the first call after a fresh open of the
// store (what the user waits for when the list is the first one shown),
// right after the open and half a second after it, and the median of the
// warm calls after it, in wall-clock ms, each beside its
// goal at 100k (first <= 20, warm <= 5); then the lists that share the Not
// Done order called right after a task's title was set.
//   bench_lists [tasks...]   (default: 10000 100000)

#include "BenchSupport.h"
#include "SeedStore.h"

#include "platform/Clock.h"
#include "store/DBWorker.h"
#include "store/EntityContacts.h"
#include "store/EntityTask.h"
#include "store/FileManager.h"
#include "store/StoreStacks.h"

#include <QCoreApplication>
#include <QDir>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <functional>
#include <chrono>
#include <thread>

int main(int argc, char **argv)
{
    QTemporaryDir dir;
    // A private data and config folder: the store stacks open the seeded file.
    qputenv("XDG_DATA_HOME", dir.path().toUtf8() + "/data");
    qputenv("XDG_CONFIG_HOME", dir.path().toUtf8() + "/config");
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("Quillmate"));
    const std::vector<int> sizes = bench::sizes(argc, argv, {10000, 100000});
    const int runs =
        qEnvironmentVariableIntValue("QM_BENCH_RUNS") > 0 ? qEnvironmentVariableIntValue("QM_BENCH_RUNS") : 7;
    Clock::setFixed(QDateTime(QDate(2026, 1, 1), QTime(12, 0)));
    const std::vector<std::pair<const char *, std::function<void()>>> lists = {
        {"Inbox", [] { DBWorker::allInboxTasks(); }},
        {"Today", [] { DBWorker::allTodayTasks(); }},
        {"Scheduled", [] { DBWorker::allScheduledTasks(); }},
        {"Someday", [] { DBWorker::allSomedayTasks(); }},
        {"Not Done", [] { DBWorker::allNotDoneTasks(); }},
        {"Today grouped 0", [] { DBWorker::allTodayTasksGrouped(0); }},
        {"Today grouped 1", [] { DBWorker::allTodayTasksGrouped(1); }},
        {"Today grouped 2", [] { DBWorker::allTodayTasksGrouped(2); }},
        {"Scheduled grouped 0", [] { DBWorker::allScheduledTasksGrouped(0); }},
        {"Scheduled grouped 1", [] { DBWorker::allScheduledTasksGrouped(1); }},
        {"Scheduled grouped 2", [] { DBWorker::allScheduledTasksGrouped(2); }},
        {"Someday grouped 0", [] { DBWorker::allSomedayTasksGrouped(0); }},
        {"Someday grouped 1", [] { DBWorker::allSomedayTasksGrouped(1); }},
        {"Someday grouped 2", [] { DBWorker::allSomedayTasksGrouped(2); }},
        {"Not Done grouped 0", [] { DBWorker::allNotDoneTasksGrouped(0); }},
        {"Not Done grouped 1", [] { DBWorker::allNotDoneTasksGrouped(1); }},
        {"Not Done grouped 2", [] { DBWorker::allNotDoneTasksGrouped(2); }},
        {"Done", [] { DBWorker::allDoneTasks(); }},
        {"Delegated", [] { DBWorker::allTasksWithDelegates(); }},
        // The sidebar's badge tick counts the eight lists in one pass.
        {"badge tick (sidebar counts)", [] { DBWorker::countTaskLists(); }},
        {"the eight sidebar lists",
         [] {
             DBWorker::allInboxTasks();
             DBWorker::allTodayTasks();
             DBWorker::allScheduledTasks();
             DBWorker::allSomedayTasks();
             DBWorker::allNotDoneTasks();
             DBWorker::allDoneTasksNoGroup();
             DBWorker::allTasksWithDelegatesNoGroup();
             DBWorker::allTasksWithCategoryNoGroup();
         }},
    };
    struct Worst {
        int tasks;
        double first, warm;
        const char *firstName, *warmName;
    };
    std::vector<Worst> worst;
    for (int n : sizes) {
        StoreStacks::closeAll();
        QDir().mkpath(FileManager::appFolderURL());
        seed::generate(StoreStacks::userStorePath(), n);
        ObjectStore *store = nullptr;
        std::printf("\n%d tasks               wall-clock ms: first right after open, first 500 ms after "
                    "open (the window is up by then), warm median\n",
                    n);
        Worst w{n, 0, 0, "", ""};
        for (const auto &[name, fn] : lists) {
            // A fresh open: nothing of an earlier call is kept. What the open
            // begins beside the main thread is waited for right after it, and
            // ready half a second later.
            double first[2] = {0, 0};
            for (int pause : {0, 500}) {
                StoreStacks::closeAll();
                store = StoreStacks::managedObjectContext();
                if (!store)
                    qFatal("cannot open the seeded store");
                std::this_thread::sleep_for(std::chrono::milliseconds(pause));
                const double t0 = bench::clockMs();
                fn();
                first[pause ? 1 : 0] = bench::clockMs() - t0;
            }
            const double warm = bench::medianMs(runs, fn);
            const bool goals = n == 100000;
            std::printf("  %-28s %9.2f %-6s %9.2f %-6s %9.2f %-6s\n", name, first[0],
                        goals ? bench::verdict(first[0], 20) : "", first[1],
                        goals ? bench::verdict(first[1], 20) : "", warm, goals ? bench::verdict(warm, 5) : "");
            if (first[0] > w.first)
                w.first = first[0], w.firstName = name;
            if (warm > w.warm)
                w.warm = warm, w.warmName = name;
        }
        worst.push_back(w);

        // A warm call of an unchanged store reuses the order made for it;
        // after any change the order is made again. Each call here follows
        // one task's title set (as an edit does), so it times that.
        {
            EntityTask *edited = store->all<EntityTask>()[0];
            int edits = 0;
            const std::vector<std::pair<const char *, std::function<void()>>> afterEdit = {
                {"Not Done", [] { DBWorker::allNotDoneTasks(); }},
                {"Today", [] { DBWorker::allTodayTasks(); }},
                {"Not Done grouped 0", [] { DBWorker::allNotDoneTasksGrouped(0); }},
                {"Not Done grouped 1", [] { DBWorker::allNotDoneTasksGrouped(1); }},
                {"Not Done grouped 2", [] { DBWorker::allNotDoneTasksGrouped(2); }},
                {"Delegated", [] { DBWorker::allTasksWithDelegates(); }},
            };
            std::printf("  after a task's title was set (median, wall-clock ms):\n");
            for (const auto &[name, fn] : afterEdit) {
                const double ms = bench::medianMs(runs, [&, &fn = fn] {
                    edited->setTitle(QStringLiteral("edited %1").arg(++edits));
                    fn();
                });
                std::printf("  %-28s %9.2f %-6s\n", name, ms, n == 100000 ? bench::verdict(ms, 5) : "");
            }
        }

        // Six criteria, every one of them switched on.
        const auto on = [](const char *key, const QVariant &value) {
            return QVariantMap{{"Key", QString::fromLatin1(key)}, {"Enabled", true}, {"Value", value}};
        };
        const QVariantList contacts{store->all<EntityContacts>()[0]->identifier(),
                                    store->all<EntityContacts>()[1]->identifier()};
        const QVariantMap filter{
            {"Enabled", true},
            {"Array", QVariantList{on("Title", "re"), on("Type", "±#"), on("Category", "±#"), on("Status", 1),
                                   on("Priority", 2), on("Delegate", QVariant(QVariantList())),
                                   QVariantMap{{"Key", "Period"},
                                               {"Enabled", true},
                                               {"From", QDateTime(QDate(2025, 1, 1), QTime(0, 0))},
                                               {"To", "±#"}}}}};
        const std::vector<std::pair<const char *, std::function<void()>>> filtered = {
            {"Inbox, filtered", [&] { DBWorker::allInboxTasks(filter); }},
            {"Today, filtered", [&] { DBWorker::allTodayTasks(filter); }},
            {"Scheduled, filtered", [&] { DBWorker::allScheduledTasks(filter); }},
            {"Someday, filtered", [&] { DBWorker::allSomedayTasks(filter); }},
            {"Not Done, filtered", [&] { DBWorker::allNotDoneTasks(filter); }},
        };
        for (const auto &[name, fn] : filtered)
            std::printf("  %-28s %9.2f\n", name, bench::medianMs(runs, fn));
        std::fflush(stdout);
    }
    StoreStacks::closeAll();
    std::printf("\nSummary (wall-clock ms, the slowest list)\n");
    for (const Worst &w : worst)
        std::printf("  %8d tasks  first right after open %9.2f (%s) goal <= 20 %s   warm %9.2f (%s) goal <= 5 %s\n",
                    w.tasks, w.first, w.firstName, bench::verdict(w.first, 20), w.warm, w.warmName,
                    bench::verdict(w.warm, 5));
    return 0;
}
