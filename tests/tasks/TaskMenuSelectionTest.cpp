/*
 * Exercises the paths by which a user changes tasks from the table: the context menu, the shared
 * selection and the delete flow. Menu tests trigger an entry, then look at the record, at the
 * store's pending changes and at the didEditTask signal. Selection tests count the notifications
 * sent by one shared object. Delete tests queue dialog answers before the run that asks for them,
 * since the flow reads its answer during the call, and then compare the deleted records with the
 * panels reported as closed.
 */
#include "TaskTableFixture.h"

#include "../support/ScriptedAlerts.h"
#include "tasks/table/SelectedTaskController.h"
#include "tasks/table/TaskContextMenu.h"
#include "tasks/table/TaskDeleteFlow.h"

#include <QSignalSpy>

using MenuTest = TaskTableFixture;

TEST_F(MenuTest, ListsEveryCategoryAndTheThreeSubmenus)
{
    category("Zeta", 6);
    category("alpha", 7);
    EntityTask *t = todo("t");
    saveStore();
    TaskContextMenu menu(t);
    // An assert, because at(0) on an empty action list below would end the whole test run.
    ASSERT_EQ(menu.categories().size(), 2u);
    // Creation order, index order and a case-sensitive sort would each put "Zeta" first, so this
    // position shows a sort by title that ignores case.
    EXPECT_EQ(menu.categoryMenu()->actions().at(0)->text(), "alpha");
    EXPECT_FALSE(menu.categoryMenu()->actions().at(0)->icon().isNull());
    QStringList status, priority;
    for (QAction *a : menu.statusMenu()->actions())
        status << a->text();
    for (QAction *a : menu.priorityMenu()->actions())
        priority << a->text();
    EXPECT_EQ(status, (QStringList{"Open", "In Progress", "Pending", "Done"}));
    EXPECT_EQ(priority, (QStringList{"No Priority", "High", "Medium", "Low"}));
}

TEST_F(MenuTest, DuplicateCategoryTitlesSetTheirOwnRecords)
{
    EntityCategory *first = category("Same", 6);
    EntityCategory *second = category("Same", 7);
    EntityTask *t = todo("t");
    saveStore();
    for (int i = 0; i < 2; ++i) {
        // The menu is built again for each turn, so the second pick starts from the category the
        // first one saved.
        TaskContextMenu menu(t);
        QSignalSpy edited(&menu, &TaskContextMenu::didEditTask);
        // Taken from the menu's own list, since nothing here fixes which of two equal titles comes
        // first. What counts is that action i sets record i, which a lookup by title could not do.
        EntityCategory *expected = menu.categories()[size_t(i)];
        menu.categoryMenu()->actions().at(i)->trigger();
        EXPECT_EQ(t->category(), expected);
        ASSERT_EQ(edited.count(), 1);
        EXPECT_DOUBLE_EQ(edited.at(0).at(1).toDouble(), 0.0);
        // No pending changes means the pick has saved by itself.
        EXPECT_FALSE(store()->hasChanges());
    }
    EXPECT_NE(first, second);
}

TEST_F(MenuTest, StatusAndPriority)
{
    EntityTask *t = todo("t");
    saveStore();
    TaskContextMenu menu(t);
    QSignalSpy edited(&menu, &TaskContextMenu::didEditTask);
    ASSERT_TRUE(menu.pick("Status/Done"));
    EXPECT_EQ(t->status(), TaskStatus::Done);
    // Looks at the stored attribute as well as the getter's answer.
    EXPECT_TRUE(t->optionalInteger(EntityTask::Attr::status).has_value());
    ASSERT_TRUE(menu.pick("Priority/Medium"));
    EXPECT_EQ(t->priority(), TaskPriority::Medium);
    ASSERT_TRUE(menu.pick("Status/Done")); // the same status again saves and reloads
    ASSERT_EQ(edited.count(), 3);
    // The signal's second argument depends on the kind of edit: 1.0 for the two status picks, 0.0
    // for the priority pick between them.
    EXPECT_DOUBLE_EQ(edited.at(0).at(1).toDouble(), 1.0);
    EXPECT_DOUBLE_EQ(edited.at(1).at(1).toDouble(), 0.0);
    EXPECT_DOUBLE_EQ(edited.at(2).at(1).toDouble(), 1.0);
    // An unknown entry and an unknown submenu both return false.
    EXPECT_FALSE(menu.pick("Status/Nonsense"));
    EXPECT_FALSE(menu.pick("Colour/Red"));
}

TEST_F(MenuTest, RefusedSaveLeavesRecordAndStoreUnchanged)
{
    EntityCategory *old = category("Old", 6);
    EntityCategory *other = category("Other", 7);
    // An Appointment stored without a start: the task services refuse it.
    EntityTask *t = storedTask("broken", 1, QDateTime(), at(2024, 5, 3, 10, 0));
    // Set on the record directly and saved, which gives the refused edits below a known state to
    // fall back to.
    t->setCategory(old);
    t->setPriority(TaskPriority::Low);
    saveStore();
    ScriptedAlerts alerts;
    // One answer for each of the two refused edits.
    alerts.answer("OK");
    alerts.answer("OK");
    TaskContextMenu menu(t);
    QSignalSpy edited(&menu, &TaskContextMenu::didEditTask);
    const int otherIndex = menu.categories()[0] == other ? 0 : 1;
    menu.chooseCategory(otherIndex);
    menu.choosePriority("High");
    EXPECT_EQ(t->category(), old);
    EXPECT_EQ(t->priority(), TaskPriority::Low);
    // The refused values must be taken back from the record too, or they would stay pending and go
    // out with the next save.
    EXPECT_FALSE(store()->hasChanges());
    EXPECT_EQ(edited.count(), 2); // the owner reloads all the same
    EXPECT_EQ(alerts.shown().size(), 2);
}

class SelectionTest : public TaskTableFixture
{
protected:
    void SetUp() override
    {
        TaskTableFixture::SetUp();
        // The selection outlives a single test, so it is emptied first. This comes before
        // observing because emptying posts a notification as well, which would make posts start at
        // 1.
        SelectedTaskController::sharedCenter().removeAllTasks();
        NotificationCenter::defaultCenter().observe(
            "ChangeSelectedTask", &owner, [this](const Notification &) {
                ++posts;
                // Asked inside the callback, so it records what an observer sees at that moment:
                // the list must have changed before the notification goes out.
                seenContains = SelectedTaskController::sharedCenter().containsTask(watched);
            });
    }
    QObject owner;
    int posts = 0;
    EntityTask *watched = nullptr;
    bool seenContains = false;
};

TEST_F(SelectionTest, EachChangePostsOnceWithTheNewState)
{
    SelectedTaskController &sel = SelectedTaskController::sharedCenter();
    EntityTask *a = todo("a"), *b = todo("b");
    watched = a;
    // The list goes from [a] to [a, b] to [b, a], with one post for each call.
    sel.addTask(a);
    sel.addTask(b);
    sel.addTask(a); // already there: moves to the end
    EXPECT_EQ(sel.selectedTasks(), (QList<EntityTask *>{b, a}));
    EXPECT_EQ(posts, 3);
    EXPECT_TRUE(seenContains);

    posts = 0;
    // Removing a task that is not selected still posts, and so do an empty addTasks and a second
    // removeAllTasks below.
    sel.removeTask(todo("never selected"));
    EXPECT_EQ(posts, 1);
    EXPECT_EQ(sel.selectedTasks().size(), 2);

    posts = 0;
    sel.addTasks({});
    EXPECT_EQ(posts, 1);
    EXPECT_EQ(sel.selectedTasks().size(), 2);

    posts = 0;
    sel.removeAllTasks();
    sel.removeAllTasks();
    EXPECT_EQ(posts, 2);
    EXPECT_FALSE(seenContains);

    posts = 0;
    // The repeated a follows the same rule as addTask: it moves behind b, giving [b, a], but the
    // whole batch posts once.
    sel.addTasks({a, b, a});
    EXPECT_EQ(posts, 1);
    EXPECT_EQ(sel.selectedTasks(), (QList<EntityTask *>{b, a}));
    EXPECT_EQ(&sel, &SelectedTaskController::sharedCenter());
    sel.removeTasks({a, b});
    EXPECT_TRUE(sel.selectedTasks().isEmpty());
}

class DeleteFlowTest : public TaskTableFixture
{
protected:
    void SetUp() override
    {
        TaskTableFixture::SetUp();
        // Replaces the static hook with one that appends to closed, so several runs in a test add
        // up.
        TaskDeleteFlow::closePanels = [this](const std::vector<EntityTask *> &tasks) {
            closed.insert(closed.end(), tasks.begin(), tasks.end());
        };
    }
    void TearDown() override
    {
        // The lambda holds this fixture's pointer while the hook is static; left in place, it
        // would be called on a destroyed fixture.
        TaskDeleteFlow::closePanels = nullptr;
        TaskTableFixture::TearDown();
    }
    std::vector<EntityTask *> closed;
};

TEST_F(DeleteFlowTest, CancelKeepsTasksAndPanelsConfirmDeletesAndCloses)
{
    EntityTask *a = todo("a"), *b = todo("b");
    saveStore();
    const TaskTableRows rows{{a, std::nullopt}, {b, std::nullopt}, {EntitySeperator(), std::nullopt}};
    ScriptedAlerts alerts;
    // Stays -1 as long as the completion callback has not run.
    int doneWith = -1;
    alerts.answer("Cancel");
    TaskDeleteFlow::run(rows, {0, 1, 2}, nullptr, [&](int last) { doneWith = last; });
    EXPECT_FALSE(a->isDeleted());
    EXPECT_TRUE(closed.empty());
    EXPECT_EQ(doneWith, -1);

    alerts.answer("Delete");
    TaskDeleteFlow::run(rows, {0, 1, 2}, nullptr, [&](int last) { doneWith = last; });
    EXPECT_TRUE(a->isDeleted());
    EXPECT_TRUE(b->isDeleted());
    // The separator in row 2 was selected too, but only tasks reach the hook, in row order. The
    // callback still gets 2, the last selected row.
    EXPECT_EQ(closed, (std::vector<EntityTask *>{a, b}));
    EXPECT_EQ(doneWith, 2);
    EXPECT_FALSE(store()->hasChanges());
}

TEST_F(DeleteFlowTest, ReadOnlyTasks)
{
    EntityTask *ro = todo("read only");
    ro->setOptionalBoolean(EntityTask::Attr::allowsContentModifications, false);
    ro->setCalendarTitle("Holidays");
    EntityTask *rw = todo("writable");
    saveStore();
    const TaskTableRows rows{{ro, std::nullopt}, {rw, std::nullopt}};
    ScriptedAlerts alerts;
    alerts.answer("OK");
    TaskDeleteFlow::run(rows, {0}, nullptr, nullptr);
    ASSERT_EQ(alerts.shown().size(), 1);
    // A single read-only row gets an explanation with the calendar's title in place of the delete
    // question.
    EXPECT_EQ(alerts.shown().at(0).title, "You can't change events in the Holidays calendar");
    // Several rows: the read-only task is skipped without a word.
    alerts.answer("Delete");
    TaskDeleteFlow::run(rows, {0, 1}, nullptr, nullptr);
    // The alerts add up over both runs: one explanation, then one question.
    EXPECT_EQ(alerts.shown().size(), 2);
    EXPECT_FALSE(ro->isDeleted());
    EXPECT_TRUE(rw->isDeleted());
    EXPECT_EQ(closed, std::vector<EntityTask *>{rw});
}

TEST_F(DeleteFlowTest, RepeatingTaskKeptUnderTheBanKeepsItsPanel)
{
    EntityTask *rep = todo("repeating");
    rep->setRepeat("FREQ=DAILY");
    EntityTask *one = todo("single");
    saveStore();
    calendar.banRepeatEdits(true);
    ScriptedAlerts alerts;
    // The first answer is for the delete question, the second is ready for an alert about the task
    // that could not be deleted.
    alerts.answer("Delete");
    alerts.answer("OK");
    TaskDeleteFlow::run({{rep, std::nullopt}, {one, std::nullopt}}, {0, 1}, nullptr, nullptr);
    EXPECT_FALSE(rep->isDeleted());
    EXPECT_EQ(closed, std::vector<EntityTask *>{one});
}

TEST(DeleteFlowSelection, RowAfterDeletion)
{
    // last is the last deleted row and count the number of rows left. The results follow the
    // smaller of last and count - 2: for 4 and 3 that is row 1, for 1 and 5 it is row 1, and for 5
    // and 1 it is negative, so nothing is selected.
    struct Case {
        int last, count;
        QList<int> rows;
    } cases[] = {{4, 3, {1}}, {2, 3, {1}}, {5, 1, {}}, {5, 0, {}}, {1, 5, {1}}, {0, 2, {0}}};
    for (const Case &c : cases)
        EXPECT_EQ(TaskDeleteFlow::rowsToSelectAfterDeletion(c.last, c.count), c.rows)
            << c.last << " " << c.count;
}
