#include "platform/WallClockWatch.h"

#include "platform/BesideLaunch.h"
#include "platform/Clock.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QPointer>

WallClockWatch::WallClockWatch(QObject *parent) : QObject(parent)
{
    m_tick.setInterval(DefaultTickMs);
    // Second precision is plenty, and lets the system batch the wake-ups.
    m_tick.setTimerType(Qt::VeryCoarseTimer);
    connect(&m_tick, &QTimer::timeout, this, &WallClockWatch::check);
    m_monotonic.start();
}

qint64 WallClockWatch::offset() const
{
    return Clock::now().toMSecsSinceEpoch() - m_monotonic.elapsed();
}

void WallClockWatch::start()
{
    if (m_tick.isActive())
        return;
    m_offset = offset();
    m_tick.start();
}

void WallClockWatch::stop()
{
    m_tick.stop();
}

void WallClockWatch::setTickMs(int ms)
{
    m_tick.setInterval(ms);
}

void WallClockWatch::check()
{
    const qint64 now = offset();
    const qint64 moved = now - m_offset;
    // Followed either way: a slow slew of the clock never adds up to a jump.
    m_offset = now;
    if (moved > JumpMs || moved < -JumpMs)
        emit jumped();
}

void WallClockWatch::listenForResume()
{
    if (m_listening || !QCoreApplication::instance())
        return;
    m_listening = true;
    // Connecting waits for the bus; a machine without one answers at once,
    // a busy one may not.
    const QPointer<WallClockWatch> self(this);
    BesideLaunch::start([self] {
        const QDBusConnection bus = QDBusConnection::systemBus();
        if (!bus.isConnected())
            return;
        QMetaObject::invokeMethod(
            QCoreApplication::instance(),
            [self] {
                if (!self)
                    return;
                // Any sender: naming logind's service would have the
                // connection ask the bus for its owner, and wait.
                QDBusConnection::systemBus().connect(QString(), QStringLiteral("/org/freedesktop/login1"),
                                                     QStringLiteral("org.freedesktop.login1.Manager"),
                                                     QStringLiteral("PrepareForSleep"), self.data(),
                                                     SLOT(onPrepareForSleep(bool)));
            },
            Qt::QueuedConnection);
    });
}

void WallClockWatch::onPrepareForSleep(bool sleeping)
{
    if (sleeping)
        return;
    // The tick would see it too, a few seconds on.
    m_offset = offset();
    emit jumped();
}
