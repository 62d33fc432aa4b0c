#pragma once

#include "platform/UserNotificationCenter.h"

#include <QHash>
#include <QObject>
#include <optional>

// Shows notifications through org.freedesktop.Notifications on the session
// bus and reports the click on one ("default" action). Without a session bus
// or notification service nothing is shown.
class FreedesktopNotifications : public QObject, public UserNotificationPresenter
{
    Q_OBJECT
public:
    explicit FreedesktopNotifications(QObject *parent = nullptr);
    void present(const UserNotification &notification,
                 std::function<void(const QString &identifier)> activated) override;

private slots:
    void onActionInvoked(uint id, const QString &actionKey);
    void onNotificationClosed(uint id, uint reason);

private:
    bool bodyMarkup();

    struct Shown {
        QString identifier;
        std::function<void(const QString &)> activated;
    };
    QHash<uint, Shown> m_shown;
    std::optional<bool> m_bodyMarkup;
    bool m_connected = false;
};
