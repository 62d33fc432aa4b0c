#pragma once

#include "calendar_sync/CalendarBridge.h"
#include "calendar_sync/OfflineCalendarBridge.h"

#include <QDateTime>
#include <QString>
#include <vector>

// A calendar bridge for tests: access and the repeat-edit ban can be
// switched, every call is logged, and the store's side of each call is that
// of the offline bridge (leaving a series, deleting records). It lists the
// calendars and sources a test gives it (twoSources() makes a usual set)
// while access is on.
class FakeCalendarBridge : public CalendarBridge
{
public:
    struct Call {
        QString operation; // "init" or "remove"
        EntityTask *task;
        int span;
        QDateTime formerDate; // init only
        bool flag;            // init: was repeating; remove: delete the task
    };

    bool hasAccesToAppleCalendar() override { return access; }
    QString repeatTaskRefusalMessage() override { return refusal; }
    void initEventCalendarFromTask(EntityTask *task, RepeatSpan span, const QDateTime &formerDate,
                                   bool wasRepeat) override
    {
        calls.push_back({QStringLiteral("init"), task, int(span), formerDate, wasRepeat});
        offline.initEventCalendarFromTask(task, span, formerDate, wasRepeat);
    }
    void removeEventCalendarFromTask(EntityTask *task, RepeatSpan span, bool isDeleteTasks) override
    {
        calls.push_back({QStringLiteral("remove"), task, int(span), QDateTime(), isDeleteTasks});
        offline.removeEventCalendarFromTask(task, span, isDeleteTasks);
    }

    std::vector<SystemCalendar> calendars() override
    {
        return access ? calendarList : std::vector<SystemCalendar>{};
    }
    std::vector<CalendarSource> sources() override
    {
        return access ? sourceList : std::vector<CalendarSource>{};
    }
    QString defaultCalendarIdentifier() override { return access ? systemDefault : QString(); }

    // "iCloud" with "Home" and "Work" (writable), "On My Mac" with
    // "Errands" (writable) and "Birthdays" (read-only); "work" is the
    // system's default. None of them is chosen for sync yet.
    void twoSources()
    {
        sourceList = {{QStringLiteral("icloud"), QStringLiteral("iCloud"), CalendarSource::Kind::CalDAV},
                      {QStringLiteral("local"), QStringLiteral("On My Mac"), CalendarSource::Kind::Local}};
        calendarList = {
            {QStringLiteral("work"), QStringLiteral("Work"), QColor(30, 120, 220), QStringLiteral("icloud"),
             true},
            {QStringLiteral("home"), QStringLiteral("Home"), QColor(220, 60, 40), QStringLiteral("icloud"),
             true},
            {QStringLiteral("errands"), QStringLiteral("Errands"), QColor(40, 160, 60),
             QStringLiteral("local"), true},
            {QStringLiteral("birthdays"), QStringLiteral("Birthdays"), QColor(150, 150, 150),
             QStringLiteral("local"), false},
        };
        systemDefault = QStringLiteral("work");
    }

    // Forbids changing repeating tasks, as without calendar access.
    void banRepeatEdits(bool on)
    {
        refusal =
            on ? QStringLiteral("Editing Repeated tasks is not allowed because the app has no access to "
                                "the system calendar!")
               : QString();
    }

    bool access = false;
    QString refusal;
    std::vector<SystemCalendar> calendarList;
    std::vector<CalendarSource> sourceList;
    QString systemDefault;
    std::vector<Call> calls;
    OfflineCalendarBridge offline;
};
