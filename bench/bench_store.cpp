// Store benchmark: prints the median of open-and-load, saving one edited task
// (with the did-save upkeep) and identifier look-up at 1k, 10k and 100k tasks.
//   bench_store [tasks...]     (default: 1000 10000 100000)

#include "BenchSupport.h"
#include "SeedStore.h"

#include "store/DidSaveHandling.h"
#include "store/StoreHooks.h"

#include <QCoreApplication>
#include <QTemporaryDir>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const std::vector<int> sizes = bench::sizes(argc, argv, {1000, 10000, 100000});
    QTemporaryDir dir;
    StoreHooks::addSearchIndex = &SearchIndex::addIndexWithObject;
    StoreHooks::deleteSearchIndex = &SearchIndex::deleteIndexWithObjects;
    std::printf("%-8s %14s %18s %18s\n", "tasks", "open+load ms", "save 1 task ms", "id look-up us");
    for (int n : sizes) {
        const QString path = dir.path() + QStringLiteral("/bench-%1.sqlite").arg(n);
        seed::generate(path, n);

        std::vector<double> openTimes;
        for (int i = 0; i < 5; ++i) {
            auto s = std::make_unique<ObjectStore>(StoreSchema::schema());
            openTimes.push_back(bench::medianMs(1, [&] {
                if (s->open(path))
                    qFatal("open failed");
            }));
        }
        const double openMs = bench::median(openTimes);

        ObjectStore store(StoreSchema::schema());
        if (store.open(path))
            qFatal("open failed");
        DidSaveHandling::attach(&store);
        std::vector<EntityTask *> tasks = store.all<EntityTask>().toVector();
        std::mt19937 rng(7);
        int edit = 0;
        const double saveMs = bench::medianMs(30, [&] {
            EntityTask *t = tasks[rng() % tasks.size()];
            t->setTitle(QStringLiteral("edited %1").arg(++edit));
            if (store.save())
                qFatal("save failed");
        });

        QStringList ids;
        for (int i = 0; i < 1000; ++i)
            ids << tasks[rng() % tasks.size()]->identifier();
        const double lookUpUs = bench::medianMs(20,
                                         [&] {
                                             for (const QString &id : ids)
                                                 if (!store.recordForIdentifier(id))
                                                     qFatal("look-up failed");
                                         }) *
                                1000.0 / ids.size();
        std::printf("%-8d %14.2f %18.3f %18.3f\n", n, openMs, saveMs, lookUpUs);
        std::fflush(stdout);
    }
    return 0;
}
