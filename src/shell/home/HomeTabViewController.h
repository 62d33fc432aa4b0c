#pragma once

#include "shell/home/OverdueTableView.h"
#include "shell/home/WeekEventsTableView.h"
#include "shell/main_window/TabsViewController.h"

#include "uikit/controls/ToolBarButton.h"
#include "uikit/fields/Label.h"
#include "uikit/views/FlippedActivityMouseView.h"
#include "uikit/views/FlippedView.h"

#include <QPointer>
#include <QScrollArea>
#include <memory>

// The home dashboard: one vertically scrolling page with three columns,
// today's day calendar under a date header, the overdue tasks ("OVERDUE")
// and the coming seven days ("WEEK"). While shown it re-queries both tables
// whenever tasks change and re-lays out the page whenever a window or the
// main split view changes size; while hidden it follows nothing.
class HomeTabViewController : public TabsViewController,
                              public OverdueTableDelegate,
                              public WeekEventsTableDelegate
{
    Q_OBJECT
public:
    explicit HomeTabViewController(QWidget *parent = nullptr);
    ~HomeTabViewController() override;

    // Makes the main window open this screen for the sidebar's "Home" row.
    static void install();

    Kind kind() const override { return Kind::HomeDashboard; }
    QWidget *toolBarView() override;
    void clearController() override;
    void dismissDeteilViewController() override;

    // Made ahead of its first showing (the launch's): hidden, it lays out
    // its page, fills both tables and makes its day calendar, each in a
    // step of the event loop of its own, so that its first appearance has
    // little left to do. What a save or a change of the shown calendars
    // touches meanwhile is made again at that appearance, as for a new one.
    void prepareAhead() override;
    // Its date header still names today.
    bool preparedStillHolds() const override;
    // Made ahead, not shown yet, and every step of prepareAhead run.
    bool readyAhead() const { return m_madeAhead && m_aheadStep < 0; }

    // Shown: toolbar, layout, both queries, a fresh day calendar, observers.
    void viewWillAppear();
    void viewWillDisappear();

    // Both queries, heights and widths (tasks changed).
    void reload();
    // A notification that tasks changed: reload now, or once a series saved
    // in steps is whole.
    void tasksChanged();
    // Heights and widths only (a window or the split view resized).
    void screenResize();

    // The steps of an appearance.
    void setScrollViewSize();
    void addSubview();
    void settigsHeadersViewFrame();
    void loadOverdueTasks();
    void loadWeekEvents();
    void showDayCalendar();
    void setHeight();
    void setColumnsWidth();
    void addNotification();
    void removeNotification();

    // An item of the day calendar was selected.
    void eventViewSelectedItem();
    void taskTableReloadMe(OverdueTableView *table) override;
    void tableOverdueDidSelected() override;
    void taskTableWeekEventsReloadMe(WeekEventsTableView *table) override;
    void tableWeekEventsDidSelected() override;

    // Height of the header bands at the top of the columns.
    static constexpr int HeaderHeight = 54;

    const std::vector<HomeRows::Row> &overdueTaskData() const { return *m_overdueTaskData; }
    const std::vector<HomeRows::Row> &weekEvetsData() const { return *m_weekEvetsData; }
    OverdueTableView *overdueTableView() const { return m_overdueTableView; }
    WeekEventsTableView *weekEventsTableView() const { return m_weekEventsTableView; }
    QScrollArea *mainScrollView() const { return m_mainScrollView; }
    FlippedActivityMouseView *documentViewScroll() const { return m_documentViewScroll; }
    FlippedView *columnDayCalendarView() const { return m_columnDayCalendarView; }
    FlippedView *columnOverdueTaskView() const { return m_columnOverdueTaskView; }
    FlippedView *columnOtherTaskView() const { return m_columnOtherTaskView; }
    FlippedView *calendarHeaderView() const { return m_calendarHeaderView; }
    FlippedView *calendarView() const { return m_calendarView; }
    FlippedView *overdueTableClipView() const { return m_overdueTableClipView; }
    FlippedView *weekEventsTableClipView() const { return m_weekEventsTableClipView; }
    FlippedView *vericalSeperator1() const { return m_vericalSeperator1; }
    FlippedView *vericalSeperator2() const { return m_vericalSeperator2; }
    FlippedView *horizontalSeparator() const { return m_horizontalSeparator; }
    FlippedView *horizontalSeparatorShadow() const { return m_horizontalSeparatorShadow; }
    Label *labelDayNumber() const { return m_labelDayNumber; }
    Label *labelMonthAndYour() const { return m_labelMonthAndYour; }
    Label *labelDay() const { return m_labelDay; }
    Label *overdueHeaderTitle() const { return m_overdueHeaderTitle; }
    Label *weekEventsHeaderTitle() const { return m_weekEventsHeaderTitle; }
    ToolBarButton *buttonAdd() const { return m_buttonAdd; }
    ToolBarButton *buttonCalendars() const { return m_buttonCalendars; }
    QWidget *dayCalendarView() const { return m_dayCalendarView; }

protected:
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void prepareStep(int step);
    void buildViews();
    void buildToolBar();
    // The toolbar's two buttons set and sized, then laid out.
    void setUpToolBarButtons();
    void layoutToolBar();
    void layoutColumnInsides();
    int pageWidth() const;

    // The blocks' answers, shared with the blocks and the tables.
    DBWorker::BlockRows m_overdueTaskData = std::make_shared<const std::vector<HomeRows::Row>>();
    DBWorker::BlockRows m_weekEvetsData = std::make_shared<const std::vector<HomeRows::Row>>();
    // The block answers the tables show (DBWorker::*BlockGeneration; 0: none).
    quint64 m_overdueGeneration = 0;
    quint64 m_weekGeneration = 0;
    // Every save of tasks shows in the blocks (a sync pass's too).
    class SaveFollower *m_saveFollower = nullptr;
    // A save came while a block waited to re-query after an edit's delay:
    // the page follows it once that block has.
    bool m_followAfterBlocks = false;
    // A change of tasks waits for its reload after the event that made it.
    bool m_reloadQueued = false;
    bool blockReloadsSoon() const;
    // After a save: each block's query that the save made stale in a step
    // of its own, then the reload, which reads them as they were answered.
    enum class SaveStep { Overdue, Week, Reload };
    void followSave(SaveStep step);
    // The overdue block waits (DBWorker::overdueBlockWaits): polled until it
    // need not, then loaded.
    bool m_overdueWaits = false;
    void waitForOverdueBlock();
    // The overdue block's answer given to its table; true when the table's
    // rows are still to be made from it (reloadData).
    bool takeOverdueAnswer();
    void followAfterBlocks();
    QPointer<QWidget> m_dayCalendarView;
    // The day the date header names.
    QDate m_today;
    // Made ahead and not shown yet; the next step of prepareAhead to run
    // (-1: none).
    bool m_madeAhead = false;
    int m_aheadStep = -1;
    // The day calendar made ahead shows what a new one would: nothing it
    // shows changed since (m_aheadWatch's observers say when something did).
    bool m_dayCalendarAhead = false;
    QPointer<QObject> m_aheadWatch;
    // The first appearance of a page made ahead paints the page, then the
    // day calendar, then the blocks' rows, each in a frame of its own: their
    // first texts together held the window past a frame.
    enum class HeldBack { Nothing, Rows, DayCalendarAndRows };
    HeldBack m_heldBack = HeldBack::Nothing;
    bool m_nextHeldBackPosted = false;
    void holdBackFill();
    // Shows what is held back but `until`.
    void showHeldBack(HeldBack until);

    QPointer<OverdueTableView> m_overdueTableView;
    QPointer<WeekEventsTableView> m_weekEventsTableView;
    QPointer<QScrollArea> m_mainScrollView;
    QPointer<FlippedActivityMouseView> m_documentViewScroll;
    QPointer<FlippedView> m_columnDayCalendarView, m_columnOverdueTaskView, m_columnOtherTaskView;
    QPointer<FlippedView> m_calendarHeaderView, m_overdueHeaderView, m_weekEventsHeaderView;
    QPointer<FlippedView> m_calendarView;
    QPointer<Label> m_labelDayNumber, m_labelMonthAndYour, m_labelDay;
    QPointer<Label> m_overdueHeaderTitle, m_weekEventsHeaderTitle;
    QPointer<FlippedView> m_overdueTableClipView, m_weekEventsTableClipView;
    std::unique_ptr<FlippedView> m_toolBarView;
    QPointer<ToolBarButton> m_buttonAdd, m_buttonCalendars;
    QPointer<FlippedView> m_vericalSeperator1, m_vericalSeperator2, m_horizontalSeparator;
    // The grey under the horizontal line, over the page below it.
    QPointer<FlippedView> m_horizontalSeparatorShadow;
};
