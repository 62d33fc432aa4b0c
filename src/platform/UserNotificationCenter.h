#pragma once

#include <QDateTime>
#include <QList>
#include <QObject>
#include <QString>
#include <QTimeZone>
#include <QTimer>
#include <QVariantMap>
#include <functional>
#include <memory>

// One local notification: shown at its delivery date, clickable when it has
// an action button; userInfo links it back to what it is about.
struct UserNotification {
    QString identifier; // given by the centre when scheduled
    QString title;
    QString subtitle;
    QDateTime deliveryDate;
    QTimeZone deliveryTimeZone;
    bool hasActionButton = true;
    QVariantMap userInfo;
};

// Shows a notification whose time has come. The app's presenter talks to the
// desktop's notification service; tests put in a recorder.
class UserNotificationPresenter
{
public:
    virtual ~UserNotificationPresenter() = default;
    // `activated` is to be called with the notification's identifier when the
    // user clicks it.
    virtual void present(const UserNotification &notification,
                         std::function<void(const QString &identifier)> activated) = 0;
};

// The schedule of local notifications, kept in this process: each one is
// handed to the presenter when its delivery date comes (by the one clock)
// and then counts as delivered. A click reaches the activation handler.
class UserNotificationCenter : public QObject
{
    Q_OBJECT
public:
    // The one centre of the app; its presenter is the desktop's notification
    // service (org.freedesktop.Notifications) unless one was set.
    static UserNotificationCenter &defaultUserNotificationCenter();

    explicit UserNotificationCenter(QObject *parent = nullptr);
    ~UserNotificationCenter() override;

    void setPresenter(std::unique_ptr<UserNotificationPresenter> presenter);
    void setActivationHandler(std::function<void(const UserNotification &)> handler);

    // Returns the notification as scheduled (with its identifier).
    UserNotification scheduleNotification(UserNotification notification);
    // In order of scheduling.
    QList<UserNotification> scheduledNotifications() const { return m_scheduled; }
    // Takes it off the schedule, matched by identifier.
    void removeScheduledNotification(const UserNotification &notification);
    QList<UserNotification> deliveredNotifications() const { return m_delivered; }
    void removeAllDeliveredNotifications() { m_delivered.clear(); }

    // Shows every scheduled notification whose delivery date is not after
    // now; the timer calls it, tests may too.
    void deliverDueNotifications();
    // A click on a delivered notification.
    void activate(const QString &identifier);

    // Empties the schedule and the delivered list (tests).
    void reset();

private:
    void rearm();
    UserNotificationPresenter *presenter();

    QList<UserNotification> m_scheduled;
    QList<UserNotification> m_delivered;
    std::unique_ptr<UserNotificationPresenter> m_presenter;
    std::function<void(const UserNotification &)> m_activationHandler;
    QTimer m_timer;
    quint64 m_nextId = 1;
};
