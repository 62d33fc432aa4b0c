#include "platform/FreedesktopNotifications.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusInterface>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDBusReply>

namespace
{
const QString kService = QStringLiteral("org.freedesktop.Notifications");
const QString kPath = QStringLiteral("/org/freedesktop/Notifications");
const QString kInterface = QStringLiteral("org.freedesktop.Notifications");
const QString kDefaultAction = QStringLiteral("default");
} // namespace

FreedesktopNotifications::FreedesktopNotifications(QObject *parent) : QObject(parent) {}

bool FreedesktopNotifications::bodyMarkup()
{
    if (!m_bodyMarkup) {
        QDBusInterface iface(kService, kPath, kInterface, QDBusConnection::sessionBus());
        iface.setTimeout(2000);
        const QDBusReply<QStringList> caps = iface.call(QStringLiteral("GetCapabilities"));
        m_bodyMarkup = caps.isValid() && caps.value().contains(QStringLiteral("body-markup"));
    }
    return *m_bodyMarkup;
}

void FreedesktopNotifications::present(const UserNotification &notification,
                                       std::function<void(const QString &)> activated)
{
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected())
        return;
    if (!m_connected) {
        bus.connect(kService, kPath, kInterface, QStringLiteral("ActionInvoked"), this,
                    SLOT(onActionInvoked(uint, QString)));
        bus.connect(kService, kPath, kInterface, QStringLiteral("NotificationClosed"), this,
                    SLOT(onNotificationClosed(uint, uint)));
        m_connected = true;
    }
    // The body is a task title: never markup.
    const QString body = bodyMarkup() ? notification.subtitle.toHtmlEscaped() : notification.subtitle;
    QStringList actions;
    if (notification.hasActionButton)
        actions << kDefaultAction << QCoreApplication::translate("Notifications", "Show");
    QVariantMap hints;
    hints.insert(QStringLiteral("desktop-entry"), QStringLiteral("quillmate"));

    QDBusInterface iface(kService, kPath, kInterface, bus);
    QDBusPendingCall call =
        iface.asyncCall(QStringLiteral("Notify"), QCoreApplication::applicationName(), uint(0),
                        QStringLiteral("quillmate"), notification.title, body, actions, hints, int(-1));
    auto *watcher = new QDBusPendingCallWatcher(call, this);
    const QString identifier = notification.identifier;
    connect(watcher, &QDBusPendingCallWatcher::finished, this,
            [this, identifier, activated = std::move(activated)](QDBusPendingCallWatcher *w) {
                const QDBusPendingReply<uint> reply = *w;
                if (reply.isValid())
                    m_shown.insert(reply.value(), {identifier, activated});
                w->deleteLater();
            });
}

void FreedesktopNotifications::onActionInvoked(uint id, const QString &actionKey)
{
    const auto it = m_shown.constFind(id);
    if (it == m_shown.constEnd() || actionKey != kDefaultAction)
        return;
    const Shown shown = it.value();
    if (shown.activated)
        shown.activated(shown.identifier);
}

void FreedesktopNotifications::onNotificationClosed(uint id, uint)
{
    m_shown.remove(id);
}
