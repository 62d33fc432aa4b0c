// Task-list benchmark: prints the median wall-clock time of every task list, the
// grouped lists in modes 0, 1 and 2, the sidebar badge tick and, beside it,
// the eight lists whose sizes it counts, at 10k and 100k tasks.   bench_lists [tasks...]   (default: 10000
// 100000)

#include "BenchSupport.h"
#include "SeedStore.h"

#include "platform/Clock.h"
#include "store/DBWorker.h"
#include "store/EntityContacts.h"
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
    std::vector<std::pair<int, double>> delegated;
    for (int n : sizes) {
        StoreStacks::closeAll();
        QDir().mkpath(FileManager::appFolderURL());
        seed::generate(StoreStacks::userStorePath(), n);
        ObjectStore *store = StoreStacks::managedObjectContext();
        if (!store)
            qFatal("cannot open the seeded store");
        std::printf("\n%d tasks               median wall-clock ms\n", n);
        for (const auto &[name, fn] : lists) {
            const double ms = bench::medianMs(runs, fn);
            std::printf("  %-28s %9.2f\n", name, ms);
            if (std::strcmp(name, "Delegated") == 0)
                delegated.emplace_back(n, ms);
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
    std::printf("\nSummary (median wall-clock ms)\n");
    for (const auto &[n, ms] : delegated)
        std::printf("  %-20s %8d tasks %9.2f   %s\n", "Delegated list", n, ms,
                    n == 100000 ? "goal <= 10" : "");
    return 0;
}
