#include "platform/SessionBus.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <thread>

namespace
{
// Never destroyed: a run that ends without the application's destructor
// (a quick exit) leaves it as it is.
std::thread *g_connecting = nullptr;
} // namespace

void SessionBus::connectAhead()
{
    if (g_connecting || !QCoreApplication::instance())
        return;
    g_connecting = new std::thread([] { QDBusConnection::sessionBus(); });
    // Over before the bus's own objects go down with the application.
    qAddPostRoutine([] {
        if (g_connecting->joinable())
            g_connecting->join();
    });
}
