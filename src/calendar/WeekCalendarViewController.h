/*
 * Declares the widget that shows one week, bounded by two date-times its callers hand in when
 * constructing it or changing week. It keeps two groups of child widgets: lasting containers held
 * by plain pointers, and the grid, strip, header and current-time line held by QPointer. The
 * accessors return these children themselves, not copies, so callers act on the live widgets.
 */
#pragma once

#include "calendar/CurrentTimeLineView.h"
#include "calendar/DaysLineWeek.h"
#include "calendar/EventGridWeek.h"
#include "calendar/EventsForDaysGridWeek.h"

#include <QDateTime>
#include <QPointer>
#include <QTimer>
#include <QWidget>

// Forward declarations are enough for types that are only pointed to here. The four view classes
// are included instead because the inline accessors convert a QPointer to a plain pointer, which
// needs the complete type.
class CalendarItemsView;
class Label;
class QScrollArea;
class TimeColumn;

// The week screen: the day header, the week's all-day strip and, below a
// separator, the scrolling time column and seven-day time grid with the
// current-time line. Built in code; the calendar screen hosts it.
class WeekCalendarViewController : public QWidget
{
    Q_OBJECT
public:
    // Two events of kEventHeight take 34, one less than a row.
    static constexpr double kRowHeight = 35;
    static constexpr double kEventHeight = 17;
    static constexpr double kGridIndent = 50;
    static constexpr int kHeaderHeight = 20;

    WeekCalendarViewController(const QDateTime &startWeek, const QDateTime &endWeek,
                               QWidget *parent = nullptr);
    ~WeekCalendarViewController() override;

    QDateTime startWeek() const { return m_startWeek; }
    QDateTime endWeek() const { return m_endWeek; }

    void setNextWeek(const QDateTime &startWeek, const QDateTime &endWeek);
    void setPreviewWeek(const QDateTime &startWeek, const QDateTime &endWeek);
    void setThisWeek(const QDateTime &startWeek, const QDateTime &endWeek);
    // Static, as is weekSlideInProgress, so neither is tied to one week screen.
    static void setSlideDuration(int milliseconds);
    static bool weekSlideInProgress();

    void setSizeScrollViews();
    void createCurrentTimeLine();
    void reloadCalendar();
    void refreshCalendar();

    // The lanes of the week's all-day strip, and the heights they give.
    int laneCount() const;
    double allDayHeight() const;
    double separatorHeight() const;

    EventGridWeek *calendareView() const { return m_grid; }
    EventsForDaysGridWeek *calendarForDaysDayEventsView() const { return m_strip; }
    DaysLineWeek *headerView() const { return m_header; }
    QScrollArea *calendarScrollView() const { return m_calendarScroll; }
    QScrollArea *calendarForDaysScrollView() const { return m_allDayScroll; }
    QWidget *lineSeperator() const { return m_lineSeperator; }
    CurrentTimeLineView *currentTiemLine() const { return m_timeLine; }
    TimeColumn *timeLine() const { return m_timeColumn; }

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;

private:
    void build();
    void slide(const QDateTime &startWeek, const QDateTime &endWeek, int direction);
    EventGridWeek *makeGrid();
    EventsForDaysGridWeek *makeStrip();
    DaysLineWeek *makeHeader();

    QDateTime m_startWeek;
    QDateTime m_endWeek;
    // These plain pointers start null and do not clear themselves: code that deletes one of these
    // widgets early must also reset its pointer.
    QWidget *m_gridHeader = nullptr;
    QScrollArea *m_allDayScroll = nullptr;
    QWidget *m_allDayDocument = nullptr;
    QWidget *m_timeLineForDays = nullptr;
    QWidget *m_gridViewForDays = nullptr;
    Label *m_allDayLabel = nullptr;
    QWidget *m_lineSeperator = nullptr;
    QScrollArea *m_calendarScroll = nullptr;
    QWidget *m_calendarDocument = nullptr;
    QWidget *m_gridView = nullptr;
    TimeColumn *m_timeColumn = nullptr;
    // A QPointer turns null when its widget is destroyed, so the accessors for the grid, strip,
    // header and time line can return null and need a check.
    QPointer<EventGridWeek> m_grid;
    QPointer<EventsForDaysGridWeek> m_strip;
    QPointer<DaysLineWeek> m_header;
    QPointer<CalendarItemsView> m_slideGrid;
    QPointer<CalendarItemsView> m_slideStrip;
    QPointer<QWidget> m_slideHeader;
    QPointer<CurrentTimeLineView> m_timeLine;
    // Held by value, so it stops when this widget is destroyed.
    QTimer m_timer;
    // Every save of tasks shows at once (a sync pass's too).
    class SaveFollower *m_saveFollower = nullptr;
};
