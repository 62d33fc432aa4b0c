// Reminders benchmark: the local notifications that stand in for calendar
// alarms when there is no calendar access. (1) The user-notification centre
// alone, at 100,000 and 1,000,000 reminders shaped as a task's (its title,
// its identifier under "TASK_ID_KEY"): all scheduled into an empty
// schedule, then each task's taken off and scheduled again (what saving
// every task does), then the schedule emptied; each row gives the median
// and the worst of the runs (5, or QM_BENCH_RUNS) and the time per
// reminder, and the row at the larger size is judged against the smaller
// one: linear time keeps the time per reminder within twice it. (2) A
// store's every reminder scheduled (TaskLocalNotifications::rescheduleAll,
// what the launch runs once its window has shown) over a generated store of
// 100,000 tasks (one in four with an alert), beside the goal of one event
// of the loop (50 ms at 100k). The machine's load is printed beside them.
//
//   bench_reminders [reminders...]   (default: 100000 1000000)
//   QM_BENCH_REMINDER_TASKS=n        the store's size for (2) (0: skip it)

#include "BenchSupport.h"
#include "SeedStore.h"
#include "TimedApplication.h"

#include "model/TaskLocalNotifications.h"
#include "platform/UserNotificationCenter.h"
#include "store/DBWorker.h"
#include "store/FileManager.h"
#include "store/StoreStacks.h"

#include <QApplication>
#include <QDir>
#include <QTemporaryDir>
#include <QTimer>
#include <cstdio>
#include <vector>

namespace
{
// The machine's load over the last minute (0 where it cannot be read).
double loadAverage()
{
    double load = 0;
    if (std::FILE *f = std::fopen("/proc/loadavg", "r")) {
        if (std::fscanf(f, "%lf", &load) != 1)
            load = 0;
        std::fclose(f);
    }
    return load;
}

// Never presents anything: the bench measures the schedule alone.
struct Silent : UserNotificationPresenter {
    void present(const UserNotification &, std::function<void(const QString &)>) override {}
};

struct Figures {
    double median = 0, worst = 0;
};

Figures timed(int runs, const std::function<void()> &prepare, const std::function<void()> &work)
{
    std::vector<double> times;
    for (int i = 0; i < runs; ++i) {
        prepare();
        const double t0 = bench::clockMs();
        work();
        times.push_back(bench::clockMs() - t0);
    }
    Figures f;
    f.median = bench::median(times);
    f.worst = *std::max_element(times.begin(), times.end());
    return f;
}

const QString kKey = QStringLiteral("TASK_ID_KEY");

std::vector<UserNotification> reminders(int n, const QDateTime &now)
{
    std::vector<UserNotification> out;
    out.reserve(size_t(n));
    for (int i = 0; i < n; ++i) {
        UserNotification r;
        r.title = QStringLiteral("Quillmate");
        r.subtitle = QStringLiteral("Task %1").arg(i);
        r.deliveryDate = now.addSecs(60 + qint64(i % 100000) * 37);
        r.userInfo.insert(kKey, QStringLiteral("quillmate://bench/EntityTask/p%1").arg(i));
        out.push_back(std::move(r));
    }
    return out;
}
} // namespace

int main(int argc, char **argv)
{
    QTemporaryDir dir;
    bench::useFreshFolders(dir);
    bench::TimedApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("Quillmate"));
    const int runs = qEnvironmentVariableIsSet("QM_BENCH_RUNS") ? qEnvironmentVariableIntValue("QM_BENCH_RUNS") : 5;
    const QDateTime now(QDate(2026, 3, 11), QTime(10, 0));
    Clock::setFixed(now);

    std::printf("The user-notification centre (median and worst of %d runs, load %.1f)\n", runs, loadAverage());
    std::printf("  %-40s %10s %10s %12s\n", "", "median ms", "worst ms", "us/reminder");
    double firstPerReminder = 0;
    for (int n : bench::sizes(argc, argv, {100000, 1000000})) {
        const std::vector<UserNotification> all = reminders(n, now);
        UserNotificationCenter center;
        center.setPresenter(std::make_unique<Silent>());
        const auto row = [&](const char *what, const Figures &f, bool judged) {
            const double per = f.median * 1000.0 / n;
            std::printf("  %-40s %10.1f %10.1f %12.3f", what, f.median, f.worst, per);
            if (judged && firstPerReminder > 0)
                std::printf("  goal <= %.3f (linear) %s", 2 * firstPerReminder,
                            bench::verdict(per, 2 * firstPerReminder));
            std::printf("\n");
            return per;
        };
        std::printf(" %d reminders (load %.1f)\n", n, loadAverage());
        const Figures scheduled = timed(
            runs, [&] { center.removeAllScheduledNotifications(); },
            [&] {
                for (const UserNotification &r : all)
                    center.scheduleNotification(r);
            });
        const double per = row("scheduled into an empty schedule", scheduled, true);
        const Figures again = timed(
            runs, [] {},
            [&] {
                for (const UserNotification &r : all) {
                    center.removeScheduledNotifications(kKey, r.userInfo.value(kKey).toString());
                    center.scheduleNotification(r);
                }
            });
        row("each task's taken off and scheduled again", again, false);
        const Figures emptied = timed(
            runs,
            [&] {
                if (center.scheduledCount() == 0)
                    for (const UserNotification &r : all)
                        center.scheduleNotification(r);
            },
            [&] { center.removeAllScheduledNotifications(); });
        row("the schedule emptied", emptied, false);
        if (firstPerReminder == 0)
            firstPerReminder = per;
        if (center.scheduledCount() != 0)
            std::printf("  the schedule was not emptied\n");
    }

    const int tasks = qEnvironmentVariableIsSet("QM_BENCH_REMINDER_TASKS")
                          ? qEnvironmentVariableIntValue("QM_BENCH_REMINDER_TASKS")
                          : 100000;
    if (tasks <= 0)
        return 0;
    QDir().mkpath(FileManager::appFolderURL());
    seed::generate(StoreStacks::userStorePath(), tasks);
    if (!StoreStacks::managedObjectContext())
        return 1;
    UserNotificationCenter &center = UserNotificationCenter::defaultUserNotificationCenter();
    center.setPresenter(std::make_unique<Silent>());
    const Figures all = timed(
        runs, [&] { center.removeAllScheduledNotifications(); }, [] { TaskLocalNotifications::rescheduleAll(); });
    const qsizetype count = center.scheduledCount();
    // As the launch runs it: in parts between the window's events; the
    // longest event of the loop is what a user could wait for.
    std::vector<double> longest;
    std::vector<double> whole;
    for (int i = 0; i < runs; ++i) {
        QCoreApplication::processEvents();
        app.longestNs = 0;
        const double t0 = bench::clockMs();
        QTimer::singleShot(0, &app, [] { TaskLocalNotifications::rescheduleAllInSteps(); });
        QCoreApplication::processEvents();
        while (TaskLocalNotifications::isReschedulingInSteps())
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        whole.push_back(bench::clockMs() - t0);
        longest.push_back(double(app.longestNs) / 1e6);
    }
    std::printf("\nA store's every reminder scheduled, %d tasks, %lld reminders (median and worst of %d runs, "
                "load %.1f)\n",
                tasks, (long long)count, runs, loadAverage());
    std::printf("  %-44s %10.1f %10.1f ms\n", "at once (rescheduleAll)", all.median, all.worst);
    std::printf("  %-44s %10.1f %10.1f ms\n", "in parts (the launch's), to the end", bench::median(whole),
                *std::max_element(whole.begin(), whole.end()));
    const double worst = *std::max_element(longest.begin(), longest.end());
    std::printf("  %-44s %10.1f %10.1f ms  goal <= 16 %s\n", "in parts, the longest event of the loop",
                bench::median(longest), worst, bench::verdict(worst, 16));
    if (center.scheduledCount() != count)
        std::printf("  in parts scheduled %lld, at once %lld\n", (long long)center.scheduledCount(),
                    (long long)count);
    return 0;
}
