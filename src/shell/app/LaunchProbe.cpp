#include "shell/app/LaunchProbe.h"

#include "uikit/chrome/MainWindow.h"

#include <QApplication>
#include <QEvent>
#include <QFile>
#include <QTimer>
#include <cstdio>
#include <unistd.h>

namespace
{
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
            // After the rest of this paint (the window's children) is done.
            QTimer::singleShot(0, [] {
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
    if (qEnvironmentVariableIsEmpty("QUILLMATE_EXIT_AFTER_FIRST_PAINT") || !qApp)
        return;
    qApp->installEventFilter(new FirstPaint(qApp));
}
