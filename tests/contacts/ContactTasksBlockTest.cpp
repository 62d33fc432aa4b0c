/*
 * Checks the task list on a contact's card: which tasks it holds, in what order, when it reloads
 * and which windows it opens for adding more. Except for the order table, which sorts plain
 * vectors, the tests open the card through a helper that saves the store first and hands back the
 * block. Rows, counts and height are then read from that block. The card is kept in the fixture,
 * which deletes it before the base class tears down.
 */
#include "CardPanelFixture.h"
#include "support/TaskValueArg.h"

#include "contacts/ContactTasksBlock.h"
#include "contacts/DetailContactViewController.h"
#include "store/EntityProject.h"
#include "tasks/AddCurrentTasksWindow.h"
#include "uikit/controls/QMInfoBadgeView.h"
#include "uikit/controls/QMProgressView.h"

class ContactTasksBlockTest : public CardPanelFixture
{
protected:
    void TearDown() override
    {
        // The card goes while the base fixture is still up. If a test opened none, or the card is
        // already gone, the QPointer is null and the delete does nothing.
        delete panel.data();
        CardPanelFixture::TearDown();
    }
    // In these tests status 0 is an open task and 3 a done one. A done task carries its finishing
    // time in the expiration date, apart from the due date. A null who leaves the task delegated
    // to nobody.
    EntityTask *task(EntityContacts *who, const QString &title, const QDateTime &due, TaskStatusArg status = 0,
                     const QDateTime &done = QDateTime())
    {
        EntityTask *t = storedTask(title, 0, QDateTime(), due);
        t->setStatus(status);
        t->setExpirationDate(done);
        if (who)
            t->setDelegateToUser(who);
        return t;
    }
    ContactTasksBlock *openBlock(EntityContacts *c)
    {
        EXPECT_TRUE(DBWorker::saveContext().ok());
        // The member holds just the last card opened, so a test calls this once; TearDown would
        // not reach an earlier one.
        panel = new DetailContactViewController(c, PanelPlacement::Pushed);
        place(panel, PanelPlacement::Pushed);
        return panel->tasksBlock();
    }
    static QStringList titles(const std::vector<EntityTask *> &tasks)
    {
        QStringList out;
        for (EntityTask *t : tasks)
            out << t->title();
        return out;
    }

    QPointer<DetailContactViewController> panel;
};

TEST_F(ContactTasksBlockTest, NoTasksShowOneRowAndZeroCounts)
{
    ContactTasksBlock *block = openBlock(contact("Anna", "Berg"));
    EXPECT_TRUE(block->arrayTasks().empty());
    // An empty list still takes the height of one row, 51. The five tasks of the next test make 5
    // * 51 = 255.
    EXPECT_EQ(block->tableViewTasks()->height(), 51);
    EXPECT_EQ(block->progressView()->allTasksCount(), 0);
    EXPECT_EQ(block->progressView()->completedTasksCount(), 0);
    EXPECT_EQ(block->badgeView()->openTasks(), 0);
    EXPECT_EQ(block->badgeView()->doneTasks(), 0);
}

TEST_F(ContactTasksBlockTest, OpenTasksFirstThenDoneOnesByDoneTime)
{
    EntityContacts *anna = contact("Anna", "Berg");
    task(anna, "Late", at(2024, 5, 20));
    task(anna, "Undated", QDateTime());
    task(anna, "Early", at(2024, 5, 3));
    // Due dates run against done times here: by due date this task (1 April) would lead the done
    // ones, by done time (20 April) it follows the one finished on 10 April.
    task(anna, "Done second", at(2024, 4, 1), 3, at(2024, 4, 20));
    task(anna, "Done first", at(2024, 4, 2), 3, at(2024, 4, 10));
    // Due on 4 May, this would land between Early and Late if the block did not keep to its own
    // contact.
    task(contact("Jonas", "Keller"), "Someone else's", at(2024, 5, 4));
    ContactTasksBlock *block = openBlock(anna);
    EXPECT_EQ(titles(block->arrayTasks()),
              (QStringList{"Early", "Late", "Undated", "Done first", "Done second"}));
    EXPECT_EQ(block->progressView()->allTasksCount(), 5);
    EXPECT_EQ(block->progressView()->completedTasksCount(), 2);
    EXPECT_EQ(block->badgeView()->openTasks(), 3);
    EXPECT_EQ(block->badgeView()->doneTasks(), 2);
    EXPECT_EQ(block->tableViewTasks()->height(), 255);
}

TEST_F(ContactTasksBlockTest, OrderTable)
{
    EntityContacts *anna = contact("Anna", "Berg");
    struct Case {
        const char *name;
        std::vector<std::tuple<const char *, QDateTime, int, QDateTime>> tasks; // title, due, status, done
        QStringList order;
    };
    // Every row gives its tasks out of order, so handing them back unchanged fails. In the second,
    // x has no done time and goes behind y; in the third, the dated d leads, then m and z follow
    // by title.
    const Case cases[] = {
        {"same due date by title", {{"b", at(2024, 5, 9), 0, {}}, {"a", at(2024, 5, 9), 0, {}}}, {"a", "b"}},
        {"undated done last", {{"x", {}, 3, {}}, {"y", {}, 3, at(2024, 5, 1)}}, {"y", "x"}},
        {"undated open after dated, by title",
         {{"z", {}, 0, {}}, {"m", {}, 0, {}}, {"d", at(2024, 6, 1), 0, {}}},
         {"d", "m", "z"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<EntityTask *> tasks;
        for (const auto &[title, due, status, done] : c.tasks)
            tasks.push_back(task(anna, title, due, status, done));
        EXPECT_EQ(titles(ContactTasksBlock::sortedTasks(tasks)), c.order);
        for (EntityTask *t : tasks)
            store()->deleteRecord(t);
    }
}

TEST_F(ContactTasksBlockTest, ReloadsOnTaskNotificationsWhileShown)
{
    EntityContacts *anna = contact("Anna", "Berg");
    ContactTasksBlock *block = openBlock(anna);
    for (const char *name : {"TaskChange", "CoreDataAddNewTask", "AddCurrentTasksWindowDone"}) {
        SCOPED_TRACE(name);
        const size_t before = block->arrayTasks().size();
        task(anna, QString::fromLatin1(name), at(2024, 5, 9));
        // The new size is read straight after the post, with no turn of the event loop between, so
        // the reload has to happen within the call.
        NotificationCenter::defaultCenter().post(QString::fromLatin1(name));
        EXPECT_EQ(block->arrayTasks().size(), before + 1);
    }
    // Edits elsewhere reach the block in edit mode too.
    panel->clickButtonEdit();
    task(anna, "While editing", at(2024, 5, 9));
    NotificationCenter::defaultCenter().post("TaskChange");
    // Three tasks from the loop and the one added while editing.
    EXPECT_EQ(block->arrayTasks().size(), 4u);
}

TEST_F(ContactTasksBlockTest, AddTaskKeepsOneWindowEach)
{
    EntityContacts *anna = contact("Anna", "Berg");
    std::vector<NewTaskPresets> asked;
    // Each call leaves its presets in asked, so the size of asked counts the windows built: a
    // second addTask(0) that built another would make it 2.
    PanelFactories::newTaskWindow = [&asked](const NewTaskPresets &presets) -> QWidget * {
        asked.push_back(presets);
        return new QWidget;
    };
    ContactTasksBlock *block = openBlock(anna);
    block->addTask(0);
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_EQ(asked[0].contact, anna);
    QWidget *window = block->windowNewTask();
    ASSERT_NE(window, nullptr);
    EXPECT_TRUE(window->isVisible());
    block->addTask(0);
    EXPECT_EQ(asked.size(), 1u);
    EXPECT_EQ(block->windowNewTask(), window);

    block->addTask(1);
    AddCurrentTasksWindow *attach = block->windowAddCurrentTasks();
    ASSERT_NE(attach, nullptr);
    EXPECT_TRUE(attach->isVisible());
    block->addTask(1);
    EXPECT_EQ(block->windowAddCurrentTasks(), attach);
    // A number that is neither of the two kinds used above; the call just has to return.
    block->addTask(7);
    // The factory made this widget without a parent, so the test deletes it, while the block still
    // exists.
    delete window;
}
