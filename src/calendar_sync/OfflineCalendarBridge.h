#pragma once

#include "calendar_sync/CalendarBridge.h"

// The system calendar as seen without access: no events, only the store's
// side of each operation (leaving a series, deleting records).
class OfflineCalendarBridge : public CalendarBridge
{
public:
    bool hasAccesToAppleCalendar() override { return false; }
    QString repeatTaskRefusalMessage() override { return m_refusal; }
    void initEventCalendarFromTask(EntityTask *task, int span, const QDateTime &formerDate,
                                   bool wasRepeatRule) override;
    void removeEventCalendarFromTask(EntityTask *task, int span, bool isDeleteTasks) override;

    void setRepeatTaskRefusalMessage(const QString &message) { m_refusal = message; }

private:
    QString m_refusal;
};
