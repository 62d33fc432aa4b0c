/*
 * Keeps pending notifications in memory and delivers them from a single one-shot timer set for the
 * earliest one. When it fires, those that are due leave the pending list and go to the session
 * bus, and the id in the reply is kept beside each notification. A later ActionInvoked signal is
 * matched by that id and handed to the activation handler. Scheduling and delivering both end in
 * armTimer(), which keeps the timer in step with the list.
 */
#include "shell/app/UserNotificationCenter.h"

#include "platform/Clock.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusReply>
#include <algorithm>

namespace {
const QString Service = QStringLiteral("org.freedesktop.Notifications");
const QString Path = QStringLiteral("/org/freedesktop/Notifications");
} // namespace

UserNotificationCenter &UserNotificationCenter::defaultCenter()
{
    static UserNotificationCenter *center = new UserNotificationCenter; // lives as long as the process
    return *center;
}

UserNotificationCenter::UserNotificationCenter()
{
    // Single-shot, because armTimer() works out a new interval each time.
    m_timer.setSingleShot(true);
    connect(&m_timer, &QTimer::timeout, this, &UserNotificationCenter::deliverDue);
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (bus.isConnected())
        bus.connect(Service, Path, Service, QStringLiteral("ActionInvoked"), this,
                    SLOT(actionInvoked(uint, QString)));
}

void UserNotificationCenter::scheduleNotification(const LocalNotification &notification)
{
    m_scheduled.push_back(notification);
    armTimer();
}

// Only pending notifications are dropped; one already shown can still be clicked.
void UserNotificationCenter::removeAllScheduledNotifications()
{
    m_scheduled.clear();
    m_timer.stop();
}

void UserNotificationCenter::armTimer()
{
    if (m_scheduled.empty()) {
        m_timer.stop();
        return;
    }
    const auto next = std::min_element(m_scheduled.begin(), m_scheduled.end(), [](const auto &a, const auto &b) {
        return a.deliveryDate < b.deliveryDate;
    });
    // Wake at least once a minute so a changed clock is noticed.
    const qint64 ms = std::clamp<qint64>(Clock::now().msecsTo(next->deliveryDate), 0, 60000);
    // A notification 5 minutes away gives 300000 ms, cut to 60000: that wake finds nothing due and
    // arms the timer again. One 3 seconds late gives -3000, raised to 0, and fires on the next
    // turn of the event loop.
    m_timer.start(int(ms));
}

void UserNotificationCenter::deliverDue()
{
    const QDateTime now = Clock::now();
    std::vector<LocalNotification> due;
    // Later notifications move to the front and due ones, including one due exactly now, to the
    // back, both in their former order.
    auto keep = std::stable_partition(m_scheduled.begin(), m_scheduled.end(),
                                      [&](const LocalNotification &n) { return n.deliveryDate > now; });
    due.assign(keep, m_scheduled.end());
    m_scheduled.erase(keep, m_scheduled.end());
    QDBusConnection bus = QDBusConnection::sessionBus();
    for (const LocalNotification &n : due) {
        if (!bus.isConnected())
            continue;
        QDBusMessage call = QDBusMessage::createMethodCall(Service, Path, Service, QStringLiteral("Notify"));
        // The 0 asks for a new notification instead of replacing one, the list is an action key
        // followed by its label, and -1 leaves the display time to the server.
        call << QStringLiteral("Quillmate") << uint(0) << QStringLiteral("quillmate") << n.title << n.informativeText
             << QStringList{QStringLiteral("default"), QStringLiteral("Show")}
             << QVariantMap{{QStringLiteral("desktop-entry"), QStringLiteral("quillmate")}} << int(-1);
        QDBusReply<uint> reply = bus.call(call, QDBus::Block, 2000);
        if (reply.isValid())
            m_delivered.emplace_back(reply.value(), n);
    }
    armTimer();
}

void UserNotificationCenter::actionInvoked(uint id, const QString &)
{
    for (auto it = m_delivered.begin(); it != m_delivered.end(); ++it) {
        if (it->first == id) {
            // Copied before the erase, which destroys the entry, and erased before the handler
            // runs, so the handler meets a consistent list.
            const LocalNotification n = it->second;
            m_delivered.erase(it);
            activate(n);
            return;
        }
    }
}

void UserNotificationCenter::activate(const LocalNotification &notification)
{
    if (m_didActivate)
        m_didActivate(notification);
}
