#pragma once

#include <QtGlobal>

// The calendar sync's two cloud-mirrored settings as the program applies
// them, read afresh on every call: the sync window's reach and the number of
// future occurrences kept per repeating series. DataConteiner answers with
// these, and so does the calendar bridge, which cannot see the shell.
class CalendarSyncSettings
{
public:
    // Start of the sync window relative to today: 31 days back, in seconds.
    static qint64 leftIntervalAccessCalendar();
    // End of the window from "SyncPeriodType": 0, 1, 2 give 93, 186 and 365
    // days; any other value 186 days. In seconds.
    static qint64 rightIntervalAccessCalendar();
    // From "FrequencyCalendarPeriod": 0, 1 give 1 and 3; any other value 7.
    static qint64 calendarFrequencyDay();
};
