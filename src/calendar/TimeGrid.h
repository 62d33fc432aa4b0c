#pragma once

#include "calendar/CalendarItemsView.h"
#include "calendar/EventViewDelegate.h"
#include "calendar/HiddenItemBars.h"
#include "calendar/NewEventView.h"

#include <QAbstractScrollArea>
#include <QDateTime>
#include <QPointer>
#include <utility>

class EventCalendarDayView;

class CalendarItemTask;

// What the day and the week time grids share: the half-hour lines, the
// rubber band for a new range, the save of a moved or resized item and the
// bars of items scrolled out of sight. A grid has one or seven day columns.
class TimeGrid : public CalendarItemsView, public EventViewDelegate
{
    Q_OBJECT
public:
    explicit TimeGrid(QWidget *parent = nullptr);
    ~TimeGrid() override;

    double rowHeight() const { return m_rowHeight; }
    // One hour is two rows; items are at least half a row high.
    void setRowHeight(double rowHeight);
    double eventHeight() const { return int(m_rowHeight * 0.5); }
    // Re-queries and re-places the items.
    virtual void reload() = 0;
    // The scroll view showing the grid: its viewport gets the bars of items
    // above and below the visible part.
    void setScrollView(QAbstractScrollArea *scrollView);
    QAbstractScrollArea *scrollView() const { return m_scrollView; }
    HiddenItemBars *hiddenItemBars() const { return m_bars; }
    void refreshViewNotVisible();

    const NewEventView &viewNewEvent() const { return m_band; }
    // The colour a task gives the bars.
    static QColor barColor(const CalendarItemTask &task);

    void eventViewChangePosition(EventCalendarView *view, const QPointF &point) override;

protected:
    // The day of a column (0 for the day grid), and the columns.
    virtual QDateTime dayOfColumn(int column) const = 0;
    virtual int columnCount() const = 0;
    virtual double columnX(int column) const = 0;
    virtual double columnWidth() const = 0;
    // The column under x; -1 outside.
    virtual int columnAtX(double x) const = 0;
    // The band of a press in a column.
    virtual QRectF bandFrame(int column, double y) const = 0;
    // Whether a dragged band asks for its range.
    virtual bool bandPosts(double height) const = 0;
    // The items whose bars a column shows.
    virtual std::vector<EventCalendarView *> itemsOfColumn(int column) const = 0;
    // The frames of a column's two bars in viewport coordinates.
    virtual std::pair<QRectF, QRectF> barFrames(int column, const QSize &viewport) const = 0;
    virtual bool weekGrid() const = 0;

    // Where an item was placed (its frame and column) for the save; kept
    // in the item (a crowded day's thousands were a map's rehash apiece).
    void rememberPlacement(EventCalendarView *view, int column);
    // Readies a task's item for the grid, draggable; its top and height. A
    // call stands at its due time, an item high, and cannot be resized.
    std::pair<double, double> readyItem(EventCalendarDayView &view);
    int placedColumn(EventCalendarView *view) const;

    void paintBackground(QPainter &painter, const QRect &dirty) override;
    void paintOverlay(QPainter &painter, const QRect &dirty) override;
    void emptyMousePress(QMouseEvent *event, int clickCount) override;
    void emptyMouseMove(QMouseEvent *event) override;
    void emptyMouseRelease(QMouseEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

    void postRange(const QDateTime &start, const QDateTime &due);
    // A y kept within the grid.
    double clampY(double y) const;

    double m_rowHeight = 35;
    NewEventView m_band;
    // Counted by reload(), so a save is followed by exactly one.
    int m_reloads = 0;

private:
    QPointer<QAbstractScrollArea> m_scrollView;
    QPointer<HiddenItemBars> m_bars;
    double m_pressY = 0;
    int m_bandColumn = -1;
    int m_pressClickCount = 0;
    bool m_bandActive = false;
};
