#pragma once

#include "calendar/CalendarSegment.h"
#include "calendar/CalendarSegmentDelegate.h"
#include "calendar/DayCalendarViewController.h"
#include "calendar/DaysControllerButton.h"
#include "calendar/DaysControllerButtonDelegate.h"
#include "calendar/MonthCalendarViewController.h"
#include "calendar/WeekCalendarViewController.h"
#include "shell/main_window/TabsViewController.h"
#include "shell/menus/CalendarMenuTarget.h"
#include "uikit/controls/ToolBarButton.h"
#include "uikit/fields/Label.h"
#include "uikit/views/FlippedView.h"

#include <QDateTime>
#include <QLocale>
#include <QPointer>
#include <memory>

// The calendar screen of the "Calendar" sidebar row: the toolbar's "New
// Task" and "Calendars" buttons, a title strip naming the shown day, week
// or month with the Day/Week/Month switch and the previous/Today/next
// control, and below it exactly one child screen (day, week or month). It
// keeps the shown date and mode while the app runs and answers the
// Calendar menu.
//
// A page step or a change of mode locks further page steps for 0.4 s, the
// length of the children's slides; Today and Go To Date act at once.
class CalendarViewController : public TabsViewController,
                               public CalendarMenuTarget,
                               public CalendarSegmentDelegate,
                               public DaysControllerButtonDelegate
{
    Q_OBJECT
public:
    enum Mode { Day = 0, Week = 1, Month = 2 };
    static constexpr int kTopHeight = 54;

    explicit CalendarViewController(QWidget *parent = nullptr);
    ~CalendarViewController() override;

    Kind kind() const override { return Kind::CalendarScreen; }
    QWidget *toolBarView() override;
    // Keeps the date and mode for the next visit in this run.
    void clearController() override;

    // The Calendar menu.
    void calendarToday() override;
    void calendarDay() override;
    void calendarWeek() override;
    void calendarMonth() override;
    void calendarNext() override;
    void calendarPrevious() override;
    void calendarGoToDate(const QDateTime &date) override;

    void segmentController(CalendarSegment *control, int selectItem) override;
    // number: -1 previous, 0 Today, +1 next.
    void daysControllerSelectButton(DaysControllerButton *control, int number,
                                    EventCalendarView *eventCalendarView) override;

    int currentTypeCalendar() const { return m_currentTypeCalendar; }
    QDateTime currentDate() const { return m_currentDate; }

    // Process-wide: page steps wait while false; re-armed a while after each
    // step or change (400 ms; tests shorten it).
    static bool calendarNavigationReady();
    static void setNavigationDelay(int milliseconds);
    static void resetNavigation();

    // The three title texts of a mode for a date under a locale and a
    // week rule (first weekday, fewest days of the first week).
    struct Titles {
        QString left;
        QString top;
        QString bottom;
    };
    static Titles titlesFor(int mode, const QDateTime &date, const QLocale &locale,
                            Qt::DayOfWeek firstWeekday, int minimumDays);
    void setTitleDate();
    void titleSizeAndFrame();
    // Where the left label's text box lies (its glyphs fill it).
    QRect titleLeftFrame() const { return m_titleLeftFrame; }

    FlippedView *topView() const { return m_topView; }
    QWidget *calendarView() const { return m_calendarView; }
    Label *labelTitleLeft() const { return m_labelTitleLeft; }
    Label *labelTitleTop() const { return m_labelTitleTop; }
    Label *labelTitleBottom() const { return m_labelTitleBottom; }
    CalendarSegment *calendarSegment() const { return m_calendarSegment; }
    DaysControllerButton *daysCalendarController() const { return m_daysCalendarController; }
    ToolBarButton *buttonAdd() const { return m_buttonAdd; }
    ToolBarButton *buttonCalendars() const { return m_buttonCalendars; }
    DayCalendarViewController *dayCalendarViewController() const { return m_day; }
    WeekCalendarViewController *weekCalendarViewController() const { return m_week; }
    MonthCalendarViewController *monthCalendarViewController() const { return m_month; }
    // The child on show.
    QWidget *childScreen() const;

protected:
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void buildViews();
    void buildToolBar();
    void layoutToolBar();
    void layoutTop();
    void viewWillAppear();
    void viewWillDisappear();
    void saveState();
    void menuMode(int mode);
    void removeAllCalendar();
    void showDayCalendar();
    void showWeekCalendar();
    void showMonthCalendar();
    void showCalendar(int mode);
    void layoutContent();

    int m_currentTypeCalendar = Day;
    QDateTime m_currentDate;
    QPointer<FlippedView> m_topView;
    QPointer<QWidget> m_calendarView;
    QPointer<Label> m_labelTitleLeft, m_labelTitleTop, m_labelTitleBottom;
    QPointer<CalendarSegment> m_calendarSegment;
    QPointer<DaysControllerButton> m_daysCalendarController;
    std::unique_ptr<FlippedView> m_toolBarView;
    QPointer<ToolBarButton> m_buttonAdd, m_buttonCalendars;
    QPointer<DayCalendarViewController> m_day;
    QPointer<WeekCalendarViewController> m_week;
    QPointer<MonthCalendarViewController> m_month;
    QRect m_titleLeftFrame;
    bool m_cleared = false;
};
