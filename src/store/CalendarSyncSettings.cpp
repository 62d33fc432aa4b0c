/*
 * Turns stored choices into the lengths the calendar sync works with, falling back to a fixed one
 * for unknown values.
 */
#include "store/CalendarSyncSettings.h"

#include "store/CloudDefaults.h"

qint64 CalendarSyncSettings::leftIntervalAccessCalendar()
{
    return -31LL * 86400;
}

qint64 CalendarSyncSettings::rightIntervalAccessCalendar()
{
    // An absent key reads as 0, so it gives 93 days, not the 186 of the default branch.
    switch (CloudDefaults::shared().integerForKey(QStringLiteral("SyncPeriodType"))) {
    case 0:
        return 93LL * 86400;
    case 2:
        return 365LL * 86400;
    default:
        return 186LL * 86400;
    }
}

qint64 CalendarSyncSettings::calendarFrequencyDay()
{
    switch (CloudDefaults::shared().integerForKey(QStringLiteral("FrequencyCalendarPeriod"))) {
    case 0:
        return 1;
    case 1:
        return 3;
    default:
        return 7;
    }
}
