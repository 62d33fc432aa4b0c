/*
 * Sends desktop notifications over D-Bus without blocking and calls back when the user activates
 * one. How the body is written depends on the server's capabilities, so requests made before these
 * are known wait in m_waiting and then go out in order. The id in each Notify reply keys the
 * callback in m_shown, where it stays until the server reports that notification closed.
 */
#include "platform/FreedesktopNotifications.h"

#include "platform/Localization.h"

#include <QCoreApplication>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>

namespace
{
const QString kService = QStringLiteral("org.freedesktop.Notifications");
const QString kPath = QStringLiteral("/org/freedesktop/Notifications");
const QString kInterface = QStringLiteral("org.freedesktop.Notifications");
const QString kDefaultAction = QStringLiteral("default");

QDBusMessage call(const QString &method)
{
    return QDBusMessage::createMethodCall(kService, kPath, kInterface, method);
}
} // namespace

FreedesktopNotifications::FreedesktopNotifications(QObject *parent)
    : FreedesktopNotifications(QDBusConnection::sessionBus(), parent)
{
}

FreedesktopNotifications::FreedesktopNotifications(const QDBusConnection &bus, QObject *parent)
    : QObject(parent), m_bus(bus)
{
}

void FreedesktopNotifications::present(const UserNotification &notification,
                                       std::function<void(const QString &)> activated)
{
    if (!m_bus.isConnected())
        return;
    // Subscribed before the first Notify goes out, so an early click or close is not missed.
    if (!m_connected) {
        m_bus.connect(kService, kPath, kInterface, QStringLiteral("ActionInvoked"), this,
                      SLOT(onActionInvoked(uint, QString)));
        m_bus.connect(kService, kPath, kInterface, QStringLiteral("NotificationClosed"), this,
                      SLOT(onNotificationClosed(uint, uint)));
        m_connected = true;
    }
    // Tests whether the answer is known, not what it is: a known false also sends at once.
    if (m_bodyMarkup) {
        notify({notification, std::move(activated)});
        return;
    }
    m_waiting.push_back({notification, std::move(activated)});
    if (m_asking)
        return;
    m_asking = true;
    auto *watcher =
        new QDBusPendingCallWatcher(m_bus.asyncCall(call(QStringLiteral("GetCapabilities"))), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [this](QDBusPendingCallWatcher *w) {
        const QDBusPendingReply<QStringList> caps = *w;
        // A failed reply stores false as well, so the question is not asked again and later
        // requests do not wait.
        m_bodyMarkup = caps.isValid() && caps.value().contains(QStringLiteral("body-markup"));
        m_asking = false;
        const std::vector<Pending> waiting = std::exchange(m_waiting, {});
        for (const Pending &p : waiting)
            notify(p);
        w->deleteLater();
    });
}

void FreedesktopNotifications::notify(const Pending &pending)
{
    // A server that parses markup needs the text escaped; one that does not would show the escapes
    // literally.
    const UserNotification &n = pending.notification;
    // The body is a task title: never markup.
    const QString body = m_bodyMarkup.value_or(false) ? n.subtitle.toHtmlEscaped() : n.subtitle;
    QStringList actions;
    // Actions travel as pairs of key and label; the key is what ActionInvoked brings back.
    if (n.hasActionButton)
        actions << kDefaultAction << QMLocalized("Show");
    QVariantMap hints;
    hints.insert(QStringLiteral("desktop-entry"), QStringLiteral("quillmate"));
    QDBusMessage message = call(QStringLiteral("Notify"));
    // The explicit uint and int give the D-Bus types the method expects: 0 replaces no earlier
    // notification, -1 leaves the expiry to the server.
    message << QCoreApplication::applicationName() << uint(0) << QStringLiteral("quillmate") << n.title
            << body << actions << hints << int(-1);
    auto *watcher = new QDBusPendingCallWatcher(m_bus.asyncCall(message), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this,
            [this, identifier = n.identifier, activated = pending.activated](QDBusPendingCallWatcher *w) {
                const QDBusPendingReply<uint> reply = *w;
                // An error reply carries no id, so its callback is dropped.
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
    // A copy, so the callback outlives its entry if m_shown changes while it runs.
    const Shown shown = it.value();
    if (shown.activated)
        shown.activated(shown.identifier);
}

void FreedesktopNotifications::onNotificationClosed(uint id, uint)
{
    m_shown.remove(id);
}
