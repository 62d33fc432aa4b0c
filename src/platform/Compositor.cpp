/*
 * Caches whether windows are composited and signals when the effective answer changes. On xcb a
 * timer refreshes the cache; a stub overrides it without stopping the timer. Changes are judged by
 * isRunning() before and after, so one hidden by the stub emits nothing. The instance must first
 * be used once the application object exists, because the platform name that starts the timer is
 * read only in the constructor.
 */
#include "platform/Compositor.h"

#include <QGuiApplication>
#include <QtGui/qguiapplication_platform.h>
#include <xcb/xcb.h>

#include <cstdlib>

namespace
{
// The X screen the app was started on: DISPLAY's ".N", else 0.
int x11ScreenNumber()
{
    const QByteArray display = qgetenv("DISPLAY");
    const qsizetype colon = display.lastIndexOf(':');
    // Looked for after the last colon, so dots in a host name do not count: "a.b:0.1" gives 1,
    // "a.b:0" gives 0.
    const qsizetype dot = colon < 0 ? -1 : display.indexOf('.', colon);
    bool ok = false;
    const int screen = dot < 0 ? 0 : display.mid(dot + 1).toInt(&ok);
    return ok ? screen : 0;
}

bool x11SelectionOwned(xcb_connection_t *connection)
{
    const QByteArray name = "_NET_WM_CM_S" + QByteArray::number(x11ScreenNumber());
    // The 0 creates the atom if it is absent, so a missing compositor shows as a selection without
    // owner, not as a failed lookup.
    xcb_intern_atom_reply_t *atom = xcb_intern_atom_reply(
        connection, xcb_intern_atom(connection, 0, uint16_t(name.size()), name.constData()), nullptr);
    if (!atom)
        return false;
    xcb_get_selection_owner_reply_t *owner =
        xcb_get_selection_owner_reply(connection, xcb_get_selection_owner(connection, atom->atom), nullptr);
    const bool owned = owner && owner->owner != XCB_NONE;
    free(owner);
    free(atom);
    return owned;
}
} // namespace

Compositor::Compositor()
{
    m_running = systemAnswer();
    // Only X11 can change its mind while the app runs.
    if (QGuiApplication::platformName() == QLatin1String("xcb")) {
        m_check.setInterval(CheckInterval);
        connect(&m_check, &QTimer::timeout, this, &Compositor::refresh);
        m_check.start();
    }
}

Compositor &Compositor::instance()
{
    // Never deleted, so no timer is destroyed during static teardown, after the application object
    // has gone.
    static Compositor *compositor = new Compositor;
    return *compositor;
}

bool Compositor::isRunning()
{
    Compositor &c = instance();
    return c.m_stub.value_or(c.m_running);
}

void Compositor::setStubbed(std::optional<bool> running)
{
    Compositor &c = instance();
    const bool before = isRunning();
    c.m_stub = running;
    // Asked afresh, since the cached answer can be out of date.
    if (!running)
        c.m_running = systemAnswer();
    if (isRunning() != before)
        emit c.runningChanged(isRunning());
}

void Compositor::refresh()
{
    setRunning(systemAnswer());
}

void Compositor::setRunning(bool running)
{
    const bool before = isRunning();
    m_running = running;
    if (isRunning() != before)
        emit runningChanged(isRunning());
}

bool Compositor::systemAnswer()
{
    auto *app = qGuiApp;
    if (!app || !app->platformName().startsWith(QLatin1String("xcb")))
        return true; // Wayland composites; offscreen draws alpha as it is
    auto *x11 = app->nativeInterface<QNativeInterface::QX11Application>();
    xcb_connection_t *connection = x11 ? x11->connection() : nullptr;
    return !connection || x11SelectionOwned(connection);
}
