/*
 * Shows one day's all-day tasks as a stack of bars. The query fills m_events, createItems() turns
 * each record into a view, and placeItems() gives the views their frames; a resize or a new event
 * height repeats only the last step. Task notices run the whole chain again, while a changed
 * selection just repaints.
 */
#include "calendar/EventsForDaysGridDay.h"

#include "calendar/EventCalendarDayView.h"
#include "model/QMDate.h"
#include "platform/NotificationCenter.h"
#include "store/DBWorker.h"

#include <QMouseEvent>
#include <QPainter>

EventsForDaysGridDay::EventsForDaysGridDay(const QDateTime &currentTime, QWidget *parent)
    : CalendarItemsView(parent), m_currentTime(currentTime)
{
    setObjectName(QStringLiteral("eventsForDaysGridDay"));
    setAttribute(Qt::WA_OpaquePaintEvent); // the background fills every dirty rectangle
    NotificationCenter &center = NotificationCenter::defaultCenter();
    center.observe(QStringLiteral("ChangeSelectedTask"), this, [this](const Notification &) { update(); });
    for (const char *name : {"iCloudChange", "TaskChange"})
        center.observe(QString::fromLatin1(name), this, [this](const Notification &) { reload(); });
    reload();
}

void EventsForDaysGridDay::setEventHeight(double height)
{
    m_eventHeight = height;
    placeItems();
}

void EventsForDaysGridDay::getItemsFromDataBase()
{
    // An invalid day gives an empty list, so the strip shows no bars.
    m_events = m_currentTime.isValid() ? DBWorker::calendarDayAllDayTasks(m_currentTime)
                                       : std::vector<EntityTask *>();
}

void EventsForDaysGridDay::reload()
{
    getItemsFromDataBase();
    createItems();
}

void EventsForDaysGridDay::createItems()
{
    removeAllItems();
    // m_views holds plain pointers to the views handed to addItem(), so it is emptied together
    // with the items.
    m_views.clear();
    for (EntityTask *record : m_events) {
        auto view =
            std::make_unique<EventCalendarDayView>(EventCalendarDayView::DayAllDay, CalendarItemTask(record));
        view->setDelegate(this);
        m_views.push_back(addItem(std::move(view)));
    }
    placeItems();
}

void EventsForDaysGridDay::placeItems()
{
    // The query runs Z to A and the lanes count from the bottom: A on top.
    const std::vector<EventCalendarView *> &all = m_views;
    // With three events and a height of 17 the lane step is 21: the first record gets y 44, the
    // second 23 and the last 2.
    const int n = int(all.size());
    for (int i = 0; i < n; ++i) {
        EventCalendarView *view = all[size_t(i)];
        view->setFrame({view->indentX(), (n - 1 - i) * laneStep() + 2, width() - 2 * view->indentX() - 1,
                        m_eventHeight});
    }
    update();
}

void EventsForDaysGridDay::resizeEvent(QResizeEvent *event)
{
    CalendarItemsView::resizeEvent(event);
    placeItems();
}

void EventsForDaysGridDay::paintBackground(QPainter &painter, const QRect &dirty)
{
    painter.fillRect(dirty, Qt::white);
}

void EventsForDaysGridDay::eventViewSelectedItem(EventCalendarView *view)
{
    if (itemSelected)
        itemSelected(view);
}

void EventsForDaysGridDay::emptyMousePress(QMouseEvent *event, int clickCount)
{
    // Only a left double click asks for a task; it spans the day from start to end.
    if (event->button() != Qt::LeftButton || clickCount != 2)
        return;
    NotificationCenter::defaultCenter().post(
        QStringLiteral("AllDayCalendarCreateTask"),
        QVariantList{QMDate::getStartOfDay(m_currentTime), QMDate::getEndOfDay(m_currentTime)});
}
