/*
 * Lays the week's all-day records out as bars over seven columns and turns mouse work on them into
 * dates. A query fills m_events, createItems() builds a view for each record, and setFrameEvent()
 * places it by row, column and duration. In a bar drag, eventViewSelectedItem() notes the press,
 * the drag and resize notices change only the frame and the drag columns, and eventViewMouseUp()
 * saves the shift in days. Presses on empty space draw a band instead, and its release may post a
 * request for a new task.
 */
#include "calendar/EventsForDaysGridWeek.h"

#include "calendar/CalendarManager.h"
#include "calendar/EventCalendarDayView.h"
#include "model/QMDate.h"
#include "model/QMTask.h"
#include "model/TaskManager.h"
#include "platform/NotificationCenter.h"
#include "uikit/style/QMColor.h"

#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <algorithm>
#include <tuple>

EventsForDaysGridWeek::EventsForDaysGridWeek(const QDateTime &startWeek, const QDateTime &endWeek,
                                             QWidget *parent)
    : CalendarItemsView(parent), m_startWeek(startWeek), m_endWeek(endWeek)
{
    setObjectName(QStringLiteral("eventsForDaysGridWeek"));
    setAttribute(Qt::WA_OpaquePaintEvent); // the background fills every dirty rectangle
    // Queried here and not through reload(): setSizeScrollViews cannot be set yet, and m_reloads
    // stays at zero.
    m_events = CalendarManager::dataBaseGetItemsWithStartWeek(m_startWeek, m_endWeek);
    createItems();
    NotificationCenter &center = NotificationCenter::defaultCenter();
    for (const char *name : {"iCloudChange", "TaskChange", "ProjectChange"})
        center.observe(QString::fromLatin1(name), this, [this](const Notification &) { reload(); });
    center.observe(QStringLiteral("EventDragged"), this,
                   [this](const Notification &n) { draggedEvent(n.object); });
    center.observe(QStringLiteral("EventResize"), this,
                   [this](const Notification &n) { resizeEvent(n.object); });
    center.observe(QStringLiteral("ChangeSelectedTask"), this, [this](const Notification &) { update(); });
}

double EventsForDaysGridWeek::columnWidth() const
{
    return CalendarManager::columnWidth(rect());
}

int EventsForDaysGridWeek::columnAt(double x) const
{
    return CalendarManager::columnWithPosition(int(x), rect());
}

QDateTime EventsForDaysGridWeek::dayOfColumn(int column) const
{
    return CalendarManager::dateWithColumn(column, m_startWeek);
}

int EventsForDaysGridWeek::laneCount() const
{
    // Rows count from 1, so the highest row is also the number of lanes to make room for.
    int lanes = 0;
    for (const CalendarForDaysItem &item : m_events)
        lanes = std::max(lanes, item.row);
    return lanes;
}

void EventsForDaysGridWeek::reload()
{
    ++m_reloads;
    m_events = CalendarManager::dataBaseGetItemsWithStartWeek(m_startWeek, m_endWeek);
    // Runs between the query and the rebuild, so the callback reads the new laneCount() while the
    // old bars are still there.
    if (setSizeScrollViews)
        setSizeScrollViews();
    createItems();
}

void EventsForDaysGridWeek::createItems()
{
    removeAllItems();
    for (const CalendarForDaysItem &record : m_events) {
        auto view = std::make_unique<EventCalendarDayView>(EventCalendarDayView::WeekAllDay, record.obj());
        // The row must be set before setFrameEvent() below, which reads it from the view for the
        // bar's y.
        view->row = record.row;
        view->column = record.column;
        view->startDueDate = record.startDueDate;
        view->duration = record.duration;
        view->durationEvent = record.durationEvent;
        view->minRowHeight = m_eventHeight;
        view->setAllowResizeView(false);
        view->setEnableDrag(false);
        view->setDelegate(this);
        EventCalendarView *placed = addItem(std::move(view));
        setFrameEvent(placed, record.column, record.duration);
        placed->lastPosition = placed->frame().topLeft();
        placed->lastPositionMax = placed->frame().bottomRight();
    }
    update();
}

void EventsForDaysGridWeek::setFrameEvent(EventCalendarView *view, int column, int duration)
{
    // With columns 100 wide and an inset of 2, column 1 and duration 3 give x 102 and width 295.
    // Row 1 sits at y 2.
    const double cw = columnWidth();
    const double inset = view->indentX();
    // Never narrower than one column, whatever the task's dates say.
    view->setFrame({column * cw + inset, (view->row - 1) * laneStep() + 2,
                    std::max(1, duration) * cw - (2 * inset + 1), m_eventHeight});
}

void EventsForDaysGridWeek::resizeEvents()
{
    // Uses the column and duration stored at creation, which setFrameEvent() does not change.
    for (EventCalendarView *view : items())
        setFrameEvent(view, view->column, view->duration);
}

void EventsForDaysGridWeek::resizeEvent(QResizeEvent *event)
{
    CalendarItemsView::resizeEvent(event);
    // While a bar is held its frame shows the drag, and a layout from the stored column would
    // throw it back to where it began.
    if (!grabbedItem())
        resizeEvents();
}

void EventsForDaysGridWeek::paintBackground(QPainter &painter, const QRect &dirty)
{
    painter.fillRect(dirty, Qt::white);
    // Six dividers part the seven columns, each cut to the dirty rectangle.
    for (int k = 1; k < 7; ++k) {
        const QRectF line =
            QRectF(CalendarManager::positionXWithColumn(k, rect()) - 1, 0, 1, height()) & QRectF(dirty);
        if (!line.isEmpty())
            painter.fillRect(line, QMColor::divider());
    }
}

void EventsForDaysGridWeek::paintOverlay(QPainter &painter, const QRect &)
{
    m_band.paint(painter);
}

// --- dragging out a new all-day task

void EventsForDaysGridWeek::emptyMousePress(QMouseEvent *event, int clickCount)
{
    if (event->button() != Qt::LeftButton)
        return;
    m_pressClickCount = clickCount;
    const int step = int(laneStep());
    // At the default height the step is 21: y 42 falls in lane 1 and y 43 in lane 2, counted from
    // 0.
    const int y = int(event->position().y());
    m_newEventY = y;
    // A press on a lane's lower boundary belongs to the lane above.
    const int k = y % step != 0 ? y / step : y / step - 1;
    // The width stays zero until the pointer moves, so a plain click is too narrow to ask for a
    // task on release.
    m_band.frame = QRectF(event->position().x() + 1, k * step + 2, 0, m_eventHeight);
    m_resizedColumn = m_activeColumn = columnAt(event->position().x());
    m_banding = true;
    update();
}

void EventsForDaysGridWeek::emptyMouseMove(QMouseEvent *event)
{
    if (!m_banding || !(event->buttons() & Qt::LeftButton))
        return;
    m_activeColumn = columnAt(event->position().x());
    // Both end columns count, in either direction: from column 4 back to 2 is three columns,
    // starting at the left edge of column 2.
    const int n = std::abs(m_activeColumn - m_resizedColumn) + 1;
    const double x = std::min(CalendarManager::positionXWithColumn(m_resizedColumn, rect()),
                              CalendarManager::positionXWithColumn(m_activeColumn, rect()));
    m_band.frame = QRectF(x + 1, m_band.frame.y(), n * columnWidth() - 3, m_band.frame.height());
    setCursor(Qt::SizeHorCursor);
    update();
}

void EventsForDaysGridWeek::emptyMouseRelease(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton || !m_banding)
        return;
    m_banding = false;
    const QRectF band = m_band.frame;
    NotificationCenter &center = NotificationCenter::defaultCenter();
    // A band over one column is 3 short of the column width and asks for nothing; with columns 100
    // wide, two give 197 and pass.
    if (band.width() >= columnWidth()) {
        const int first = columnAt(band.x());
        const int last = columnAt(band.x() + band.width());
        center.post(
            QStringLiteral("AllDayCalendarCreateTask"),
            QVariantList{QMDate::getStartOfDay(dayOfColumn(first)), QMDate::getEndOfDay(dayOfColumn(last))});
    }
    if (m_pressClickCount == 2) {
        const QDateTime day = dayOfColumn(columnAt(event->position().x()));
        center.post(QStringLiteral("AllDayCalendarCreateTask"),
                    QVariantList{QMDate::getStartOfDay(day), QMDate::getEndOfDay(day)});
    }
    m_band.frame = QRectF();
    unsetCursor();
    update();
}

// --- the bar drag

void EventsForDaysGridWeek::eventViewSelectedItem(EventCalendarView *view)
{
    m_startDragColumn = -1;
    // Stays -1 until a drag or resize notice sets it, which tells eventViewMouseUp() that a mere
    // click has nothing to save.
    m_endDragColumn = -1;
    m_preActiveColumn = columnAt(view->frame().x());
    m_startDragColumn = columnAt(lastPressPoint().x());
    // Keeps the pressed day under the pointer: a bar starting in column 2 and pressed in column 4
    // has offset 2, so moving the pointer to column 5 puts its start in column 3.
    m_offset = m_startDragColumn - m_preActiveColumn;
    // Days of a bar that began before the week count too.
    const QDateTime taskStart = QMDate::getStartOfDay(view->event().startDate());
    const QDateTime weekStart = QMDate::getStartOfDay(m_startWeek);
    if (taskStart.isValid() && taskStart < weekStart && taskStart.date() != weekStart.date())
        m_offset += QMDate::durationEvent(taskStart, weekStart);
}

void EventsForDaysGridWeek::draggedEvent(const QVariant &object)
{
    const QVariantList list = object.toList();
    if (list.size() < 3)
        return;
    auto *view = list[2].value<EventCalendarView *>();
    // The pointer comes in a notification, so it is looked up among this strip's current items
    // before it is read.
    const std::vector<EventCalendarView *> all = items();
    if (!view || std::find(all.begin(), all.end(), view) == all.end())
        return;
    const double x = view->frame().x() + list[0].toDouble();
    if (x < 0 || x > width())
        return;
    m_endDragColumn = columnAt(x);
    if (m_endDragColumn == m_preActiveColumn)
        return;
    m_preActiveColumn = m_endDragColumn;
    // May be negative when the bar's start lies before the week.
    const int c = m_endDragColumn - m_offset;
    int column = c;
    int duration = view->durationEvent;
    // The days before the week are cut off: a task of 5 days starting at -2 is drawn from column 0
    // over 3. If nothing would be left, setFrameEvent() still shows one column.
    if (c < 0) {
        column = 0;
        duration = view->durationEvent + c;
    }
    // Cuts the bar at the week's end: column 5 with 4 days becomes 2.
    if (column + duration >= 8)
        duration = 7 - column;
    setFrameEvent(view, column, duration);
}

void EventsForDaysGridWeek::resizeEvent(const QVariant &object)
{
    const QVariantList list = object.toList();
    if (list.size() < 2)
        return;
    auto *view = list[1].value<EventCalendarView *>();
    const std::vector<EventCalendarView *> all = items();
    if (!view || std::find(all.begin(), all.end(), view) == all.end())
        return;
    setCursor(Qt::SizeHorCursor);
    const double x = lastPointerPoint().x();
    if (x < 0 || x > width())
        return;
    m_endDragColumn = columnAt(x);
    if (m_endDragColumn == m_preActiveColumn)
        return;
    // Counted from the press and applied to the stored column and duration, so steps do not add
    // up. Pulling the left end of a bar at column 2, 3 days long, back by one gives column 1 and 4
    // days; its right end stays put.
    const int d = m_endDragColumn - m_startDragColumn;
    int column = view->column;
    int duration = view->duration;
    if (list[0].toInt() < 0) {
        m_isChangeStartDay = true;
        column += d;
        duration -= d;
    } else {
        m_isChangeStartDay = false;
        duration += d;
    }
    // A bar cannot shrink below one day. The frame is left alone, and the end column goes back so
    // that the save does not use the refused one.
    if (duration < 1) {
        m_endDragColumn = m_preActiveColumn;
        return;
    }
    m_preActiveColumn = m_endDragColumn;
    setFrameEvent(view, column, duration);
}

void EventsForDaysGridWeek::eventViewMouseUp(EventCalendarView *view)
{
    unsetCursor();
    // Saving sends notices that may delete this strip, so self is tested before any member is read
    // again.
    QPointer<EventsForDaysGridWeek> self(this);
    const int reloads = m_reloads;
    if (m_startDragColumn >= 0 && m_endDragColumn >= 0)
        saveTask(view);
    // Whatever the answer; a save's "TaskChange" has reloaded already.
    if (self && m_reloads == reloads && !isRetired())
        reload();
}

void EventsForDaysGridWeek::saveTask(EventCalendarView *view)
{
    // Counted in columns from press to release: pressed in 2 and let go in 4 moves the dates two
    // days later.
    const int shift = m_endDragColumn - m_startDragColumn;
    // No whole day moved: nothing to write (the ends keep their times).
    if (shift == 0)
        return;
    QMTask task = view->event().editableCopy();
    const QDateTime start = QMDate::getStartOfDay(task.startDate()).addDays(shift);
    const QDateTime due = QMDate::getEndOfDay(task.dueDate()).addDays(shift);
    // A move shifts both ends; a stretch writes only the end that was pulled, as the last resize
    // notice noted in m_isChangeStartDay.
    if (view->eventMoved()) {
        // A calendar event's task keeps its end's time, as the event does
        // (a night from 15:00 to 10:00 stays one); its alerts move along.
        const qint64 moved = task.startDate().isValid() ? task.startDate().secsTo(start) : 0;
        // Valid alerts shift by the same seconds as the start and so keep their distance from it.
        // Without a valid old start that shift is zero and they stay.
        task.setStartDate(start);
        task.setDueDate(task.calendarID().isEmpty() ? due : task.dueDate().toLocalTime().addDays(shift));
        if (task.alert().isValid())
            task.setAlert(task.alert().addSecs(moved));
        if (task.secondAlert().isValid())
            task.setSecondAlert(task.secondAlert().addSecs(moved));
    } else if (m_isChangeStartDay) {
        task.setStartDate(start);
    } else {
        task.setDueDate(due);
    }
    // A refusal or a failed save was reported by the task services.
    std::ignore = TaskManager::saveDroppedTask(task);
}
