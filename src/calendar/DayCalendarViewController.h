#pragma once

#include "calendar/CurrentTimeLineView.h"
#include "calendar/EventsForDaysGridDay.h"
#include "calendar/EventsGridDay.h"

#include <QDateTime>
#include <QPointer>
#include <QTimer>
#include <QWidget>
#include <functional>

class CalendarItemsView;
class EventCalendarView;
class Label;
class QScrollArea;
class TimeColumn;

// The day screen: the day's all-day strip over a scrolling time column and
// time grid with the current-time line. Built in code; the calendar screen
// and the home dashboard host it.
class DayCalendarViewController : public QWidget
{
    Q_OBJECT
public:
    static constexpr double kRowHeight = 35;
    static constexpr double kEventHeight = 17;
    static constexpr double kGridIndent = 50;

    explicit DayCalendarViewController(const QDateTime &currentDate, QWidget *parent = nullptr);
    ~DayCalendarViewController() override;

    QDateTime currentTime() const { return m_currentTime; }
    // Told when an item of the grids is pressed (the home dashboard).
    std::function<void(EventCalendarView *)> itemSelected;

    // Slides to the day from the right / from the left; shows it at once.
    void setNextDay(const QDateTime &date);
    void setPreviewDay(const QDateTime &date);
    void setToday(const QDateTime &date);
    // The slide time for every day screen (400 ms; tests set 0).
    static void setSlideDuration(int milliseconds);
    static bool daySlideInProgress();

    void setSizeScrollViews();
    void createCurrentTimeLine();
    void reloadCalendar();
    void refreshCalendar();

    double allDayHeight() const;
    EventsGridDay *calendareView() const { return m_grid; }
    EventsForDaysGridDay *calendarForDaysEventsView() const { return m_strip; }
    QScrollArea *calendarScrollView() const { return m_calendarScroll; }
    QScrollArea *calendarForDaysScrollView() const { return m_allDayScroll; }
    CurrentTimeLineView *currentTiemLine() const { return m_timeLine; }
    TimeColumn *timeLine() const { return m_timeColumn; }
    Label *allDayLabel() const { return m_allDayLabel; }
    QWidget *allDayLine() const { return m_allDayLine; }
    int allDayCount() const { return m_allDayCount; }

protected:
    void resizeEvent(QResizeEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void build();
    void slide(const QDateTime &date, int direction);
    EventsGridDay *makeGrid(const QDateTime &day);
    EventsForDaysGridDay *makeStrip(const QDateTime &day);
    void newAllDayEvent();

    QDateTime m_currentTime;
    int m_allDayCount = 0;
    QWidget *m_allDayArea = nullptr;
    QScrollArea *m_allDayScroll = nullptr;
    QWidget *m_allDayDocument = nullptr;
    QWidget *m_gridViewForDays = nullptr;
    Label *m_allDayLabel = nullptr;
    QWidget *m_allDayLine = nullptr;
    QWidget *m_newEventView = nullptr;
    QScrollArea *m_calendarScroll = nullptr;
    QWidget *m_calendarDocument = nullptr;
    QWidget *m_gridView = nullptr;
    TimeColumn *m_timeColumn = nullptr;
    QPointer<EventsGridDay> m_grid;
    // The grid shown until the new one is built (a crowded day's is built
    // in steps).
    QPointer<CalendarItemsView> m_leavingGrid;
    // The views sliding out.
    QPointer<CalendarItemsView> m_slideGrid;
    QPointer<CalendarItemsView> m_slideStrip;
    QPointer<EventsForDaysGridDay> m_strip;
    QPointer<CurrentTimeLineView> m_timeLine;
    QTimer m_timer;
    // Every save of tasks shows at once (a sync pass's too).
    class SaveFollower *m_saveFollower = nullptr;
};
