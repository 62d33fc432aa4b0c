/*
 * Fills a week's seven day columns with boxes for its timed tasks and keeps them placed. A reload
 * fetches the records day by day into m_tasks, then builds the boxes afresh, puts each in the
 * column of its start, and splits the columns. m_views lists the boxes by column without owning
 * them; resizing, splitting and dragging between days all work from those lists, so a box that
 * changes column must change list too.
 */
#include "calendar/EventGridWeek.h"

#include "calendar/CalendarManager.h"
#include "calendar/EventCalendarDayView.h"
#include "calendar/TimeGridSplit.h"
#include "platform/NotificationCenter.h"
#include "store/DBWorker.h"

#include <QAbstractScrollArea>
#include <QResizeEvent>

EventGridWeek::EventGridWeek(const QDateTime &startWeek, QWidget *parent)
    : TimeGrid(parent), m_startWeek(startWeek)
{
    setObjectName(QStringLiteral("eventGridWeek"));
    NotificationCenter &center = NotificationCenter::defaultCenter();
    for (const char *name : {"iCloudChange", "TaskChange"})
        center.observe(QString::fromLatin1(name), this, [this](const Notification &) { reload(); });
    // A repaint is enough here: a box looks up the shared selection each time it picks its fill
    // colour.
    center.observe(QStringLiteral("ChangeSelectedTask"), this, [this](const Notification &) { update(); });
    // Both sides share one handler, because the target column comes from the pointer's x and not
    // from the side crossed.
    for (const char *name : {"WentLeftBorder", "WentRightBorder"})
        center.observe(QString::fromLatin1(name), this,
                       [this](const Notification &n) { changeEventDay(n.object); });
    // During construction this runs this class's own reload, even if a subclass overrides it.
    reload();
}

QDateTime EventGridWeek::dayOfColumn(int column) const
{
    return CalendarManager::dateWithColumn(column, m_startWeek);
}

double EventGridWeek::columnX(int column) const
{
    return CalendarManager::positionXWithColumn(column, rect());
}

double EventGridWeek::columnWidth() const
{
    return CalendarManager::columnWidth(rect());
}

int EventGridWeek::columnAtX(double x) const
{
    return CalendarManager::columnWithPosition(int(x), rect());
}

// A column at x 200 and 100 wide gives a box at x 201, 97 wide.
QRectF EventGridWeek::boxFrame(int column, double y, double height) const
{
    return {columnX(column) + kInset, y, columnWidth() - 2 * kInset - 1, height};
}

void EventGridWeek::getItemsFromDataBase()
{
    // One pass over the week: each column's list is its day's query.
    std::vector<std::vector<EntityTask *>> days;
    if (m_startWeek.isValid())
        days = DBWorker::calendarDaysOtherTasks(dayOfColumn(0), 7);
    // Every column is assigned, so an invalid week or a short result leaves empty lists, not
    // records from the previous load.
    for (size_t column = 0; column < 7; ++column)
        m_tasks[column] = column < days.size() ? std::move(days[column]) : std::vector<EntityTask *>();
}

void EventGridWeek::reload()
{
    ++m_reloads;
    getItemsFromDataBase();
    createItems();
}

void EventGridWeek::createItems()
{
    removeAllItems();
    const EventCalendarView::CalendarColours colours;
    for (auto &list : m_views)
        list.clear();
    for (const auto &tasks : m_tasks) {
        for (EntityTask *record : tasks) {
            auto view = std::make_unique<EventCalendarDayView>(EventCalendarDayView::WeekGrid,
                                                               CalendarItemTask(record));
            const CalendarItemTask &task = view->event();
            const QDateTime start = task.startDate().isValid() ? task.startDate() : task.dueDate();
            // Drawn, and kept, in the column of its start.
            const int column = CalendarManager::columnWithDate(start, m_startWeek);
            // The start decides, not the day list the record came from; a task starting outside
            // the week gets no box, and its view is freed here.
            if (column == -1)
                continue;
            // Must come before addItem, which takes the view over and leaves this pointer null.
            const auto [y, h] = readyItem(*view);
            EventCalendarView *placed = addItem(std::move(view));
            placed->setFrame(boxFrame(column, y, h));
            m_views[size_t(column)].push_back(placed);
        }
    }
    // Placements are remembered only after the column is split, so they hold the final frames.
    for (int column = 0; column < 7; ++column) {
        crossViews(column);
        for (EventCalendarView *view : m_views[size_t(column)])
            rememberPlacement(view, column);
    }
    refreshViewNotVisible();
    update();
}

void EventGridWeek::crossViews(int column)
{
    const double cw = columnWidth();
    // Only an Appointment that starts in the shown week is split.
    const auto inWeek = [this](EventCalendarView *a) {
        const CalendarItemTask &task = a->event();
        const QDateTime start = task.startDate().isValid() ? task.startDate() : task.dueDate();
        return CalendarManager::columnWithDate(start, m_startWeek) != -1;
    };
    // Derived from the current width, so a resize has to split again: a column 100 wide passes 48,
    // 3 and 46.
    TimeGridSplit::splitViews(m_views[size_t(column)], inWeek, {cw / 2 - 2 * kInset, 3, cw / 2 - 4 * kInset});
}

// Each box first gets its full column width back, then the column is split anew; y and height
// stay, as only the width follows the columns.
void EventGridWeek::resizeItems()
{
    for (int column = 0; column < 7; ++column) {
        for (EventCalendarView *view : m_views[size_t(column)]) {
            const QRectF f = view->frame();
            view->setFrame(boxFrame(column, f.y(), f.height()));
        }
        crossViews(column);
    }
}

void EventGridWeek::resizeEvent(QResizeEvent *event)
{
    TimeGrid::resizeEvent(event);
    resizeItems();
    refreshViewNotVisible();
}

void EventGridWeek::changeEventDay(const QVariant &object)
{
    const QVariantList list = object.toList();
    if (list.size() < 3)
        return;
    auto *view = list[2].value<EventCalendarView *>();
    // The pointer is only compared until it is found among this grid's own items; an unknown one
    // is ignored before any use.
    const std::vector<EventCalendarView *> all = items();
    if (!view || std::find(all.begin(), all.end(), view) == all.end())
        return;
    const QPointF pointer(list[0].toDouble(), list[1].toDouble());
    if (QWidget *scroll = scrollView()) {
        // Only the height is checked: a pointer above or below the visible part changes nothing,
        // while one past the sides still counts.
        const QPoint inScroll = mapTo(scroll, pointer.toPoint());
        if (inScroll.y() < 0 || inScroll.y() > scroll->height())
            return;
    }
    const CalendarItemTask &task = view->event();
    const QDateTime date =
        task.isEmailCall() || !task.startDate().isValid() ? task.dueDate() : task.startDate();
    const int k = columnAtX(pointer.x());
    const int current = CalendarManager::columnWithDate(date, m_startWeek);
    // Column -1 is accepted only for a task whose own date lies in column 0; one dated in column 3
    // stays where it is. The task's date is tested, not the column the box is drawn in.
    if (k == -1 && current != 0)
        return;
    const QRectF f = view->frame();
    view->setFrame(boxFrame(k, f.y(), f.height()));
    // The box now belongs to the column it is drawn in.
    for (auto &column : m_views)
        column.erase(std::remove(column.begin(), column.end(), view), column.end());
    // Removed from every list above, the box is now in one list at most; outside 0 to 6 it keeps
    // its new frame but joins none.
    if (k >= 0 && k < 7)
        m_views[size_t(k)].push_back(view);
}

QRectF EventGridWeek::bandFrame(int column, double y) const
{
    return {columnX(column) + 1, y, columnWidth() - 3, 0};
}

std::vector<EventCalendarView *> EventGridWeek::itemsOfColumn(int column) const
{
    return m_views[size_t(column)];
}

// The x is shifted by kGridIndent, unlike the box frames: a column at 200 gives 251. In a viewport
// 600 high the second bar starts at y 595.
std::pair<QRectF, QRectF> EventGridWeek::barFrames(int column, const QSize &viewport) const
{
    const double x = kGridIndent + columnX(column) + 1;
    const double w = columnWidth() - 3;
    return {QRectF(x, 0, w, 5), QRectF(x, viewport.height() - 5, w, 5)};
}
