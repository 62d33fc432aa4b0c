// Store benchmark at 1k, 10k and 100k tasks (wall-clock milliseconds).
//
// Fresh process (what a user meets at launch): each of 10 runs is a child
// process that opens and loads the user's store through the app's store
// stack (did-save upkeep attached), then saves a new ToDo (the first save
// after open), then saves an edit of an existing task (the first edit save),
// then saves a second new ToDo. Every figure of a child is its own first
// time; the table shows the median of the 10 children and their worst, and
// the children's minor page faults and system time. The first save's CPU
// time (its thread's) is given too: on a shared machine its wall-clock time
// is mostly the wait for the disk's sync.
//
// Warm (one process, the file in the OS cache and the code paths hot): open
// and load (median of 5), saving one edited task (median of 30) and the
// identifier look-up.
//
//   bench_store [tasks...]     (default: 1000 10000 100000)
//   bench_store --child        one fresh-process run on $XDG_DATA_HOME's store (internal)
//   bench_store --seed N PATH  writes the generated store of N tasks to PATH (for profiling)

#include "BenchSupport.h"
#include "SeedStore.h"

#include "model/QMTask.h"
#include "platform/Alert.h"
#include "store/DBWorker.h"
#include "store/DidSaveHandling.h"
#include "store/FileManager.h"
#include "store/StoreHooks.h"
#include "store/StoreStacks.h"

#include <QCoreApplication>
#include <QDir>
#include <QTemporaryDir>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

extern char **environ;

namespace
{
using Clock = std::chrono::steady_clock;

double msSince(Clock::time_point t0)
{
    return std::chrono::duration<double, std::milli>(Clock::now() - t0).count();
}

// The process's own peak memory (VmHWM) in MB. wait4's ru_maxrss would not
// do: posix_spawn starts the child in the parent's memory (vfork), so the
// child's figure included the peak of the parent that generated the stores.
double peakRssMb()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray &line : status.readAll().split('\n'))
        if (line.startsWith("VmHWM:"))
            return line.mid(6).trimmed().split(' ').value(0).toDouble() / 1024.0;
    return 0;
}

double threadCpuMs()
{
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return double(t.tv_sec) * 1e3 + double(t.tv_nsec) / 1e6;
}

// One fresh-process run: prints "open newSave editSave secondNewSave peakMB
// newSaveCpu" in ms and MB.
int child()
{
    StoreHooks::addSearchIndex = &SearchIndex::addIndexWithObject;
    StoreHooks::deleteSearchIndex = &SearchIndex::deleteIndexWithObjects;
    Alert::setAnswerer([](const AlertRequest &) { return int(Alert::FirstButton); });
    auto t0 = Clock::now();
    ObjectStore *store = StoreStacks::managedObjectContext();
    if (!store)
        return 2;
    const double openMs = msSince(t0);

    const auto newToDo = [](const char *title) {
        QMTask task;
        task.setTitle(QString::fromLatin1(title));
        task.setType(TaskType::ToDo);
        task.save();
        return DBWorker::saveContext().ok();
    };
    const double cpu0 = threadCpuMs();
    t0 = Clock::now();
    if (!newToDo("first new task"))
        return 3;
    const double newMs = msSince(t0);
    const double newCpuMs = threadCpuMs() - cpu0;

    const auto &tasks = store->records(EntityTask::EntityIndex);
    auto *edited = static_cast<EntityTask *>(tasks[tasks.size() / 2]);
    t0 = Clock::now();
    edited->setTitle(edited->title() + QStringLiteral(" (edited)"));
    if (DBWorker::saveContext().failed())
        return 4;
    const double editMs = msSince(t0);

    t0 = Clock::now();
    if (!newToDo("second new task"))
        return 5;
    const double secondMs = msSince(t0);
    std::printf("%.3f %.3f %.3f %.3f %.1f %.3f\n", openMs, newMs, editMs, secondMs, peakRssMb(), newCpuMs);
    std::fflush(stdout);
    StoreStacks::closeAll();
    return 0;
}

struct ChildRun {
    double wallMs = 0, openMs = 0, newMs = 0, editMs = 0, secondMs = 0, newCpuMs = 0;
    long minorFaults = 0;
    double systemMs = 0, maxRssMb = 0;
};

// Runs this program as a child on the store copied to a fresh data folder.
ChildRun runChild(const char *self, const QString &seeded, const QString &scratch)
{
    // A copy per run: every child opens the same bytes, and its saves do not
    // grow the next child's file.
    const QString folder = scratch + QStringLiteral("/Quillmate");
    QDir(folder).removeRecursively();
    QDir().mkpath(folder);
    if (!QFile::copy(seeded, folder + QStringLiteral("/Model0.sqlite")))
        qFatal("cannot copy the seeded store");
    qputenv("XDG_DATA_HOME", QFile::encodeName(scratch));

    int out[2];
    if (pipe(out) != 0)
        qFatal("pipe");
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
    posix_spawn_file_actions_addclose(&actions, out[0]);
    char *argv[] = {const_cast<char *>(self), const_cast<char *>("--child"), nullptr};
    pid_t pid = 0;
    const auto t0 = Clock::now();
    if (posix_spawn(&pid, self, &actions, nullptr, argv, environ) != 0)
        qFatal("spawn failed");
    close(out[1]);
    QByteArray text;
    char buffer[256];
    for (ssize_t n; (n = read(out[0], buffer, sizeof buffer)) > 0;)
        text.append(buffer, n);
    close(out[0]);
    int status = 0;
    struct rusage usage {
    };
    wait4(pid, &status, 0, &usage);
    ChildRun run;
    run.wallMs = msSince(t0);
    posix_spawn_file_actions_destroy(&actions);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
        qFatal("child run failed (%d): %s", status, text.constData());
    if (std::sscanf(text.constData(), "%lf %lf %lf %lf %lf %lf", &run.openMs, &run.newMs, &run.editMs,
                    &run.secondMs, &run.maxRssMb, &run.newCpuMs) != 6)
        qFatal("unreadable child output: %s", text.constData());
    run.minorFaults = usage.ru_minflt;
    run.systemMs = usage.ru_stime.tv_sec * 1000.0 + usage.ru_stime.tv_usec / 1000.0;
    return run;
}

template <class F> std::pair<double, double> medianAndWorst(const std::vector<ChildRun> &runs, F field)
{
    std::vector<double> v;
    for (const ChildRun &r : runs)
        v.push_back(double(field(r)));
    return {bench::median(v), *std::max_element(v.begin(), v.end())};
}

struct SummaryRow {
    QString what;
    int tasks;
    double figure;
    QString goal;
};
} // namespace

int main(int argc, char **argv)
{
    if (argc > 1 && std::strcmp(argv[1], "--child") == 0) {
        QCoreApplication app(argc, argv);
        QCoreApplication::setApplicationName(QStringLiteral("Quillmate"));
        return child();
    }
    if (argc > 3 && std::strcmp(argv[1], "--seed") == 0) {
        QCoreApplication app(argc, argv);
        StoreHooks::addSearchIndex = &SearchIndex::addIndexWithObject;
        StoreHooks::deleteSearchIndex = &SearchIndex::deleteIndexWithObjects;
        seed::generate(QString::fromLocal8Bit(argv[3]), std::atoi(argv[2]));
        return 0;
    }
    QTemporaryDir dir;
    // The children's user defaults stay in the scratch folder too.
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(dir.path() + QStringLiteral("/config")));
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("Quillmate"));
    const std::vector<int> sizes = bench::sizes(argc, argv, {1000, 10000, 100000});
    const int childRuns = qEnvironmentVariableIntValue("QM_BENCH_RUNS") > 0
                              ? qEnvironmentVariableIntValue("QM_BENCH_RUNS")
                              : 10;
    StoreHooks::addSearchIndex = &SearchIndex::addIndexWithObject;
    StoreHooks::deleteSearchIndex = &SearchIndex::deleteIndexWithObjects;
    std::vector<SummaryRow> summary;
    const QByteArray self = QFile::encodeName(QCoreApplication::applicationFilePath());

    for (int n : sizes) {
        const QString path = dir.path() + QStringLiteral("/bench-%1.sqlite").arg(n);
        seed::generate(path, n);

        std::vector<ChildRun> runs;
        for (int i = 0; i < childRuns; ++i)
            runs.push_back(runChild(self.constData(), path, dir.path() + QStringLiteral("/run")));
        std::printf("\n%d tasks, fresh process (median and worst of %d children)\n", n, childRuns);
        const auto line = [&](const char *what, const char *unit, auto field) {
            const auto [median, worst] = medianAndWorst(runs, field);
            std::printf("  %-34s %10.2f %10.2f %s\n", what, median, worst, unit);
            return median;
        };
        const double wall = line("process, start to exit", "ms", [](const ChildRun &r) { return r.wallMs; });
        const double open = line("open + load", "ms", [](const ChildRun &r) { return r.openMs; });
        const double first = line("first save: a new ToDo", "ms", [](const ChildRun &r) { return r.newMs; });
        line("  its CPU time", "ms", [](const ChildRun &r) { return r.newCpuMs; });
        const double edit = line("first edit save", "ms", [](const ChildRun &r) { return r.editMs; });
        const double second =
            line("second new ToDo save", "ms", [](const ChildRun &r) { return r.secondMs; });
        line("minor page faults", "", [](const ChildRun &r) { return r.minorFaults; });
        line("system time", "ms", [](const ChildRun &r) { return r.systemMs; });
        line("peak memory (max RSS)", "MB", [](const ChildRun &r) { return r.maxRssMb; });
        (void)wall;
        summary.push_back({QStringLiteral("open + load, fresh process"), n, open,
                           n == 100000 ? QStringLiteral("<= 500 ms") : QString()});
        summary.push_back(
            {QStringLiteral("first save of a new task"), n, first, QStringLiteral("<= 5 ms, flat")});
        summary.push_back({QStringLiteral("first edit save"), n, edit, QStringLiteral("<= 5 ms")});
        summary.push_back({QStringLiteral("new ToDo save (second)"), n, second, QStringLiteral("flat")});

        // Warm: the same process opens the file again and again.
        std::vector<double> openTimes;
        for (int i = 0; i < 5; ++i) {
            auto s = std::make_unique<ObjectStore>(StoreSchema::schema());
            openTimes.push_back(bench::medianMs(1, [&] {
                if (s->open(path).failed())
                    qFatal("open failed");
            }));
        }
        ObjectStore store(StoreSchema::schema());
        if (store.open(path).failed())
            qFatal("open failed");
        DidSaveHandling::attach(&store);
        std::vector<EntityTask *> tasks = store.all<EntityTask>().toVector();
        std::mt19937 rng(7);
        int edit_ = 0;
        const double saveMs = bench::medianMs(30, [&] {
            EntityTask *t = tasks[rng() % tasks.size()];
            t->setTitle(QStringLiteral("edited %1").arg(++edit_));
            if (store.save().failed())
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
        std::printf("%d tasks, warm (one process)\n", n);
        std::printf("  %-34s %10.2f ms\n", "open + load (median of 5)", bench::median(openTimes));
        std::printf("  %-34s %10.3f ms\n", "save 1 edited task (median of 30)", saveMs);
        std::printf("  %-34s %10.3f us\n", "identifier look-up", lookUpUs);
        std::fflush(stdout);
    }

    std::printf("\nSummary (fresh process, medians)\n  %-30s %8s %10s   %s\n", "what", "tasks", "ms", "goal");
    for (const SummaryRow &r : summary)
        std::printf("  %-30s %8d %10.2f   %s\n", qPrintable(r.what), r.tasks, r.figure, qPrintable(r.goal));
    return 0;
}
