// Home dashboard benchmark: prints the median time of showing the dashboard
// (both queries, both tables built and laid out) and of a reload after a
// task change, at 1k, 10k and 100k tasks.   bench_home [tasks...]

#include "BenchSupport.h"
#include "SeedStore.h"

#include "platform/Clock.h"
#include "shell/home/HomeTabViewController.h"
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
        const double reload = bench::medianMs(5, [&] {
            home.reload();
            QApplication::processEvents(); // the replaced rows go
        });
        std::printf("\n%d tasks (overdue %zu rows, week %zu rows)\n", n, overdue, week);
        std::printf("  %-28s %9.3f ms\n", "show the dashboard", appear);
        std::printf("  %-28s %9.3f ms\n", "reload after a change", reload);
        std::fflush(stdout);
    }
    StoreStacks::closeAll();
    return 0;
}
