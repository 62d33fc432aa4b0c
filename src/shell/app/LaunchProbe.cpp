#include "shell/app/LaunchProbe.h"

#include "uikit/chrome/MainWindow.h"

#include <QApplication>
#include <QEvent>
#include <QFile>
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

// The steady clock the benchmark starts its own from (CLOCK_MONOTONIC).
long long nowNs()
{
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return (long long)ts.tv_sec * 1000000000LL + ts.tv_nsec;
}

std::vector<std::pair<long long, const char *>> &marks()
{
    static std::vector<std::pair<long long, const char *>> steps;
    return steps;
}

// The process's peak resident memory (VmHWM), in KiB.
long peakResidentKiB()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray &line : status.readAll().split('\n'))
        if (line.startsWith("VmHWM:"))
            return line.mid(6).trimmed().split(' ').value(0).toLong();
    return 0;
}

class FirstPaint : public QObject
{
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Paint && !m_seen && dynamic_cast<MainWindow *>(watched)) {
            m_seen = true;
            LaunchProbe::mark("paint event");
            // After the rest of this paint (the window's children) is done.
            QTimer::singleShot(0, [] {
                LaunchProbe::mark("first paint");
                for (const auto &[ns, step] : marks())
                    std::printf("mark %lld %s\n", ns, step);
                std::printf("painted %ld\n", peakResidentKiB());
                std::fflush(stdout);
                ::_exit(0);
            });
        }
        return false;
    }

private:
    bool m_seen = false;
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
        marks().emplace_back(nowNs(), step);
}
