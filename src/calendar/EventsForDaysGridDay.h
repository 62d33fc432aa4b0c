#pragma once

#include "calendar/CalendarItemsView.h"
#include "calendar/EventViewDelegate.h"

#include <QDateTime>
#include <functional>

class EntityTask;

// The day screen's all-day strip: the shown day's ToDos one per lane, A on
// top; they can be selected and opened, not moved. A double click on empty
// space asks for a new all-day task for the day.
class EventsForDaysGridDay : public CalendarItemsView, public EventViewDelegate
{
    Q_OBJECT
public:
    explicit EventsForDaysGridDay(const QDateTime &currentTime, QWidget *parent = nullptr);

    QDateTime currentTime() const { return m_currentTime; }
    double eventHeight() const { return m_eventHeight; }
    void setEventHeight(double height);
    double laneStep() const { return m_eventHeight + 4; }
    std::function<void(EventCalendarView *)> itemSelected;

    void getItemsFromDataBase();
    void createItems();
    void reload();
    const std::vector<EntityTask *> &events() const { return m_events; }

    void eventViewSelectedItem(EventCalendarView *view) override;

protected:
    void paintBackground(QPainter &painter, const QRect &dirty) override;
    void emptyMousePress(QMouseEvent *event, int clickCount) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void placeItems();

    QDateTime m_currentTime;
    double m_eventHeight = 17;
    std::vector<EntityTask *> m_events;
    // In query order (the items' drawing order changes with presses).
    std::vector<EventCalendarView *> m_views;
};
