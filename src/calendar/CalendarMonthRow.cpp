/*
 * Turns a week's layout records into bars placed in the grid, and counts on the day cells the bars
 * that find no lane. setFrame() lays out the cells and then the bars; resizeEvents() only moves
 * the bars while the number of visible lanes is unchanged, and otherwise has createItems() build
 * them again. Cells and records should be in place before the first setFrame(), as the lane count
 * is read from the first cell. During a drag, createItem() and settingsEventView() place bars from
 * a task's dates instead of from a record. Presses and releases on bars are passed on to the grid.
 */
#include "calendar/CalendarMonthRow.h"

#include "calendar/EventCalendarMonthView.h"
#include "calendar/EventsGridMonth.h"
#include "model/QMDate.h"

#include <algorithm>

CalendarMonthRow::CalendarMonthRow(EventsGridMonth *grid, int rowIndex, const QDateTime &start,
                                   const QDateTime &end)
    : row(rowIndex), startDate(start), endDate(end), m_grid(grid)
{
}

CalendarMonthRow::~CalendarMonthRow() = default;

void CalendarMonthRow::setFrame(const QRectF &frame)
{
    m_frame = frame;
    const double cellWidth = frame.width() / 7;
    double x = 0;
    for (const auto &cell : m_colums) {
        cell->setFrame(QRectF(x, 0, cellWidth, frame.height()));
        x += cellWidth;
    }
    // Must follow the cells' layout, because setFrameEvent() takes a bar's x from its cell's
    // frame.
    resizeEvents();
}

void CalendarMonthRow::addColumn(std::unique_ptr<CalendarMonthColumn> cell)
{
    m_colums.push_back(std::move(cell));
}

std::vector<CalendarMonthColumn *> CalendarMonthRow::colums() const
{
    std::vector<CalendarMonthColumn *> out;
    out.reserve(m_colums.size());
    for (const auto &cell : m_colums)
        out.push_back(cell.get());
    return out;
}

CalendarMonthColumn *CalendarMonthRow::column(int index) const
{
    return index >= 0 && index < int(m_colums.size()) ? m_colums[size_t(index)].get() : nullptr;
}

void CalendarMonthRow::setEvents(std::vector<CalendarForDaysItem> events)
{
    m_events = std::move(events);
}

int CalendarMonthRow::visibleLanes(double rowHeight, double labelBottom)
{
    // A row 100 high with labels ending at 24 leaves 100 - 24 - 17 = 59, which is 3 whole lanes of
    // 17. Rows too low for one lane give 0, not a negative count.
    return std::max(0, int((rowHeight - labelBottom - kRowHeight) / kRowHeight));
}

int CalendarMonthRow::maxVisibleRows() const
{
    const CalendarMonthColumn *first = column(0);
    return first ? visibleLanes(m_frame.height(), first->labelBottom()) : 0;
}

double CalendarMonthRow::laneY(int lane) const
{
    const CalendarMonthColumn *first = column(0);
    const double labelBottom = first ? first->labelBottom() : 0;
    // With the row at y 0 and labels ending at 24, lane 1 starts at 28 and lane 2 at 45.
    return m_frame.y() + labelBottom + (lane - 1) * kRowHeight + kLaneTop;
}

double CalendarMonthRow::widthColumns(int days) const
{
    // In a row 700 wide, two days give 197. As setFrameEvent() starts the bar one point in, two
    // points stay free before the next cell.
    return days < 1 ? 0 : m_frame.width() / 7 * days - 3;
}

void CalendarMonthRow::setFrameEvent(EventCalendarMonthView *view, int columnIndex)
{
    // Remembered on the bar so that resizeEvents() can place it again without its record.
    view->column = columnIndex;
    const CalendarMonthColumn *cell = column(columnIndex);
    // A bar for a day the row does not hold gets no width.
    const double x = m_frame.x() + (cell ? cell->frame().x() : 0) + 1;
    const double width = cell ? widthColumns(view->duration) : 0;
    view->hidden = view->row > maxVisibleRows();
    view->setFrame(QRectF(x, laneY(view->row), width, kEventHeight));
}

void CalendarMonthRow::resetColumnHiddenMoreCounter()
{
    for (const auto &cell : m_colums)
        cell->numberOfHiddenRows = 0;
}

void CalendarMonthRow::countHidden(int firstColumn, int duration)
{
    // Clipped to the week: column 5 with a duration of 4 would end at 8, so only cells 5 and 6 are
    // counted.
    const int last = std::min(6, firstColumn + duration - 1);
    for (int c = std::max(0, firstColumn); c <= last; ++c)
        if (CalendarMonthColumn *cell = column(c))
            ++cell->numberOfHiddenRows;
}

void CalendarMonthRow::refreshMoreLabels()
{
    for (const auto &cell : m_colums)
        cell->labelMoreEventHidden();
}

void CalendarMonthRow::createItems()
{
    resetColumnHiddenMoreCounter();
    // The grid has to drop the old bars while m_allViews still lists them; after the clear the row
    // has no way to reach them.
    for (EventCalendarMonthView *view : m_allViews)
        m_grid->removeItem(view);
    m_allViews.clear();
    const int lanes = maxVisibleRows();
    // resizeEvents() compares against this to tell whether the set of shown bars is still right.
    m_builtLanes = lanes;
    for (const CalendarForDaysItem &record : m_events) {
        // A bar without a lane is only counted, on every day it covers.
        if (record.row > lanes) {
            countHidden(record.column, record.duration);
            continue;
        }
        auto view = std::make_unique<EventCalendarMonthView>();
        view->minRowHeight = kEventHeight;
        view->setEvent(record.obj());
        view->row = record.row;
        view->startDueDate = record.startDueDate;
        view->duration = record.duration;
        view->durationEvent = record.durationEvent;
        view->startDate = record.startDate;
        view->setAllowResizeView(false);
        view->setEnableDrag(false);
        view->setDelegate(this);
        // The grid takes over the bar and the row keeps a plain pointer. When the grid drops bars
        // by itself, forgetViews() has to follow, or the next rebuild would use stale pointers.
        auto *placed = static_cast<EventCalendarMonthView *>(m_grid->addItem(std::move(view)));
        setFrameEvent(placed, record.column);
        placed->lastPosition = placed->frame().topLeft();
        m_allViews.push_back(placed);
    }
    refreshMoreLabels();
}

void CalendarMonthRow::resizeEvents()
{
    // More or fewer lanes: other records get bars.
    if (maxVisibleRows() != m_builtLanes) {
        createItems();
        return;
    }
    for (EventCalendarMonthView *view : m_allViews) {
        setFrameEvent(view, view->column);
        view->lastPosition = view->frame().topLeft();
    }
    refreshMoreLabels();
}

bool CalendarMonthRow::showsDates(const CalendarItemTask &task) const
{
    const QDateTime start = task.startDate().isValid() ? task.startDate() : task.dueDate();
    const QDateTime due = task.dueDate();
    if (!start.isValid() || !due.isValid())
        return false;
    if (task.isToDo())
        return endDate >= start && startDate < due;
    // An Appointment must lie wholly inside the week, both ends included.
    if (task.isAppointment())
        return start >= startDate && due <= endDate;
    return false;
}

void CalendarMonthRow::settingsEventView(EventCalendarMonthView *view)
{
    const CalendarItemTask &task = view->event();
    if (task.isEmailCall()) {
        view->startDueDate = true;
        view->duration = 1;
        view->durationEvent = 1;
        // A due day outside the week gives column -1, for which setFrameEvent() sets a width of 0.
        setFrameEvent(view, CalendarMonthColumn::getColumnNumberWithDate(task.dueDate(), startDate));
        return;
    }
    const QDateTime start = task.startDate().isValid() ? task.startDate() : task.dueDate();
    const QDateTime due = task.dueDate();
    const int s = CalendarMonthColumn::getColumnNumberWithDate(start, startDate);
    const int d = CalendarMonthColumn::getColumnNumberWithDate(due, startDate);
    view->startDueDate = false;
    // A task due before it starts still covers its first day.
    view->durationEvent = std::max(1, QMDate::durationEvent(start, due));
    int columnIndex = 0;
    int duration = 0;
    if (s >= 0 && d >= 0) {
        columnIndex = s;
        duration = view->durationEvent;
    } else if (s >= 0) {
        columnIndex = s;
        duration = std::max(1, QMDate::durationEvent(start, endDate));
    } else if (d >= 0) {
        duration = std::max(1, QMDate::durationEvent(startDate, due));
    } else {
        duration = task.isToDo() && showsDates(task) ? 7 : 0;
    }
    // Keeps the bar inside the row: from column 5 a duration of 4 becomes 2.
    view->duration = std::clamp(duration, 0, 7 - columnIndex);
    setFrameEvent(view, columnIndex);
}

EventCalendarMonthView *CalendarMonthRow::createItem(const CalendarItemTask &task, int lane)
{
    auto view = std::make_unique<EventCalendarMonthView>();
    view->minRowHeight = kEventHeight;
    view->setEvent(task);
    view->row = lane;
    view->setAllowResizeView(false);
    view->setDelegate(this);
    auto *placed = static_cast<EventCalendarMonthView *>(m_grid->addItem(std::move(view)));
    settingsEventView(placed);
    placed->selected = true;
    // The bar is listed here but has no record in m_events, so the next createItems() removes it
    // and does not make it again.
    m_allViews.push_back(placed);
    return placed;
}

void CalendarMonthRow::eventViewSelectedItem(EventCalendarView *view)
{
    // The cast relies on the row being the delegate of month bars only, as createItems() and
    // createItem() set it up.
    m_grid->barPressed(this, static_cast<EventCalendarMonthView *>(view));
}

void CalendarMonthRow::eventViewMouseUp(EventCalendarView *view)
{
    m_grid->barReleased(static_cast<EventCalendarMonthView *>(view));
}
