/*
 * Keeps the last badge label in the process and broadcasts each change on the session bus; an
 * unchanged label sends nothing.
 */
#include "shell/app/DockBadge.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QVariantMap>

namespace
{
QString &current()
{
    static QString label;
    return label;
}
} // namespace

QString DockBadge::badgeLabel()
{
    return current();
}

void DockBadge::setBadgeLabel(const QString &label)
{
    if (label == current())
        return;
    // Stored before the bus check, so badgeLabel() returns the new label even without a session
    // bus.
    current() = label;
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected())
        return;
    QDBusMessage signal = QDBusMessage::createSignal(QStringLiteral("/com/orvane/quillmate"),
                                                     QStringLiteral("com.canonical.Unity.LauncherEntry"),
                                                     QStringLiteral("Update"));
    bool ok = false;
    const qint64 count = label.toLongLong(&ok);
    // "12" gives count 12, visible; "0" parses but stays hidden; text that is no number gives 0,
    // hidden.
    QVariantMap properties{{QStringLiteral("count"), ok ? count : 0},
                           {QStringLiteral("count-visible"), ok && count > 0}};
    signal << QStringLiteral("application://quillmate.desktop") << properties;
    bus.send(signal);
}
