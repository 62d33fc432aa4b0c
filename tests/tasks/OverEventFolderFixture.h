#pragma once

#include "../calendar_sync/FaultyDisk.h"
#include "../calendar_sync/VdirSyncFixture.h"
#include "calendar_sync/CalendarEvent.h"
#include "calendar_sync/CalendarFileUndo.h"
#include "calendar_sync/CalendarWritePending.h"
#include "platform/Clock.h"
#include "platform/calendar/VdirEventStore.h"

#include <QDateTime>
#include <QDir>
#include <QStringList>
#include <memory>
#include <string>
#include <tuple>
#include <vector>

namespace over_event_folder
{
// One occurrence as a reader lists it.
struct Occurrence {
    QDateTime start;
    QDateTime end;
    QString title;
    bool operator<(const Occurrence &o) const { return std::tie(start, title) < std::tie(o.start, o.title); }
    bool operator==(const Occurrence &o) const = default;
};

inline std::string describe(const std::vector<Occurrence> &list)
{
    std::string out;
    for (const Occurrence &o : list)
        out += QStringLiteral("%1–%2 %3\n")
                   .arg(o.start.toUTC().toString(QStringLiteral("MM-dd HH:mm")),
                        o.end.toUTC().toString(QStringLiteral("HH:mm")), o.title)
                   .toStdString();
    return out;
}
} // namespace over_event_folder

// The app over a calendar folder of its own, on a disk a test can fail or
// kill at a chosen write, the clock at 15 December 2026 09:00 UTC; what the
// app tells of a write or an Undo is kept.
class OverEventFolderFixture : public VdirSyncFixture
{
protected:
    void SetUp() override
    {
        QDir(dir.path() + QStringLiteral("/calendars")).removeRecursively();
        disk = FaultyDisk();
        failures.clear();
        told.clear();
        VdirSyncFixture::SetUp();
        Clock::setFixed(QDateTime(QDate(2026, 12, 15), QTime(9, 0), Qt::UTC));
        CalendarEvent::setEventStoreFactory([this] { return std::make_shared<VdirEventStore>(root, &disk); });
        CalendarEvent::reset();
        CalendarWritePending::writeFailed = [this](const QString &title, const QString &) {
            failures << title;
        };
        CalendarFileUndo::told = [this](const QString &message, const QString &detail) {
            told << message + QLatin1Char(' ') + detail;
        };
    }
    void TearDown() override
    {
        CalendarWritePending::writeFailed = nullptr;
        CalendarFileUndo::told = nullptr;
        VdirSyncFixture::TearDown();
    }

    FaultyDisk disk;
    QStringList failures;
    QStringList told;
};
