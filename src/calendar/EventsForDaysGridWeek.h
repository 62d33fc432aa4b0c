#pragma once

#include "calendar/CalendarForDaysItem.h"
#include "calendar/CalendarItemsView.h"
#include "calendar/EventViewDelegate.h"
#include "calendar/NewEventView.h"

#include <QDateTime>
#include <functional>

class EventCalendarDayView;

// The week screen's all-day strip: each all-day ToDo of the week as one bar
// across its days, in lanes. Bars move by whole days or stretch at either
// end; dragging over empty space asks for a new all-day task over the
// dragged days, a double click for one day.
class EventsForDaysGridWeek : public CalendarItemsView, public EventViewDelegate
{
    Q_OBJECT
public:
    EventsForDaysGridWeek(const QDateTime &startWeek, const QDateTime &endWeek, QWidget *parent = nullptr);

    QDateTime startWeek() const { return m_startWeek; }
    double eventHeight() const { return m_eventHeight; }
    double laneStep() const { return m_eventHeight + 4; }
    // Told after every re-query, before the bars are placed (the screen
    // sizes the strip's area from the lanes).
    std::function<void()> setSizeScrollViews;

    // The week's layout records, by lane.
    const std::vector<CalendarForDaysItem> &events() const { return m_events; }
    // The lowest lane in use (0: none).
    int laneCount() const;
    void reload();
    void createItems();
    // Lays a bar out at a column and duration (frame only).
    void setFrameEvent(EventCalendarView *view, int column, int duration);
    void resizeEvents();

    // The bar drag.
    void eventViewSelectedItem(EventCalendarView *view) override;
    void eventViewMouseUp(EventCalendarView *view) override;
    void draggedEvent(const QVariant &object);
    void resizeEvent(const QVariant &object);
    int offset() const { return m_offset; }
    int startDragColumn() const { return m_startDragColumn; }
    int endDragColumn() const { return m_endDragColumn; }
    const NewEventView &viewNewEvent() const { return m_band; }

protected:
    void resizeEvent(QResizeEvent *event) override;
    void paintBackground(QPainter &painter, const QRect &dirty) override;
    void paintOverlay(QPainter &painter, const QRect &dirty) override;
    void emptyMousePress(QMouseEvent *event, int clickCount) override;
    void emptyMouseMove(QMouseEvent *event) override;
    void emptyMouseRelease(QMouseEvent *event) override;

private:
    double columnWidth() const;
    int columnAt(double x) const;
    QDateTime dayOfColumn(int column) const;
    void saveTask(EventCalendarView *view);

    QDateTime m_startWeek;
    QDateTime m_endWeek;
    double m_eventHeight = 17;
    std::vector<CalendarForDaysItem> m_events;
    NewEventView m_band;
    bool m_isChangeStartDay = false;
    int m_preActiveColumn = 0;
    int m_startDragColumn = -1;
    int m_endDragColumn = -1;
    int m_activeColumn = -1;
    int m_resizedColumn = -1;
    int m_offset = 0;
    int m_newEventY = 0;
    int m_pressClickCount = 0;
    bool m_banding = false;
    int m_reloads = 0;
};
