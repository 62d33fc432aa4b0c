#include "shell/app/LaunchProbe.h"

#include "shell/home/HomeTabViewController.h"
#include "shell/home/OverdueTableView.h"
#include "shell/home/WeekEventsTableView.h"
#include "uikit/chrome/MainWindow.h"

#include <QApplication>
#include <QEvent>
#include <QPointer>
#include <QTimer>
#include <cstdio>
#include <ctime>
#include <unistd.h>
#include <utility>
#include <vector>

namespace
{
bool probing()
{
    static const bool on = !qEnvironmentVariableIsEmpty("QUILLMATE_EXIT_AFTER_FIRST_PAINT");
    return on;
}

// Whether the run ends at the dashboard's first paint, not the window's.
bool untilDashboard()
{
    static const bool on = qgetenv("QUILLMATE_EXIT_AFTER_FIRST_PAINT") == "dashboard" ||
                           qgetenv("QUILLMATE_EXIT_AFTER_FIRST_PAINT") == "settled";
    return on;
}

// Whether it goes on until the launch's background reads are over.
bool untilSettled()
{
    static const bool on = qgetenv("QUILLMATE_EXIT_AFTER_FIRST_PAINT") == "settled";
    return on;
}

std::function<bool()> &backgroundReadsOver()
{
    static std::function<bool()> over;
    return over;
}

HomeTabViewController *dashboardOf(QObject *o)
{
    for (; o; o = o->parent())
        if (auto *home = qobject_cast<HomeTabViewController *>(o))
            return home;
    return nullptr;
}

// The dashboard a paint on screen belongs to (not one drawn while hidden).
HomeTabViewController *shownDashboardOf(QObject *o)
{
    HomeTabViewController *home = dashboardOf(o);
    return home && home->isVisible() ? home : nullptr;
}

// The steady clock the benchmark starts its own from (CLOCK_MONOTONIC).
long long nowNs()
{
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return (long long)ts.tv_sec * 1000000000LL + ts.tv_nsec;
}

// The process's peak (VmHWM) and current (VmRSS) resident memory, in KiB.
struct Resident {
    long peak = 0, now = 0;
};
Resident residentKiB()
{
    Resident r;
    if (FILE *status = std::fopen("/proc/self/status", "r")) {
        char line[256];
        while (std::fgets(line, sizeof line, status)) {
            std::sscanf(line, "VmHWM: %ld", &r.peak);
            std::sscanf(line, "VmRSS: %ld", &r.now);
        }
        std::fclose(status);
    }
    return r;
}

struct Mark {
    long long ns;
    Resident memory;
    const char *step;
};
std::vector<Mark> &marks()
{
    static std::vector<Mark> steps;
    return steps;
}

// The dashboard is complete once its Overdue and Week columns show rows
// and nothing more was painted for this long.
constexpr long long QuietNs = 250'000'000;
// A store without overdue or week rows: complete once the paints pause
// this long after the dashboard's first paint.
constexpr long long FillLimitNs = 5'000'000'000;
// How long the background reads may take after the dashboard's first paint.
constexpr long long SettleLimitNs = 20'000'000'000;

class FirstPaint : public QObject
{
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        // The dashboard shown: the sidebar's delayed selection of Home.
        if (event->type() == QEvent::Show && untilDashboard() && !m_dashboardShown &&
            qobject_cast<HomeTabViewController *>(watched)) {
            m_dashboardShown = true;
            LaunchProbe::mark("dashboard shown");
        }
        if (event->type() != QEvent::Paint)
            return false;
        if (!m_windowSeen && dynamic_cast<MainWindow *>(watched)) {
            m_windowSeen = true;
            LaunchProbe::mark("paint event");
            if (untilDashboard())
                QTimer::singleShot(0, [] { LaunchProbe::mark("first paint"); });
            else
                finish();
        } else if (untilDashboard() && !m_dashboard && (m_dashboard = shownDashboardOf(watched))) {
            LaunchProbe::mark("dashboard paint event");
            QTimer::singleShot(0, [] { LaunchProbe::mark("dashboard first painted"); });
            m_dashboardNs = nowNs();
            m_watch.callOnTimeout([this] { watchDashboard(); });
            m_watch.start(5);
        }
        // The end of this paint (and of the others of the same frame): once
        // what the frame posted before it has run.
        if (m_dashboard && !m_paintEndPosted) {
            m_paintEndPosted = true;
            QTimer::singleShot(0, this, [this] {
                m_paintEndPosted = false;
                m_lastPaint = {nowNs(), residentKiB(), "dashboard complete"};
            });
        }
        return false;
    }

private:
    // The dashboard complete: its columns filled and its paints over.
    void watchDashboard()
    {
        const long long now = nowNs();
        if (m_paintEndPosted || now - m_lastPaint.ns < QuietNs)
            return;
        const bool filled = m_dashboard && m_dashboard->overdueTableView() &&
                            m_dashboard->weekEventsTableView() &&
                            m_dashboard->overdueTableView()->numberOfRows() > 0 &&
                            m_dashboard->weekEventsTableView()->numberOfRows() > 0;
        if (!filled && now - m_dashboardNs < FillLimitNs)
            return;
        m_watch.stop();
        marks().push_back(m_lastPaint);
        if (!untilSettled()) {
            report();
            return;
        }
        m_watch.disconnect();
        m_watch.callOnTimeout([this] { watchReads(); });
        m_watch.start(5);
    }

    void watchReads()
    {
        const bool over = !backgroundReadsOver() || backgroundReadsOver()();
        if (!over && nowNs() - m_dashboardNs < SettleLimitNs)
            return;
        m_watch.stop();
        LaunchProbe::mark(over ? "background reads over" : "background reads not over in 20 s");
        report();
    }

    // Reports and ends after the rest of this paint (the window's children).
    static void finish()
    {
        QTimer::singleShot(0, [] {
            LaunchProbe::mark("first paint");
            report();
        });
    }

    static void report()
    {
        for (const Mark &m : marks())
            std::printf("mark %lld %ld %ld %s\n", m.ns, m.memory.peak, m.memory.now, m.step);
        std::printf("painted %ld\n", residentKiB().peak);
        std::fflush(stdout);
        ::_exit(0);
    }

    bool m_windowSeen = false;
    bool m_dashboardShown = false;
    QPointer<HomeTabViewController> m_dashboard;
    long long m_dashboardNs = 0;
    bool m_paintEndPosted = false;
    Mark m_lastPaint{0, {}, "dashboard complete"};
    QTimer m_watch;
};
} // namespace

void LaunchProbe::installFromEnvironment(std::function<bool()> readsOver)
{
    if (!probing() || !qApp)
        return;
    backgroundReadsOver() = std::move(readsOver);
    qApp->installEventFilter(new FirstPaint(qApp));
}

void LaunchProbe::mark(const char *step)
{
    if (probing())
        marks().push_back({nowNs(), residentKiB(), step});
}
