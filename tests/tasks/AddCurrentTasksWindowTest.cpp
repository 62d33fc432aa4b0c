/*
 * Drives the window around AddCurrentTasksList through its real widgets: clicks on rows, typing in
 * the search field and the Done button. Each test opens the window for a project and compares the
 * view's model, the marks in list() and the records in the store. Done must write the marks, save
 * and post one notification, while a plain close must leave the store as it was. Closing and the
 * filling of a long list finish in the event loop, so tests let it run before checking their
 * results.
 */
#include "store/StoreFixture.h"

#include "platform/NotificationCenter.h"
#include "store/EntityProject.h"
#include "store/EntityTask.h"
#include "tasks/AddCurrentTasksWindow.h"

#include <QLineEdit>
#include <QListView>
#include <QTest>

class AddCurrentTasksWindowTest : public StoreFixture
{
protected:
    // Starts with one task in the project and one without, so a test can both add and remove. The
    // save makes hasChanges() false at the start, and posts lets a test tell Done from a plain
    // close.
    void SetUp() override
    {
        StoreFixture::SetUp();
        project = store()->create<EntityProject>();
        project->setTitle("Website relaunch");
        ours = task("Ours");
        ours->setProject(project);
        paint = task("Buy paint");
        ASSERT_TRUE(store()->save().ok());
        NotificationCenter::defaultCenter().observe(QStringLiteral("AddCurrentTasksWindowDone"), &observer,
                                                    [this](const Notification &) { ++posts; });
    }
    EntityTask *task(const char *title)
    {
        auto *t = store()->create<EntityTask>();
        t->setTitle(QString::fromUtf8(title));
        t->setStatus(TaskStatus::Open);
        return t;
    }
    // The index in list().data() also serves as the row in the view's model, since headers occupy
    // rows in both. It is -1 when the task is not among the rows shown.
    int rowOf(AddCurrentTasksWindow *w, EntityTask *t)
    {
        return int(w->list().data().indexOf(AddCurrentTasksList::Entry{QString(), t}));
    }
    QObject observer;
    int posts = 0;
    EntityProject *project = nullptr;
    EntityTask *ours = nullptr, *paint = nullptr;
};

TEST_F(AddCurrentTasksWindowTest, DoneAttachesSavesPostsOnceAndCloses)
{
    // A QPointer turns null when its window is deleted, so the check at the end can be made
    // whether the window is gone or just hidden.
    QPointer<AddCurrentTasksWindow> kept;
    AddCurrentTasksWindow *w = AddCurrentTasksWindow::open(kept, project);
    ASSERT_TRUE(w && w->isVisible());
    EXPECT_EQ(w->titleToolBar(), "Add current Task");
    // Headers and task rows: B, "Buy paint", O, "Ours".
    ASSERT_EQ(w->tableViewAddCurrentTasks()->model()->rowCount(), 4);
    EXPECT_EQ(w->tableViewAddCurrentTasks()->sizeHintForRow(0), AddCurrentTasksWindow::kHeaderRowHeight);
    EXPECT_EQ(w->tableViewAddCurrentTasks()->sizeHintForRow(1), AddCurrentTasksWindow::kTaskRowHeight);
    EXPECT_FALSE(
        w->tableViewAddCurrentTasks()->model()->flags(w->tableViewAddCurrentTasks()->model()->index(0, 0)) &
        Qt::ItemIsSelectable);
    const QRect paintRow = w->tableViewAddCurrentTasks()->visualRect(
        w->tableViewAddCurrentTasks()->model()->index(rowOf(w, paint), 0));
    // visualRect gives viewport coordinates, so the click has to go to the viewport and not to the
    // list view itself.
    QTest::mouseClick(w->tableViewAddCurrentTasks()->viewport(), Qt::LeftButton, {}, paintRow.center());
    EXPECT_TRUE(w->list().isChosen(paint));
    w->buttonDone()->click();
    EXPECT_EQ(paint->project(), project);
    // Ours was marked from the start because it already belonged to the project, and so Done
    // leaves it attached.
    EXPECT_EQ(ours->project(), project);
    EXPECT_FALSE(store()->hasChanges());
    EXPECT_EQ(posts, 1);
    QTest::qWait(5);
    EXPECT_FALSE(kept && kept->isVisible());
}

TEST_F(AddCurrentTasksWindowTest, ClosingOtherwiseChangesNothing)
{
    QPointer<AddCurrentTasksWindow> kept;
    AddCurrentTasksWindow *w = AddCurrentTasksWindow::open(kept, project);
    // One click marks a loose task and the other unmarks an attached one, so both kinds of pending
    // change must be dropped on close.
    w->clickRow(rowOf(w, paint));
    w->clickRow(rowOf(w, ours));
    w->close();
    QTest::qWait(5);
    EXPECT_EQ(ours->project(), project);
    EXPECT_EQ(paint->project(), nullptr);
    EXPECT_FALSE(store()->hasChanges());
    EXPECT_EQ(posts, 0);
}

TEST_F(AddCurrentTasksWindowTest, AVisibleWindowIsRaisedAClosedOneReplaced)
{
    QPointer<AddCurrentTasksWindow> kept;
    QList<QWidget *> registered;
    // The callback should run only when a window is created: three calls to open give two
    // registrations, since the second call returns the visible window.
    const auto reg = [&](QWidget *w) { registered << w; };
    AddCurrentTasksWindow *first = AddCurrentTasksWindow::open(kept, project, reg);
    first->clickRow(rowOf(first, paint));
    EXPECT_EQ(AddCurrentTasksWindow::open(kept, project, reg), first);
    EXPECT_TRUE(first->list().isChosen(paint)) << "the choice stays while it is open";
    first->close();
    QTest::qWait(5);
    AddCurrentTasksWindow *second = AddCurrentTasksWindow::open(kept, project, reg);
    // The mark set in the first window was never confirmed with Done, so the new window starts
    // from the store again.
    EXPECT_FALSE(second->list().isChosen(paint));
    EXPECT_EQ(registered.size(), 2);
    second->close();
}

TEST_F(AddCurrentTasksWindowTest, SearchNarrowsAndKeepsTheMarks)
{
    QPointer<AddCurrentTasksWindow> kept;
    AddCurrentTasksWindow *w = AddCurrentTasksWindow::open(kept, project);
    QTest::keyClicks(w->searchFieldTitle(), "PAI");
    // Upper-case "PAI" matches "Buy paint", which leaves that row and its header B.
    EXPECT_EQ(w->tableViewAddCurrentTasks()->model()->rowCount(), 2);
    w->searchFieldTitle()->clear();
    EXPECT_EQ(w->tableViewAddCurrentTasks()->model()->rowCount(), 4);
    // The row of Ours was hidden by the search, yet its mark has to survive.
    EXPECT_TRUE(w->list().isChosen(ours));
    w->close();
}

TEST_F(AddCurrentTasksWindowTest, ALongListOpensWithItsFirstRowsAndTheRestFollows)
{
    for (int i = 0; i < 2500; ++i)
        task(QByteArray("Task " + QByteArray::number(i)).constData());
    ASSERT_TRUE(store()->save().ok());
    QPointer<AddCurrentTasksWindow> kept;
    AddCurrentTasksWindow *w = AddCurrentTasksWindow::open(kept, project);
    // This pointer is used until the end of the test, so the window must fill the same model and
    // not swap in another.
    QAbstractItemModel *model = w->tableViewAddCurrentTasks()->model();
    // The first rows at once: a header and the first tasks of the order.
    ASSERT_LT(model->rowCount(), 100);
    EXPECT_EQ(model->index(0, 0).data().toString(), QStringLiteral("B"));
    EXPECT_EQ(model->index(1, 0).data().toString(), QStringLiteral("Buy paint"));
    // A click on a first row counts.
    const QRect paintRow = w->tableViewAddCurrentTasks()->visualRect(model->index(1, 0));
    QTest::mouseClick(w->tableViewAddCurrentTasks()->viewport(), Qt::LeftButton, {}, paintRow.center());
    EXPECT_TRUE(w->list().isChosen(paint));
    // Then the whole list, the mark kept.
    // Three headers (B, O, T) over 2,502 tasks.
    ASSERT_TRUE(QTest::qWaitFor([&] { return model->rowCount() == 3 + 2502; }, 10000)) << model->rowCount();
    EXPECT_TRUE(w->list().isOrderComplete());
    EXPECT_EQ(model->index(1, 0).data().toString(), QStringLiteral("Buy paint"));
    // The row is the same as before the rest arrived, so a click made early still refers to the
    // same task.
    EXPECT_EQ(rowOf(w, paint), 1);
    EXPECT_TRUE(w->list().isChosen(paint));
    w->close();
}
