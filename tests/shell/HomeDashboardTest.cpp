/*
 * Drives the home dashboard with simulated clicks, keys and wheel turns, and checks its rows,
 * geometry, painted pixels, selection, alerts and opened panels. A test creates records with
 * task() and project(); show() then saves them and builds the dashboard, so a record has to exist
 * before show() to be in the first query. Later changes reach the tables through the event loop,
 * so tests turn it with followed() or wait for a condition before looking again. The shared
 * selection, the table hooks, the panel factories and the delay scale outlive a single test, so
 * SetUp and TearDown put them back around each one.
 */
#include "ShellFixture.h"
#include "support/TaskValueArg.h"
#include "support/TestScreenHost.h"

#include "calendar/CalendarViews.h"
#include "calendar/DayCalendarViewController.h"
#include "calendar/EventsForDaysGridDay.h"
#include "calendar/EventsGridDay.h"
#include "platform/NotificationCenter.h"
#include "shell/DataConteiner.h"
#include "shell/home/HomeCellLayout.h"
#include "shell/home/HomeTabViewController.h"
#include "shell/home/HomeTableHooks.h"
#include "shell/main_window/DetailPanel.h"
#include "shell/main_window/PanelFactories.h"
#include "store/DBWorker.h"
#include "store/EntityProject.h"
#include "store/EntityTask.h"
#include "tasks/table/SelectedTaskController.h"
#include "tasks/table/TaskContextMenu.h"
#include "tasks/table/TaskDeleteFlow.h"
#include "tasks/table/TaskTableModel.h"
#include "uikit/chrome/WindowNotifications.h"
#include "uikit/style/QMColor.h"

#include <QScrollBar>
#include <QWheelEvent>
#include <QtTest/qtestspontaneevent.h>

namespace
{
// Times are all in March 2026, the month of the tests' today. With the day alone the result is
// midnight, so at(11) is already ten hours past at 10:00 on the 11th, while at(11, 9, 30) is half
// an hour past.
QDateTime at(int day, int h = 0, int m = 0)
{
    return QDateTime(QDate(2026, 3, day), QTime(h, m));
}

// Left unscoped so that the names convert to the plain number and can be passed where task() takes
// a TaskTypeArg.
enum Type { ToDo = 0, Appointment = 1, EmailCall = 2 };

// A record panel standing in for the task and project panels.
class FakeRecordPanel : public DetailPanel
{
public:
    // Pass exactly one of the two and null for the other: the task decides both the kind and the
    // record. With both null the panel would call itself a project panel that shows no record.
    FakeRecordPanel(EntityTask *t, EntityProject *p) : m_task(t), m_project(p) {}
    Kind kind() const override { return m_task ? Kind::TaskPanel : Kind::ProjectPanel; }
    Record *shownRecord() const override
    {
        // The casts give both branches the common base type, which the conditional operator needs
        // for two different record classes.
        return m_task ? static_cast<Record *>(m_task) : static_cast<Record *>(m_project);
    }

private:
    EntityTask *m_task;
    EntityProject *m_project;
};

// Flattens mixed rows into strings that a test can compare in one go. Projects and day headers get
// a prefix, so a project titled "Shed" reads "project Shed" and can't be taken for a task of that
// title. Text rows such as "No events" are passed on as they are; std::get throws if a row holds
// none of the four kinds.
QStringList titles(const std::vector<HomeRows::Row> &rows)
{
    QStringList out;
    for (const HomeRows::Row &r : rows) {
        if (EntityTask *t = HomeRows::task(r))
            out << t->title();
        else if (EntityProject *p = HomeRows::project(r))
            out << "project " + p->title();
        else if (const auto *d = std::get_if<QDateTime>(&r))
            out << "day " + d->date().toString(Qt::ISODate);
        else
            out << std::get<QString>(r);
    }
    return out;
}

// Whether some pixel of the area is drawn in (nearly) this colour: text is
// antialiased, its cores carry the colour.
bool drawsColour(const QImage &image, const QRect &area, const QColor &colour)
{
    // The bounds are inclusive because QRect's right() and bottom() are the last pixels inside.
    // For an empty rectangle they lie before the start, so nothing is looked at and the answer is
    // false. Image pixels and widget points match here at a device pixel ratio of 1.
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x) {
            const QColor c = image.pixelColor(x, y);
            // Adds up the differences of the three channels. Against (100, 100, 100) a pixel of
            // (110, 105, 108) differs by 23 and matches, while (110, 110, 110) differs by 30 and
            // does not.
            if (std::abs(c.red() - colour.red()) + std::abs(c.green() - colour.green()) +
                    std::abs(c.blue() - colour.blue()) <
                30)
                return true;
        }
    return false;
}
} // namespace

// Today is Wednesday 2026-03-11, 10:00.
class HomeDashboardTest : public ShellFixture
{
protected:
    void SetUp() override
    {
        ShellFixture::SetUp();
        // Shrinks the tables' delays to a hundredth, so a delay of one second passes in about 10
        // ms and short waits are enough.
        HomeBlockTableView::setDelayScale(0.01);
        // The width matters to the panel test, which expects a panel to take a fixed fraction of
        // these 1000 points.
        listArea.resize(1000, 700);
        stack = std::make_unique<DetailPanelStack>(&listArea);
        host.stack = stack.get();
        // The selection center is shared by the whole process, so tasks left there by an earlier
        // test would show up in shared(). TearDown empties it again before the store's records go.
        SelectedTaskController::sharedCenter().removeAllTasks();
        // Counts the posts of "TaskChange", which lets a test tell a reload caused by that
        // notification from one caused by a save. This registration is also one of those that
        // observerCount reports.
        NotificationCenter::defaultCenter().observe(QStringLiteral("TaskChange"), &observer,
                                                    [this](const Notification &) { ++taskChanges; });
    }
    void TearDown() override
    {
        // The dashboard is a child of host but owned by the unique_ptr. Deleting it here takes it
        // out of host's children, so host does not delete it a second time. It goes before the
        // stack, where its panels open.
        home.reset();
        stack.reset();
        // Tests install hooks and factories that capture their own local variables by reference,
        // so none may remain installed for the next test.
        HomeTableHooks::reset();
        PanelFactories::reset();
        SelectedTaskController::sharedCenter().removeAllTasks();
        HomeBlockTableView::setDelayScale(1.0);
        ShellFixture::TearDown();
    }

    // Creates the task without saving it: show() or an explicit saveContext() does that. The
    // category is cleared so that every task starts from the same state whatever create() sets.
    EntityTask *task(const QString &title, TaskTypeArg type, const QDateTime &start, const QDateTime &due,
                     TaskStatusArg status = 0)
    {
        auto *t = store()->create<EntityTask>();
        t->setTitle(title);
        t->setType(type);
        t->setStartDate(start);
        t->setDueDate(due);
        t->setStatus(status);
        t->setCategory(nullptr);
        return t;
    }
    // Like task(), leaves the project unsaved.
    EntityProject *project(const QString &title, const QDateTime &start, const QDateTime &due)
    {
        auto *p = store()->create<EntityProject>();
        p->setTitle(title);
        p->setStartDate(start);
        p->setDueDate(due);
        return p;
    }
    // The dashboard, shown in a window of the given size.
    HomeTabViewController *show(QSize size = {900, 600})
    {
        // Saving comes first, so the dashboard's first query finds the test's records. A failure
        // is reported with EXPECT because the fatal ASSERT macros can't be used in a function that
        // returns a value.
        EXPECT_TRUE(DBWorker::saveContext().ok());
        // Shown inside a host whose panels open in the list area's stack.
        home = std::make_unique<HomeTabViewController>();
        // QWidget::setParent() hides the widget, which is why home needs a show() of its own after
        // the host's.
        home->setParent(&host);
        home->resize(size);
        host.resize(size);
        host.show();
        home->show();
        return home.get();
    }
    OverdueTableView *overdue() { return home->overdueTableView(); }
    WeekEventsTableView *week() { return home->weekEventsTableView(); }
    // In the table's own coordinates. The click helpers map the point to the viewport, which is
    // the widget that receives the mouse in a Qt item view.
    QPoint centerOf(HomeBlockTableView *table, int row) { return table->rectOfRow(row).center(); }
    // Mouse and keys reach the rows through the table's viewport.
    void click(HomeBlockTableView *table, int row, Qt::MouseButton button = Qt::LeftButton)
    {
        QTest::mouseClick(table->viewport(), button, {},
                          table->viewport()->mapFrom(table, centerOf(table, row)));
    }
    // For a spot within a row, such as its check box. The point is in table coordinates, as
    // checkBoxRectOfRow() gives them.
    void clickAt(HomeBlockTableView *table, const QPoint &at)
    {
        QTest::mouseClick(table->viewport(), Qt::LeftButton, {}, table->viewport()->mapFrom(table, at));
    }
    void doubleClick(HomeBlockTableView *table, int row)
    {
        QTest::mouseDClick(table->viewport(), Qt::LeftButton, {},
                           table->viewport()->mapFrom(table, centerOf(table, row)));
    }
    // The rows as drawn.
    QImage drawn(HomeBlockTableView *table) { return table->grab().toImage(); }
    // Copies the list, so a result keeps its contents when the selection changes afterwards and
    // can be compared with a plain vector.
    std::vector<EntityTask *> shared() const
    {
        const QList<EntityTask *> &tasks = SelectedTaskController::sharedCenter().selectedTasks();
        return {tasks.begin(), tasks.end()};
    }
    void settle(int ms = 30) { QTest::qWait(ms); }
    // A change of tasks is followed in a few turns of the loop after it: the
    // blocks' queries each in a turn of its own, then the reload.
    static void followed()
    {
        for (int turn = 0; turn < 3; ++turn)
            QApplication::processEvents();
    }

    // Members are destroyed in reverse order, so the list area outlives the stack built on it and
    // the host outlives the dashboard inside it.
    QWidget listArea;
    std::unique_ptr<DetailPanelStack> stack;
    TestScreenHost host;
    std::unique_ptr<HomeTabViewController> home;
    QObject observer;
    // Starts at zero for each test, since the test framework builds a new fixture object every
    // time.
    int taskChanges = 0;
};

TEST_F(HomeDashboardTest, TheHomeRowOpensTheDashboard)
{
    // Puts the "Home" entry into the registry, from which make() then builds the controller by
    // name.
    HomeTabViewController::install();
    ASSERT_TRUE(ListRegistry::contains(QStringLiteral("Home")));
    QWidget parent;
    // The list becomes a child of parent and is deleted with it at the end of the test.
    TabsViewController *list = ListRegistry::make(QStringLiteral("Home"), &parent);
    ASSERT_TRUE(qobject_cast<HomeTabViewController *>(list));
    EXPECT_EQ(list->kind(), ShellController::Kind::HomeDashboard);
    EXPECT_EQ(list->parentWidget(), &parent);
}

TEST_F(HomeDashboardTest, HeaderTablesAndColumnsOfAShortPage)
{
    // Gives the two row heights and both tables something to show: Report has a titled project and
    // Venue has none, both are past due, and Call falls on today.
    EntityProject *launch = project(QStringLiteral("Launch"), at(1), at(30));
    EntityTask *report = task(QStringLiteral("Report"), ToDo, at(8), at(10));
    report->setProject(launch);
    task(QStringLiteral("Venue"), Appointment, at(5, 9), at(5, 10));
    task(QStringLiteral("Call"), EmailCall, at(11, 9), at(11, 9, 30));
    show({900, 600});

    EXPECT_EQ(home->labelDayNumber()->text(), QStringLiteral("11"));
    EXPECT_EQ(home->labelMonthAndYour()->text(), QStringLiteral("March 2026"));
    EXPECT_EQ(home->labelDay()->text(), QStringLiteral("Wednesday"));
    EXPECT_EQ(home->overdueHeaderTitle()->text(), QStringLiteral("OVERDUE"));
    EXPECT_EQ(home->weekEventsHeaderTitle()->text(), QStringLiteral("WEEK"));
    // The month and weekday stack right of the day number.
    EXPECT_GT(home->labelMonthAndYour()->x(), home->labelDayNumber()->geometry().right());
    EXPECT_EQ(home->labelDay()->x(), home->labelMonthAndYour()->x());
    // bottom() is the last pixel inside, so adding 1 gives the lower edge; the weekday then moves
    // up by 2 and slightly overlaps the line above.
    EXPECT_EQ(home->labelDay()->y(), home->labelMonthAndYour()->geometry().bottom() + 1 - 2);

    // Venue was created second but is due on the 5th, before Report on the 10th, so the earlier
    // due date leads.
    EXPECT_EQ(titles(home->overdueTaskData()), (QStringList{"Venue", "Report"}));
    // Venue takes 60 points and Report 85, because the project's title needs a second line. In the
    // week table below, the day header takes 30 and Call 60.
    EXPECT_EQ(overdue()->tableHeight(), 60 + 85);
    EXPECT_EQ(titles(home->weekEvetsData()), (QStringList{"day 2026-03-11", "Call"}));
    EXPECT_EQ(week()->tableHeight(), 30 + 60);

    // The task's cell sits 6 points in; the check box, the title over the
    // project, both between the check box and the date.
    const QRect cellRect = overdue()->cellRectOfRow(1);
    // The second row starts where the 60 points of the first one end. The indent of 6 comes off
    // the column's 297 points, leaving a cell of 291.
    EXPECT_EQ(cellRect, QRect(6, 60, 297 - 6, 85));
    const HomeCellLayout::OverdueCell cell = overdue()->cellOfRow(1);
    EXPECT_EQ(cell.titleText, QStringLiteral("Report"));
    EXPECT_EQ(cell.dateText, QStringLiteral("Yesterday"));
    // The rectangles of cellOfRow() count from the cell's corner, those of checkBoxRectOfRow()
    // from the table's. The same box is therefore at (0, 0) here and at (6, 60) in the next check.
    EXPECT_EQ(cell.checkBox, QRect(0, 0, 35, 85));
    EXPECT_EQ(overdue()->checkBoxRectOfRow(1), QRect(6, 60, 35, 85));
    EXPECT_EQ(cell.title.x(), 45);
    EXPECT_GT(cell.project.height(), 0);
    EXPECT_EQ(cell.project.y(), cell.title.bottom() + 1);
    // The date ends 13 points before the cell's right edge, at 291 - 13 = 278.
    EXPECT_EQ(cell.date.right() + 1, cellRect.width() - 13);
    EXPECT_LE(cell.title.right(), cell.date.x());
    // Drawn: the project's title in grey under the title.
    const QImage image = drawn(overdue());
    // The picture is of the whole table, so the cell's rectangles are moved by the cell's corner
    // before their pixels are searched.
    EXPECT_TRUE(
        drawsColour(image, cell.project.translated(cellRect.topLeft()), QMColor::standartTextGrayColor()));
    EXPECT_TRUE(drawsColour(image, cell.title.translated(cellRect.topLeft()), QMColor::standartTextColor()));

    // Columns of 35, 33 and 32 % with 1-point separators; the page is as
    // high as the visible area.
    const int W = home->mainScrollView()->viewport()->width();
    // The shares are taken from the full 900: 35 % is 315, 33 % is 297 and 32 % is 288. The
    // separators are added between them, so the columns start at 0, 316 and 614.
    EXPECT_EQ(W, 900);
    EXPECT_EQ(home->documentViewScroll()->geometry(), QRect(0, 0, 900, 600));
    EXPECT_EQ(home->columnDayCalendarView()->geometry(), QRect(0, 0, 315, 600));
    EXPECT_EQ(home->vericalSeperator1()->geometry(), QRect(315, 0, 1, 600));
    const int top = HomeTabViewController::HeaderHeight;
    // The two table columns are as high as the header plus their rows, while the day column and
    // the separators take the full 600 of the page.
    EXPECT_EQ(home->columnOverdueTaskView()->geometry(), QRect(316, 0, 297, top + 145));
    EXPECT_EQ(home->vericalSeperator2()->geometry(), QRect(613, 0, 1, 600));
    EXPECT_EQ(home->columnOtherTaskView()->geometry(), QRect(614, 0, 288, top + 90));
    EXPECT_EQ(home->horizontalSeparator()->geometry(), QRect(0, top - 1, 900, 1));
    EXPECT_EQ(home->calendarView()->geometry(), QRect(0, top, 315, 600 - top));
    EXPECT_EQ(overdue()->geometry(), QRect(0, 0, 297, 145));
    EXPECT_EQ(week()->geometry(), QRect(0, 0, 288, 90));
}

// When the rows need more room than the window has, the tables grow to their full height and the
// page around them scrolls.
TEST_F(HomeDashboardTest, ALongWeekMakesThePageScrollAsOne)
{
    // Twelve meetings of an hour each on one day, from 8:00 to 20:00, so there is a single day
    // header: 30 + 12 * 60 = 750 points, more than the 500 visible.
    for (int i = 0; i < 12; ++i)
        task(QStringLiteral("Meeting %1").arg(i), Appointment, at(12, 8 + i), at(12, 9 + i));
    show({900, 500});
    const int weekBottom = HomeTabViewController::HeaderHeight + 30 + 12 * 60;
    EXPECT_EQ(week()->tableHeight(), 30 + 12 * 60);
    EXPECT_EQ(home->documentViewScroll()->height(), weekBottom);
    EXPECT_EQ(home->columnOtherTaskView()->height(), weekBottom);
    EXPECT_EQ(home->vericalSeperator1()->height(), weekBottom);
    EXPECT_EQ(home->vericalSeperator2()->height(), weekBottom);
    // The day calendar stays as high as the visible area.
    EXPECT_EQ(home->columnDayCalendarView()->height(), 500);
    // The scroller appears only once the page's layout has been worked through, so the widths are
    // compared after it is there.
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return home->mainScrollView()->verticalScrollBar()->isVisible(); }, 1000));
    // The page leaves room for the scroller.
    EXPECT_EQ(home->documentViewScroll()->width(), home->mainScrollView()->viewport()->width());
    EXPECT_LT(home->documentViewScroll()->width(), 900);
}

TEST_F(HomeDashboardTest, EmptyTablesShowOneGreyNoEventsRow)
{
    show({900, 600});
    // The casts give the list a single element type, without which the loop could not deduce it.
    for (HomeBlockTableView *table :
         {static_cast<HomeBlockTableView *>(overdue()), static_cast<HomeBlockTableView *>(week())}) {
        ASSERT_EQ(table->numberOfRows(), 1);
        // The placeholder row has a height of its own, 53 points, and not the 60 of a task row.
        EXPECT_EQ(table->tableHeight(), 53);
        EXPECT_EQ(table->rectOfRow(0).height(), 53);
        EXPECT_EQ(table->dataSource()->index(0, 0).data().toString(), QStringLiteral("No events"));
        // Grey, its text lined up with the column's title.
        EXPECT_EQ(table->cellRectOfRow(0).x(), 20);
        const QImage image = drawn(table);
        // A point 3 pixels from the right and top edges lies clear of the text and shows the row's
        // background.
        EXPECT_EQ(image.pixelColor(table->width() - 3, 3), QMColor::selectedRow());
        EXPECT_TRUE(drawsColour(image, table->cellRectOfRow(0), QMColor::standartTextGrayColor()));
        // A double or right click on it does nothing.
        doubleClick(table, 0);
        click(table, 0, Qt::RightButton);
    }
    EXPECT_EQ(TaskContextMenu::current(), nullptr);
    EXPECT_TRUE(stack->detailViewControllersArray().empty());
    EXPECT_TRUE(alerts.shown().isEmpty());
    // The page fills the visible area.
    EXPECT_EQ(home->documentViewScroll()->height(), 600);
}

TEST_F(HomeDashboardTest, AGreyLineUnderTheHeadersLineLiesOverThePageAndTakesNoClick)
{
    task(QStringLiteral("Late"), ToDo, at(8), at(9));
    show();
    const int top = HomeTabViewController::HeaderHeight;
    EXPECT_EQ(home->horizontalSeparatorShadow()->geometry(), QRect(0, top, 900, 1));
    // Over the day calendar's white: the line, one point of light grey, white.
    const QImage page = home->documentViewScroll()->grab().toImage();
    // Both points lie in the day calendar's column, which is 315 points wide at this size.
    for (int x : {10, 300}) {
        EXPECT_EQ(page.pixelColor(x, top - 1), QColor(220, 220, 220)) << x;
        EXPECT_EQ(page.pixelColor(x, top), QColor(250, 250, 250)) << x;
        EXPECT_EQ(page.pixelColor(x, top + 1), QColor(Qt::white)) << x;
    }
    // A click on it reaches the overdue row below.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&host));
    // At 500 the point is inside the overdue column, which runs from 316 to 612, and its height is
    // the grey line's own.
    const QPoint onLine = home->documentViewScroll()->mapTo(&host, QPoint(500, top));
    // Makes sure that the first row really lies under the line, otherwise the click would prove
    // nothing.
    ASSERT_EQ(overdue()->rowAtPoint(overdue()->mapFrom(&host, onLine)), 0);
    // The click goes to the window, so Qt itself looks for the widget under the point. The click()
    // helper sends events straight to the table's viewport and would miss a line that catches the
    // mouse.
    QTest::mouseClick(host.windowHandle(), Qt::LeftButton, {}, onLine);
    EXPECT_EQ(overdue()->selectedRow(), 0);
}

TEST_F(HomeDashboardTest, FollowsTaskChangesOnlyWhileShownAndResizesWithoutQuerying)
{
    show();
    ASSERT_EQ(titles(home->overdueTaskData()), QStringList{"No events"});
    // One is the fixture's own observer, the other the dashboard's.
    EXPECT_EQ(NotificationCenter::defaultCenter().observerCount(QStringLiteral("TaskChange")), 2);

    EntityTask *late = task(QStringLiteral("Late"), ToDo, at(8), at(9));
    ASSERT_TRUE(DBWorker::saveContext().ok());
    // Each reloads the blocks once, in an event after the one that posted.
    for (const char *name : {"TaskChange", "CoreDataAddNewTask", "iCloudChange"}) {
        // Midnight of the 11th is earlier than the current 10:00 and still not overdue, so the day
        // counts here and not the hour.
        late->setDueDate(at(11)); // due today: not overdue
        NotificationCenter::defaultCenter().post(QString::fromLatin1(name));
        followed();
        EXPECT_EQ(titles(home->overdueTaskData()), QStringList{"No events"}) << name;
        late->setDueDate(at(9));
        // The due date has changed and the notification was posted twice, yet the rows stay as
        // they were until the event loop turns.
        NotificationCenter::defaultCenter().post(QString::fromLatin1(name));
        NotificationCenter::defaultCenter().post(QString::fromLatin1(name));
        EXPECT_EQ(titles(home->overdueTaskData()), QStringList{"No events"}) << name;
        followed();
        EXPECT_EQ(titles(home->overdueTaskData()), QStringList{"Late"}) << name;
    }

    // A resize re-lays out the page but queries nothing.
    task(QStringLiteral("Later"), ToDo, at(8), at(9));
    // "Later" is overdue but neither saved nor announced. If resizing ran a query, it would turn
    // up in the list.
    home->resize(1000, 600);
    NotificationCenter::defaultCenter().post(WindowNotifications::splitChangeSize);
    NotificationCenter::defaultCenter().post(WindowNotifications::didResize);
    EXPECT_EQ(titles(home->overdueTaskData()), QStringList{"Late"});
    // 35 % of the new 1000 points: the layout has followed even though the rows have not.
    EXPECT_EQ(home->columnDayCalendarView()->width(), 350);

    // Hidden, it follows nothing; shown again, it queries afresh.
    home->hide();
    NotificationCenter::defaultCenter().post(QStringLiteral("TaskChange"));
    EXPECT_EQ(titles(home->overdueTaskData()), QStringList{"Late"});
    // The query runs within show() itself, so the new rows are there without turning the event
    // loop.
    home->show();
    EXPECT_EQ(titles(home->overdueTaskData()), (QStringList{"Late", "Later"}));

    home->clearController();
    // The fixture's observer is the one that remains. The two posts after this must find a cleared
    // dashboard that no longer reacts.
    EXPECT_EQ(NotificationCenter::defaultCenter().observerCount(QStringLiteral("TaskChange")), 1);
    NotificationCenter::defaultCenter().post(QStringLiteral("TaskChange"));
    NotificationCenter::defaultCenter().post(WindowNotifications::didResize);
}

// The calendar sync saves tasks without the dashboard's own notifications:
// its blocks follow every save of tasks all the same, once per turn of the
// event loop.
TEST_F(HomeDashboardTest, FollowsEverySaveOfTasksOncePerTurn)
{
    show();
    ASSERT_EQ(titles(home->overdueTaskData()), QStringList{"No events"});
    // Three saves without a turn of the event loop between them; the check after the loop finds
    // the table still unchanged.
    for (int i = 0; i < 3; ++i) {
        task(QStringLiteral("Late %1").arg(i), ToDo, at(8), at(9));
        ASSERT_TRUE(DBWorker::saveContext().ok());
    }
    EXPECT_EQ(titles(home->overdueTaskData()), QStringList{"No events"});
    followed();
    QStringList late = titles(home->overdueTaskData());
    // The three tasks have the same due date and their order is not the point here, so the titles
    // are sorted before comparing.
    late.sort();
    EXPECT_EQ(late, (QStringList{"Late 0", "Late 1", "Late 2"}));
    // No "TaskChange" was posted, so the saves alone led to the reload.
    EXPECT_EQ(taskChanges, 0);
}

TEST_F(HomeDashboardTest, TickingATaskSavesItDoneAndItLeavesTheList)
{
    EntityTask *late = task(QStringLiteral("Late"), ToDo, at(8), at(10));
    EntityTask *other = task(QStringLiteral("Other"), Appointment, at(9, 9), at(9, 10));
    show();
    ASSERT_EQ(titles(home->overdueTaskData()), (QStringList{"Other", "Late"}));
    // The second row starts at 60 and is 60 high without a project, and the box fills that height
    // in the cell's first 35 points.
    const QRect box = overdue()->checkBoxRectOfRow(1);
    ASSERT_EQ(box, QRect(6, 60, 35, 60));
    // A click beside the box only selects.
    clickAt(overdue(), QPoint(box.right() + 20, box.center().y()));
    EXPECT_EQ(late->status(), TaskStatus::Open);
    EXPECT_EQ(overdue()->selectedRowIndexes(), QList<int>{1});

    clickAt(overdue(), box.center());
    // Ticking takes effect within the click: the status, the expiration date and the save are all
    // there before the event loop turns.
    EXPECT_EQ(late->status(), TaskStatus::Done);
    EXPECT_TRUE(late->expirationDate().isValid());
    EXPECT_FALSE(store()->hasChanges()) << "saved at once";
    EXPECT_GE(taskChanges, 1);
    // The save's "TaskChange" re-queried the table, after the click's event.
    followed();
    EXPECT_EQ(titles(home->overdueTaskData()), QStringList{"Other"});
    // A second later it is re-queried again; the task being gone, no row is
    // selected.
    QTest::qWait(60);
    EXPECT_TRUE(overdue()->selectedRowIndexes().isEmpty());
    EXPECT_EQ(other->status(), TaskStatus::Open);
}

TEST_F(HomeDashboardTest, ReadOnlyTasksHaveNoCheckBoxAndAnswerWithTheCalendarAlert)
{
    EntityTask *readOnly = task(QStringLiteral("Holiday"), Appointment, at(9, 9), at(9, 10));
    readOnly->setAllowsContentModifications(false);
    readOnly->setCalendarTitle(QStringLiteral("Holidays"));
    show();
    ASSERT_EQ(titles(home->overdueTaskData()), QStringList{"Holiday"});
    EXPECT_TRUE(overdue()->checkBoxRectOfRow(0).isEmpty());
    // Nothing is drawn where the box would be, and a click there ticks
    // nothing.
    const QRect boxArea(6 + 5, 5, 25, 50);
    const QImage image = drawn(overdue());
    for (int y = boxArea.top(); y <= boxArea.bottom(); ++y)
        for (int x = boxArea.left(); x <= boxArea.right(); ++x)
            ASSERT_EQ(image.pixelColor(x, y), QColor(Qt::white)) << x << "," << y;
    clickAt(overdue(), boxArea.center());
    EXPECT_EQ(readOnly->status(), TaskStatus::Open);
    // The click selected the row. Clearing it lets the right click start without a selection.
    overdue()->deselectAll();

    // The calendar is gone: the alert names the title the task kept.
    alerts.answer(QStringLiteral("OK"));
    click(overdue(), 0, Qt::RightButton);
    ASSERT_EQ(alerts.shown().size(), 1);
    EXPECT_EQ(alerts.shown()[0].title, QStringLiteral("You can't change events in the Holidays calendar"));
    EXPECT_EQ(TaskContextMenu::current(), nullptr);

    // Delete with only that row selected: the same alert, nothing deleted.
    click(overdue(), 0);
    alerts.answer(QStringLiteral("OK"));
    QTest::keyClick(overdue(), Qt::Key_Delete);
    // The list of alerts adds up over the test, so 2 means one more than after the right click.
    EXPECT_EQ(alerts.shown().size(), 2);
    EXPECT_FALSE(readOnly->isDeleted());
}

TEST_F(HomeDashboardTest, RightClickOpensTheTaskMenuAndAnEditReselectsTheRow)
{
    EntityTask *a = task(QStringLiteral("A"), ToDo, at(8), at(9));
    task(QStringLiteral("B"), ToDo, at(8), at(10));
    show();
    // The other row is selected first, to show that a right click moves the selection to the row
    // it hits.
    click(overdue(), 1);
    click(overdue(), 0, Qt::RightButton);
    TaskContextMenu *menu = TaskContextMenu::current();
    ASSERT_TRUE(menu);
    EXPECT_EQ(menu->task(), a);
    EXPECT_EQ(overdue()->selectedRowIndexes(), QList<int>{0});
    EXPECT_EQ(shared(), std::vector<EntityTask *>{a});

    // The menu marked it done: its box is drawn ticked, the table re-queries
    // after the delay and the task is gone.
    const QRect box = overdue()->checkBoxRectOfRow(0);
    const QImage open = drawn(overdue()).copy(box);
    a->setStatus(TaskStatus::Done);
    ASSERT_TRUE(DBWorker::saveContext().ok());
    // The signal stands for a choice in the menu. Its second argument is the delay before the new
    // query, one second shortened by the delay scale.
    emit menu->didEditTask(a, 1.0);
    // The box is redrawn at once from the changed task. Both rows are still there because the
    // event loop has not turned since the save.
    EXPECT_NE(drawn(overdue()).copy(box), open);
    EXPECT_EQ(overdue()->numberOfRows(), 2);
    ASSERT_TRUE(QTest::qWaitFor([&] { return overdue()->numberOfRows() == 1; }, 1000));
    EXPECT_EQ(titles(overdue()->data()), QStringList{"B"});
    EXPECT_TRUE(overdue()->selectedRowIndexes().isEmpty());

    // A category change keeps the task: its row is selected again.
    EntityTask *b = HomeRows::task(overdue()->data()[0]);
    click(overdue(), 0, Qt::RightButton);
    menu = TaskContextMenu::current();
    ASSERT_TRUE(menu);
    EXPECT_EQ(menu->task(), b);
    // Clears what the right click selected, so a selection found later can only come from the
    // reload.
    overdue()->deselectAll();
    emit menu->didEditTask(b, 0.0);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !overdue()->selectedRowIndexes().isEmpty(); }, 1000));
    EXPECT_EQ(overdue()->selectedRowIndexes(), QList<int>{0});
}

TEST_F(HomeDashboardTest, DeleteKeyConfirmsDeletesAndSelectsTheNewLastRow)
{
    task(QStringLiteral("A"), ToDo, at(7), at(8));
    task(QStringLiteral("B"), ToDo, at(7), at(9));
    EntityTask *c = task(QStringLiteral("C"), ToDo, at(7), at(10));
    show();
    ASSERT_EQ(titles(home->overdueTaskData()), (QStringList{"A", "B", "C"}));

    // Nothing selected: a beep, no question.
    QTest::keyClick(overdue(), Qt::Key_Delete);
    EXPECT_TRUE(alerts.shown().isEmpty());

    click(overdue(), 2);
    alerts.answer(QStringLiteral("Cancel"));
    // Backspace asks the same question as Delete.
    QTest::keyClick(overdue(), Qt::Key_Backspace);
    EXPECT_FALSE(c->isDeleted());
    EXPECT_EQ(taskChanges, 0) << "a cancelled deletion posts nothing";

    alerts.answer(QStringLiteral("Delete"));
    QTest::keyClick(overdue(), Qt::Key_Delete);
    // Confirming deletes, saves and refreshes the rows before the key event returns. The new
    // selection arrives later, which is why it is waited for below.
    EXPECT_TRUE(c->isDeleted());
    EXPECT_FALSE(store()->hasChanges());
    EXPECT_GE(taskChanges, 1);
    EXPECT_EQ(titles(overdue()->data()), (QStringList{"A", "B"}));
    // Shortly after, the new last row joins the selection.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !overdue()->selectedRowIndexes().isEmpty(); }, 1000));
    // Two rows remain, so the last one is row 1, "B", and its task is also the one in the shared
    // selection.
    EXPECT_EQ(overdue()->selectedRowIndexes(), QList<int>{1});
    EXPECT_EQ(shared(), std::vector<EntityTask *>{HomeRows::task(overdue()->data()[1])});
}

TEST_F(HomeDashboardTest, WeekDeleteTakesProjectsAndTasksButSkipsHeaders)
{
    // The project's single day is today, so it is listed under the same day header as the call.
    EntityProject *shed = project(QStringLiteral("Shed"), at(11), at(11));
    EntityTask *call = task(QStringLiteral("Call"), EmailCall, at(11, 9), at(11, 9, 30));
    show();
    ASSERT_EQ(titles(home->weekEvetsData()), (QStringList{"day 2026-03-11", "project Shed", "Call"}));
    // Row 0 is the day header. It is part of the selection but has no record to delete.
    week()->selectRowIndexes({0, 1, 2}, false);
    alerts.answer(QStringLiteral("Delete"));
    QTest::keyClick(week(), Qt::Key_Delete);
    // One question covers the project and the task together.
    ASSERT_EQ(alerts.shown().size(), 1);
    EXPECT_TRUE(shed->isDeleted());
    EXPECT_TRUE(call->isDeleted());
    // The day header goes with the last record of its day, and the placeholder takes its place.
    EXPECT_EQ(titles(week()->data()), QStringList{"No events"});
}

TEST_F(HomeDashboardTest, DoubleClickOpensOnePanelPerRecord)
{
    EntityTask *a = task(QStringLiteral("A"), ToDo, at(8), at(9));
    task(QStringLiteral("B"), ToDo, at(8), at(10));
    EntityProject *shed = project(QStringLiteral("Shed"), at(11), at(11));
    show();
    int made = 0;
    // The factories count how many panels are really made, which tells a panel brought back from
    // one made again. They refer to locals of this test, and TearDown removes them.
    PanelFactories::taskPanel = [&](EntityTask *t) {
        ++made;
        return new FakeRecordPanel(t, nullptr);
    };
    PanelFactories::projectPanel = [&](EntityProject *p) {
        ++made;
        return new FakeRecordPanel(nullptr, p);
    };

    doubleClick(overdue(), 0);
    // The panels are listed from the bottom to the top, so the last one is in front.
    auto panels = stack->detailViewControllersArray();
    ASSERT_EQ(panels.size(), 1u);
    EXPECT_EQ(panels[0]->shownRecord(), a);
    EXPECT_EQ(panels[0]->delegate.data(), home.get());
    EXPECT_EQ(overdue()->taskDetailViewController(), panels[0]);
    EXPECT_FALSE(home->isActive());
    // From the dashboard: 0.6485 of the width, no gap at the top.
    EXPECT_EQ(stack->targetGeometry(panels[0]).width(), qRound(0.6485 * 1000));
    EXPECT_EQ(stack->targetGeometry(panels[0]).y(), 0);

    // Already on top: nothing.
    doubleClick(overdue(), 0);
    // The second double click found the record's panel in front and asked for no new one.
    EXPECT_EQ(made, 1);

    // A project from the week table goes on top; the task's panel, deeper
    // now, comes back rather than a second one.
    doubleClick(week(), 1);
    panels = stack->detailViewControllersArray();
    ASSERT_EQ(panels.size(), 2u);
    EXPECT_EQ(panels[1]->shownRecord(), shed);
    EXPECT_EQ(week()->projectDetailViewController(), panels[1]);
    doubleClick(overdue(), 0);
    panels = stack->detailViewControllersArray();
    // Still two: the task's panel moved to the front, so the factory was not called a third time.
    EXPECT_EQ(made, 2);
    EXPECT_EQ(panels.back()->shownRecord(), a);

    // Several rows selected: "Select one task".
    overdue()->selectRowIndexes({0, 1}, false);
    alerts.answer(QStringLiteral("OK"));
    // Called directly because a mouse click on a row would first reduce the selection to that row.
    overdue()->tableViewDoubleAction();
    ASSERT_EQ(alerts.shown().size(), 1);
    EXPECT_EQ(alerts.shown()[0].title, QStringLiteral("Select one task"));
    EXPECT_EQ(made, 2);

    // The panels go; the dashboard is active again.
    stack->removeAllDetail();
    // Emptying the stack is followed by this call, which makes the dashboard active again.
    home->dismissDeteilViewController();
    EXPECT_TRUE(home->isActive());
}

TEST_F(HomeDashboardTest, SelectionColoursTitlesJoinsTheSharedSelectionAndClearsTheOtherTable)
{
    EntityTask *late = task(QStringLiteral("Late"), ToDo, at(8), at(9));
    // With the status 3 the row counts as done, so the accent colour is also checked on a
    // struck-through title.
    EntityTask *call = task(QStringLiteral("Call"), EmailCall, at(11, 9), at(11, 9, 30), 3);
    show();
    const QColor accent = QMColor::controlButtonSelectText();
    // Worked out afresh at each use, as the cells may be laid out differently after a change. Row
    // 1 of the week table is the call, below its day header.
    auto overdueTitle = [&] {
        return overdue()->cellOfRow(0).title.translated(overdue()->cellRectOfRow(0).topLeft());
    };
    auto weekTitle = [&] {
        return week()->cellOfRow(1).title.translated(week()->cellRectOfRow(1).topLeft());
    };
    auto rowColour = [&](HomeBlockTableView *t, int row) {
        // A spot near the row's upper right corner, clear of the text.
        return drawn(t).pixelColor(t->width() - 3, t->rectOfRow(row).top() + 3);
    };
    EXPECT_FALSE(drawsColour(drawn(overdue()), overdueTitle(), accent));
    EXPECT_EQ(rowColour(overdue(), 0), QColor(Qt::white));

    click(overdue(), 0);
    EXPECT_TRUE(drawsColour(drawn(overdue()), overdueTitle(), accent));
    EXPECT_EQ(rowColour(overdue(), 0), QMColor::selectedRow());
    EXPECT_EQ(shared(), std::vector<EntityTask *>{late});

    click(week(), 1);
    // The click in the week table cleared this one, and the shared selection now holds the call in
    // place of the late task.
    EXPECT_TRUE(overdue()->selectedRowIndexes().isEmpty());
    EXPECT_FALSE(drawsColour(drawn(overdue()), overdueTitle(), accent));
    EXPECT_EQ(shared(), std::vector<EntityTask *>{call});
    EXPECT_TRUE(HomeRows::weekEvent(week()->data()[1], Clock::now()).done) << "a done task is struck through";
    EXPECT_TRUE(drawsColour(drawn(week()), weekTitle(), accent));

    // A header row takes a click but draws no selection.
    click(week(), 0);
    EXPECT_EQ(rowColour(week(), 0), QMColor::selectedRow());
    EXPECT_EQ(rowColour(week(), 1), QColor(Qt::white));
    EXPECT_FALSE(drawsColour(drawn(week()), weekTitle(), accent));
    // A day header has no task to share, so selecting it leaves the shared selection empty.
    EXPECT_TRUE(shared().empty());

    // The day calendar's selection clears both tables.
    click(overdue(), 0);
    // Called directly in place of a click in the day calendar, which this test does not set up.
    home->eventViewSelectedItem();
    EXPECT_TRUE(overdue()->selectedRowIndexes().isEmpty());
    EXPECT_TRUE(shared().empty());
}

TEST_F(HomeDashboardTest, DayCalendarIsMadeFreshForTodayInItsHost)
{
    int made = 0;
    QDateTime date;
    std::function<void()> selected;
    // The hook keeps the date and the callback it is given, so the test can check the one and call
    // the other as the calendar would. The widget is made as a child of the given host.
    HomeTableHooks::dayCalendar = [&](const QDateTime &d, QWidget *host, std::function<void()> itemSelected) {
        ++made;
        date = d;
        selected = std::move(itemSelected);
        return new QWidget(host);
    };
    task(QStringLiteral("Late"), ToDo, at(8), at(9));
    show();
    EXPECT_EQ(made, 1);
    // Compared for exact equality, which works because the clock of the tests stands still.
    EXPECT_EQ(date, Clock::now());
    ASSERT_TRUE(home->dayCalendarView());
    EXPECT_EQ(home->dayCalendarView()->parentWidget(), home->calendarView());
    EXPECT_EQ(home->dayCalendarView()->geometry(), home->calendarView()->rect());
    overdue()->selectRowIndexes({0}, false);
    // Plays the part of a selection in the day calendar, which has to clear the tables.
    selected();
    EXPECT_TRUE(overdue()->selectedRowIndexes().isEmpty());
    home->hide();
    home->show();
    // Hiding and showing makes a second calendar instead of keeping the first.
    EXPECT_EQ(made, 2);
}

TEST_F(HomeDashboardTest, TheDayCalendarFillsItsColumnAgainWhenTheWindowIsShownAgain)
{
    // The app's own day calendar, with an all-day task and a timed one.
    HomeTableHooks::dayCalendar = &CalendarViews::dayCalendar;
    // From midnight to 23:59 on one day counts as an all-day task and goes to the strip above the
    // grid; the dentist's hour goes into the grid.
    task(QStringLiteral("Buy paint for the shed"), ToDo, at(11), at(11, 23, 59));
    task(QStringLiteral("Dentist"), Appointment, at(11, 14), at(11, 15));
    show();
    // What the day calendar's parts are as wide as, and that each fills it.
    const auto widths = [this] {
        auto *day = qobject_cast<DayCalendarViewController *>(home->dayCalendarView());
        EXPECT_TRUE(day);
        // EXPECT_TRUE reports a failure but goes on, so a missing calendar needs a return of its
        // own. The empty result then fails the check for five values.
        if (!day)
            return std::vector<int>{};
        const int indent = int(DayCalendarViewController::kGridIndent);
        EXPECT_EQ(day->allDayCount(), 1);
        EXPECT_EQ(day->calendarForDaysScrollView()->widget()->width(),
                  day->calendarForDaysScrollView()->viewport()->width());
        EXPECT_EQ(day->calendarScrollView()->widget()->width(), day->calendarScrollView()->viewport()->width());
        return std::vector<int>{day->width(), day->calendarForDaysEventsView()->width(),
                                day->calendarForDaysScrollView()->viewport()->width() - indent,
                                day->calendareView()->width(),
                                day->calendarScrollView()->viewport()->width() - indent};
    };
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return home->dayCalendarView() && home->dayCalendarView()->isVisible(); }));
    const std::vector<int> first = widths();
    ASSERT_EQ(first.size(), 5u);
    // The column is 35 % of 900, or 315 points, so a calendar that kept a small default size would
    // fail here. The indent and a scroller may take less than 70 of them.
    EXPECT_GT(first[0], 250);
    EXPECT_GT(first[2], first[0] - 70);
    EXPECT_GT(first[4], first[0] - 70);
    EXPECT_EQ(first[1], first[2]) << "the all-day strip spans the day";
    EXPECT_EQ(first[3], first[4]) << "the grid spans the day";

    // The window closed and shown again (a second launch does that): the
    // calendar is made anew in a window that was hidden until now.
    for (int again = 0; again < 2; ++again) {
        SCOPED_TRACE(again);
        host.hide();
        host.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&host));
        EXPECT_EQ(widths(), first);
    }
}

TEST_F(HomeDashboardTest, TheSampleStoreHidesTheCalendarsButton)
{
    show();
    // isVisibleTo() asks whether the button would be seen if the tool bar were, so it does not
    // depend on the windows around it.
    EXPECT_TRUE(home->buttonCalendars()->isVisibleTo(home->toolBarView()));
    EXPECT_EQ(home->buttonAdd()->actionType(), ToolBarButton::NewTask);
    EXPECT_EQ(home->buttonCalendars()->actionType(), ToolBarButton::Calendars);
    EXPECT_FALSE(home->buttonCalendars()->drawingPopupSection());
    home->hide();
    // The store is switched while the dashboard is hidden; showing it again is what brings the
    // buttons up to date.
    StoreStacks::switchTo(StoreStacks::Sample);
    home->show();
    EXPECT_FALSE(home->buttonCalendars()->isVisibleTo(home->toolBarView()));
    EXPECT_FALSE(home->buttonCalendars()->isEnabled());
    EXPECT_TRUE(home->buttonAdd()->isVisibleTo(home->toolBarView()));
}

TEST_F(HomeDashboardTest, NarrowColumnsPutTheTimeUnderTheDateAndShortenLongTitles)
{
    const QString longTitle = QStringLiteral("Send the quarterly report to the board, the auditors and every "
                                             "shareholder who asked for it at the last meeting");
    task(longTitle, Appointment, at(5, 9), at(5, 10));
    // At 1400 the overdue column gets 33 %, 462 points, enough for the date and time on one line.
    // At 660 it gets only about 217.
    show({1400, 600});
    EXPECT_EQ(overdue()->cellOfRow(0).dateText, QStringLiteral("Mar 5, 2026, 10:00:00 AM"));

    home->resize(660, 600);
    QTest::qWait(20);
    const HomeCellLayout::OverdueCell cell = overdue()->cellOfRow(0);
    const QSize size = overdue()->cellRectOfRow(0).size();
    EXPECT_EQ(cell.dateText, QStringLiteral("Mar 5, 2026\n10:00:00 AM"));
    // Which leaves the title more room than one line would.
    const QRect oneLine = HomeCellLayout::dateLabelFrame(
        QStringLiteral("Mar 5, 2026, 10:00:00 AM"), HomeCellLayout::smallFont(), size.width(), size.height());
    EXPECT_LT(oneLine.x() - 45, HomeCellLayout::MinTitleWidth);
    EXPECT_GT(cell.title.width(), oneLine.x() - 45);
    // The title keeps to its 50 points, ending in an ellipsis.
    EXPECT_TRUE(cell.titleText.endsWith(QChar(0x2026)));
    // Without the ellipsis, and a space that may stand before it, what is left must be the
    // beginning of the full title.
    EXPECT_TRUE(longTitle.startsWith(cell.titleText.chopped(1).trimmed()));
    EXPECT_LE(cell.title.height(), 50);
    // Measures the shortened text independently, wrapped at the title's width, to show that it
    // really fits and is not just cut off by its rectangle.
    EXPECT_LE(QFontMetrics(HomeCellLayout::titleFont())
                  .boundingRect(QRect(0, 0, cell.title.width(), 1000), Qt::TextWordWrap, cell.titleText)
                  .height(),
              50);
}

TEST_F(HomeDashboardTest, ManyRowsAreDrawnWithoutAWidgetEachAndScrollWithThePage)
{
    std::vector<EntityTask *> late;
    // The numbers are padded to three digits, "Late 007" for 7, so sorting by title gives the same
    // order as by number. With equal dates, row 119 is then "Late 119".
    for (int i = 0; i < 120; ++i)
        late.push_back(task(QStringLiteral("Late %1").arg(i, 3, 10, QLatin1Char('0')), ToDo, at(1), at(9)));
    show({900, 500});
    ASSERT_EQ(overdue()->numberOfRows(), 120);
    EXPECT_EQ(overdue()->tableHeight(), 120 * 60);
    // The table is as high as its 120 rows, 7200 points, so it has nothing to scroll by itself.
    EXPECT_EQ(overdue()->height(), 120 * 60) << "the page scrolls, not the table";
    // The fixed limit would be far exceeded if each of the 120 rows had a widget.
    EXPECT_LT(overdue()->findChildren<QWidget *>().size(), 10) << "no widget per row";

    // A row out of sight can still be selected: it joins the shared
    // selection and is drawn selected once scrolled to.
    overdue()->selectRowIndexes({119}, false);
    EXPECT_EQ(shared(), std::vector<EntityTask *>{HomeRows::task(overdue()->data()[119])});
    QScrollBar *bar = home->mainScrollView()->verticalScrollBar();
    bar->setValue(bar->maximum());
    QApplication::processEvents();
    const QRect last = overdue()->rectOfRow(119);
    EXPECT_EQ(last, QRect(0, 119 * 60, overdue()->width(), 60));
    // Maps the row's middle through the scrolled page, to check that the last row can really be
    // brought into view.
    const QPoint onPage = overdue()->mapTo(home->mainScrollView()->viewport(), last.center());
    EXPECT_TRUE(home->mainScrollView()->viewport()->rect().contains(onPage));
    EXPECT_EQ(overdue()->dataSource()->index(119, 0).data().toString(), QStringLiteral("Late 119"));
    // Row 119 covers the points from 7140 to 7199. The first check hits it at 7141; at 7200, just
    // below, there is no row and the answer is -1.
    EXPECT_EQ(overdue()->rowAtPoint(QPoint(10, 119 * 60 + 1)), 119);
    EXPECT_EQ(overdue()->rowAtPoint(QPoint(10, 120 * 60)), -1);
    click(overdue(), 118);
    EXPECT_EQ(overdue()->selectedRowIndexes(), QList<int>{118});

    // A reload clears the selection and leaves the shared one.
    home->reload();
    EXPECT_TRUE(overdue()->selectedRowIndexes().isEmpty());
    EXPECT_TRUE(shared().empty());
}

TEST_F(HomeDashboardTest, TheWheelOverEitherTableScrollsThePage)
{
    // Forty tasks on each side make both tables higher than the window, at 60 points a row, so
    // there is room to scroll.
    for (int i = 0; i < 40; ++i) {
        task(QStringLiteral("Late %1").arg(i), ToDo, at(1), at(9));
        task(QStringLiteral("Soon %1").arg(i), ToDo, at(12), at(13));
    }
    show({900, 500});
    QScrollBar *page = home->mainScrollView()->verticalScrollBar();
    ASSERT_TRUE(QTest::qWaitFor([&] { return page->maximum() > 0; }, 1000));
    for (HomeBlockTableView *table :
         {static_cast<HomeBlockTableView *>(overdue()), static_cast<HomeBlockTableView *>(week())}) {
        // Back to the top, so the second table's turn does not pass on the scrolling done by the
        // first.
        page->setValue(0);
        const QPoint at = table->viewport()->rect().center();
        // An angle of -120 is one notch of a usual wheel, downwards.
        QWheelEvent wheel(at, table->viewport()->mapToGlobal(at), QPoint(), QPoint(0, -120), Qt::NoButton,
                          Qt::NoModifier, Qt::NoScrollPhase, false);
        // As from the system (sendEvent would make it a synthesised one,
        // which is never handed on to the enclosing widgets).
        QSpontaneKeyEvent::setSpontaneous(&wheel);
        qApp->notify(table->viewport(), &wheel);
        EXPECT_GT(page->value(), 0) << table->objectName().toStdString();
        // The table must leave the turn to the page and not use it up on a scroller of its own.
        EXPECT_EQ(table->verticalScrollBar()->value(), 0) << table->objectName().toStdString();
    }
}

TEST_F(HomeDashboardTest, WeekProjectRowsTakeNoMenuAndAskForOneProject)
{
    project(QStringLiteral("Shed"), at(11), at(11));
    project(QStringLiteral("Fence"), at(11), at(11));
    show();
    // Both projects have the same dates, and Fence comes first although it was created second.
    ASSERT_EQ(titles(home->weekEvetsData()),
              (QStringList{"day 2026-03-11", "project Fence", "project Shed"}));
    // Panels could be made here, so finding none at the end means that the selection was refused.
    PanelFactories::projectPanel = [](EntityProject *p) { return new FakeRecordPanel(nullptr, p); };
    // Row 0 is the day header and row 1 a project; neither opens a menu or gets selected by the
    // right click.
    for (int row : {0, 1})
        click(week(), row, Qt::RightButton);
    EXPECT_EQ(TaskContextMenu::current(), nullptr);
    EXPECT_TRUE(week()->selectedRowIndexes().isEmpty());

    // Two projects at once, so the question names projects where the overdue table speaks of
    // tasks.
    week()->selectRowIndexes({1, 2}, false);
    alerts.answer(QStringLiteral("OK"));
    week()->tableViewDoubleAction();
    ASSERT_EQ(alerts.shown().size(), 1);
    EXPECT_EQ(alerts.shown()[0].title, QStringLiteral("Select one project"));
    EXPECT_TRUE(stack->detailViewControllersArray().empty());
}

// After a saved change and its "TaskChange", each table shows what a fresh
// query gives; a table the change cannot touch is neither reset nor
// queried again.
TEST_F(HomeDashboardTest, AChangeReloadsTheTablesItTouchesAndOnlyThose)
{
    struct Case {
        const char *what;
        std::function<void(EntityTask *late, EntityTask *soon, EntityTask *far)> change;
        QStringList overdue, week;
        bool overdueReset, weekReset;
    };
    const QStringList weekRows{"day 2026-03-12", "Soon"};
    // Rows follow the due times. Late moved to 15:00 on the 12th comes after Soon at 9:00, while
    // Soon moved to 9:00 on the 10th comes before Late at 12:00. Renaming the far task changes no
    // table, so neither may be reset.
    const Case cases[] = {
        {"an overdue task moved into the week", [](auto late, auto, auto) { late->setDueDate(at(12, 15)); },
         {"No events"}, {"day 2026-03-12", "Soon", "Late"}, true, true},
        {"a week task moved into the overdue block", [](auto, auto soon, auto) { soon->setDueDate(at(10, 9)); },
         {"Soon", "Late"}, {"No events"}, true, true},
        {"an overdue task completed", [](auto late, auto, auto) { late->setStatus(TaskStatus::Done); }, {"No events"}, weekRows,
         true, false},
        {"a far task made overdue", [](auto, auto, auto far) { far->setDueDate(at(9, 8)); }, {"Far", "Late"},
         weekRows, true, false},
        {"a week task deleted", [this](auto, auto soon, auto) { store()->deleteRecord(soon); }, {"Late"},
         {"No events"}, false, true},
        {"a far task renamed", [](auto, auto, auto far) { far->setTitle(QStringLiteral("Farther")); }, {"Late"},
         weekRows, false, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // Loops over a copy, since deleting records while walking the store's own list could upset
        // the walk. Each case starts without the tasks of the one before.
        for (EntityTask *t : store()->all<EntityTask>().toVector())
            store()->deleteRecord(t);
        EntityTask *late = task(QStringLiteral("Late"), EmailCall, {}, at(10, 12));
        EntityTask *soon = task(QStringLiteral("Soon"), EmailCall, {}, at(12, 9));
        EntityTask *far = task(QStringLiteral("Far"), EmailCall, {}, at(30, 9));
        show();
        ASSERT_EQ(titles(overdue()->data()), QStringList{"Late"});
        ASSERT_EQ(titles(week()->data()), weekRows);
        int overdueResets = 0, weekResets = 0;
        // Connected after show(), so filling the tables for the first time is not counted.
        QObject::connect(overdue()->dataSource(), &QAbstractItemModel::modelReset, [&] { ++overdueResets; });
        QObject::connect(week()->dataSource(), &QAbstractItemModel::modelReset, [&] { ++weekResets; });

        c.change(late, soon, far);
        ASSERT_TRUE(DBWorker::saveContext().ok());
        NotificationCenter::defaultCenter().post(QStringLiteral("TaskChange"));
        followed();
        EXPECT_EQ(titles(overdue()->data()), c.overdue);
        EXPECT_EQ(titles(week()->data()), c.week);
        EXPECT_EQ(overdue()->dataSource()->rowCount(), int(c.overdue.size()));
        EXPECT_EQ(week()->dataSource()->rowCount(), int(c.week.size()));
        // Compares whether there was a reset and not how many, since both the save and the
        // notification may lead to a reload.
        EXPECT_EQ(overdueResets > 0, c.overdueReset);
        EXPECT_EQ(weekResets > 0, c.weekReset);
        // Destroys the models while the counters that their connections refer to still exist,
        // before the next case builds a new dashboard.
        home.reset();
    }
}

// The list lays its rows out at the heights the table gives them (a task
// under a titled project is taller), also after a saved change alters one:
// what it paints lines up with rectOfRow.
TEST_F(HomeDashboardTest, TheListLaysOutEachRowAtTheTablesHeight)
{
    EntityProject *launch = project(QStringLiteral("Launch"), at(1), at(30));
    EntityTask *report = task(QStringLiteral("Report"), ToDo, at(8), at(10));
    report->setProject(launch);
    task(QStringLiteral("Venue"), Appointment, at(5, 9), at(5, 10));
    show({900, 600});
    const auto heights = [&] {
        QList<std::pair<int, int>> out; // the table's, the list's
        for (int row = 0; row < overdue()->numberOfRows(); ++row)
            out.append({overdue()->rectOfRow(row).height(),
                        overdue()->visualRect(overdue()->dataSource()->index(row, 0)).height()});
        return out;
    };
    EXPECT_EQ(heights(), (QList<std::pair<int, int>>{{60, 60}, {85, 85}}));

    // The task keeps its project, but an empty title needs no second line, so its row shrinks from
    // 85 to 60 and the table from 145 to 120.
    launch->setTitle(QString());
    ASSERT_TRUE(DBWorker::saveContext().ok());
    NotificationCenter::defaultCenter().post(QStringLiteral("TaskChange"));
    followed(); // and the list's delayed layout
    EXPECT_EQ(heights(), (QList<std::pair<int, int>>{{60, 60}, {60, 60}}));
    EXPECT_EQ(overdue()->tableHeight(), 120);
}
