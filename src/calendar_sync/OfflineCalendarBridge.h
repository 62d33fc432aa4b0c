#pragma once

#include "calendar_sync/CalendarBridge.h"

// The system calendar as seen without access: no events, only the store's
// side of each operation (leaving a series, deleting records).
class OfflineCalendarBridge : public CalendarBridge
{
public:
    bool hasAccesToAppleCalendar() override { return false; }
    QString repeatTaskRefusalMessage() override { return m_refusal; }
    void initEventCalendarFromTask(EntityTask *task, RepeatSpan span, const QDateTime &formerDate,
                                   bool wasRepeatRule) override;
    void removeEventCalendarFromTask(EntityTask *task, RepeatSpan span, bool isDeleteTasks) override;

    void setRepeatTaskRefusalMessage(const QString &message) { m_refusal = message; }

private:
    QString m_refusal;
};
