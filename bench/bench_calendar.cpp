// Calendar views benchmark: the lane layouts of the week's all-day strip and
// of one month row on the busiest week of seeded stores (10k and 100k tasks
// by default), and the layout of 2,000 all-day ToDos in one week.
//   bench_calendar [tasks...]

#include "BenchSupport.h"
#include "SeedStore.h"

#include "calendar/CalendarManager.h"
#include "model/QMDate.h"
#include "platform/Clock.h"
#include "store/FileManager.h"
#include "store/StoreHooks.h"
#include "store/StoreStacks.h"
#include "store/TaskValues.h"

#include <QApplication>
#include <QDir>
#include <QTemporaryDir>
#include <cstdio>
#include <map>

namespace
{

// The first day of the week holding the most all-day ToDos.
QDateTime busiestWeek(ObjectStore *store)
{
    std::map<QDate, int> perWeek;
    for (const EntityTask *t : store->all<EntityTask>()) {
        if (t->type() != TaskTypeToDo || !t->startDate().isValid() || !t->dueDate().isValid())
            continue;
        for (QDate d = t->startDate().date(); d <= t->dueDate().date(); d = d.addDays(1))
            ++perWeek[QMDate::startOfWeek(d.startOfDay()).date()];
    }
    QDate best;
    int most = -1;
    for (const auto &[week, count] : perWeek)
        if (count > most) {
            most = count;
            best = week;
        }
    return QMDate::startOfWeek(best.startOfDay());
}

void layouts(const QDateTime &startWeek)
{
    const QDateTime endWeek = QMDate::endOfWeek(startWeek);
    size_t weekItems = 0;
    size_t rowItems = 0;
    const double week = bench::medianMs(
        15, [&] { weekItems = CalendarManager::dataBaseGetItemsWithStartWeek(startWeek, endWeek).size(); });
    const double row = bench::medianMs(15, [&] {
        rowItems =
            CalendarManager::dataBaseGetItemsWithStartMonth(QMDate::getStartOfDay(startWeek), endWeek).size();
    });
    std::printf("  %-34s %9.3f ms (%zu items)\n", "week all-day lane layout", week, weekItems);
    std::printf("  %-34s %9.3f ms (%zu items)\n", "month row lane layout", row, rowItems);
}

} // namespace

int main(int argc, char **argv)
{
    QTemporaryDir dir;
    qputenv("XDG_DATA_HOME", dir.path().toUtf8() + "/data");
    qputenv("XDG_CONFIG_HOME", dir.path().toUtf8() + "/config");
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Quillmate"));
    const std::vector<int> sizes = bench::sizes(argc, argv, {10000, 100000});
    Clock::setFixed(QDateTime(QDate(2026, 1, 1), QTime(10, 0)));
    StoreHooks::chosenCalendarIdentifiers = [] { return QStringList{QStringLiteral("Work")}; };

    for (int n : sizes) {
        StoreStacks::closeAll();
        QDir().mkpath(FileManager::appFolderURL());
        seed::generate(StoreStacks::userStorePath(), n);
        ObjectStore *store = StoreStacks::managedObjectContext();
        if (!store)
            qFatal("cannot open the seeded store");
        const QDateTime startWeek = busiestWeek(store);
        std::printf("\n%d tasks, busiest week from %s\n", n,
                    qPrintable(startWeek.date().toString(Qt::ISODate)));
        layouts(startWeek);
        std::fflush(stdout);
    }

    // 2,000 all-day ToDos in one week of an otherwise empty store.
    StoreStacks::closeAll();
    for (const char *suffix : {"", "-wal", "-shm"})
        QFile::remove(StoreStacks::userStorePath() + QLatin1String(suffix));
    ObjectStore *store = StoreStacks::managedObjectContext();
    if (!store)
        qFatal("cannot open an empty store");
    const QDateTime startWeek = QMDate::startOfWeek(QDateTime(QDate(2026, 3, 25), QTime(9, 0)));
    std::mt19937 rng(7);
    for (int i = 0; i < 2000; ++i) {
        auto *t = store->create<EntityTask>();
        t->setTitle(seed::words(rng, 3));
        t->setType(TaskTypeToDo);
        t->setStatus(TaskStatusOpen);
        const QDateTime start = startWeek.addDays(int(rng() % 9) - 1).addSecs(int(rng() % 48) * 1800);
        t->setStartDate(start);
        t->setDueDate(start.addSecs(1800 * (1 + int(rng() % 200))));
    }
    std::printf("\n2000 all-day ToDos in one week\n");
    layouts(startWeek);
    StoreStacks::closeAll();
    return 0;
}
