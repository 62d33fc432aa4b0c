/*
 * Drives a task table embedded in a detail panel through ticks, the context menu, deletion and
 * double clicks. A change to a task is made at once; the table then asks its owner to reload
 * through TasksDetailDelegate, and the owner lists the tasks that are not deleted again. Restoring
 * the selection is left to delayed follow-ups, which the tests wait for with settle. Double clicks
 * go through a DetailPanelStack, whose panels come from a replaceable factory. Several of these
 * hooks are static, so TearDown must set them back.
 */
#include "TaskTableFixture.h"

#include "platform/NotificationCenter.h"
#include "shell/main_window/DetailPanel.h"
#include "shell/main_window/DetailPanelStack.h"
#include "shell/main_window/PanelFactories.h"
#include "support/ScriptedAlerts.h"
#include "tasks/TasksTableView.h"
#include "tasks/table/TaskContextMenu.h"
#include "tasks/table/TaskDeleteFlow.h"
#include "tasks/table/TaskTableModel.h"

#include <QApplication>
#include <QTest>

namespace
{
// A light panel that gives the stack a kind and a record to recognise it by. It does not own the
// task.
class FakeTaskPanel : public DetailPanel
{
public:
    explicit FakeTaskPanel(EntityTask *t) : m_task(t) {}
    Kind kind() const override { return Kind::TaskPanel; }
    Record *shownRecord() const override { return m_task; }

private:
    EntityTask *m_task;
};

// A panel owning an embedded table: it lists its tasks (not deleted ones)
// and counts the reloads the table asks for.
class OwnerPanel : public DetailPanel, public TasksDetailDelegate
{
public:
    explicit OwnerPanel(QWidget *parent) : DetailPanel(parent) { table = new TasksTableView(this); }
    Kind kind() const override { return Kind::ProjectPanel; }
    // The count goes up before the list is rebuilt, and the check makes sure that the table passes
    // itself as the sender.
    void taskTableReloadMe(TasksTableView *t) override
    {
        ++reloads;
        load();
        EXPECT_EQ(t, table);
    }
    // Deleted tasks stay in the tasks vector and are skipped here, so after a deletion the rows
    // below move up by one.
    void load()
    {
        std::vector<EntityTask *> shown;
        for (EntityTask *t : tasks)
            if (!t->isDeleted())
                shown.push_back(t);
        table->setTasks(shown);
        // Must follow setTasks, since the height depends on the rows just set.
        table->setGeometry(0, 0, 500, table->rowsHeight());
    }
    TasksTableView *table;
    std::vector<EntityTask *> tasks;
    int reloads = 0;
};
} // namespace

class TasksTableViewTest : public TaskTableFixture
{
protected:
    void SetUp() override
    {
        TaskTableFixture::SetUp();
        DetailPanelStack::setSlideDuration(0);
        // Shortens the table's delays: a follow-up after 1.0 s comes after 20 ms.
        TasksTableView::setDelayScale(0.02);
        area.resize(1000, 700);
        stack = std::make_unique<DetailPanelStack>(&area);
        owner = new OwnerPanel(&area);
        owner->resize(500, 400);
        owner->table->setOwner(owner);
        owner->table->setMainView(owner);
        owner->table->setDelegateTable(owner);
        owner->table->setDetailStack(stack.get());
        // This hook and the panel factory below capture the fixture, so they must not outlive it;
        // TearDown clears both.
        TaskDeleteFlow::closePanels = [this](const std::vector<EntityTask *> &tasks) {
            stack->removeAllDetailFromTasks(tasks);
        };
        PanelFactories::taskPanel = [this](EntityTask *t) {
            ++panelsMade;
            return new FakeTaskPanel(t);
        };
        area.show();
    }
    void TearDown() override
    {
        stack.reset();
        PanelFactories::reset();
        TaskDeleteFlow::closePanels = nullptr;
        TasksTableView::setDelayScale(1.0);
        TaskTableFixture::TearDown();
    }
    // Saves first, so that newly created tasks do not count as unsaved changes when a test asks
    // the store about them. The event loop then runs once, so that row positions are up to date
    // before clicks are aimed at them.
    void list(std::vector<EntityTask *> tasks)
    {
        saveStore();
        owner->tasks = std::move(tasks);
        owner->load();
        QApplication::processEvents();
    }
    TasksTableView *table() const { return owner->table; }
    // visualRect gives viewport coordinates, which is why the mouse helpers click on the viewport
    // and not on the table.
    QPoint centreOf(int row) const
    {
        return table()->visualRect(table()->dataSource()->index(row, 0)).center();
    }
    void rightClick(int row) { QTest::mouseClick(table()->viewport(), Qt::RightButton, {}, centreOf(row)); }
    // Sends a plain click first, as a user's double click would, so the row is selected before the
    // double click arrives.
    void doubleClick(int row)
    {
        QTest::mouseClick(table()->viewport(), Qt::LeftButton, {}, centreOf(row));
        QTest::mouseDClick(table()->viewport(), Qt::LeftButton, {}, centreOf(row));
    }
    // Waits for the table's follow-ups (after a scaled 1.0 s) to have run,
    // however long the machine takes.
    void settle()
    {
        // A failed ASSERT leaves this helper but not the calling test, which goes on with its own
        // checks.
        ASSERT_TRUE(QTest::qWaitFor([this] { return table()->followUpsWaiting() == 0; }, 10000));
    }

    ScriptedAlerts alerts;
    QWidget area;
    std::unique_ptr<DetailPanelStack> stack;
    OwnerPanel *owner = nullptr;
    int panelsMade = 0;
};

// An empty list still has one row, the "No Tasks" line. A right click, the Delete key and a double
// click on it must give no menu, no question, no panel and no reload.
TEST_F(TasksTableViewTest, NoTasksRowIsInert)
{
    list({});
    ASSERT_EQ(table()->data().size(), 1u);
    EXPECT_EQ(TaskRowPresenter::headerTitle(table()->data()[0], QDateTime()), "No Tasks");
    EXPECT_EQ(table()->rowsHeight(), 51);
    EXPECT_EQ(table()->visualRect(table()->dataSource()->index(0, 0)).height(), 51);
    const TaskRowLook look = table()->dataSource()->lookAt(0);
    EXPECT_FALSE(look.checkColumn); // no check box, no divider

    rightClick(0);
    EXPECT_EQ(table()->taskPopupMenu(), nullptr);
    table()->selectRowAlone(0);
    QTest::keyClick(table(), Qt::Key_Delete);
    doubleClick(0);
    EXPECT_EQ(panelsMade, 0);
    EXPECT_TRUE(alerts.shown().isEmpty());
    EXPECT_EQ(owner->reloads, 0);
}

TEST_F(TasksTableViewTest, TickSavesAtOnceThenReloadsAndReselects)
{
    EntityTask *a = todo("a"), *b = todo("b");
    list({a, b});
    const QRect row = table()->visualRect(table()->dataSource()->index(1, 0));
    // 25 pixels from the left edge of the row lies in the check column, so this click ticks the
    // task.
    QTest::mouseClick(table()->viewport(), Qt::LeftButton, {}, QPoint(row.x() + 25, row.center().y()));
    EXPECT_EQ(b->status(), TaskStatus::Done);
    // The tick is already saved here, while the reload is still waiting for its delay.
    EXPECT_FALSE(store()->hasChanges());
    EXPECT_EQ(owner->reloads, 0); // not before the delay
    settle();
    EXPECT_EQ(owner->reloads, 1);
    EXPECT_EQ(table()->selectedRows(), QList<int>{1});
}

TEST_F(TasksTableViewTest, ContextMenuChangeReloadsAfterItsDelay)
{
    EntityTask *a = todo("a"), *b = todo("b");
    list({a, b});
    rightClick(1);
    ASSERT_NE(table()->taskPopupMenu(), nullptr);
    EXPECT_EQ(table()->taskPopupMenu()->task(), b);
    EXPECT_EQ(table()->selectedRows(), QList<int>{1});
    // With the selection cleared, the row selected at the end must come from the menu's change and
    // not from the earlier right click.
    table()->clearSelection();
    ASSERT_TRUE(table()->taskPopupMenu()->pick("Status/Done"));
    EXPECT_EQ(b->status(), TaskStatus::Done);
    settle();
    EXPECT_EQ(owner->reloads, 1);
    EXPECT_EQ(table()->selectedRows(), QList<int>{1});
}

TEST_F(TasksTableViewTest, DeletingSelectsTheRememberedRowOrTheLastAndPostsTaskChange)
{
    EntityTask *a = todo("a"), *b = todo("b"), *c = todo("c");
    list({a, b, c});
    int posted = 0;
    QObject observer;
    NotificationCenter::defaultCenter().observe(QStringLiteral("TaskChange"), &observer,
                                                [&](const Notification &) { ++posted; });

    // Cancelled: nothing happens.
    table()->selectRowAlone(2);
    // The answer has to be set before the key press, because the question comes up while the key
    // is handled.
    alerts.answer("Cancel");
    QTest::keyClick(table(), Qt::Key_Delete);
    EXPECT_FALSE(c->isDeleted());
    EXPECT_EQ(owner->reloads, 0);
    EXPECT_EQ(posted, 0);

    // The last row: the new last row is selected.
    alerts.answer("Delete");
    QTest::keyClick(table(), Qt::Key_Backspace);
    EXPECT_TRUE(c->isDeleted());
    EXPECT_EQ(posted, 1);
    EXPECT_EQ(owner->reloads, 1);
    settle();
    // Row 2 was deleted and rows 0 and 1 remain, so the remembered row no longer exists and the
    // last one, 1, is taken.
    EXPECT_EQ(table()->selectedRows(), QList<int>{1});

    // A middle row: the row that took its place.
    list({a, b, c, todo("d")});
    table()->selectRowAlone(1);
    alerts.answer("Delete");
    QTest::keyClick(table(), Qt::Key_Delete);
    settle();
    EXPECT_EQ(table()->selectedRows(), QList<int>{1});
    EXPECT_EQ(table()->dataSource()->taskAt(1)->title(), "d");

    // Everything: "No Tasks" stays unselected.
    table()->selectRows({0, 1});
    // One answer is enough for both rows, as they are deleted with a single question.
    alerts.answer("Delete");
    QTest::keyClick(table(), Qt::Key_Delete);
    settle();
    ASSERT_EQ(table()->data().size(), 1u);
    // The row that is left is the placeholder, which has no task behind it.
    EXPECT_EQ(table()->data()[0].task(), nullptr);
    EXPECT_TRUE(table()->selectedRows().isEmpty());
}

TEST_F(TasksTableViewTest, ReadOnlyTaskGetsTheCalendarAlert)
{
    EntityTask *ro = todo("from a shared calendar");
    // This flag makes the task read-only; the calendar title set next appears in the alert.
    ro->setOptionalBoolean(EntityTask::Attr::allowsContentModifications, false);
    ro->setCalendarTitle("Holidays");
    list({ro, todo("mine")});
    const QString message = "You can't change events in the Holidays calendar";
    alerts.answer("OK");
    rightClick(0);
    EXPECT_EQ(table()->taskPopupMenu(), nullptr);
    table()->selectRowAlone(0);
    alerts.answer("OK");
    QTest::keyClick(table(), Qt::Key_Delete);
    // One alert came from the right click and one from the Delete key; neither led to a menu or a
    // deletion.
    ASSERT_EQ(alerts.shown().size(), 2);
    EXPECT_EQ(alerts.shown()[0].title, message);
    EXPECT_EQ(alerts.shown()[1].title, message);
    EXPECT_FALSE(ro->isDeleted());
    // Nothing selected: only a beep.
    table()->clearSelection();
    QTest::keyClick(table(), Qt::Key_Delete);
    EXPECT_EQ(alerts.shown().size(), 2);
}

TEST_F(TasksTableViewTest, DoubleClickOpensOrShowsAgainThroughTheStack)
{
    EntityTask *a = todo("a"), *b = todo("b");
    list({a, b});
    doubleClick(0);
    ASSERT_EQ(panelsMade, 1);
    auto panels = stack->detailViewControllersArray();
    ASSERT_EQ(panels.size(), 1u);
    EXPECT_EQ(panels[0]->shownRecord(), a);
    // The table makes itself the delegate of the panel it opens.
    EXPECT_EQ(panels[0]->delegate.data(), table());
    EXPECT_EQ(table()->taskDetailViewController(), panels[0]);

    // On top already: nothing changes.
    doubleClick(0);
    EXPECT_EQ(panelsMade, 1);
    EXPECT_EQ(stack->detailViewControllersArray().size(), 1u);

    // Lower in the stack: shown again, no second panel.
    doubleClick(1);
    EXPECT_EQ(panelsMade, 2);
    // The stack holds a below b at this point. Opening a again moves its panel to the end, which
    // is the top, so the factory count stays at 2.
    doubleClick(0);
    EXPECT_EQ(panelsMade, 2);
    panels = stack->detailViewControllersArray();
    ASSERT_EQ(panels.size(), 2u);
    EXPECT_EQ(panels.back()->shownRecord(), a);

    // Two rows: "Select one task", nothing opens.
    table()->selectRows({0, 1});
    alerts.answer("OK");
    // Called directly, because the plain click in doubleClick would reduce the selection to one
    // row.
    table()->tableViewDoubleAction();
    EXPECT_EQ(alerts.titles(), QStringList{"Select one task"});
    EXPECT_EQ(panelsMade, 2);

    // The panels of a deleted task go; once the stack is empty the owner's
    // view is active again.
    owner->setIsActive(false);
    stack->removeAllDetailFromTasks({b});
    EXPECT_FALSE(owner->isActive());
    stack->removeAllDetailFromTasks({a});
    EXPECT_TRUE(stack->detailViewControllersArray().empty());
    EXPECT_TRUE(owner->isActive());
}

// Compares pictures of the table before and after the switch, since the label is painted and is no
// widget that could be looked up.
TEST_F(TasksTableViewTest, ProjectLabelDrawnOnlyWhenAsked)
{
    auto *p = store()->create<EntityProject>();
    p->setTitle("Garden");
    EntityTask *a = todo("a"), *loose = todo("b");
    a->setProject(p);
    const auto shot = [this] { return table()->viewport()->grab().toImage(); };

    list({a});
    const QImage plain = shot();
    table()->setShowProject(true);
    EXPECT_NE(shot(), plain);

    // The switch is still on from above, so the first picture is taken with labels enabled and the
    // second with them off. They must match for a task without a project.
    list({loose});
    const QImage without = shot();
    table()->setShowProject(false);
    EXPECT_EQ(shot(), without); // no project, nothing to show
}
