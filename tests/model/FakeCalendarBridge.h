#pragma once

#include "calendar_sync/CalendarBridge.h"
#include "calendar_sync/OfflineCalendarBridge.h"

#include <QDateTime>
#include <QString>
#include <vector>

// A calendar bridge for tests: access and the repeat-edit ban can be
// switched, every call is logged, and the store's side of each call is that
// of the offline bridge (leaving a series, deleting records).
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
    void initEventCalendarFromTask(EntityTask *task, int span, const QDateTime &formerDate,
                                   bool wasRepeat) override
    {
        calls.push_back({QStringLiteral("init"), task, span, formerDate, wasRepeat});
        offline.initEventCalendarFromTask(task, span, formerDate, wasRepeat);
    }
    void removeEventCalendarFromTask(EntityTask *task, int span, bool isDeleteTasks) override
    {
        calls.push_back({QStringLiteral("remove"), task, span, QDateTime(), isDeleteTasks});
        offline.removeEventCalendarFromTask(task, span, isDeleteTasks);
    }

    // Forbids changing repeating tasks, as without calendar access.
    void banRepeatEdits(bool on)
    {
        refusal =
            on ? QStringLiteral("Editing Repeated tasks is not allowed because the app has no access to "
                                "Apple Calendar!")
               : QString();
    }

    bool access = false;
    QString refusal;
    std::vector<Call> calls;
    OfflineCalendarBridge offline;
};
