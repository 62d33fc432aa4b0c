/*
 * Shows a month as week rows of seven day cells and fills the rows with task bars from a single
 * store query. createGrid() builds rows and cells and ends in reload(), which makes only the bars
 * anew. A drag runs through barPressed(), then draggedEvent() for each "EventDragged" notice, then
 * barReleased(); they share m_drag, which a reload resets. While dragging, the dates change on the
 * bars' own task copies, and the release hands the result to TaskManager.
 */
#include "calendar/EventsGridMonth.h"

#include "calendar/CalendarManager.h"
#include "calendar/EventCalendarMonthView.h"
#include "model/QMDate.h"
#include "model/QMTask.h"
#include "model/TaskManager.h"
#include "platform/NotificationCenter.h"
#include "store/DBWorker.h"
#include "store/EntityTask.h"
#include "uikit/style/QMColor.h"
#include "uikit/style/QMFont.h"

#include <QFontMetricsF>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QTimer>

namespace
{
// Counted in local time, so the clock time survives a daylight-saving change: 09:00 stays 09:00,
// where adding 24 hours could give 08:00 or 10:00. An invalid date comes back as it is.
QDateTime daysLater(const QDateTime &date, int days)
{
    return date.isValid() ? date.toLocalTime().addDays(days) : date;
}
} // namespace

EventsGridMonth::EventsGridMonth(const QDateTime &month, QWidget *parent)
    : CalendarItemsView(parent), m_monthDate(month)
{
    setObjectName(QStringLiteral("eventsGridMonth"));
    // Qt then leaves out clearing the background, so paintBackground() has to fill the whole dirty
    // area itself.
    setAttribute(Qt::WA_OpaquePaintEvent);
    NotificationCenter &center = NotificationCenter::defaultCenter();
    for (const char *name : {"iCloudChange", "TaskChange", "ProjectChange"})
        center.observe(QString::fromLatin1(name), this, [this](const Notification &) {
            if (!isRetired())
                reload();
        });
    center.observe(QStringLiteral("EventDragged"), this, [this](const Notification &n) {
        // The third entry is the dragged bar. A shorter list or another kind of view gives null,
        // and the homeSuperview() test leaves out bars of other grids, since the notice reaches
        // every observer.
        const QVariantList list = n.object.toList();
        auto *bar = dynamic_cast<EventCalendarMonthView *>(list.value(2).value<EventCalendarView *>());
        if (bar && bar->homeSuperview() == this)
            draggedEvent(bar);
    });
    center.observe(QStringLiteral("ChangeSelectedTask"), this, [this](const Notification &) { update(); });
    createGrid();
}

EventsGridMonth::~EventsGridMonth()
{
    NotificationCenter::defaultCenter().removeObserver(this);
}

std::vector<CalendarMonthRow *> EventsGridMonth::rowsViews() const
{
    std::vector<CalendarMonthRow *> out;
    out.reserve(m_rows.size());
    for (const auto &row : m_rows)
        out.push_back(row.get());
    return out;
}

// 0 without weeks, which callers test before dividing by it. A height of 600 with 5 weeks gives
// 120.
double EventsGridMonth::rowHeight() const
{
    return m_weekOfMonth > 0 ? height() / double(m_weekOfMonth) : 0;
}

void EventsGridMonth::retireRows()
{
    // A bar may be handling an event while its row goes: the rows stay
    // until control returns to the event loop, as the bars do.
    if (m_rows.empty())
        return;
    // Started only when the list is empty: several rebuilds in one turn of the event loop share
    // one timer, which clears all their rows.
    if (m_retiredRows.empty())
        QTimer::singleShot(0, this, [this] { m_retiredRows.clear(); });
    for (auto &row : m_rows)
        m_retiredRows.push_back(std::move(row));
    m_rows.clear();
}

// Bars go before the rows they lie in, and the drag is forgotten because its row and column
// numbers belong to the old grid.
void EventsGridMonth::createGrid()
{
    removeAllItems();
    retireRows();
    m_drag = DragState();
    m_weekOfMonth = QMDate::weekCountOfMonth(m_monthDate);
    m_month = QMDate::month(m_monthDate);
    // No weeks leaves a grid without rows; didReload is not called then.
    if (m_weekOfMonth < 1)
        return;
    const QDate today = QMDate::date().toLocalTime().date();
    // The first row begins with the week that holds the 1st, so it can open with days of the month
    // before. If weeks start on Monday and the 1st is a Wednesday, the first two cells are such
    // days.
    QDateTime day =
        QMDate::setTimeWithCurrentDate(QMDate::startOfWeek(QMDate::firstDayOfMonth(m_monthDate)), 0, 0, 1);
    const QFont font = QMFont::SFUIDisplayRegular14();
    for (int r = 0; r < m_weekOfMonth; ++r) {
        auto row = std::make_unique<CalendarMonthRow>(this, r, day, QMDate::endOfWeek(day));
        for (int c = 0; c < 7; ++c) {
            auto cell = std::make_unique<CalendarMonthColumn>();
            const QDateTime date = day.toLocalTime().addDays(c);
            cell->dayNumberFont = font;
            // Tested first, so today keeps its colour even when it lies in a neighbouring month's
            // part of the grid.
            if (date.date() == today)
                cell->dayNumberColor = QMColor::controlButtonSelectText();
            else if (date.date().month() != m_month)
                cell->dayNumberColor = QMColor::standartTextGrayColor();
            else
                cell->dayNumberColor = QMColor::standartTextColor();
            cell->date = date;
            cell->column = c;
            cell->setDayNumber(date);
            row->addColumn(std::move(cell));
        }
        m_rows.push_back(std::move(row));
        day = QMDate::addWeekWithDate(day);
    }
    layoutRows();
    reload();
}

// Also ends a drag: with hoverRow back at -1, draggedEvent() ignores further notices until the
// next press. The raised count tells barReleased() that the bars have been rebuilt.
void EventsGridMonth::reload()
{
    ++m_reloads;
    removeAllItems();
    m_drag = DragState();
    if (m_rows.empty())
        return;
    // One pass over the store for the whole grid; each row keeps what its
    // own query would give.
    const std::vector<EntityTask *> tasks =
        DBWorker::calendarMonthTasks(m_rows.front()->startDate, m_rows.back()->endDate);
    // The bars the rows point at went out with removeAllItems(), so each row forgets them before
    // it makes new ones.
    for (const auto &row : m_rows) {
        row->forgetViews();
        row->setEvents(CalendarManager::dataBaseGetItemsWithStartMonth(row->startDate, row->endDate, tasks));
        row->createItems();
    }
    update();
    if (didReload)
        didReload();
}

void EventsGridMonth::layoutRows()
{
    const double h = rowHeight();
    for (const auto &row : m_rows)
        row->setFrame(QRectF(0, row->row * h, width(), h));
    update();
}

void EventsGridMonth::resizeEvent(QResizeEvent *event)
{
    CalendarItemsView::resizeEvent(event);
    layoutRows();
}

CalendarMonthRow *EventsGridMonth::rowAt(double y) const
{
    const double h = rowHeight();
    // A negative y is turned away before the division, because int() cuts toward zero: -10 / 120
    // would count as row 0. A y below the last row fails the size test instead.
    if (h <= 0 || y < 0)
        return nullptr;
    const int r = int(y / h);
    return r < int(m_rows.size()) ? m_rows[size_t(r)].get() : nullptr;
}

int EventsGridMonth::columnAt(double x) const
{
    const double w = columnWidth();
    if (w <= 0 || x < 0 || x >= width())
        return -1;
    // Held to 6, as x / w can round up to 7 just inside the right edge. At a width of 700, x 350
    // gives column 3.
    return std::min(6, int(x / w));
}

CalendarMonthColumn *EventsGridMonth::cellAt(const QPointF &point) const
{
    CalendarMonthRow *row = rowAt(point.y());
    if (!row)
        return nullptr;
    // The cells' frames are relative to their row, so the row's origin is taken off the point
    // first.
    return CalendarMonthColumn::columnWithPoint(point - row->frame().topLeft(), row->colums());
}

QRectF EventsGridMonth::cellFrame(const CalendarMonthRow *row, const CalendarMonthColumn *cell) const
{
    return cell->frame().translated(row->frame().topLeft());
}

// Three origins add up here: the label's in its cell, the cell's in its row and the row's in the
// grid.
QRectF EventsGridMonth::moreFrame(const CalendarMonthRow *row, const CalendarMonthColumn *cell) const
{
    return cell->labelMoreEventsFrame().translated(cellFrame(row, cell).topLeft());
}

CalendarMonthRow *EventsGridMonth::rowOfBar(const EventCalendarMonthView *bar) const
{
    for (const auto &row : m_rows)
        for (EventCalendarMonthView *view : row->allViews())
            if (view == bar)
                return row.get();
    return nullptr;
}

// --- drawing

void EventsGridMonth::paintBackground(QPainter &p, const QRect &dirty)
{
    p.fillRect(dirty, Qt::white);
    for (const auto &row : m_rows) {
        if (!row->frame().intersects(dirty))
            continue;
        for (CalendarMonthColumn *cell : row->colums()) {
            const QRectF frame = cellFrame(row.get(), cell);
            p.setFont(cell->dayNumberFont);
            p.setPen(cell->dayNumberColor);
            // A label's text sits two points in from its sides.
            p.drawText(cell->labelDayNumberFrame().translated(frame.topLeft()).adjusted(2, 0, -2, 0),
                       Qt::AlignRight | Qt::AlignTop | Qt::TextSingleLine, cell->dayNumberText());
            if (cell->isMoreVisible()) {
                const QRectF more = moreFrame(row.get(), cell).adjusted(2, 0, -2, 0);
                const QFont font = CalendarMonthColumn::moreFont();
                p.setFont(font);
                p.setPen(CalendarMonthColumn::moreColor());
                p.drawText(more, Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine,
                           QFontMetricsF(font).elidedText(cell->moreText(), Qt::ElideRight, more.width()));
            }
        }
    }
    const QColor divider = QMColor::divider();
    const double h = rowHeight();
    // Drawn after the texts, so the lines lie over them. Each row has its line at its top edge,
    // the first row included.
    for (int k = 0; k < m_weekOfMonth; ++k)
        p.fillRect(QRectF(0, k * h, width(), 1), divider);
    const double w = columnWidth();
    // Each line is the last point of the column to its left: at a width of 700 they stand at x 99,
    // 199 and so on to 599.
    for (int k = 1; k <= 6; ++k)
        p.fillRect(QRectF(k * w - 1, dirty.top(), 1, dirty.height()), divider);
}

// --- the cells' mouse

void EventsGridMonth::emptyMousePress(QMouseEvent *event, int clickCount)
{
    // Exactly the second click counts, so a third one in a row does not ask for another task.
    if (event->button() != Qt::LeftButton || clickCount != 2)
        return;
    const QPointF point = event->position();
    CalendarMonthRow *row = rowAt(point.y());
    CalendarMonthColumn *cell = cellAt(point);
    if (!row || !cell)
        return;
    NotificationCenter &center = NotificationCenter::defaultCenter();
    // "more" opens its day; only the empty area creates.
    if (cell->isMoreVisible() && moreFrame(row, cell).contains(point)) {
        center.post(QStringLiteral("MonthCalendarSelectItem"),
                    QVariantList{QVariant::fromValue(cell), cell->date});
        return;
    }
    center.post(QStringLiteral("AllDayCalendarCreateTask"),
                QVariantList{QMDate::getStartOfDay(cell->date), QMDate::getEndOfDay(cell->date)});
}

void EventsGridMonth::emptyMouseRelease(QMouseEvent *event)
{
    if (event->button() != Qt::RightButton)
        return;
    // Unlike the double click, this does not look for "more": a right-click there asks for a new
    // task too.
    CalendarMonthColumn *cell = cellAt(event->position());
    if (!cell)
        return;
    NotificationCenter::defaultCenter().post(
        QStringLiteral("AllDayCalendarCreateTask"),
        QVariantList{QMDate::getStartOfDay(cell->date), QMDate::getEndOfDay(cell->date)});
}

// --- the bar drag

void EventsGridMonth::shiftWeeks(CalendarItemTask &task, int weeks, bool startDueDate)
{
    // Leaves before anything is set; otherwise a task without a start date would gain one from a
    // move of nothing.
    if (weeks == 0)
        return;
    const QDateTime due = task.dueDate();
    if (startDueDate) {
        task.setDueDate(daysLater(due, 7 * weeks));
        return;
    }
    // A missing start is taken from the due date: due on 10 March and moved by -1 week, the task
    // gets both dates on 3 March.
    const QDateTime start = task.startDate().isValid() ? task.startDate() : due;
    task.setStartDate(daysLater(start, 7 * weeks));
    task.setDueDate(daysLater(due, 7 * weeks));
}

// Differs from shiftWeeks() for a bar shown by its due date: both ends are set from that date, so
// 3 to 5 March moved by one day becomes 6 March for both.
void EventsGridMonth::shiftDays(CalendarItemTask &task, int days, bool startDueDate)
{
    if (days == 0)
        return;
    const QDateTime due = task.dueDate();
    if (startDueDate) {
        task.setStartDate(daysLater(due, days));
        task.setDueDate(daysLater(due, days));
        return;
    }
    const QDateTime start = task.startDate().isValid() ? task.startDate() : due;
    task.setStartDate(daysLater(start, days));
    task.setDueDate(daysLater(due, days));
}

// Notes where in the bar the pointer took hold. At a width of 700, a bar at x 101 pressed at x 350
// gives layoutColumn 1, grabColumn 3 and grabOffset 2, so the bar's start is kept two columns left
// of the pointer.
void EventsGridMonth::barPressed(CalendarMonthRow *row, EventCalendarMonthView *bar)
{
    const QPointF point = lastPressPoint();
    const double h = rowHeight();
    m_drag.hoverRow = h > 0 ? int(point.y() / h) : 0;
    m_drag.layoutColumn = std::max(0, columnAt(bar->frame().x()));
    m_drag.grabColumn = columnAt(point.x());
    m_drag.grabOffset = m_drag.grabColumn - m_drag.layoutColumn;
    (void)row;
}

// Handles the change of week first, then that of column. Each is measured from the previous notice
// and not from the press, because the dates on the bar already hold the earlier steps.
void EventsGridMonth::draggedEvent(EventCalendarMonthView *bar)
{
    if (m_rows.empty() || m_drag.hoverRow < 0)
        return;
    QPointF pointer = lastPointerPoint();
    // Above the grid counts as its top, below it as its last row.
    double y = pointer.y();
    if (y < 0)
        y = 0;
    if (y >= height())
        y = height() - 5;
    const bool emailCall = bar->event().isEmailCall();

    const int r = std::clamp(int(y / rowHeight()), 0, int(m_rows.size()) - 1);
    if (r != m_drag.hoverRow) {
        // Going from row 1 to row 3 moves the dates by 2 weeks, and back to row 2 by -1, which
        // leaves one week in sum.
        const int delta = r - m_drag.hoverRow;
        m_drag.hoverRow = r;
        QRectF f = bar->frame();
        f.moveTop(m_rows[size_t(r)]->laneY(bar->row));
        bar->setFrame(f);
        if (bar->eventMoved()) {
            shiftWeeks(bar->mutableEvent(), delta, bar->startDueDate);
            if (!emailCall)
                eventIsDragged(bar);
        }
    }

    const double x = pointer.x();
    // Beyond the grid's sides the bar keeps its last column, though it can still change rows.
    const int hovered = x >= 0 && x <= width() ? columnAt(x) : -1;
    if (hovered < 0 || hovered == m_drag.layoutColumn)
        return;
    m_drag.layoutColumn = hovered;
    // The part left of the grid is cut off: hovered 0 with grabOffset 2 gives column -2, so a
    // three-day bar shows 1 day from column 0. On the right, the same bar starting at column 6
    // also shows 1 day. Only the frame is cut, not the task's dates.
    int column = hovered - m_drag.grabOffset;
    int days = bar->durationEvent;
    if (column < 0) {
        days += column;
        column = 0;
    }
    days = std::min(days, 7 - column);
    const double w = columnWidth();
    QRectF f = bar->frame();
    f.setLeft(column * w + 1);
    // A bar with no day left in the row gets width 0; setting a negative width would turn the
    // rectangle inside out.
    f.setWidth(days < 1 ? 0 : w * days - 3);
    bar->setFrame(f);
    const int dd = hovered - m_drag.grabColumn;
    m_drag.grabColumn = hovered;
    if (bar->eventMoved()) {
        shiftDays(bar->mutableEvent(), dd, bar->startDueDate);
        if (!emailCall)
            eventIsDragged(bar);
    }
}

// Carries the dragged bar's dates to the task's bars in the other rows, and makes a bar in each
// row the task newly reaches, so a task across two weeks moves as one.
void EventsGridMonth::eventIsDragged(EventCalendarMonthView *bar)
{
    const CalendarItemTask copy = bar->event();
    EntityTask *record = bar->taskRecord();
    for (const auto &row : m_rows) {
        bool holds = false;
        const std::vector<EventCalendarMonthView *> views = row->allViews();
        for (EventCalendarMonthView *view : views) {
            // Without a record only the dragged bar itself matches; two null records do not count
            // as the same task.
            const bool same = view == bar || (record && view->taskRecord() == record);
            if (!same)
                continue;
            // One bar of the task per row, in the dragged bar's lane.
            if (view != bar) {
                view->mutableEvent().setStartDate(copy.startDate());
                view->mutableEvent().setDueDate(copy.dueDate());
                view->row = bar->row;
            }
            row->settingsEventView(view);
            holds = true;
        }
        if (!holds && row->showsDates(copy))
            row->createItem(copy, bar->row);
    }
    bringToFront(bar);
}

void EventsGridMonth::barReleased(EventCalendarMonthView *bar)
{
    QMTask copy = bar->event().editableCopy();
    EntityTask *record = bar->taskRecord();
    // A press without a move, or one whose dates came back to where they were, saves nothing;
    // neither does a record deleted during the drag.
    const bool moved = record && !record->isDeleted() &&
                       (copy.startDate() != record->startDate() || copy.dueDate() != record->dueDate());
    // Saving can rebuild the bars or delete the grid before it returns, so bar and record are not
    // used after it; the guarded pointer and the count tell whether a reload is still due. That
    // reload puts the bars back on the stored dates when nothing was saved.
    QPointer<EventsGridMonth> self(this);
    const int reloads = m_reloads;
    if (moved)
        std::ignore = TaskManager::saveDroppedTask(copy);
    // Whatever the answer; a save's "TaskChange" has rebuilt the bars already.
    if (self && m_reloads == reloads && !isRetired())
        reload();
}
