// Task and project services benchmark: prints the median of saving a new
// undated ToDo through the task services (validation, Inbox position, store
// save), saving an edited task, and ordering the tasks of a project holding
// a twentieth of all tasks (5,000 at 100k), at 1k, 10k and 100k tasks.
// Wall-clock milliseconds, median of 30.
//   bench_model [tasks...]     (default: 1000 10000 100000)

#include "BenchSupport.h"
#include "SeedStore.h"

#include "model/QMProject.h"
#include "model/QMTask.h"
#include "model/TaskManager.h"
#include "platform/Alert.h"
#include "store/DidSaveHandling.h"
#include "store/FileManager.h"
#include "store/StoreHooks.h"
#include "store/StoreStacks.h"

#include <QCoreApplication>
#include <QTemporaryDir>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>

int main(int argc, char **argv)
{
    // The user's store lives in the data folder: keep it in a temporary one.
    QTemporaryDir dir;
    qputenv("XDG_DATA_HOME", dir.path().toUtf8());
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("Quillmate"));
    const std::vector<int> sizes = bench::sizes(argc, argv, {1000, 10000, 100000});

    StoreHooks::addSearchIndex = &SearchIndex::addIndexWithObject;
    StoreHooks::deleteSearchIndex = &SearchIndex::deleteIndexWithObjects;
    // Seeded tasks that a rule refuses answer their alert at once.
    Alert::setAnswerer([](const AlertRequest &) { return int(Alert::FirstButton); });
    std::printf("%-8s %16s %20s %18s %14s\n", "tasks", "new ToDo ms", "edited task ms", "project order ms",
                "its tasks");
    for (int n : sizes) {
        StoreStacks::closeAll();
        FileManager::createAppFolder();
        seed::generate(StoreStacks::userStorePath(), n);
        ObjectStore *store = StoreStacks::managedObjectContext();
        if (!store)
            qFatal("open failed");

        int made = 0;
        const double newMs = bench::medianMs(30, [&] {
            QMTask task;
            task.setTitle(QStringLiteral("New %1").arg(++made));
            if (!TaskManager::saveTaskTemp(task, true))
                qFatal("save refused");
        });

        std::vector<EntityTask *> tasks = store->all<EntityTask>().toVector();
        // One big project: every twentieth task, open and done, dated or not.
        auto *largest = store->create<EntityProject>();
        largest->setTitle(QStringLiteral("Big project"));
        for (size_t i = 0; i < tasks.size(); i += 20)
            tasks[i]->setProject(largest);
        if (store->save().failed())
            qFatal("save failed");
        std::mt19937 rng(7);
        const double editMs = bench::medianMs(30, [&] {
            EntityTask *t = tasks[rng() % tasks.size()];
            QMTask copy(t);
            copy.setDetails(QStringLiteral("edited"));
            copy.setRepeat(QString());
            std::ignore = TaskManager::saveTaskTemp(copy, true);
        });
        const QMProject project(largest);
        const double orderMs = bench::medianMs(30, [&] { (void)project.sortedTasks(); });
        std::printf("%-8d %16.3f %20.3f %18.3f %14zu\n", n, newMs, editMs, orderMs, largest->task().size());
        std::fflush(stdout);
    }
    StoreStacks::closeAll();
    return 0;
}
