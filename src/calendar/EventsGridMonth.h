#pragma once

#include "calendar/CalendarItemsView.h"
#include "calendar/CalendarMonthRow.h"

#include <QDateTime>
#include <functional>
#include <memory>
#include <vector>

class EventCalendarMonthView;

// The month grid: one row per week of the month (4 to 6), seven day cells
// per row, the grid lines, and the bars of every row, which it owns and
// paints. One store query serves all rows; a task change rebuilds the bars,
// a new task or project the whole grid. A bar dragged from day to day or
// week to week moves its task's dates by whole calendar days, times kept,
// and is saved when released.
//
// A double click on a cell's empty area, or a right-click released anywhere
// in a cell, asks for a new all-day task on its day ("AllDayCalendarCreateTask");
// a double click on a cell's "more" asks for its day in the day view
// ("MonthCalendarSelectItem").
class EventsGridMonth : public CalendarItemsView
{
    Q_OBJECT
public:
    explicit EventsGridMonth(const QDateTime &month, QWidget *parent = nullptr);
    ~EventsGridMonth() override;

    // After every reload of its items (its screen learns what shows).
    std::function<void()> didReload;

    QDateTime monthDate() const { return m_monthDate; }
    // The number of week rows and the month's number.
    int weekOfMonth() const { return m_weekOfMonth; }
    int month() const { return m_month; }
    std::vector<CalendarMonthRow *> rowsViews() const;
    double rowHeight() const;
    double columnWidth() const { return width() / 7.0; }

    // Rows and cells anew, then the bars.
    void createGrid();
    // The bars of every row from one store query.
    void reload();
    // How many times the bars were built (tests and the release's reload).
    int reloadCount() const { return m_reloads; }

    // Look-ups in the grid's coordinates.
    CalendarMonthRow *rowAt(double y) const;
    CalendarMonthColumn *cellAt(const QPointF &point) const;
    // The column under x, -1 outside the grid.
    int columnAt(double x) const;
    QRectF cellFrame(const CalendarMonthRow *row, const CalendarMonthColumn *cell) const;
    QRectF moreFrame(const CalendarMonthRow *row, const CalendarMonthColumn *cell) const;
    CalendarMonthRow *rowOfBar(const EventCalendarMonthView *bar) const;

    // The bar drag: pressed, each pointer step, the re-layout across the
    // rows, the release.
    void barPressed(CalendarMonthRow *row, EventCalendarMonthView *bar);
    void draggedEvent(EventCalendarMonthView *bar);
    void eventIsDragged(EventCalendarMonthView *bar);
    void barReleased(EventCalendarMonthView *bar);
    int dragHoverRow() const { return m_drag.hoverRow; }

    // Moves a task copy's dates by whole calendar days, times kept; a bar
    // shown by its due date moves only that (weeks) or sets both ends to it
    // (days).
    static void shiftWeeks(CalendarItemTask &task, int weeks, bool startDueDate);
    static void shiftDays(CalendarItemTask &task, int days, bool startDueDate);

protected:
    void resizeEvent(QResizeEvent *event) override;
    void paintBackground(QPainter &painter, const QRect &dirty) override;
    void emptyMousePress(QMouseEvent *event, int clickCount) override;
    void emptyMouseRelease(QMouseEvent *event) override;

private:
    void layoutRows();
    void retireRows();

    // The drag's state (one bar is dragged at a time).
    struct DragState {
        int hoverRow = -1;
        int grabColumn = -1;
        int layoutColumn = -1;
        int grabOffset = 0;
    };

    QDateTime m_monthDate;
    int m_weekOfMonth = 0;
    int m_month = 0;
    std::vector<std::unique_ptr<CalendarMonthRow>> m_rows;
    std::vector<std::unique_ptr<CalendarMonthRow>> m_retiredRows;
    DragState m_drag;
    int m_reloads = 0;
};
