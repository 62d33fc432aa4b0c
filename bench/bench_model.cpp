// Task and project services benchmark: prints the median of saving a new
// undated ToDo through the task services (validation, Inbox position, store
// save), saving an edited Appointment of a project, and ordering the tasks
// of the largest project, at 1k, 10k and 100k tasks.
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
    std::printf("%-8s %16s %20s %18s\n", "tasks", "new ToDo ms", "edited task ms", "project order ms");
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

        EntityProject *largest = nullptr;
        for (EntityProject *p : store->all<EntityProject>())
            if (!largest || p->task().size() > largest->task().size())
                largest = p;
        std::vector<EntityTask *> tasks = store->all<EntityTask>().toVector();
        std::mt19937 rng(7);
        const double editMs = bench::medianMs(30, [&] {
            EntityTask *t = tasks[rng() % tasks.size()];
            QMTask copy(t);
            copy.setDetails(QStringLiteral("edited"));
            copy.setRepeat(QString());
            TaskManager::saveTaskTemp(copy, true);
        });
        const QMProject project(largest);
        const double orderMs = bench::medianMs(30, [&] { (void)project.sortedTasks(); });
        std::printf("%-8d %16.3f %20.3f %18.3f\n", n, newMs, editMs, orderMs);
        std::fflush(stdout);
    }
    StoreStacks::closeAll();
    return 0;
}
