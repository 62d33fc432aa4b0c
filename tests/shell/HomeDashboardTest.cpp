#include "ShellFixture.h"

#include "platform/NotificationCenter.h"
#include "shell/home/HeaderCell.h"
#include "shell/home/HomeCellLayout.h"
#include "shell/home/HomeTabViewController.h"
#include "shell/home/HomeTableHooks.h"
#include "shell/home/OverdueCell.h"
#include "shell/home/OverdueCheckBox.h"
#include "shell/home/OverdueRow.h"
#include "shell/home/WeekEventsCell.h"
#include "shell/main_window/DetailPanel.h"
#include "shell/main_window/PanelFactories.h"
#include "store/DBWorker.h"
#include "store/EntityProject.h"
#include "store/EntityTask.h"
#include "uikit/chrome/WindowNotifications.h"
#include "uikit/style/QMColor.h"

#include <QScrollBar>

namespace
{
QDateTime at(int day, int h = 0, int m = 0)
{
    return QDateTime(QDate(2026, 3, day), QTime(h, m));
}

enum Type { ToDo = 0, Appointment = 1, EmailCall = 2 };

// A record panel standing in for the task and project panels.
class RecordPanel : public DetailPanel
{
public:
    RecordPanel(EntityTask *t, EntityProject *p) : m_task(t), m_project(p) {}
    Kind kind() const override { return m_task ? Kind::TaskPanel : Kind::ProjectPanel; }
    EntityTask *shownTask() const override { return m_task; }
    EntityProject *shownProject() const override { return m_project; }

private:
    EntityTask *m_task;
    EntityProject *m_project;
};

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
} // namespace

// Today is Wednesday 2026-03-11, 10:00.
class HomeDashboardTest : public ShellFixture
{
protected:
    void SetUp() override
    {
        ShellFixture::SetUp();
        HomeTableView::setDelayScale(0.01);
        listArea.resize(1000, 700);
        stack = std::make_unique<DetailPanelStack>(&listArea);
        HomeTableHooks::detailStack = [this] { return stack.get(); };
        HomeTableHooks::addSelectedTask = [this](EntityTask *t) { shared.push_back(t); };
        HomeTableHooks::removeSelectedTask = [this](EntityTask *t) { std::erase(shared, t); };
        NotificationCenter::defaultCenter().observe(QStringLiteral("TaskChange"), &observer,
                                                    [this](const Notification &) { ++taskChanges; });
    }
    void TearDown() override
    {
        home.reset();
        stack.reset();
        HomeTableHooks::reset();
        PanelFactories::reset();
        HomeTableView::setDelayScale(1.0);
        ShellFixture::TearDown();
    }

    EntityTask *task(const QString &title, int type, const QDateTime &start, const QDateTime &due,
                     int status = 0)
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
        EXPECT_FALSE(DBWorker::saveContext());
        home = std::make_unique<HomeTabViewController>();
        home->resize(size);
        home->show();
        return home.get();
    }
    OverdueTableView *overdue() { return home->overdueTableView(); }
    WeekEventsTableView *week() { return home->weekEventsTableView(); }
    QPoint centerOf(HomeTableView *table, int row) { return table->rectOfRow(row).center(); }
    void settle(int ms = 30) { QTest::qWait(ms); }

    QWidget listArea;
    std::unique_ptr<DetailPanelStack> stack;
    std::unique_ptr<HomeTabViewController> home;
    std::vector<EntityTask *> shared;
    QObject observer;
    int taskChanges = 0;
};

TEST_F(HomeDashboardTest, TheHomeRowOpensTheDashboard)
{
    HomeTabViewController::install();
    ASSERT_TRUE(ListRegistry::contains(QStringLiteral("Home")));
    QWidget parent;
    TabsViewController *list = ListRegistry::make(QStringLiteral("Home"), &parent);
    ASSERT_TRUE(qobject_cast<HomeTabViewController *>(list));
    EXPECT_EQ(list->kind(), ShellController::Kind::HomeDashboard);
    EXPECT_EQ(list->parentWidget(), &parent);
}

TEST_F(HomeDashboardTest, HeaderTablesAndColumnsOfAShortPage)
{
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
    EXPECT_EQ(home->labelDay()->y(), home->labelMonthAndYour()->geometry().bottom() + 1 - 2);

    EXPECT_EQ(titles(home->overdueTaskData()), (QStringList{"Venue", "Report"}));
    EXPECT_EQ(overdue()->tableHeight(), 60 + 85);
    EXPECT_EQ(titles(home->weekEvetsData()), (QStringList{"day 2026-03-11", "Call"}));
    EXPECT_EQ(week()->tableHeight(), 30 + 60);

    auto *cell = qobject_cast<OverdueCell *>(overdue()->cellView(1));
    ASSERT_TRUE(cell);
    EXPECT_EQ(cell->labelTitleTask()->text(), QStringLiteral("Report"));
    EXPECT_EQ(cell->labelTitleProject()->text(), QStringLiteral("Launch"));
    EXPECT_EQ(cell->labelDate()->text(), QStringLiteral("Yesterday"));
    EXPECT_EQ(cell->checkBoxStatus()->geometry(), QRect(0, 0, 35, 85));
    // Title over project, both between the check box and the date.
    EXPECT_EQ(cell->labelTitleTask()->x(), 45);
    EXPECT_EQ(cell->labelTitleProject()->y(), cell->labelTitleTask()->geometry().bottom() + 1);
    EXPECT_EQ(cell->labelDate()->geometry().right() + 1, cell->width() - 13);
    EXPECT_LE(cell->labelTitleTask()->geometry().right(), cell->labelDate()->x());

    // Columns of 35, 33 and 32 % with 1-point separators; the page is as
    // high as the visible area.
    const int W = home->mainScrollView()->viewport()->width();
    EXPECT_EQ(W, 900);
    EXPECT_EQ(home->documentViewScroll()->geometry(), QRect(0, 0, 900, 600));
    EXPECT_EQ(home->columnDayCalendarView()->geometry(), QRect(0, 0, 315, 600));
    EXPECT_EQ(home->vericalSeperator1()->geometry(), QRect(315, 0, 1, 600));
    const int top = HomeTabViewController::HeaderHeight;
    EXPECT_EQ(home->columnOverdueTaskView()->geometry(), QRect(316, 0, 297, top + 145));
    EXPECT_EQ(home->vericalSeperator2()->geometry(), QRect(613, 0, 1, 600));
    EXPECT_EQ(home->columnOtherTaskView()->geometry(), QRect(614, 0, 288, top + 90));
    EXPECT_EQ(home->horizontalSeparator()->geometry(), QRect(0, top - 1, 900, 1));
    EXPECT_EQ(home->calendarView()->geometry(), QRect(0, top, 315, 600 - top));
    EXPECT_EQ(overdue()->geometry(), QRect(0, 0, 297, 145));
    EXPECT_EQ(week()->geometry(), QRect(0, 0, 288, 90));
}

TEST_F(HomeDashboardTest, ALongWeekMakesThePageScrollAsOne)
{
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
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return home->mainScrollView()->verticalScrollBar()->isVisible(); }, 1000));
    // The page leaves room for the scroller.
    EXPECT_EQ(home->documentViewScroll()->width(), home->mainScrollView()->viewport()->width());
    EXPECT_LT(home->documentViewScroll()->width(), 900);
}

TEST_F(HomeDashboardTest, EmptyTablesShowOneGreyNoEventsRow)
{
    show({900, 600});
    for (HomeTableView *table :
         {static_cast<HomeTableView *>(overdue()), static_cast<HomeTableView *>(week())}) {
        ASSERT_EQ(table->numberOfRows(), 1);
        EXPECT_EQ(table->tableHeight(), 53);
        auto *cell = qobject_cast<HeaderCell *>(table->cellView(0));
        ASSERT_TRUE(cell);
        EXPECT_EQ(cell->labelTitle()->text(), QStringLiteral("No events"));
        OverdueRow *row = table->rowView(0);
        EXPECT_FALSE(row->enabledSelect());
        EXPECT_EQ(row->backgroundColor(), QMColor::selectedRow());
        // A double or right click on it does nothing.
        QTest::mouseDClick(table, Qt::LeftButton, {}, centerOf(table, 0));
        QTest::mouseClick(table, Qt::RightButton, {}, centerOf(table, 0));
    }
    EXPECT_TRUE(stack->detailViewControllersArray().empty());
    EXPECT_TRUE(alerts.shown().isEmpty());
    // The page fills the visible area.
    EXPECT_EQ(home->documentViewScroll()->height(), 600);
}

TEST_F(HomeDashboardTest, FollowsTaskChangesOnlyWhileShownAndResizesWithoutQuerying)
{
    show();
    ASSERT_EQ(titles(home->overdueTaskData()), QStringList{"No events"});
    EXPECT_EQ(NotificationCenter::defaultCenter().observerCount(QStringLiteral("TaskChange")), 2);

    EntityTask *late = task(QStringLiteral("Late"), ToDo, at(8), at(9));
    ASSERT_FALSE(DBWorker::saveContext());
    for (const char *name : {"TaskChange", "CoreDataAddNewTask", "iCloudChange"}) {
        late->setDueDate(at(11)); // due today: not overdue
        NotificationCenter::defaultCenter().post(QString::fromLatin1(name));
        EXPECT_EQ(titles(home->overdueTaskData()), QStringList{"No events"}) << name;
        late->setDueDate(at(9));
        NotificationCenter::defaultCenter().post(QString::fromLatin1(name));
        EXPECT_EQ(titles(home->overdueTaskData()), QStringList{"Late"}) << name;
    }

    // A resize re-lays out the page but queries nothing.
    task(QStringLiteral("Later"), ToDo, at(8), at(9));
    home->resize(1000, 600);
    NotificationCenter::defaultCenter().post(WindowNotifications::splitChangeSize);
    NotificationCenter::defaultCenter().post(WindowNotifications::didResize);
    EXPECT_EQ(titles(home->overdueTaskData()), QStringList{"Late"});
    EXPECT_EQ(home->columnDayCalendarView()->width(), 350);

    // Hidden, it follows nothing; shown again, it queries afresh.
    home->hide();
    NotificationCenter::defaultCenter().post(QStringLiteral("TaskChange"));
    EXPECT_EQ(titles(home->overdueTaskData()), QStringList{"Late"});
    home->show();
    EXPECT_EQ(titles(home->overdueTaskData()), (QStringList{"Late", "Later"}));

    home->clearController();
    EXPECT_EQ(NotificationCenter::defaultCenter().observerCount(QStringLiteral("TaskChange")), 1);
    NotificationCenter::defaultCenter().post(QStringLiteral("TaskChange"));
    NotificationCenter::defaultCenter().post(WindowNotifications::didResize);
}

TEST_F(HomeDashboardTest, TickingATaskSavesItDoneAndItLeavesTheList)
{
    EntityTask *late = task(QStringLiteral("Late"), ToDo, at(8), at(10));
    EntityTask *other = task(QStringLiteral("Other"), Appointment, at(9, 9), at(9, 10));
    show();
    ASSERT_EQ(titles(home->overdueTaskData()), (QStringList{"Other", "Late"}));
    auto *cell = qobject_cast<OverdueCell *>(overdue()->cellView(1));
    ASSERT_TRUE(cell && cell->checkBoxStatus()->isVisibleTo(cell));
    EXPECT_FALSE(cell->checkBoxStatus()->isChecked());

    QTest::mouseClick(cell->checkBoxStatus(), Qt::LeftButton);
    EXPECT_EQ(late->status(), 3);
    EXPECT_TRUE(late->expirationDate().isValid());
    EXPECT_FALSE(store()->hasChanges()) << "saved at once";
    EXPECT_GE(taskChanges, 1);
    // The save's "TaskChange" re-queried the table.
    EXPECT_EQ(titles(home->overdueTaskData()), QStringList{"Other"});
    // A second later it is re-queried again; the task being gone, no row is
    // selected.
    QTest::qWait(60);
    EXPECT_TRUE(overdue()->selectedRowIndexes().isEmpty());
    EXPECT_EQ(other->status(), 0);
}

TEST_F(HomeDashboardTest, ReadOnlyTasksHaveNoCheckBoxAndAnswerWithTheCalendarAlert)
{
    EntityTask *readOnly = task(QStringLiteral("Holiday"), Appointment, at(9, 9), at(9, 10));
    readOnly->setAllowsContentModifications(false);
    readOnly->setCalendarTitle(QStringLiteral("Holidays"));
    HomeTableHooks::calendarTitle = [](const QString &) { return QString(); };
    show();
    ASSERT_EQ(titles(home->overdueTaskData()), QStringList{"Holiday"});
    auto *cell = qobject_cast<OverdueCell *>(overdue()->cellView(0));
    ASSERT_TRUE(cell);
    EXPECT_FALSE(cell->checkBoxStatus()->isVisibleTo(cell));

    bool menuShown = false;
    HomeTableHooks::taskMenu = [&](EntityTask *, QWidget *, const QPoint &, HomeTableHooks::DidEditTask) {
        menuShown = true;
    };
    // The calendar is gone: the alert names the title the task kept.
    alerts.answer(QStringLiteral("OK"));
    QTest::mouseClick(overdue(), Qt::RightButton, {}, centerOf(overdue(), 0));
    ASSERT_EQ(alerts.shown().size(), 1);
    EXPECT_EQ(alerts.shown()[0].title, QStringLiteral("You can't change events in the Holidays calendar"));
    EXPECT_FALSE(menuShown);

    // Delete with only that row selected: the same alert, nothing deleted.
    QTest::mouseClick(overdue(), Qt::LeftButton, {}, centerOf(overdue(), 0));
    alerts.answer(QStringLiteral("OK"));
    QTest::keyClick(overdue(), Qt::Key_Delete);
    EXPECT_EQ(alerts.shown().size(), 2);
    EXPECT_FALSE(readOnly->isDeleted());
}

TEST_F(HomeDashboardTest, RightClickOpensTheTaskMenuAndAnEditReselectsTheRow)
{
    EntityTask *a = task(QStringLiteral("A"), ToDo, at(8), at(9));
    task(QStringLiteral("B"), ToDo, at(8), at(10));
    show();
    EntityTask *menuTask = nullptr;
    HomeTableHooks::DidEditTask didEdit;
    HomeTableHooks::taskMenu = [&](EntityTask *t, QWidget *cell, const QPoint &,
                                   HomeTableHooks::DidEditTask done) {
        menuTask = t;
        EXPECT_TRUE(qobject_cast<OverdueCell *>(cell));
        didEdit = std::move(done);
    };
    QTest::mouseClick(overdue(), Qt::LeftButton, {}, centerOf(overdue(), 1));
    QTest::mouseClick(overdue(), Qt::RightButton, {}, centerOf(overdue(), 0));
    EXPECT_EQ(menuTask, a);
    EXPECT_EQ(overdue()->selectedRowIndexes(), QList<int>{0});

    // The menu marked it done: its box ticks at once, the table re-queries
    // after the delay and the task is gone.
    a->setStatus(3);
    ASSERT_FALSE(DBWorker::saveContext());
    didEdit(a, 1.0);
    EXPECT_TRUE(qobject_cast<OverdueCell *>(overdue()->cellView(0))->checkBoxStatus()->isChecked());
    ASSERT_TRUE(QTest::qWaitFor([&] { return overdue()->numberOfRows() == 1; }, 1000));
    EXPECT_EQ(titles(overdue()->data()), QStringList{"B"});
    EXPECT_TRUE(overdue()->selectedRowIndexes().isEmpty());

    // A category change keeps the task: its row is selected again.
    EntityTask *b = HomeRows::task(overdue()->data()[0]);
    QTest::mouseClick(overdue(), Qt::RightButton, {}, centerOf(overdue(), 0));
    overdue()->deselectAll();
    didEdit(b, 0.0);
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

    QTest::mouseClick(overdue(), Qt::LeftButton, {}, centerOf(overdue(), 2));
    alerts.answer(QStringLiteral("Cancel"));
    QTest::keyClick(overdue(), Qt::Key_Backspace);
    EXPECT_FALSE(c->isDeleted());
    EXPECT_EQ(taskChanges, 0) << "a cancelled deletion posts nothing";

    alerts.answer(QStringLiteral("Delete"));
    QTest::keyClick(overdue(), Qt::Key_Delete);
    EXPECT_TRUE(c->isDeleted());
    EXPECT_FALSE(store()->hasChanges());
    EXPECT_GE(taskChanges, 1);
    EXPECT_EQ(titles(overdue()->data()), (QStringList{"A", "B"}));
    // Shortly after, the new last row joins the selection.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !overdue()->selectedRowIndexes().isEmpty(); }, 1000));
    EXPECT_EQ(overdue()->selectedRowIndexes(), QList<int>{1});
    EXPECT_TRUE(overdue()->rowView(1)->recordCell()->selected());
}

TEST_F(HomeDashboardTest, WeekDeleteTakesProjectsAndTasksButSkipsHeaders)
{
    EntityProject *shed = project(QStringLiteral("Shed"), at(11), at(11));
    EntityTask *call = task(QStringLiteral("Call"), EmailCall, at(11, 9), at(11, 9, 30));
    show();
    ASSERT_EQ(titles(home->weekEvetsData()), (QStringList{"day 2026-03-11", "project Shed", "Call"}));
    week()->selectRowIndexes({0, 1, 2}, false);
    alerts.answer(QStringLiteral("Delete"));
    QTest::keyClick(week(), Qt::Key_Delete);
    ASSERT_EQ(alerts.shown().size(), 1);
    EXPECT_TRUE(shed->isDeleted());
    EXPECT_TRUE(call->isDeleted());
    EXPECT_EQ(titles(week()->data()), QStringList{"No events"});
}

TEST_F(HomeDashboardTest, DoubleClickOpensOnePanelPerRecord)
{
    EntityTask *a = task(QStringLiteral("A"), ToDo, at(8), at(9));
    task(QStringLiteral("B"), ToDo, at(8), at(10));
    EntityProject *shed = project(QStringLiteral("Shed"), at(11), at(11));
    show();
    int made = 0;
    PanelFactories::taskPanel = [&](EntityTask *t) {
        ++made;
        return new RecordPanel(t, nullptr);
    };
    PanelFactories::projectPanel = [&](EntityProject *p) {
        ++made;
        return new RecordPanel(nullptr, p);
    };

    QTest::mouseDClick(overdue(), Qt::LeftButton, {}, centerOf(overdue(), 0));
    auto panels = stack->detailViewControllersArray();
    ASSERT_EQ(panels.size(), 1u);
    EXPECT_EQ(panels[0]->shownTask(), a);
    EXPECT_EQ(panels[0]->delegate.data(), home.get());
    EXPECT_EQ(overdue()->taskDetailViewController(), panels[0]);
    EXPECT_FALSE(home->isActive());
    // From the dashboard: 0.6485 of the width, no gap at the top.
    EXPECT_EQ(stack->targetGeometry(panels[0]).width(), qRound(0.6485 * 1000));
    EXPECT_EQ(stack->targetGeometry(panels[0]).y(), 0);

    // Already on top: nothing.
    QTest::mouseDClick(overdue(), Qt::LeftButton, {}, centerOf(overdue(), 0));
    EXPECT_EQ(made, 1);

    // A project from the week table goes on top; the task's panel, deeper
    // now, comes back rather than a second one.
    QTest::mouseDClick(week(), Qt::LeftButton, {}, centerOf(week(), 1));
    panels = stack->detailViewControllersArray();
    ASSERT_EQ(panels.size(), 2u);
    EXPECT_EQ(panels[1]->shownProject(), shed);
    EXPECT_EQ(week()->projectDetailViewController(), panels[1]);
    QTest::mouseDClick(overdue(), Qt::LeftButton, {}, centerOf(overdue(), 0));
    panels = stack->detailViewControllersArray();
    EXPECT_EQ(made, 2);
    EXPECT_EQ(panels.back()->shownTask(), a);

    // Several rows selected: "Select one task".
    overdue()->selectRowIndexes({0, 1}, false);
    alerts.answer(QStringLiteral("OK"));
    overdue()->tableViewDoubleAction();
    ASSERT_EQ(alerts.shown().size(), 1);
    EXPECT_EQ(alerts.shown()[0].title, QStringLiteral("Select one task"));
    EXPECT_EQ(made, 2);

    // The panels go; the dashboard is active again.
    stack->removeAllDetail();
    home->dismissDeteilViewController();
    EXPECT_TRUE(home->isActive());
}

TEST_F(HomeDashboardTest, SelectionColoursTitlesJoinsTheSharedSelectionAndClearsTheOtherTable)
{
    EntityTask *late = task(QStringLiteral("Late"), ToDo, at(8), at(9));
    EntityTask *call = task(QStringLiteral("Call"), EmailCall, at(11, 9), at(11, 9, 30), 3);
    show();
    QTest::mouseClick(overdue(), Qt::LeftButton, {}, centerOf(overdue(), 0));
    auto *oc = qobject_cast<OverdueCell *>(overdue()->cellView(0));
    EXPECT_EQ(oc->labelTitleTask()->textColor(), QMColor::controlButtonSelectText());
    EXPECT_EQ(shared, std::vector<EntityTask *>{late});

    QTest::mouseClick(week(), Qt::LeftButton, {}, centerOf(week(), 1));
    EXPECT_TRUE(overdue()->selectedRowIndexes().isEmpty());
    EXPECT_EQ(oc->labelTitleTask()->textColor(), QMColor::standartTextColor());
    EXPECT_EQ(shared, std::vector<EntityTask *>{call});
    auto *wc = qobject_cast<WeekEventsCell *>(week()->cellView(1));
    ASSERT_TRUE(wc);
    EXPECT_TRUE(wc->labelTitle()->font().strikeOut()) << "a done task is struck through";
    EXPECT_EQ(wc->labelTitle()->textColor(), QMColor::controlButtonSelectText());

    // A header row takes a click but draws no selection.
    QTest::mouseClick(week(), Qt::LeftButton, {}, centerOf(week(), 0));
    EXPECT_EQ(week()->rowView(0)->backgroundColor(), QMColor::selectedRow());
    EXPECT_EQ(week()->rowView(1)->backgroundColor(), QColor(Qt::white));
    EXPECT_EQ(wc->labelTitle()->textColor(), QMColor::standartTextColor());

    // The day calendar's selection clears both tables.
    QTest::mouseClick(overdue(), Qt::LeftButton, {}, centerOf(overdue(), 0));
    home->eventViewSelectedItem();
    EXPECT_TRUE(overdue()->selectedRowIndexes().isEmpty());
    EXPECT_TRUE(shared.empty());
}

TEST_F(HomeDashboardTest, DayCalendarIsMadeFreshForTodayInItsHost)
{
    int made = 0;
    QDateTime date;
    std::function<void()> selected;
    HomeTableHooks::dayCalendar = [&](const QDateTime &d, QWidget *host, std::function<void()> itemSelected) {
        ++made;
        date = d;
        selected = std::move(itemSelected);
        return new QWidget(host);
    };
    task(QStringLiteral("Late"), ToDo, at(8), at(9));
    show();
    EXPECT_EQ(made, 1);
    EXPECT_EQ(date, Clock::now());
    ASSERT_TRUE(home->dayCalendarView());
    EXPECT_EQ(home->dayCalendarView()->parentWidget(), home->calendarView());
    EXPECT_EQ(home->dayCalendarView()->geometry(), home->calendarView()->rect());
    overdue()->selectRowIndexes({0}, false);
    selected();
    EXPECT_TRUE(overdue()->selectedRowIndexes().isEmpty());
    home->hide();
    home->show();
    EXPECT_EQ(made, 2);
}

TEST_F(HomeDashboardTest, TheSampleStoreHidesTheCalendarsButton)
{
    show();
    EXPECT_TRUE(home->buttonCalendars()->isVisibleTo(home->toolBarView()));
    EXPECT_EQ(home->buttonAdd()->actionType(), ToolBarButton::NewTask);
    EXPECT_EQ(home->buttonCalendars()->actionType(), ToolBarButton::Calendars);
    EXPECT_FALSE(home->buttonCalendars()->drawingPopupSection());
    home->hide();
    UserDefaults::standard().setValue(QStringLiteral("valueSwitchDatabase"), 1);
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
    show({1400, 600});
    auto *cell = qobject_cast<OverdueCell *>(overdue()->cellView(0));
    ASSERT_TRUE(cell);
    EXPECT_EQ(cell->labelDate()->text(), QStringLiteral("Mar 5, 2026, 10:00:00 AM"));

    home->resize(660, 600);
    QTest::qWait(20);
    cell = qobject_cast<OverdueCell *>(overdue()->cellView(0));
    EXPECT_EQ(cell->labelDate()->text(), QStringLiteral("Mar 5, 2026\n10:00:00 AM"));
    // Which leaves the title more room than one line would.
    const QRect oneLine = HomeCellLayout::dateLabelFrame(
        QStringLiteral("Mar 5, 2026, 10:00:00 AM"), cell->labelDate()->font(), cell->width(), cell->height());
    EXPECT_LT(oneLine.x() - 45, OverdueCell::MinTitleWidth);
    EXPECT_GT(cell->labelTitleTask()->width(), oneLine.x() - 45);
    // The title keeps to its 50 points, ending in an ellipsis.
    EXPECT_EQ(cell->title(), longTitle);
    EXPECT_TRUE(cell->labelTitleTask()->text().endsWith(QChar(0x2026)));
    EXPECT_LE(cell->labelTitleTask()->height(), 50);
    EXPECT_LE(cell->labelTitleTask()->sizeHint().height(), 50 + 2 * cell->labelTitleTask()->margin());
}

TEST_F(HomeDashboardTest, OnlyRowsNearTheVisiblePartHaveViewsAndScrollingMakesTheRest)
{
    std::vector<EntityTask *> late;
    for (int i = 0; i < 120; ++i)
        late.push_back(task(QStringLiteral("Late %1").arg(i, 3, 10, QLatin1Char('0')), ToDo, at(1), at(9)));
    show({900, 500});
    ASSERT_EQ(overdue()->numberOfRows(), 120);
    EXPECT_EQ(overdue()->tableHeight(), 120 * 60);
    EXPECT_TRUE(overdue()->rowView(0));
    EXPECT_FALSE(overdue()->rowView(119)) << "far below the visible part";

    // A row out of sight can still be selected: it joins the shared
    // selection, and its view shows it selected once scrolled to.
    overdue()->selectRowIndexes({119}, false);
    EXPECT_EQ(shared, std::vector<EntityTask *>{HomeRows::task(overdue()->data()[119])});
    QScrollBar *bar = home->mainScrollView()->verticalScrollBar();
    bar->setValue(bar->maximum());
    QApplication::processEvents();
    ASSERT_TRUE(overdue()->rowView(119));
    EXPECT_TRUE(overdue()->rowView(119)->isSelected());
    EXPECT_EQ(qobject_cast<OverdueCell *>(overdue()->cellView(119))->title(), QStringLiteral("Late 119"));
    EXPECT_FALSE(overdue()->rowView(0)) << "far above now";
    EXPECT_EQ(overdue()->rowAtPoint(QPoint(10, 119 * 60 + 1)), 119);
    EXPECT_EQ(overdue()->rowAtPoint(QPoint(10, 120 * 60)), -1);

    // A reload clears the selection and leaves the shared one.
    home->reload();
    EXPECT_TRUE(shared.empty());
}

TEST_F(HomeDashboardTest, WeekProjectRowsTakeNoMenuAndAskForOneProject)
{
    project(QStringLiteral("Shed"), at(11), at(11));
    project(QStringLiteral("Fence"), at(11), at(11));
    show();
    ASSERT_EQ(titles(home->weekEvetsData()),
              (QStringList{"day 2026-03-11", "project Fence", "project Shed"}));
    bool menuShown = false;
    HomeTableHooks::taskMenu = [&](EntityTask *, QWidget *, const QPoint &, HomeTableHooks::DidEditTask) {
        menuShown = true;
    };
    PanelFactories::projectPanel = [](EntityProject *p) { return new RecordPanel(nullptr, p); };
    for (int row : {0, 1})
        QTest::mouseClick(week(), Qt::RightButton, {}, centerOf(week(), row));
    EXPECT_FALSE(menuShown);
    EXPECT_TRUE(week()->selectedRowIndexes().isEmpty());

    week()->selectRowIndexes({1, 2}, false);
    alerts.answer(QStringLiteral("OK"));
    week()->tableViewDoubleAction();
    ASSERT_EQ(alerts.shown().size(), 1);
    EXPECT_EQ(alerts.shown()[0].title, QStringLiteral("Select one project"));
    EXPECT_TRUE(stack->detailViewControllersArray().empty());
}
