/*
 * Starts the connection at most once; a call made before the application object exists doesn't use
 * up that one start.
 */
#include "platform/SessionBus.h"

#include "platform/BesideLaunch.h"

#include <QCoreApplication>
#include <QDBusConnection>

void SessionBus::connectAhead()
{
    static bool started = false;
    if (started || !QCoreApplication::instance())
        return;
    started = true;
    BesideLaunch::start([] { QDBusConnection::sessionBus(); });
}
