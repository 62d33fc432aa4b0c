/*
 * Tests the calendar's month view through real widgets: week rows, day cells, task bars, mouse
 * handling and the slide between months. The usual path is to create tasks, save the store, build
 * a grid and then compare frames, texts and dates with worked-out positions. Grid tests share the
 * fixture's one grid, and the lookup helpers search whichever grid was built last, so a grid must
 * exist before they are called. Clicks that ask for a new task or a day are seen through
 * notifications, which the fixture turns into short strings. Two tests build the whole month
 * controller instead and work on its own grid.
 */
#include "CalendarFixture.h"
#include "CalendarInput.h"

#include "calendar/CalendarMonthColumn.h"
#include "calendar/CalendarMonthRow.h"
#include "calendar/DaysLineMonth.h"
#include "calendar/EventCalendarMonthView.h"
#include "calendar/EventsGridMonth.h"
#include "calendar/MonthCalendarViewController.h"
#include "platform/NotificationCenter.h"
#include "store/DBWorker.h"
#include "tasks/table/SelectedTaskController.h"
#include "uikit/style/QMColor.h"
#include "uikit/style/QMFont.h"

#include <QApplication>
#include <QMouseEvent>
#include <QParallelAnimationGroup>
#include <QTest>
#include <map>

namespace month_screen_test
{

// Owns the grid under test and the record of posted notifications. Pointers returned by the lookup
// helpers belong to the grid and must not be kept across another showGrid().
class MonthScreen : public CalendarFixture
{
protected:
    void SetUp() override
    {
        CalendarFixture::SetUp();
        QMFont::registerFonts();
        // With a duration of 0 month changes need no waiting. A test that is about the slide
        // itself sets a longer one.
        MonthCalendarViewController::setSlideDuration(0);
        owner = std::make_unique<QObject>();
        // Both names go to one handler, which writes one string per notification. A test can then
        // compare the whole list and so catches an extra or repeated notification as well as a
        // missing one.
        for (const char *name : {"AllDayCalendarCreateTask", "MonthCalendarSelectItem"})
            NotificationCenter::defaultCenter().observe(
                QString::fromLatin1(name), owner.get(), [this](const Notification &n) {
                    // The payload is a list whose layout depends on the name: for a selection the
                    // day is read from index 1, for a creation index 0 is the start and index 1
                    // the end.
                    const QVariantList l = n.object.toList();
                    if (n.name == QLatin1String("MonthCalendarSelectItem"))
                        posted << QStringLiteral("select %1")
                                      .arg(l.value(1).toDateTime().date().toString(Qt::ISODate));
                    else
                        posted << QStringLiteral("create %1 %2")
                                      .arg(l.value(0).toDateTime().toString(Qt::ISODate),
                                           l.value(1).toDateTime().toString(Qt::ISODate));
                });
    }
    void TearDown() override
    {
        // The handler captures this fixture and was registered with owner, so owner goes first,
        // before the grid and the rest of the fixture are taken down.
        owner.reset();
        grid.reset();
        // The selection lives in a shared object that outlasts the test, so it is emptied here or
        // the next test would start with tasks selected.
        SelectedTaskController::sharedCenter().removeAllTasks();
        // The slide duration is static as well and would otherwise carry over into later tests.
        MonthCalendarViewController::setSlideDuration(400);
        CalendarFixture::TearDown();
    }
    // The assertion only returns from this helper. After a failed save the test is marked as
    // failed but its body still runs on.
    void save() { ASSERT_TRUE((store()->save()).ok()); }

    // March 2026 under en_US: five rows of 100 points, columns of 100.
    EventsGridMonth &showGrid(const QDateTime &month = d26(3, 11), QSize size = QSize(700, 500))
    {
        // The default size gives round numbers to calculate with: 700 / 7 columns and 500 / 5 rows
        // are both 100. A month with another number of rows keeps the column width but not the row
        // height.
        grid = std::make_unique<EventsGridMonth>(month);
        grid->resize(size);
        grid->show();
        return *grid;
    }
    // Matches by title because a task that crosses a week boundary has one bar in each row it
    // touches. Tests therefore give their tasks distinct titles, or delete one before reusing its
    // title.
    std::vector<EventCalendarMonthView *> bars(const QString &title) const
    {
        std::vector<EventCalendarMonthView *> out;
        for (EventCalendarView *v : grid->items())
            if (v->title == title)
                out.push_back(static_cast<EventCalendarMonthView *>(v));
        return out;
    }
    // Gives the first match, or null when the task has no bar. Several tests rely on the null to
    // show that a task is hidden or left out.
    EventCalendarMonthView *bar(const QString &title) const
    {
        const auto all = bars(title);
        return all.empty() ? nullptr : all.front();
    }
    // Asks the rows from top to bottom and returns null for a day outside the grid. Days of the
    // neighbouring months that fill the first and last row are found too.
    CalendarMonthColumn *cell(const QDate &day) const
    {
        for (CalendarMonthRow *row : grid->rowsViews())
            if (CalendarMonthColumn *c =
                    CalendarMonthColumn::getColumnWithDate(day.startOfDay(), row->colums()))
                return c;
        return nullptr;
    }
    // Same search as cell(), but returns the row, which is needed to place a cell or its label
    // within the grid.
    CalendarMonthRow *rowOf(const QDate &day) const
    {
        for (CalendarMonthRow *row : grid->rowsViews())
            if (CalendarMonthColumn::getColumnWithDate(day.startOfDay(), row->colums()))
                return row;
        return nullptr;
    }
    // Presses the bar's middle and drags it by steps to the point.
    void drag(EventCalendarMonthView *view, QPointF to, bool release = true)
    {
        // The start is taken once, before the press, because the bar's frame may change while it
        // is dragged. The path is then fixed: for a drag of 200 points to the right the moves land
        // at 50, 100, 150 and 200.
        const QPointF from = view->frame().center();
        mouse(grid.get(), QEvent::MouseButtonPress, from);
        for (int i = 1; i <= 4; ++i)
            mouse(grid.get(), QEvent::MouseMove, from + (to - from) * (i / 4.0));
        // Without the release the drag stays open, so a test can look at the state in between. It
        // then has to send the release itself.
        if (release)
            mouse(grid.get(), QEvent::MouseButtonRelease, to);
    }

    std::unique_ptr<EventsGridMonth> grid;
    std::unique_ptr<QObject> owner;
    // Notifications in order of arrival, as "create <start> <end>" or "select <day>". Tests clear
    // it between steps so that each comparison covers one action.
    QStringList posted;
};

// The row count is the days before the 1st plus the month's length, in whole weeks. March 2026
// starts on a Sunday: with Monday first there are 6 leading days, and 6 + 31 = 37 days need 6
// rows; with Sunday first 31 days need 5. February 2021 starts on a Monday and fills exactly 4.
TEST_F(MonthScreen, RowsFollowTheMonthAndTheFirstWeekday)
{
    const struct {
        const char *name;
        QLocale locale;
        QDateTime month;
        int rows;
        QString firstDay;
    } cases[] = {
        {"February 2021, Monday first", QLocale(QLocale::German, QLocale::Germany),
         QDateTime(QDate(2021, 2, 9), QTime(12, 0)), 4, "2021-02-01"},
        {"March 2026, Monday first", QLocale(QLocale::German, QLocale::Germany), d26(3, 11), 6, "2026-02-23"},
        {"March 2026, Sunday first", QLocale(QLocale::English, QLocale::UnitedStates), d26(3, 11), 5,
         "2026-03-01"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // The first weekday follows the default locale, so it has to be set before the grid is
        // built.
        QLocale::setDefault(c.locale);
        showGrid(c.month, QSize(700, 600));
        EXPECT_EQ(grid->weekOfMonth(), c.rows);
        ASSERT_EQ(int(grid->rowsViews().size()), c.rows);
        // Whatever the number of rows, they divide the full height: 150, 100 and 120 points for
        // the three cases, ending at 600 each time.
        EXPECT_DOUBLE_EQ(grid->rowsViews().back()->frame().bottom(), 600);
        EXPECT_EQ(grid->rowsViews().front()->startDate.date().toString(Qt::ISODate), c.firstDay);
        // A row starts one second after midnight and ends one second before the next, so
        // comparisons against these limits must not assume exact midnight.
        EXPECT_EQ(grid->rowsViews().front()->startDate.time(), QTime(0, 0, 1));
        EXPECT_EQ(grid->rowsViews().front()->endDate.time(), QTime(23, 59, 59));
    }
}

TEST_F(MonthScreen, DayNumbersGreyBlueAndTheFirstOfAMonth)
{
    // Today in the next month's first row is blue, not grey.
    Clock::setFixed(d26(3, 31, 12));
    // With Monday first the row holding 1 April 2026, a Wednesday, begins on 30 March. That puts a
    // grey day, today and the 1st next to each other in one row.
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedKingdom));
    showGrid(d26(4, 15));
    EXPECT_EQ(cell(QDate(2026, 3, 31))->dayNumberColor, QMColor::controlButtonSelectText());
    EXPECT_EQ(cell(QDate(2026, 3, 30))->dayNumberColor, QMColor::standartTextGrayColor());
    EXPECT_EQ(cell(QDate(2026, 4, 2))->dayNumberColor, QMColor::standartTextColor());
    EXPECT_EQ(cell(QDate(2026, 4, 1))->dayNumberText(), QStringLiteral("Apr 1"));
    EXPECT_EQ(cell(QDate(2026, 4, 2))->dayNumberText(), QStringLiteral("2"));

    // The next month's 1st in the last row.
    showGrid(d26(2, 10));
    // With Monday first, February 2026 ends in the row from 23 February to 1 March, so the seventh
    // cell already belongs to March.
    CalendarMonthColumn *last = grid->rowsViews().back()->column(6);
    EXPECT_EQ(last->date.date(), QDate(2026, 3, 1));
    EXPECT_EQ(last->dayNumberText(), QStringLiteral("Mar 1"));
    EXPECT_EQ(last->dayNumberColor, QMColor::standartTextGrayColor());
    // The day number sits 9 points in from the right, 7 from the top.
    const QRectF label = last->labelDayNumberFrame();
    // The label's frame is relative to its cell, hence the comparison with the width alone and not
    // with the cell's position in the grid.
    EXPECT_DOUBLE_EQ(label.right(), last->frame().width() - 9);
    EXPECT_DOUBLE_EQ(label.top(), 7);
}

TEST_F(MonthScreen, WeekdayNamesFromTheFirstWeekdayWeekendGrey)
{
    // With Monday first, 25 October 2026 is the last day of its week. In a zone that changes its
    // clocks that night the week contains a day of 25 hours.
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    // The week of the end of summer time still names seven days.
    DaysLineMonth header(d26(10, 25, 12));
    QStringList names;
    QStringList grey;
    for (const DaysLineMonth::Day &d : header.daysArray()) {
        names << d.title;
        if (d.color == QMColor::standartTextGrayColor())
            grey << d.title;
    }
    // The list comparison also checks the order and the count, so a repeated or skipped weekday
    // fails here.
    EXPECT_EQ(names,
              QStringList({"Montag", "Dienstag", "Mittwoch", "Donnerstag", "Freitag", "Samstag", "Sonntag"}));
    EXPECT_EQ(grey, QStringList({"Samstag", "Sonntag"}));
}

// The table fits (height - 41) / 17, rounded down and never below 0, for a label ending at 24. A
// height of 58 is just enough for 1 lane and 75 for 2; 100 gives 59 / 17 = 3. A row of 10, shorter
// than its own label, gives 0 and not a negative number.
TEST_F(MonthScreen, VisibleLanes)
{
    const struct {
        double rowHeight, labelBottom;
        int lanes;
    } cases[] = {{100, 24, 3}, {41, 24, 0}, {58, 24, 1}, {75, 24, 2}, {10, 24, 0}};
    for (const auto &c : cases)
        EXPECT_EQ(CalendarMonthRow::visibleLanes(c.rowHeight, c.labelBottom), c.lanes)
            << c.rowHeight << " " << c.labelBottom;
}

// Three week-long tasks fill the three lanes of 8 to 14 March, so the fourth task finds no room on
// any of its days, 10 to 14 March.
TEST_F(MonthScreen, BarsInLanesHiddenOnesCountedOnEveryDay)
{
    for (const char *title : {"Week A", "Week B", "Week C"})
        task(title, ToDo, d26(3, 8, 9), d26(3, 14, 18));
    EntityTask *five = task("Five days", ToDo, d26(3, 10, 9), d26(3, 14, 17));
    task("Call", EmailCall, QDateTime(), d26(3, 18, 15));
    // Across the Saturday-Sunday boundary of two rows: in neither.
    task("Night flight", Appointment, d26(3, 14, 22), d26(3, 15, 1));
    task("Done", ToDo, d26(3, 18, 9), d26(3, 18, 10), TaskStatus::Done);
    save();
    showGrid();
    CalendarMonthRow *week = rowOf(QDate(2026, 3, 10));
    ASSERT_NE(week, nullptr);
    ASSERT_DOUBLE_EQ(week->frame().height(), 100);
    // The counts below hold only for three lanes, so a change in the row's measures stops the test
    // here and not in a puzzling label text.
    ASSERT_EQ(week->maxVisibleRows(), 3);

    ASSERT_NE(bar("Week A"), nullptr);
    EXPECT_EQ(bar("Five days"), nullptr) << "lane 4 has no room";
    EXPECT_EQ(bar("Night flight"), nullptr);
    EXPECT_EQ(bar("Done"), nullptr);
    for (int day = 8; day <= 14; ++day) {
        CalendarMonthColumn *c = cell(QDate(2026, 3, day));
        // The 14th also expects "1 more", not 2: the night flight that begins that evening is not
        // counted among the hidden tasks.
        const bool covered = day >= 10;
        EXPECT_EQ(c->isMoreVisible(), covered) << day;
        EXPECT_EQ(c->moreText(), covered ? QStringLiteral("1 more") : QString()) << day;
    }
    // Bars: x = first cell + 1, width = cells x 100 - 3, 15 high, lane 1
    // under the day number.
    const EventCalendarMonthView *a = bar("Week A");
    // The bar covers all seven cells from Sunday: x = 0 + 1 and width = 7 x 100 - 3 = 697.
    EXPECT_DOUBLE_EQ(a->frame().x(), 1);
    EXPECT_DOUBLE_EQ(a->frame().width(), 697);
    EXPECT_DOUBLE_EQ(a->frame().height(), 15);
    EXPECT_DOUBLE_EQ(a->frame().y(), week->frame().y() + week->column(0)->labelBottom() + 4);
    const EventCalendarMonthView *call = bar("Call");
    ASSERT_NE(call, nullptr);
    // 18 March 2026 is a Wednesday, column 3 when Sunday is 0, so x = 3 x 100 + 1. The call has no
    // start, so its place comes from the due date.
    EXPECT_EQ(call->column, 3);
    EXPECT_EQ(call->duration, 1);
    EXPECT_DOUBLE_EQ(call->frame().x(), 301);

    // "more" at (9, cell height - label height - 1).
    const CalendarMonthColumn *tuesday = cell(QDate(2026, 3, 10));
    EXPECT_DOUBLE_EQ(tuesday->labelMoreEventsFrame().x(), 9);
    EXPECT_DOUBLE_EQ(tuesday->labelMoreEventsFrame().bottom(), 99);

    // The hidden task gone: its days lose their labels at the rebuild, and a
    // change rebuilds the bars once.
    const int reloads = grid->reloadCount();
    store()->deleteRecord(five);
    save();
    NotificationCenter::defaultCenter().post(QStringLiteral("TaskChange"));
    EXPECT_EQ(grid->reloadCount(), reloads + 1);
    for (int day = 10; day <= 14; ++day)
        EXPECT_FALSE(cell(QDate(2026, 3, day))->isMoreVisible()) << day;
}

// A task due the second before it starts is a bar over its first day,
// never a bar without width.
TEST_F(MonthScreen, ATaskDueBeforeItStartsCoversItsFirstDay)
{
    // The start is midnight of Wednesday the 11th and the due time one second earlier, on Tuesday.
    // The bar must be in column 3, x = 301, and one cell wide, 100 - 3 = 97.
    task("Backwards", ToDo, QDateTime(QDate(2026, 3, 11), QTime(0, 0)),
         QDateTime(QDate(2026, 3, 10), QTime(23, 59, 59)));
    save();
    showGrid();
    const EventCalendarMonthView *b = bar("Backwards");
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(b->duration, 1);
    EXPECT_DOUBLE_EQ(b->frame().x(), 301);
    EXPECT_DOUBLE_EQ(b->frame().width(), 97);
}

// An Email/Call keeps its bar on its due day whatever its status or Someday
// flag; a Done or Someday ToDo or Appointment has none.
TEST_F(MonthScreen, BarsKeepEmailCallsOfAnyStatus)
{
    // The calls have no start, and two of them share 17 March, so both must get a bar of their own
    // on the same day.
    const struct {
        const char *title;
        Type type;
        QDateTime start, due;
        TaskStatus status;
        bool someday;
        bool bar;
    } cases[] = {
        {"Done call", EmailCall, {}, d26(3, 16, 15), TaskStatus::Done, false, true},
        {"Someday call", EmailCall, {}, d26(3, 17, 15), TaskStatus::Open, true, true},
        {"Open call", EmailCall, {}, d26(3, 17, 16), TaskStatus::Open, false, true},
        {"Done ToDo", ToDo, d26(3, 18, 9), d26(3, 18, 10), TaskStatus::Done, false, false},
        {"Someday ToDo", ToDo, d26(3, 18, 9), d26(3, 18, 10), TaskStatus::Open, true, false},
        {"Done appointment", Appointment, d26(3, 19, 9), d26(3, 19, 10), TaskStatus::Done, false, false},
        {"Someday appointment", Appointment, d26(3, 19, 9), d26(3, 19, 10), TaskStatus::Open, true, false},
        {"Open appointment", Appointment, d26(3, 20, 9), d26(3, 20, 10), TaskStatus::Open, false, true},
    };
    for (const auto &c : cases)
        task(c.title, c.type, c.start, c.due, c.status)->setDueSomeDay(c.someday);
    save();
    showGrid();
    for (const auto &c : cases) {
        SCOPED_TRACE(c.title);
        const EventCalendarMonthView *view = bar(c.title);
        ASSERT_EQ(view != nullptr, c.bar);
        // Qt numbers the weekdays from Monday = 1 to Sunday = 7. The remainder by 7 turns that
        // into columns with Sunday first: Monday the 16th gives 1, Friday the 20th gives 5, and a
        // Sunday would give 0.
        if (view)
            EXPECT_EQ(view->column, c.due.date().dayOfWeek() % 7) << "on its due day";
    }
}

TEST_F(MonthScreen, ResizeRedividesAndBarsFollow)
{
    task("Trip", ToDo, d26(3, 10, 9), d26(3, 12, 17));
    save();
    showGrid();
    // Doubles both measures: 1400 / 7 and 1000 / 5 are 200. The bar from Tuesday to Thursday then
    // starts at 2 x 200 + 1 = 401 and is 3 x 200 - 3 = 597 wide; the margins do not grow with the
    // cells.
    grid->resize(1400, 1000);
    EXPECT_DOUBLE_EQ(grid->rowHeight(), 200);
    const CalendarMonthRow *row = rowOf(QDate(2026, 3, 10));
    EXPECT_DOUBLE_EQ(row->frame().y(), 200);
    EXPECT_DOUBLE_EQ(row->column(2)->frame().x(), 400);
    EXPECT_DOUBLE_EQ(row->column(2)->frame().width(), 200);
    EXPECT_DOUBLE_EQ(bar("Trip")->frame().x(), 401);
    EXPECT_DOUBLE_EQ(bar("Trip")->frame().width(), 597);
    // The second row starts at 200. The gap of 4 points below the day number is the same as at the
    // smaller size.
    EXPECT_DOUBLE_EQ(bar("Trip")->frame().y(), 200 + row->column(0)->labelBottom() + 4);
}

TEST_F(MonthScreen, CellClicksCreateOrOpenTheDay)
{
    // Twelve tasks on one day are more than the row has lanes, which gives the day both visible
    // bars and a "more" label.
    for (int i = 0; i < 12; ++i)
        task(QStringLiteral("All day %1").arg(i), ToDo, d26(3, 12), d26(3, 12, 23, 59, 59));
    save();
    showGrid();
    // Double click beside the day number: a new all-day task for the day.
    const QRectF wednesday = grid->cellFrame(rowOf(QDate(2026, 3, 18)), cell(QDate(2026, 3, 18)));
    // Near the cell's left edge, since the day number is at the right. The 18th has no tasks, so
    // the point is not on a bar.
    const QPointF empty(wednesday.left() + 4, wednesday.top() + 8);
    // Qt reports a double click as press, release, double click, release. The full sequence is
    // sent to show that the single click before it creates nothing by itself.
    mouse(grid.get(), QEvent::MouseButtonPress, empty);
    mouse(grid.get(), QEvent::MouseButtonRelease, empty);
    mouse(grid.get(), QEvent::MouseButtonDblClick, empty);
    mouse(grid.get(), QEvent::MouseButtonRelease, empty);
    EXPECT_EQ(posted, QStringList{"create 2026-03-18T00:00:00 2026-03-18T23:59:59"});

    // A right click released on a bar: the bar's day too.
    posted.clear();
    EventCalendarMonthView *first = bar("All day 0");
    ASSERT_NE(first, nullptr);
    mouse(grid.get(), QEvent::MouseButtonPress, first->frame().center(), Qt::RightButton);
    mouse(grid.get(), QEvent::MouseButtonRelease, first->frame().center(), Qt::RightButton);
    EXPECT_EQ(posted, QStringList{"create 2026-03-12T00:00:00 2026-03-12T23:59:59"});

    // "more" opens the day, and nothing else.
    posted.clear();
    CalendarMonthColumn *thursday = cell(QDate(2026, 3, 12));
    ASSERT_TRUE(thursday->isMoreVisible());
    // At this grid size there are three lanes, as the lane test asserts, which leaves 12 - 3 = 9
    // hidden.
    EXPECT_EQ(thursday->numberOfHiddenRows, 12 - rowOf(QDate(2026, 3, 12))->maxVisibleRows());
    const QPointF more = grid->moreFrame(rowOf(QDate(2026, 3, 12)), thursday).center();
    mouse(grid.get(), QEvent::MouseButtonPress, more);
    mouse(grid.get(), QEvent::MouseButtonRelease, more);
    // On an empty part of the cell this double click would create a task. On the label the whole
    // sequence must yield a single selection and no creation.
    mouse(grid.get(), QEvent::MouseButtonDblClick, more);
    mouse(grid.get(), QEvent::MouseButtonRelease, more);
    EXPECT_EQ(posted, QStringList{"select 2026-03-12"});
}

TEST_F(MonthScreen, APressBesideTheBarsEmptiesTheSelection)
{
    EntityTask *t = task("Trip", ToDo, d26(3, 10, 9), d26(3, 12, 17));
    save();
    MonthCalendarViewController screen(d26(3, 11));
    screen.resize(700, 526);
    screen.show();
    // The controller has its own grid, so the fixture's bar() and drag(), which use the fixture's
    // grid, cannot be used here.
    EventsGridMonth *g = screen.calendareView();
    ASSERT_NE(g, nullptr);
    // Index 0 is enough because the store holds one task and its days lie within one week.
    EventCalendarView *view = g->items().at(0);
    mouse(g, QEvent::MouseButtonPress, view->frame().center());
    mouse(g, QEvent::MouseButtonRelease, view->frame().center());
    EXPECT_TRUE(SelectedTaskController::sharedCenter().containsTask(t));
    // Near the lower right corner, well away from the bar in the second week. The earlier check
    // that the task was selected makes the empty selection afterwards meaningful.
    mouse(g, QEvent::MouseButtonPress, {650, 480});
    mouse(g, QEvent::MouseButtonRelease, {650, 480});
    EXPECT_TRUE(SelectedTaskController::sharedCenter().selectedTasks().isEmpty());
}

// A drag shifts start and due by whole calendar days and keeps the time of day. Targets outside
// the grid count as its nearest row or column: 5000 points down from 25 March reaches the last
// row, 1 April, and 300 points left of a Sunday changes nothing. A call ends up with its start
// equal to its due time, even if it had none. Across a change to summer time 10:00 stays 10:00,
// where adding 7 x 24 hours would give 11:00.
TEST_F(MonthScreen, DraggingBarsMovesDatesByCalendarDays)
{
    const struct {
        const char *name;
        Type type;
        QDateTime start, due;
        QPointF by; // from the bar's middle, in cells (100 points)
        QDateTime newStart, newDue;
    } cases[] = {
        {"two cells right",
         Appointment,
         d26(3, 11, 10),
         d26(3, 11, 11),
         {200, 0},
         d26(3, 13, 10),
         d26(3, 13, 11)},
        {"one row down",
         Appointment,
         d26(3, 11, 10),
         d26(3, 11, 11),
         {0, 100},
         d26(3, 18, 10),
         d26(3, 18, 11)},
        {"call one cell right",
         EmailCall,
         d26(3, 10, 9),
         d26(3, 12, 15),
         {100, 0},
         d26(3, 13, 15),
         d26(3, 13, 15)},
        {"call without a start",
         EmailCall,
         QDateTime(),
         d26(3, 12, 15),
         {100, 0},
         d26(3, 13, 15),
         d26(3, 13, 15)},
        {"two-week ToDo one day",
         ToDo,
         d26(3, 12, 9),
         d26(3, 17, 18),
         {100, 0},
         d26(3, 13, 9),
         d26(3, 18, 18)},
        {"below the last row",
         Appointment,
         d26(3, 25, 10),
         d26(3, 25, 11),
         {0, 5000},
         d26(4, 1, 10),
         d26(4, 1, 11)},
        {"left of the first column",
         Appointment,
         d26(3, 8, 10),
         d26(3, 8, 11),
         {-300, 0},
         d26(3, 8, 10),
         d26(3, 8, 11)},
        {"over the spring change of clock",
         Appointment,
         d26(3, 25, 10),
         d26(3, 25, 11),
         {0, 100},
         d26(4, 1, 10),
         d26(4, 1, 11)},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        EntityTask *t = task(QStringLiteral("Dragged"), c.type, c.start, c.due);
        save();
        showGrid();
        // For the task in two rows this is the first of its bars; dragging that one has to move
        // the whole task.
        EventCalendarMonthView *view = bar(QStringLiteral("Dragged"));
        ASSERT_NE(view, nullptr);
        drag(view, view->frame().center() + c.by);
        EXPECT_EQ(t->startDate(), c.newStart);
        EXPECT_EQ(t->dueDate(), c.newDue);
        // The cases share one title, so the task must be gone from the store before the next grid
        // is built, or bar() could return the old one.
        store()->deleteRecord(t);
        save();
    }
}

TEST_F(MonthScreen, ATaskInTwoRowsShowsOneBarPerRowWhileDragged)
{
    EntityTask *t = task("Two weeks", ToDo, d26(3, 12, 9), d26(3, 17, 18));
    save();
    showGrid();
    // 12 to 14 March lie in the second row and 15 to 17 March in the third. Moved by one day the
    // task still touches the same two rows.
    ASSERT_EQ(bars("Two weeks").size(), 2u);
    EventCalendarMonthView *first = bars("Two weeks").front();
    drag(first, first->frame().center() + QPointF(100, 0), false);
    // Counts bars by row index, from 0, and skips those with an empty frame, which take no space
    // on screen. Here rowOfBar(view)->row is the week's row, whereas view->row below is the lane
    // within it.
    std::map<int, int> perRow;
    for (EventCalendarMonthView *view : bars("Two weeks"))
        if (!view->frame().isEmpty())
            ++perRow[grid->rowOfBar(view)->row];
    EXPECT_EQ(perRow, (std::map<int, int>{{1, 1}, {2, 1}}));
    for (EventCalendarMonthView *view : bars("Two weeks"))
        EXPECT_EQ(view->row, first->row) << "the dragged bar's lane";
    // Nothing is stored before the release.
    EXPECT_EQ(t->startDate(), d26(3, 12, 9));
    // Ends the drag left open above. The bars are looked up again afterwards because the release
    // replaces them, so first must no longer be used.
    mouse(grid.get(), QEvent::MouseButtonRelease, first->frame().center());
    EXPECT_EQ(t->startDate(), d26(3, 13, 9));
    EXPECT_EQ(bars("Two weeks").size(), 2u) << "rebuilt from the store";
}

TEST_F(MonthScreen, NextThenTodayKeepsTodaysMonth)
{
    // Long enough for the second month change to arrive while the first slide is still running.
    MonthCalendarViewController::setSlideDuration(100);
    MonthCalendarViewController screen(d26(3, 11));
    screen.resize(700, 526);
    screen.show();
    screen.setNextMonth(d26(4, 11));
    EXPECT_TRUE(MonthCalendarViewController::monthSlideInProgress());
    // Called in mid-slide: the running change to April must neither win in the end nor leave its
    // grid behind.
    screen.setThisMonth(d26(3, 11));
    // Once the slide's animation is over, however long the machine took.
    const auto slid = [&screen] { return screen.findChildren<QParallelAnimationGroup *>().isEmpty(); };
    // qWaitFor keeps processing events, which the animation needs to advance, and returns as soon
    // as the condition holds. The 10 seconds are only an upper limit.
    ASSERT_TRUE(QTest::qWaitFor(slid, 10000));
    ASSERT_NE(screen.calendareView(), nullptr);
    EXPECT_EQ(screen.calendareView()->monthDate().date(), QDate(2026, 3, 11));
    // Retired grids can still be children of the screen, so only the others are counted. Exactly
    // one may remain, and it must rest at the origin and not at some point of the slide.
    int shown = 0;
    for (EventsGridMonth *g : screen.findChildren<EventsGridMonth *>())
        if (!g->isRetired())
            ++shown;
    EXPECT_EQ(shown, 1);
    EXPECT_EQ(screen.calendareView()->pos(), QPoint(0, 0));

    // A slide left alone is adopted.
    screen.setPreviewMonth(d26(2, 11));
    // Makes sure that a slide really began, so that the wait below covers an animated change and
    // not an immediate one.
    ASSERT_FALSE(slid());
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return slid() && screen.calendareView()->monthDate().date() == QDate(2026, 2, 11); }, 10000));
    EXPECT_EQ(screen.calendareView()->monthDate().date(), QDate(2026, 2, 11));
    EXPECT_EQ(screen.calendareView()->pos(), QPoint(0, 0));
}

} // namespace month_screen_test
