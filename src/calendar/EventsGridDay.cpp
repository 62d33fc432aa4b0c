#include "calendar/EventsGridDay.h"

#include "calendar/CalendarManager.h"
#include "calendar/EventCalendarDayView.h"
#include "calendar/TimeGridSplit.h"
#include "platform/NotificationCenter.h"
#include "store/DBWorker.h"

#include <QResizeEvent>

EventsGridDay::EventsGridDay(const QDateTime &currentTime, QWidget *parent)
    : TimeGrid(parent), m_currentTime(currentTime)
{
    setObjectName(QStringLiteral("eventsGridDay"));
    NotificationCenter &center = NotificationCenter::defaultCenter();
    for (const char *name : {"iCloudChange", "TaskChange"})
        center.observe(QString::fromLatin1(name), this, [this](const Notification &) { reload(); });
    center.observe(QStringLiteral("ChangeSelectedTask"), this, [this](const Notification &) { update(); });
    reload();
}

void EventsGridDay::getItemsFromDataBase()
{
    m_tasks = m_currentTime.isValid() ? DBWorker::calendarDayOtherTasks(m_currentTime)
                                      : std::vector<EntityTask *>();
}

void EventsGridDay::reload()
{
    ++m_reloads;
    getItemsFromDataBase();
    createItems();
}

void EventsGridDay::createItems()
{
    removeAllItems();
    forgetPlacements();
    const EventCalendarView::CalendarColours colours;
    const double W = width();
    for (EntityTask *record : m_tasks) {
        auto view =
            std::make_unique<EventCalendarDayView>(EventCalendarDayView::DayGrid, CalendarItemTask(record));
        view->minRowHeight = eventHeight();
        const CalendarItemTask &task = view->event();
        const QDateTime start = task.startDate().isValid() ? task.startDate() : task.dueDate();
        const double top = CalendarManager::convertTimeToPixel(start, m_rowHeight);
        const double bottom = CalendarManager::convertTimeToPixel(task.dueDate(), m_rowHeight);
        double y = top;
        double h = std::max(bottom - top, eventHeight());
        if (task.isEmailCall()) {
            view->setAllowResizeView(false);
            y = CalendarManager::convertTimeToPixel(task.dueDate(), m_rowHeight);
            h = eventHeight();
        } else {
            view->setAllowResizeView(true);
        }
        view->setEnableDrag(true);
        view->setDelegate(this);
        EventCalendarView *placed = addItem(std::move(view));
        placed->setFrame({kInset, y, W - 2 * kInset - 1, h});
    }
    crossViews();
    for (EventCalendarView *view : items())
        rememberPlacement(view, 0);
    refreshViewNotVisible();
    update();
}

void EventsGridDay::crossViews()
{
    const double W = width();
    TimeGridSplit::splitViews(items(), [](EventCalendarView *) { return true; },
                              {W / 2 - 2 * kInset, 2 * kInset + 1, W / 2 - 4 * kInset});
}

void EventsGridDay::eventViewSelectedItem(EventCalendarView *view)
{
    if (itemSelected)
        itemSelected(view);
}

QRectF EventsGridDay::bandFrame(int, double y) const
{
    return {1, y, width() - 2.0, 0};
}

std::vector<EventCalendarView *> EventsGridDay::itemsOfColumn(int) const
{
    return items();
}

std::pair<QRectF, QRectF> EventsGridDay::barFrames(int, const QSize &viewport) const
{
    const double w = viewport.width();
    const double h = viewport.height();
    return {QRectF(kGridIndent + 1, 0, w - kGridIndent - 2, 5),
            QRectF(kGridIndent + 1, h - 5, w - kGridIndent - 3, 5)};
}

void EventsGridDay::resizeEvent(QResizeEvent *event)
{
    TimeGrid::resizeEvent(event);
    // The boxes follow the width; a drag in progress keeps its box.
    if (event->oldSize().width() != event->size().width() && !grabbedItem())
        placeItems();
}

void EventsGridDay::placeItems()
{
    // As createItems places them, without making them anew.
    const double W = width();
    for (EventCalendarView *view : items()) {
        const QRectF f = view->frame();
        view->setFrame({kInset, f.y(), W - 2 * kInset - 1, f.height()});
    }
    crossViews();
    for (EventCalendarView *view : items())
        rememberPlacement(view, 0);
    refreshViewNotVisible();
    update();
}
