#pragma once

#include "calendar/CalendarForDaysItem.h"
#include "calendar/CalendarMonthColumn.h"
#include "calendar/EventMonthViewDelegate.h"

#include <QDateTime>
#include <QRectF>
#include <memory>
#include <vector>

class EventCalendarMonthView;
class EventsGridMonth;
class CalendarItemTask;

// One week row of the month grid: a plain object that its grid draws. It
// holds the week's seven day cells and lays the week's tasks out as bars
// across the days they cover, in lanes below the day numbers. Lanes the row
// has no room for are not shown: their bars are only counted on every day
// they cover, for the cells' "more" labels. The bars live in the grid (so a
// dragged bar can cross rows); their frames are in the grid's coordinates.
class CalendarMonthRow : public EventMonthViewDelegate
{
public:
    // A bar's height, the lane pitch and the gap above the first lane.
    static constexpr double kEventHeight = 15;
    static constexpr double kRowHeight = 17;
    static constexpr double kLaneTop = 4;

    CalendarMonthRow(EventsGridMonth *grid, int row, const QDateTime &startDate, const QDateTime &endDate);
    ~CalendarMonthRow() override;
    CalendarMonthRow(const CalendarMonthRow &) = delete;
    CalendarMonthRow &operator=(const CalendarMonthRow &) = delete;

    EventsGridMonth *egm() const { return m_grid; }
    int row = 0;
    // The week's first day at 00:00:01 and its seventh at 23:59:59.
    QDateTime startDate;
    QDateTime endDate;

    // In the grid's coordinates. Lays the cells out across it and the bars
    // again.
    QRectF frame() const { return m_frame; }
    void setFrame(const QRectF &frame);

    // The seven day cells in column order.
    void addColumn(std::unique_ptr<CalendarMonthColumn> cell);
    std::vector<CalendarMonthColumn *> colums() const;
    CalendarMonthColumn *column(int index) const;

    // The week's layout records, by lane; then the bars for them.
    const std::vector<CalendarForDaysItem> &events() const { return m_events; }
    void setEvents(std::vector<CalendarForDaysItem> events);
    // The row's bars, shown or not.
    const std::vector<EventCalendarMonthView *> &allViews() const { return m_allViews; }

    // Makes the bars of the records anew: those in the visible lanes are
    // shown, the others counted on the cells; the "more" labels follow.
    void createItems();
    // After a frame change: the same counts and places again.
    void resizeEvents();
    // Forgets the bars (the grid dropped them).
    void forgetViews() { m_allViews.clear(); }

    // How many lanes the row shows: the room below the day numbers, less
    // one lane's pitch for the "more" label, in whole lanes.
    static int visibleLanes(double rowHeight, double labelBottom);
    int maxVisibleRows() const;
    // The top of a lane (from 1) in the grid's coordinates.
    double laneY(int lane) const;
    // Cell width times the days, less 3; 0 below one day.
    double widthColumns(int days) const;
    // Places a bar at a column for its duration and lane; shown only in a
    // visible lane.
    void setFrameEvent(EventCalendarMonthView *view, int column);
    void resetColumnHiddenMoreCounter();

    // Drag re-layout: places a bar from its task copy's current dates (no
    // width when the dates miss the row), and whether the copy's dates
    // belong in the row at all.
    void settingsEventView(EventCalendarMonthView *view);
    bool showsDates(const CalendarItemTask &task) const;
    // A new bar for the task copy in the lane, placed from its dates.
    EventCalendarMonthView *createItem(const CalendarItemTask &task, int lane);

    void eventViewSelectedItem(EventCalendarView *view) override;
    void eventViewMouseUp(EventCalendarView *view) override;

private:
    void countHidden(int column, int duration);
    void refreshMoreLabels();

    EventsGridMonth *m_grid;
    QRectF m_frame;
    std::vector<std::unique_ptr<CalendarMonthColumn>> m_colums;
    std::vector<CalendarForDaysItem> m_events;
    std::vector<EventCalendarMonthView *> m_allViews;
    int m_builtLanes = -1;
};
