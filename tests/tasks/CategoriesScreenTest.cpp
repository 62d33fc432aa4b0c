/*
 * Runs the category list, and the task table beside it, inside a plain window and checks the rows,
 * badges, titles and saved records that result. A test builds records with category() and task(),
 * then calls show(), which saves them and puts a new controller over the store; entries(),
 * taskTitles() and rowOf() read that controller's models and so need a show() first. Records added
 * later come into view through another show(). The sort choice reaches a new controller through
 * UserDefaults, which SetUp resets. Text fields take their focus from the event loop, so the tests
 * that type wait for it.
 */
#include "../shell/ShellFixture.h"
#include "support/TaskValueArg.h"

#include "model/Functional.h"
#include "platform/NotificationCenter.h"
#include "platform/UserDefaults.h"
#include "platform/objectstore/StoreUndoLog.h"
#include "shell/app/StoreUndo.h"
#include "store/DBWorker.h"
#include "store/EntityCategory.h"
#include "store/EntityProject.h"
#include "store/EntityTask.h"
#include "store/StoreHooks.h"
#include "tasks/categories/CategoriesViewController.h"
#include "tasks/categories/CategoryList.h"
#include "tasks/categories/CategoryListModel.h"
#include "tasks/table/TaskTableModel.h"
#include "uikit/fields/TextFieldDoubleClick.h"
#include "uikit/views/TableViewExtended.h"

#include <QLineEdit>
#include <functional>

// Today is Wednesday 2026-03-11, 10:00.
class CategoriesScreenTest : public ShellFixture
{
protected:
    void SetUp() override
    {
        ShellFixture::SetUp();
        ASSERT_NE(store(), nullptr);
        // The delay is a static setting that outlasts the test, so TearDown puts 200 back. At 0
        // the title field of a new category gets its focus well within the 1000 ms the tests wait.
        CategoriesViewController::setNewCategoryFocusDelay(0);
        // As the shell writes it at every launch.
        UserDefaults::standard().setValue("SelectSortCategoryIndex", -1);
        listArea.resize(1000, 700);
        listArea.show();
    }
    void TearDown() override
    {
        // The controller goes before the base class takes the fixture down, as it still works on
        // the store's records.
        screen.reset();
        CategoriesViewController::setNewCategoryFocusDelay(200);
        ShellFixture::TearDown();
    }
    // Makes an unsaved record; show() or DBWorker::saveContext() saves it. Custom categories here
    // use indexes from 6 up, while "General" with index 0 is expected to refuse renaming and
    // deletion.
    EntityCategory *category(const QString &title, int index, bool isDefault = false)
    {
        auto *c = store()->create<EntityCategory>();
        c->setTitle(title);
        c->setIndex(index);
        c->setDefaultCategory(isDefault);
        return c;
    }
    // Makes an unsaved to-do. A null category puts it under "None". Status 3 is the done one: a
    // category's badge and its task rows leave it out, but "None" counts and shows it.
    EntityTask *task(const QString &title, EntityCategory *c, TaskStatusArg status = 0)
    {
        auto *t = store()->create<EntityTask>();
        t->setTitle(title);
        t->setType(TaskType::ToDo);
        t->setStatus(status);
        t->setCategory(c);
        return t;
    }
    CategoriesViewController *show()
    {
        // EXPECT and not ASSERT, because a fatal assertion needs a function that returns void.
        EXPECT_TRUE(DBWorker::saveContext().ok());
        // Destroys the old controller before the new one is built. The assignment below alone
        // would construct the new one while the old still lived.
        screen.reset();
        screen = std::make_unique<CategoriesViewController>(&listArea);
        screen->resize(900, 600);
        screen->show();
        QApplication::processEvents();
        return screen.get();
    }
    // "title badge" of every entry ("*" marks the large dot).
    QStringList entries()
    {
        QStringList out;
        CategoryListModel *m = screen->categoryModel();
        for (int i = 0; i < m->rowCount(); ++i) {
            // The row of a category still being typed has no title to compare, so it reads as
            // "<new>".
            QString s = m->entryAt(i)->kind == CategoryEntry::New ? QStringLiteral("<new>") : m->titleAt(i);
            // A badge of 0 adds nothing: a category with no open task reads "Archive", not
            // "Archive 0".
            if (m->badgeAt(i))
                s += QStringLiteral(" ") + QString::number(m->badgeAt(i));
            out << s;
        }
        return out;
    }
    QStringList taskTitles()
    {
        QStringList out;
        // Rows without a task give their own text, which is how the "No events" line of an empty
        // table gets into the result.
        for (const TaskTableRow &r : screen->dataSourceTasks()->rows())
            out << (r.task() ? r.task()->title() : r.text.value_or(QString()));
        return out;
    }
    // Gives the first row with that title, or -1. Rows shift with sorting, adding and renaming, so
    // tests look the row up again at each use and also poll this to see when an edit has arrived.
    int rowOf(const QString &title)
    {
        for (int i = 0; i < screen->categoryModel()->rowCount(); ++i)
            if (screen->categoryModel()->titleAt(i) == title)
                return i;
        return -1;
    }

    QWidget listArea;
    // Declared after listArea and so destroyed before it. A Qt parent that went first would delete
    // its children, and this pointer would then delete the same object a second time.
    std::unique_ptr<CategoriesViewController> screen;
};

TEST_F(CategoriesScreenTest, EntriesBadgesAndSortModes)
{
    show();
    EXPECT_EQ(entries(), QStringList{"None"});
    EXPECT_EQ(taskTitles(), QStringList{"No events"});

    // The indexes run Work, Archive, Idle, but the list is expected by title, with "None" last.
    EntityCategory *work = category("Work", 6);
    EntityCategory *done = category("Archive", 7);
    category("Idle", 8);
    task("open work", work);
    task("done work", work, 3);
    task("only done", done, 3);
    task("loose", nullptr);
    task("loose done", nullptr, 3);
    show();
    // "Work" has one open and one done task and shows 1. "None" also has one of each and shows 2,
    // since done tasks count there.
    EXPECT_EQ(entries(), (QStringList{"Archive", "Idle", "Work 1", "None 2"}));
    // Active means having a task at all: "Archive" stays with only a done one, and "Idle" with
    // none drops out. "None" stays in either mode.
    screen->chooseSort(1); // Active
    EXPECT_EQ(entries(), (QStringList{"Archive", "Work 1", "None 2"}));
    screen->chooseSort(2); // Inactive
    EXPECT_EQ(entries(), (QStringList{"Idle", "None 2"}));

    // Before a selection the task side shows the tasks without a category.
    EXPECT_EQ(taskTitles(), (QStringList{"loose", "loose done"}));
    // The Inactive list has no "Work" row, so rowOf() would give -1 without going back to the full
    // list.
    screen->chooseSort(0);
    screen->selectEntryRow(rowOf("Work"));
    EXPECT_EQ(taskTitles(), QStringList{"open work"});
    EXPECT_EQ(screen->labelTitleCategory()->text(), "Work");
    screen->selectEntryRow(rowOf("Archive"));
    EXPECT_EQ(taskTitles(), QStringList{"No events"});
}

// The badges count the tasks the calendar choice shows: a task of a
// calendar not chosen, or a deleted one, counts nowhere.
TEST_F(CategoriesScreenTest, BadgesCountOnlyTheShownTasks)
{
    StoreHooks::chosenCalendarIdentifiers = [] { return QStringList{QStringLiteral("chosen")}; };
    EntityCategory *work = category("Work", 6);
    EntityCategory *home = category("Home", 7);
    const struct {
        EntityCategory *category;
        int status;
        const char *calendar;
    } tasks[] = {
        {work, 0, ""},       {work, 1, "chosen"}, {work, 3, ""},    {work, 0, "other"},
        {home, 2, "chosen"}, {nullptr, 0, ""},    {nullptr, 3, ""}, {nullptr, 0, "other"},
    };
    for (const auto &t : tasks)
        task("t", t.category, t.status)->setTypeCalendarID(QString::fromLatin1(t.calendar));
    EntityTask *gone = task("gone", work);
    // Saved once before the deletion and once after, so the task is a stored record that was
    // deleted and not one that never reached the store.
    ASSERT_TRUE(DBWorker::saveContext().ok());
    store()->deleteRecord(gone);
    ASSERT_TRUE(DBWorker::saveContext().ok());

    const CategoryList::Badges b = CategoryList::badges();
    // Of work's tasks, status 0 without a calendar and status 1 in "chosen" count, making 2; the
    // done one, the one in "other" and the deleted one do not. Home's status 2 is open, making 1.
    // "None" takes its status 0 and status 3 tasks without a calendar, making 2.
    EXPECT_EQ(b.open.value(work), 2);
    EXPECT_EQ(b.open.value(home), 1);
    EXPECT_EQ(b.none, 2);
}

TEST_F(CategoriesScreenTest, SortValueSurvivesLeavingNotARelaunch)
{
    // A missing value gives 0, while a number out of range (5) or a text that is no number gives
    // -1, the value written at launch.
    struct Case {
        QVariant stored;
        int value;
    } cases[] = {{QVariant(), 0}, {-1, -1}, {1, 1}, {5, -1}, {QString("x"), -1}};
    for (const Case &c : cases)
        EXPECT_EQ(CategoryList::sortValue(c.stored), c.value);
    UserDefaults::standard().setValue("SelectSortCategoryIndex", -1);
    // The stored value is one less than the position chosen: position 2 is read back as 1 once the
    // screen is hidden, and the next controller starts with that 1.
    show()->chooseSort(2);
    screen->hide();
    EXPECT_EQ(UserDefaults::standard().value("SelectSortCategoryIndex").toInt(), 1);
    EXPECT_EQ(show()->selectSortCategoryIndex(), 1);
}

TEST_F(CategoriesScreenTest, NewCategoryGetsTheLowestFreeIndexAndItsColour)
{
    // Indexes 6, 7 and 9 leave a gap at 8, so taking the highest plus one would give 10 and fail
    // below.
    category("A", 6);
    category("B", 7);
    category("C", 9);
    show();
    screen->buttonAdd(screen->buttonAddCategory(), 7);
    ASSERT_EQ(entries().value(0), "<new>");
    // The field gets its focus from the event loop, not within buttonAdd(), so keys sent at once
    // could go to another widget.
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return qobject_cast<QLineEdit *>(QApplication::focusWidget()); }, 1000));
    auto *edit = qobject_cast<QLineEdit *>(QApplication::focusWidget());
    EXPECT_EQ(edit->placeholderText(), "New Category");
    QTest::keyClicks(edit, "Errands");
    QTest::keyClick(edit, Qt::Key_Return);
    ASSERT_TRUE(QTest::qWaitFor([&] { return rowOf("Errands") >= 0; }, 1000));
    EntityCategory *made = EntityCategory::title("Errands");
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(made->index(), 8);
    EXPECT_EQ(TaskRowPresenter::categoryColor(made), QColor(26, 188, 156));
    // Nothing here calls saveContext() after the typing, so ending the edit must have saved the
    // new category itself.
    EXPECT_FALSE(store()->hasChanges());
    EXPECT_NE(entries().value(0), "<new>");
}

TEST_F(CategoriesScreenTest, RenamingRules)
{
    EntityCategory *work = category("Work", 6);
    category("Other", 7);
    EntityCategory *general = category("General", 0);
    show();
    CategoryListModel *m = screen->categoryModel();
    // The cases run in order on one record. An empty title and one already taken by "Other" leave
    // "Work" as it was. "work" comes last because it does change the title: a category's own name
    // in another case is no duplicate.
    struct Case {
        QString title;
        QString result;
    } cases[] = {{"Work", "Work"}, {"", "Work"}, {"Other", "Work"}, {"work", "work"}};
    for (const Case &c : cases) {
        // The row is found by its record and not by its title, so the lookup holds whatever the
        // title has become.
        m->setData(m->index(m->rowOf({CategoryEntry::Category, work}), 0), c.title, Qt::EditRole);
        EXPECT_EQ(work->title(), c.result) << c.title.toStdString();
    }
    EXPECT_FALSE(m->flags(m->index(m->rowOf({CategoryEntry::Category, general}), 0)) & Qt::ItemIsEditable);
    // Calls the rename directly, past the model's flags, so the refusal holds for callers other
    // than the table too.
    EXPECT_FALSE(CategoryList::rename(general, "Mine"));
    EXPECT_EQ(general->title(), "General");
}

TEST_F(CategoriesScreenTest, ADoubleClickOpensACustomTitleAClickOnlySelects)
{
    category("Work", 6);
    category("General", 0);
    show();
    TableViewExtended *table = screen->tableViewCategory();
    const auto at = [&](const QString &title) {
        return table->visualRect(screen->categoryModel()->index(rowOf(title), 0)).center();
    };
    // indexWidget() gives null for a row with no widget on it, so this tells whether the row's
    // title field is open.
    const auto field = [&](const QString &title) {
        return table->indexWidget(screen->categoryModel()->index(rowOf(title), 0));
    };

    // Sent to the viewport because an item view gets its mouse events there, and visualRect()
    // gives viewport coordinates.
    QTest::mouseClick(table->viewport(), Qt::LeftButton, {}, at("Work"));
    EXPECT_EQ(table->selectedRows(), QList<int>{rowOf("Work")});
    EXPECT_EQ(field("Work"), nullptr) << "a click only selects";

    // "Work" has to stay last: its edit renames the row to "Office", after which at("Work") would
    // find no row.
    struct Case {
        QString title;
        bool opens;
    } cases[] = {{"General", false}, {"None", false}, {"Work", true}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.title.toStdString());
        QTest::mouseDClick(table->viewport(), Qt::LeftButton, {}, at(c.title));
        ASSERT_EQ(field(c.title) != nullptr, c.opens);
        if (!c.opens)
            continue;
        auto *title = qobject_cast<TextFieldDoubleClick *>(field(c.title));
        ASSERT_NE(title, nullptr);
        EXPECT_EQ(title->text(), c.title);
        // The cast picks the delegate base of the controller, so both sides are pointers of the
        // same type.
        EXPECT_EQ(title->extendedDelegate(), static_cast<TextFieldDoubleClickDelegate *>(screen.get()));
        EXPECT_TRUE(QTest::qWaitFor([&] { return QApplication::focusWidget() == title; }, 1000));
        // Typing renames it.
        title->selectAll();
        QTest::keyClicks(title, "Office");
        QTest::keyClick(title, Qt::Key_Return);
        EXPECT_TRUE(QTest::qWaitFor([&] { return rowOf("Office") >= 0; }, 1000));
        // The heading over its tasks too, once the edit is over, with no
        // Undo or Redo between.
        EXPECT_EQ(table->selectedRows(), QList<int>{rowOf("Office")});
        EXPECT_TRUE(QTest::qWaitFor([&] { return screen->labelTitleCategory()->text() == "Office"; }, 5000))
            << screen->labelTitleCategory()->text().toStdString();
    }
}

TEST_F(CategoriesScreenTest, DefaultMarkAndMenu)
{
    EntityCategory *work = category("Work", 6, true);
    EntityCategory *general = category("General", 0);
    show();
    screen->didRightClickCategoryRow(rowOf("General"), QPoint(10, 10));
    EXPECT_FALSE(screen->menuCategoryEdit()->actions().at(1)->isEnabled())
        << "Edit Title on a standard category";
    // Action 0 sets the default and action 1 edits the title. Setting one category as default
    // takes the mark from the one that had it.
    screen->menuCategoryEdit()->actions().at(0)->trigger();
    EXPECT_TRUE(general->defaultCategory());
    EXPECT_FALSE(work->defaultCategory());
    screen->menuCategoryEdit()->close();
    screen->didRightClickCategoryRow(rowOf("Work"), QPoint(10, 10));
    EXPECT_TRUE(screen->menuCategoryEdit()->actions().at(1)->isEnabled());
    screen->menuCategoryEdit()->close();
    screen->didRightClickCategoryRow(rowOf("None"), QPoint(10, 10));
    // Making "None" the default clears the mark, so getCustom() finds no category.
    screen->menuCategoryEdit()->actions().at(0)->trigger();
    EXPECT_EQ(EntityCategory::getCustom(), nullptr);
    EXPECT_FALSE(store()->hasChanges());
}

TEST_F(CategoriesScreenTest, DeletingMovesTasksAndProjectsToTheDefaultThatRemains)
{
    EntityCategory *home = category("Home", 6, true);
    EntityCategory *errands = category("Errands", 7);
    EntityTask *t = task("buy milk", errands);
    auto *p = store()->create<EntityProject>();
    p->setTitle("Shop");
    p->setCategory(errands);
    show();
    // The answer is queued first, because the question is asked and answered inside
    // removeCategoryRows().
    alerts.answer("Delete");
    screen->selectEntryRow(rowOf("Errands"));
    screen->removeCategoryRows({rowOf("Errands")});
    EXPECT_TRUE(errands->isDeleted());
    EXPECT_EQ(t->category(), home);
    EXPECT_EQ(p->category(), home);

    // Deleting the default leaves none; its tasks end under "None".
    alerts.answer("Delete");
    screen->removeCategoryRows({rowOf("Home")});
    EXPECT_EQ(EntityCategory::getCustom(), nullptr);
    EXPECT_EQ(t->category(), nullptr);
    EXPECT_EQ(entries(), QStringList{"None 1"});
    // The last row was deleted: the new last row is selected.
    EXPECT_EQ(screen->tableViewCategory()->selectedRows(), QList<int>{0});

    // Standard categories and "None" are never deleted.
    EntityCategory *general = category("General", 0);
    // "General" was created after the last show(), so a new controller is needed to list it.
    show();
    screen->removeCategoryRows({rowOf("General")});
    screen->removeCategoryRows({rowOf("None")});
    EXPECT_FALSE(general->isDeleted());
    // Only the two real deletions asked; the attempts on "General" and "None" ended without a
    // question.
    EXPECT_TRUE(alerts.shown().size() == 2);
}

TEST_F(CategoriesScreenTest, TwentyEntriesDrawTheButtonInactiveAndTwentyCategoriesStartNothing)
{
    // Gives indexes 0 to 5 and 7 to 19, leaving 6 free. With "None" the 19 categories make 20
    // entries, enough to draw the button inactive, yet the limit on starting one counts categories
    // alone.
    for (int i = 0; i < 19; ++i)
        category(QString("C%1").arg(i, 2, 10, QLatin1Char('0')), i < 6 ? i : i + 1);
    show();
    EXPECT_EQ(entries().size(), 20);
    EXPECT_FALSE(screen->buttonAddCategory()->active());
    screen->buttonAdd(screen->buttonAddCategory(), 7);
    ASSERT_EQ(entries().value(0), "<new>") << "a 20th category can still be started";
    // Sets the title through the model, which ends the new row without waiting for a field and its
    // focus.
    screen->categoryModel()->setData(screen->categoryModel()->index(0, 0), "Twentieth", Qt::EditRole);
    ASSERT_TRUE(QTest::qWaitFor([&] { return rowOf("Twentieth") >= 0; }, 1000));
    screen->buttonAdd(screen->buttonAddCategory(), 7);
    EXPECT_NE(entries().value(0), "<new>");
}

TEST_F(CategoriesScreenTest, NewTaskPresets)
{
    EntityCategory *work = category("Work", 6);
    show();
    EXPECT_EQ(screen->newTaskPresets().typeTask, 4);
    // No selection and a selected "None" both give a null category.
    EXPECT_EQ(screen->newTaskPresets().category, nullptr);
    screen->selectEntryRow(rowOf("Work"));
    EXPECT_EQ(screen->newTaskPresets().category, work);
    screen->selectEntryRow(rowOf("None"));
    EXPECT_EQ(screen->newTaskPresets().category, nullptr);
}

// Edit > Undo of a change made in the list: the rows follow at once, and a
// category Undo took away is neither listed nor made the default.
TEST_F(CategoriesScreenTest, TheListFollowsUndo)
{
    struct Case {
        const char *name;
        // Returns void so that the lambdas can use ASSERT. A failure there leaves only the lambda,
        // which is why the loop checks HasFatalFailure() after calling it.
        std::function<void()> change;
        QStringList changed;
    };
    const Case cases[] = {
        {"new category",
         [this] {
             screen->buttonAdd(screen->buttonAddCategory(), 7);
             ASSERT_TRUE(QTest::qWaitFor(
                 [] { return qobject_cast<QLineEdit *>(QApplication::focusWidget()); }, 1000));
             auto *edit = qobject_cast<QLineEdit *>(QApplication::focusWidget());
             QTest::keyClicks(edit, "Errands");
             QTest::keyClick(edit, Qt::Key_Return);
             ASSERT_TRUE(QTest::qWaitFor([&] { return rowOf("Errands") >= 0; }, 1000));
         },
         {"Errands", "Work 1", "None"}},
        {"delete",
         [this] {
             // No category is marked default in this case, so the open task of "Work" ends under
             // "None".
             alerts.answer("Delete");
             screen->selectEntryRow(rowOf("Work"));
             screen->removeCategoryRows({rowOf("Work")});
         },
         {"None 1"}},
        {"rename",
         [this] {
             CategoryListModel *m = screen->categoryModel();
             m->setData(m->index(rowOf("Work"), 0), QStringLiteral("Office"), Qt::EditRole);
             QApplication::processEvents();
         },
         {"Office 1", "None"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        screen.reset();
        // Each case starts from a fresh fixture, so neither records nor undo steps of the one
        // before are left.
        TearDown();
        SetUp();
        EntityCategory *work = category("Work", 6);
        task("open work", work);
        show();
        StoreUndoLog *log = StoreUndoLog::of(store());
        ASSERT_NE(log, nullptr);
        // Closes the group holding the setup, so that one undo takes back the change alone and not
        // "Work" and its task with it.
        log->closeGroup();
        const QStringList before = entries();
        ASSERT_EQ(before, (QStringList{"Work 1", "None"}));
        c.change();
        if (HasFatalFailure())
            return;
        ASSERT_EQ(entries(), c.changed);
        // Ends the change's own group before undo is asked for.
        log->closeGroup();

        ASSERT_TRUE(StoreUndo::undo());
        QApplication::processEvents();
        EXPECT_EQ(entries(), before);
        // Set Default on every row listed now takes.
        for (const QString &title : {QStringLiteral("Work")}) {
            screen->didRightClickCategoryRow(rowOf(title), QPoint(10, 10));
            screen->menuCategoryEdit()->actions().at(0)->trigger();
            screen->menuCategoryEdit()->close();
            // Checks the mark by title through the store and not through the work pointer, since
            // the delete case removed that record and undo brought it back.
            ASSERT_NE(EntityCategory::getCustom(), nullptr);
            EXPECT_EQ(EntityCategory::getCustom()->title(), title);
        }
    }
}
