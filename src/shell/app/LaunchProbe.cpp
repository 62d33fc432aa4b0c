#include "shell/app/LaunchProbe.h"

#include "uikit/chrome/MainWindow.h"

#include <QApplication>
#include <QEvent>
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
    static const bool on = qgetenv("QUILLMATE_EXIT_AFTER_FIRST_PAINT") == "dashboard";
    return on;
}

bool withinDashboard(QObject *o)
{
    for (; o; o = o->parent())
        if (o->inherits("HomeTabViewController"))
            return true;
    return false;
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

class FirstPaint : public QObject
{
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() != QEvent::Paint)
            return false;
        if (!m_windowSeen && dynamic_cast<MainWindow *>(watched)) {
            m_windowSeen = true;
            LaunchProbe::mark("paint event");
            if (untilDashboard())
                QTimer::singleShot(0, [] { LaunchProbe::mark("first paint"); });
            else
                finish();
        } else if (untilDashboard() && !m_dashboardSeen && withinDashboard(watched)) {
            m_dashboardSeen = true;
            LaunchProbe::mark("dashboard paint event");
            finish();
        }
        return false;
    }

private:
    // Reports and ends after the rest of this paint (the window's children).
    static void finish()
    {
        QTimer::singleShot(0, [] {
                LaunchProbe::mark(untilDashboard() ? "dashboard painted" : "first paint");
                for (const Mark &m : marks())
                    std::printf("mark %lld %ld %ld %s\n", m.ns, m.memory.peak, m.memory.now, m.step);
                std::printf("painted %ld\n", residentKiB().peak);
                std::fflush(stdout);
                ::_exit(0);
        });
    }

    bool m_windowSeen = false;
    bool m_dashboardSeen = false;
};
} // namespace

void LaunchProbe::installFromEnvironment()
{
    if (!probing() || !qApp)
        return;
    qApp->installEventFilter(new FirstPaint(qApp));
}

void LaunchProbe::mark(const char *step)
{
    if (probing())
        marks().push_back({nowNs(), residentKiB(), step});
}
