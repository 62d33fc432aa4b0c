#pragma once

// The app of a bench over folders of its own: its settings and data under
// a temporary root, the calendars of a folder there, and the loop run until
// the app has had no work for a while.

#include "TimedApplication.h"

#include "calendar_sync/CalendarEvent.h"
#include "platform/UserDefaults.h"
#include "platform/calendar/VdirEventStore.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QString>
#include <QTimer>
#include <functional>
#include <memory>

namespace bench
{
inline void useFolders(const QString &root)
{
    qputenv("XDG_DATA_HOME", QFile::encodeName(root + QStringLiteral("/data")));
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(root + QStringLiteral("/config")));
    qunsetenv("QUILLMATE_CLOUD_DIR");
    UserDefaults::standard().reload();
}

inline void useCalendars(const QString &root)
{
    auto events = std::make_shared<VdirEventStore>(root + QStringLiteral("/calendars"));
    CalendarEvent::setEventStoreFactory([events] { return events; });
}

// Runs the loop until it has had no work for half a second (and at least
// for `atLeastMs`), and while `busy` holds; a minute at most.
inline void quiet(TimedApplication &app, const std::function<bool()> &busy = {}, int atLeastMs = 600)
{
    QTimer wake; // the loop below waits for events: one at least every 20 ms
    wake.start(20);
    QElapsedTimer t;
    t.start();
    const auto working = [&] {
        return TimedApplication::monotonicNs() - app.lastWorkEndNs < 500'000'000 || (busy && busy());
    };
    while (t.elapsed() < atLeastMs || (t.elapsed() < 60000 && working()))
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
}
} // namespace bench
