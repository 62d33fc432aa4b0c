#pragma once

#include "platform/UserNotificationCenter.h"

#include <QDBusConnection>
#include <QHash>
#include <QObject>
#include <optional>
#include <vector>

// Shows notifications through org.freedesktop.Notifications (the session bus
// unless another connection is given) and reports the click on one (its
// "default" action). Without a bus or a notification service nothing is
// shown. Every call is asynchronous: the app never waits for the service.
class FreedesktopNotifications : public QObject, public UserNotificationPresenter
{
    Q_OBJECT
public:
    explicit FreedesktopNotifications(QObject *parent = nullptr);
    explicit FreedesktopNotifications(const QDBusConnection &bus, QObject *parent = nullptr);
    void present(const UserNotification &notification,
                 std::function<void(const QString &identifier)> activated) override;

private slots:
    void onActionInvoked(uint id, const QString &actionKey);
    void onNotificationClosed(uint id, uint reason);

private:
    struct Pending {
        UserNotification notification;
        std::function<void(const QString &)> activated;
    };
    void notify(const Pending &pending);

    struct Shown {
        QString identifier;
        std::function<void(const QString &)> activated;
    };
    QDBusConnection m_bus;
    QHash<uint, Shown> m_shown;
    // Whether the service renders markup in the body: asked once, and the
    // notifications of the meantime wait for the answer.
    std::optional<bool> m_bodyMarkup;
    bool m_asking = false;
    std::vector<Pending> m_waiting;
    bool m_connected = false;
};
