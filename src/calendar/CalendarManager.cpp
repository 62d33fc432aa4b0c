/*
 * Lays tasks out over seven day columns and converts between times and pixels. For a week or month
 * row the tasks come from DBWorker, are wrapped in items, cut to the range by settingEventItem,
 * which sets column and duration, and then passed to sortedEvents, which gives each the topmost
 * lane free across its columns. Columns run from 0 to 6, with -1 for a date outside the range;
 * lanes start at 1. Each layout makes one CalendarDayEdges and shares it among its items, and
 * nothing is kept between calls.
 */
#include "calendar/CalendarManager.h"

#include "calendar/CalendarDayEdges.h"
#include "model/QMDate.h"
#include "store/DBWorker.h"
#include "store/EntityTask.h"
#include "store/TaskValues.h"

#include <algorithm>
#include <cstdint>
#include <numeric>

namespace
{

QDate localDate(const QDateTime &date)
{
    return date.toLocalTime().date();
}

// Either way the count runs from the first day's start to the last day's end, so the times of day
// do not matter; shared edges only save repeated conversions.
int dayCount(const QDateTime &firstDay, const QDateTime &lastDay, CalendarDayEdges *edges)
{
    if (edges)
        return edges->dayCount(firstDay, lastDay);
    return QMDate::durationEvent(QMDate::getStartOfDay(firstDay), QMDate::getEndOfDay(lastDay));
}

// The columns an item covers as a bit mask; false when its range reaches
// past what a mask holds (the lane scan then decides).
bool columnMask(const CalendarForDaysItem &item, std::uint64_t &mask)
{
    mask = 0;
    // An item without columns gets an empty mask, which collides with nothing.
    if (item.duration <= 0)
        return true;
    if (item.column < 0 || item.column + item.duration > 64)
        return false;
    // Column 2 with duration 3 gives (8 - 1) << 2 = 28, bits 2 to 4. A duration of 64 is handled
    // apart because shifting a 64-bit value by 64 is undefined.
    mask = item.duration == 64 ? ~std::uint64_t(0) : ((std::uint64_t(1) << item.duration) - 1) << item.column;
    return true;
}

bool sharesColumn(const CalendarForDaysItem &a, const CalendarForDaysItem &b)
{
    // Last columns are inclusive: an item on column 1 with duration 2 ends on column 2 and does
    // not meet one that begins on column 3.
    const int aLast = a.column + a.duration - 1;
    const int bLast = b.column + b.duration - 1;
    return a.column <= bLast && b.column <= aLast;
}

std::vector<CalendarForDaysItem> itemsOf(const std::vector<EntityTask *> &tasks, CalendarDayEdges &edges)
{
    std::vector<CalendarForDaysItem> items(tasks.size());
    for (size_t i = 0; i < tasks.size(); ++i)
        items[i].setObj(CalendarItemTask(tasks[i]), &edges);
    return items;
}

// The month query's bounds of a range: the first instant of its first day
// and 23:59:59 of its last.
qint64 firstInstant(const QDateTime &date)
{
    // Asks for startOfDay and not for 00:00, which a clock change skips on some days in some time
    // zones.
    return localDate(date).startOfDay().toMSecsSinceEpoch();
}

qint64 lastSecond(const QDateTime &date)
{
    return QDateTime(localDate(date), QTime(23, 59, 59)).toMSecsSinceEpoch();
}

bool inMonthRow(const EntityTask *task, qint64 from, qint64 to)
{
    if (!task)
        return false;
    const std::optional<qint64> start = task->dateMSecs(EntityTask::Attr::startDate);
    const std::optional<qint64> due = task->dateMSecs(EntityTask::Attr::dueDate);
    // A to-do only has to overlap the row, while an appointment must lie wholly inside it. For a
    // row from the 8th to the 14th, a to-do from the 6th to the 9th is in and an appointment with
    // the same dates is out. A missing date that the kind needs keeps the task out.
    switch (task->type()) {
    case TaskType::ToDo:
        return start && due && *start <= to && *due >= from;
    case TaskType::Appointment:
        return start && due && *start >= from && *due <= to;
    case TaskType::EmailCall:
        return due && from <= *due && *due <= to;
    default:
        return false;
    }
}

} // namespace

// A row stands for half an hour. With rowHeight 20 an hour is 40 pixels, so 9:30 gives 360 + 20 =
// 380; seconds are ignored and the fraction is cut off.
int CalendarManager::convertTimeToPixel(const QDateTime &date, double rowHeight)
{
    const QTime time = date.toLocalTime().time();
    const double hourHeight = 2 * rowHeight;
    return int(time.hour() * hourHeight + time.minute() / 60.0 * hourHeight);
}

// The way back from convertTimeToPixel: with rowHeight 20, position 380 gives 9 hours, 20 pixels
// left over and so 30 minutes. The leftover is cut to whole pixels before it becomes minutes.
// rowHeight must not be zero, since it divides.
QDateTime CalendarManager::convertPixelToTime(const QDateTime &date, double position, double rowHeight)
{
    const double hourHeight = 2 * rowHeight;
    const int hours = int(position / hourHeight);
    const int points = int(position - hours * hourHeight);
    const int minutes = int(points * 60 / hourHeight);
    return QMDate::setTimeWithCurrentDate(date, hours, minutes, 1);
}

// Touching sides count as crossing, but vertically the boxes must overlap by at least one unit. A
// box at y 0 with height 20 does not cross one at y 20, because 20 <= 19 fails, so items stacked
// end to end stay apart.
bool CalendarManager::isCrossRect(const QRectF &a, const QRectF &b)
{
    const float ax = float(a.x()), ay = float(a.y()), aw = float(a.width()), ah = float(a.height());
    const float bx = float(b.x()), by = float(b.y()), bw = float(b.width()), bh = float(b.height());
    if (ax > bx + bw)
        return false;
    return bx <= ax + aw && ay <= by + bh - 1 && by <= ay + ah - 1;
}

double CalendarManager::columnWidth(const QRectF &rect)
{
    return rect.width() / 7;
}

// x counts from the rectangle's left edge, which is not subtracted here. For a width of 700, x =
// 250 gives column 2.
int CalendarManager::columnWithPosition(int x, const QRectF &rect)
{
    return int(x / columnWidth(rect));
}

double CalendarManager::positionXWithColumn(int column, const QRectF &rect)
{
    return column * columnWidth(rect);
}

int CalendarManager::columnWithDate(const QDateTime &date, const QDateTime &startWeek)
{
    if (!date.isValid() || !startWeek.isValid())
        return -1;
    // Counts calendar days, not elapsed hours, so a day of 23 or 25 hours is still one column.
    const qint64 days = localDate(startWeek).daysTo(localDate(date));
    return days >= 0 && days <= 6 ? int(days) : -1;
}

QDateTime CalendarManager::dateWithColumn(int column, const QDateTime &startWeek)
{
    // Local time comes first, so that adding days keeps the local clock time across a clock
    // change.
    return startWeek.toLocalTime().addDays(column);
}

std::vector<CalendarForDaysItem> CalendarManager::dataBaseGetItemsWithStartWeek(const QDateTime &startWeek,
                                                                                const QDateTime &endWeek)
{
    // One pass over the week's days, not one query per day.
    CalendarDayEdges edges;
    // The query reaches to the seventh day counted from startWeek; endWeek serves only to cut the
    // items below.
    std::vector<CalendarForDaysItem> items =
        itemsOf(DBWorker::calendarAllDayTasks(startWeek, dateWithColumn(6, startWeek)), edges);
    for (CalendarForDaysItem &item : items) {
        const int startColumn = columnWithDate(item.obj().startDate(), startWeek);
        const int endColumn = columnWithDate(item.obj().dueDate(), startWeek);
        settingEventItem(item, startWeek, endWeek, startColumn, endColumn, &edges);
    }
    sortedEvents(items);
    return items;
}

std::vector<CalendarForDaysItem> CalendarManager::dataBaseGetItemsWithStartMonth(const QDateTime &rowStart,
                                                                                 const QDateTime &rowEnd)
{
    return dataBaseGetItemsWithStartMonth(rowStart, rowEnd, DBWorker::calendarMonthTasks(rowStart, rowEnd));
}

bool CalendarManager::isInMonthRow(const EntityTask *task, const QDateTime &rowStart, const QDateTime &rowEnd)
{
    if (!rowStart.isValid() || !rowEnd.isValid())
        return false;
    return inMonthRow(task, firstInstant(rowStart), lastSecond(rowEnd));
}

std::vector<CalendarForDaysItem>
CalendarManager::dataBaseGetItemsWithStartMonth(const QDateTime &rowStart, const QDateTime &rowEnd,
                                                const std::vector<EntityTask *> &rangeTasks)
{
    std::vector<EntityTask *> rowTasks;
    // With an invalid bound no task is taken, and the row comes out empty.
    if (rowStart.isValid() && rowEnd.isValid()) {
        const qint64 from = firstInstant(rowStart);
        const qint64 to = lastSecond(rowEnd);
        // The same test as isInMonthRow, with the two bounds worked out once for the whole row.
        for (EntityTask *task : rangeTasks)
            if (inMonthRow(task, from, to))
                rowTasks.push_back(task);
    }
    // The row's seven days step by calendar days from its first one.
    const auto rowColumn = [first = localDate(rowStart)](const QDateTime &date) {
        if (!date.isValid())
            return -1;
        const qint64 days = first.daysTo(localDate(date));
        return days >= 0 && days <= 6 ? int(days) : -1;
    };
    CalendarDayEdges edges;
    std::vector<CalendarForDaysItem> items = itemsOf(rowTasks, edges);
    for (CalendarForDaysItem &item : items) {
        // A call is a point at its due date and keeps the duration of 1 that setObj gave it.
        // settingEventItem would place it by its start date instead.
        if (item.obj().isEmailCall()) {
            item.column = rowColumn(item.obj().dueDate());
            item.startDate = item.obj().dueDate();
            continue;
        }
        settingEventItem(item, rowStart, rowEnd, rowColumn(item.obj().startDate()),
                         rowColumn(item.obj().dueDate()), &edges);
    }
    sortedEvents(items);
    return items;
}

// Cuts the item to the range. A task that began before a Monday-based week and ends on its
// Wednesday comes in with startColumn -1 and endColumn 2: it begins at rangeStart in column 0 and
// is counted from Monday to Wednesday. An end outside the range is replaced by rangeEnd in the
// same way.
void CalendarManager::settingEventItem(CalendarForDaysItem &item, const QDateTime &rangeStart,
                                       const QDateTime &rangeEnd, int startColumn, int endColumn,
                                       CalendarDayEdges *edges)
{
    const QDateTime start = item.obj().startDate();
    const QDateTime due = item.obj().dueDate();
    const bool startInside = startColumn != -1;
    const bool endInside = endColumn != -1;
    // A task due before it starts (another program's dates) still covers
    // its first day: no item is laid out narrower than one column.
    if (startInside) {
        item.startDate = start;
        item.column = startColumn;
        item.duration = std::max(1, dayCount(start, endInside ? due : rangeEnd, edges));
    } else {
        item.startDate = rangeStart;
        item.column = 0;
        item.duration = std::max(1, dayCount(rangeStart, endInside ? due : rangeEnd, edges));
    }
}

void CalendarManager::sortedEvents(std::vector<CalendarForDaysItem> &events)
{
    // Items are large: sort positions, then move each item once.
    const auto moveInto = [&events](const std::vector<size_t> &order) {
        std::vector<CalendarForDaysItem> sorted;
        sorted.reserve(events.size());
        // The order must name each position exactly once: a repeated one would append an emptied
        // item, and one left out would be lost.
        for (size_t i : order)
            sorted.push_back(std::move(events[i]));
        events.swap(sorted);
    };
    // The place order: longer first, then title, then column; titles as
    // plain text. Sorted on compact keys, close together in memory.
    struct PlaceKey {
        qint64 workSeconds;
        // Points into events, so the items must stay where they are until the keys are sorted.
        const QString *title;
        int column;
        size_t index;
    };
    std::vector<PlaceKey> keys;
    keys.reserve(events.size());
    for (size_t i = 0; i < events.size(); ++i)
        keys.push_back({events[i].workSeconds, &events[i].title, events[i].column, i});
    // Stable, so tasks equal in all three keys keep the order they came in, and the same input
    // gives the same lanes.
    std::stable_sort(keys.begin(), keys.end(), [](const PlaceKey &a, const PlaceKey &b) {
        if (a.workSeconds != b.workSeconds)
            return a.workSeconds > b.workSeconds;
        const int byTitle = QString::compare(*a.title, *b.title, Qt::CaseSensitive);
        if (byTitle != 0)
            return byTitle < 0;
        return a.column < b.column;
    });
    std::vector<size_t> order;
    order.reserve(keys.size());
    for (const PlaceKey &key : keys)
        order.push_back(key.index);
    const auto byLane = [&events](std::vector<size_t> &positions) {
        // Already in place order: a stable sort by lane gives the list order.
        std::stable_sort(positions.begin(), positions.end(),
                         [&](size_t a, size_t b) { return events[a].row < events[b].row; });
    };

    std::vector<std::uint64_t> masks(events.size());
    bool masksHold = true;
    // masks[i] belongs to the i-th item in place order, not to events[i]. The first item that fits
    // no mask ends the loop and sends the whole list to the scan.
    for (size_t i = 0; i < order.size() && masksHold; ++i)
        masksHold = columnMask(events[order[i]], masks[i]);

    if (masksHold) {
        // One mask per lane: the same lanes as the scan of every placed item,
        // found in O(items x lanes).
        std::vector<std::uint64_t> lanes;
        for (size_t i = 0; i < order.size(); ++i) {
            // Takes the first lane with no common bit. Items on columns 0-2, 2-3 and 3, with masks
            // 7, 12 and 8, get rows 1, 2 and 1: 7 & 12 is 4, so the second opens a new lane, while
            // 7 & 8 is 0, so the third fits beside the first.
            size_t lane = 0;
            while (lane < lanes.size() && (lanes[lane] & masks[i]) != 0)
                ++lane;
            if (lane == lanes.size())
                lanes.push_back(0);
            lanes[lane] |= masks[i];
            events[order[i]].row = int(lane) + 1;
        }
        // Sorted before the items move, because these positions still refer to the old
        // arrangement.
        byLane(order);
        moveInto(order);
        return;
    }
    // The scan reads the items placed so far in place order.
    moveInto(order);
    for (CalendarForDaysItem &event : events)
        event.row = -1;
    // Each row is stored before the next call, since notBusyRow reads the lanes given so far;
    // items still at -1 match no lane.
    for (CalendarForDaysItem &event : events)
        event.row = notBusyRow(event, events);
    // The items now stand in place order, so the positions start again from 0.
    std::iota(order.begin(), order.end(), size_t(0));
    byLane(order);
    moveInto(order);
}

// Returns the topmost lane in which nothing shares a column with the item. The item is told apart
// from the others by address, so it has to be an element of events itself, not a copy.
int CalendarManager::notBusyRow(const CalendarForDaysItem &item,
                                const std::vector<CalendarForDaysItem> &events)
{
    int highest = 0;
    for (const CalendarForDaysItem &event : events)
        highest = std::max(highest, event.row);
    if (highest < 1)
        return 1;
    for (int lane = 1; lane <= highest; ++lane) {
        bool conflict = false;
        for (const CalendarForDaysItem &event : events) {
            if (&event != &item && event.row == lane && sharesColumn(item, event)) {
                conflict = true;
                break;
            }
        }
        if (!conflict)
            return lane;
    }
    // Every lane in use has a conflict, so the item opens a new one below them.
    return highest + 1;
}
