#pragma once

#include "shell/app/LocalNotification.h"

#include <QObject>
#include <QTimer>
#include <functional>
#include <vector>

// Local notifications: scheduled in-process, shown at their time through
// org.freedesktop.Notifications on the session bus; a click on one is
// reported to the delegate (the application delegate).
class UserNotificationCenter : public QObject
{
    Q_OBJECT
public:
    static UserNotificationCenter &defaultCenter();

    void scheduleNotification(const LocalNotification &notification);
    void removeAllScheduledNotifications();
    const std::vector<LocalNotification> &scheduledNotifications() const { return m_scheduled; }

    // Called with the notification the user clicked.
    void setDidActivate(std::function<void(const LocalNotification &)> handler) { m_didActivate = std::move(handler); }
    // Delivers every notification whose time has come (the timer calls it).
    void deliverDue();
    // As if the user clicked a delivered notification (the bus and tests).
    void activate(const LocalNotification &notification);

private:
    UserNotificationCenter();
    void armTimer();

private slots:
    void actionInvoked(uint id, const QString &action);

private:

    std::vector<LocalNotification> m_scheduled;
    std::vector<std::pair<uint, LocalNotification>> m_delivered;
    std::function<void(const LocalNotification &)> m_didActivate;
    QTimer m_timer;
};
