#pragma once

#include "calendar/CalendarForDaysItem.h"

#include <QDateTime>
#include <QRectF>
#include <vector>

class EntityTask;

// The arithmetic every calendar grid shares: times to vertical positions and
// back (a day is 48 half-hour rows), day columns of a week, the overlap test
// of item boxes and the lane layouts of multi-day items. No state.
class CalendarManager
{
public:
    // Hours and minutes of the date as a y; seconds are ignored.
    static int convertTimeToPixel(const QDateTime &date, double rowHeight);
    // The time at y on the date's day, at second 1; a y past the last row
    // carries into the following day.
    static QDateTime convertPixelToTime(const QDateTime &date, double position, double rowHeight);
    // Whether two item boxes overlap, in single precision: side by side
    // touching counts, touching vertically or less than one point does not.
    static bool isCrossRect(const QRectF &a, const QRectF &b);

    static double columnWidth(const QRectF &rect);
    // Truncates toward zero: less than one column left of the grid is 0.
    static int columnWithPosition(int x, const QRectF &rect);
    static double positionXWithColumn(int column, const QRectF &rect);
    // Calendar days from the week's first day to the date's day, 0 to 6;
    // -1 before or after the week.
    static int columnWithDate(const QDateTime &date, const QDateTime &startWeek);
    // The week start plus that many calendar days.
    static QDateTime dateWithColumn(int column, const QDateTime &startWeek);

    // The all-day ToDos of a week, each once, laid out in lanes.
    static std::vector<CalendarForDaysItem> dataBaseGetItemsWithStartWeek(const QDateTime &startWeek,
                                                                          const QDateTime &endWeek);
    // The tasks of one week row of the month grid, laid out in lanes; an
    // Email/Call sits on its due day, one column wide.
    static std::vector<CalendarForDaysItem> dataBaseGetItemsWithStartMonth(const QDateTime &rowStart,
                                                                           const QDateTime &rowEnd);
    // The same out of tasks fetched once for the whole month grid
    // (`DBWorker::calendarMonthTasks` of its range): those the row's own
    // query would give, in their fetched order. An Appointment that crosses
    // the row's first or last day is in no row.
    static std::vector<CalendarForDaysItem>
    dataBaseGetItemsWithStartMonth(const QDateTime &rowStart, const QDateTime &rowEnd,
                                   const std::vector<EntityTask *> &rangeTasks);
    // Whether a task of the month query belongs to the row from rowStart's
    // day to rowEnd's day (its own query's rule).
    static bool isInMonthRow(const EntityTask *task, const QDateTime &rowStart, const QDateTime &rowEnd);
    // Places one item in the range; a column of -1 lies outside it.
    static void settingEventItem(CalendarForDaysItem &item, const QDateTime &rangeStart,
                                 const QDateTime &rangeEnd, int startColumn, int endColumn);
    // Gives every item a lane (longer items first) and returns them by lane,
    // longer first within a lane.
    static void sortedEvents(std::vector<CalendarForDaysItem> &events);
    // The first lane where the item shares no column with a placed item, or
    // one below the lowest lane.
    static int notBusyRow(const CalendarForDaysItem &item, const std::vector<CalendarForDaysItem> &events);
};
