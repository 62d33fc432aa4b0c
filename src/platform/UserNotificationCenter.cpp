#include "platform/UserNotificationCenter.h"

#include "platform/Clock.h"
#include "platform/FreedesktopNotifications.h"

#include <QCoreApplication>

#include <algorithm>

namespace
{
// Re-check at least hourly, so that a changed clock or a suspended machine
// does not hold a notification back for long.
constexpr qint64 kMaxWaitMs = 60 * 60 * 1000;
} // namespace

UserNotificationCenter &UserNotificationCenter::defaultUserNotificationCenter()
{
    static UserNotificationCenter *center = new UserNotificationCenter(QCoreApplication::instance());
    return *center;
}

UserNotificationCenter::UserNotificationCenter(QObject *parent) : QObject(parent)
{
    m_timer.setSingleShot(true);
    connect(&m_timer, &QTimer::timeout, this, &UserNotificationCenter::deliverDueNotifications);
}

UserNotificationCenter::~UserNotificationCenter() = default;

void UserNotificationCenter::setPresenter(std::unique_ptr<UserNotificationPresenter> presenter)
{
    m_presenter = std::move(presenter);
}

void UserNotificationCenter::setActivationHandler(std::function<void(const UserNotification &)> handler)
{
    m_activationHandler = std::move(handler);
}

UserNotificationPresenter *UserNotificationCenter::presenter()
{
    if (!m_presenter)
        m_presenter = std::make_unique<FreedesktopNotifications>();
    return m_presenter.get();
}

UserNotification UserNotificationCenter::scheduleNotification(UserNotification notification)
{
    notification.identifier = QStringLiteral("local-%1").arg(m_nextId++);
    m_scheduled.append(notification);
    rearm();
    return notification;
}

void UserNotificationCenter::removeScheduledNotification(const UserNotification &notification)
{
    m_scheduled.removeIf([&](const UserNotification &n) { return n.identifier == notification.identifier; });
    rearm();
}

void UserNotificationCenter::deliverDueNotifications()
{
    const QDateTime now = Clock::now();
    QList<UserNotification> due;
    m_scheduled.removeIf([&](const UserNotification &n) {
        if (n.deliveryDate.isValid() && n.deliveryDate > now)
            return false;
        due.append(n);
        return true;
    });
    for (const UserNotification &n : due) {
        m_delivered.append(n);
        presenter()->present(n, [this](const QString &id) { activate(id); });
    }
    rearm();
}

void UserNotificationCenter::activate(const QString &identifier)
{
    const auto it = std::find_if(m_delivered.cbegin(), m_delivered.cend(),
                                 [&](const UserNotification &n) { return n.identifier == identifier; });
    if (it == m_delivered.cend())
        return;
    const UserNotification clicked = *it;
    if (m_activationHandler)
        m_activationHandler(clicked);
}

void UserNotificationCenter::reset()
{
    m_scheduled.clear();
    m_delivered.clear();
    m_timer.stop();
}

void UserNotificationCenter::rearm()
{
    m_timer.stop();
    if (m_scheduled.isEmpty())
        return;
    const QDateTime now = Clock::now();
    qint64 wait = kMaxWaitMs;
    for (const UserNotification &n : m_scheduled)
        wait =
            std::min(wait, std::max<qint64>(0, n.deliveryDate.isValid() ? now.msecsTo(n.deliveryDate) : 0));
    m_timer.start(int(wait));
}
