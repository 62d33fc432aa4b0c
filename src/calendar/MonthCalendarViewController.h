#pragma once

#include "calendar/DaysLineMonth.h"
#include "calendar/EventsGridMonth.h"

#include <QDateTime>
#include <QPointer>
#include <QWidget>

// The month screen: the band of weekday names over the month grid. The
// calendar screen hosts it; it slides to the next or previous month and
// jumps straight to a month for Today and Go To Date. A press beside the
// bars empties the shared task selection.
class MonthCalendarViewController : public QWidget
{
    Q_OBJECT
public:
    static constexpr int kHeaderHeight = 26;

    explicit MonthCalendarViewController(const QDateTime &month, QWidget *parent = nullptr);
    ~MonthCalendarViewController() override;

    // Any date in the month shown (or sliding in).
    QDateTime month() const { return m_month; }
    int weekOfMonth() const { return m_grid ? m_grid->weekOfMonth() : 0; }
    // The lane pitch and the bar height of the month bars.
    int rowHeight() const { return int(CalendarMonthRow::kRowHeight); }
    int eventHeight() const { return int(CalendarMonthRow::kEventHeight); }

    // Slide the month of the date in from the right / from the left.
    void setNextMonth(const QDateTime &date);
    void setPreviewMonth(const QDateTime &date);
    // Shows the month of the date at once; a slide still running loses.
    void setThisMonth(const QDateTime &date);
    // The slide time for every month screen (400 ms; tests set 0).
    static void setSlideDuration(int milliseconds);
    static bool monthSlideInProgress();

    // The grid anew (rows, cells and bars).
    void refreshCalendar();

    EventsGridMonth *calendareView() const { return m_grid; }
    DaysLineMonth *headerView() const { return m_header; }
    QWidget *daysHeaderLine() const { return m_daysHeaderLine; }
    QWidget *gridView() const { return m_gridView; }

protected:
    void resizeEvent(QResizeEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;

private:
    void layoutContainers();
    void slide(const QDateTime &date, int direction);
    EventsGridMonth *makeGrid();
    DaysLineMonth *makeHeader();
    void dropSlide();

    QDateTime m_month;
    QWidget *m_daysHeaderLine = nullptr;
    QWidget *m_gridView = nullptr;
    QPointer<DaysLineMonth> m_header;
    QPointer<EventsGridMonth> m_grid;
    // The views a slide brings in, adopted when it ends.
    QPointer<DaysLineMonth> m_slideHeader;
    QPointer<EventsGridMonth> m_slideGrid;
    // Every save of tasks shows at once (a sync pass's too).
    class SaveFollower *m_saveFollower = nullptr;
};
