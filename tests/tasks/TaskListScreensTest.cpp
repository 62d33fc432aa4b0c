/*
 * Runs the task list screens as real widgets in a bare list area with a real panel stack, and
 * checks their rows, filters, grouping, panels, deletion, drops and delayed reloads. A test
 * creates tasks, calls show(), which saves the store and builds a fresh screen, and then reads the
 * rows as short texts: a title for a task, a dash for a separator, brackets around a header.
 * Grouping and filters live in the user defaults, so what a test stores there before show()
 * decides what the new screen lists. Task panels come from a replaceable factory: a counting fake
 * by default, the real editor where Done matters.
 */
#include "../shell/ShellFixture.h"
#include "support/TaskValueArg.h"

#include "model/Functional.h"
#include "platform/NotificationCenter.h"
#include "platform/UserDefaults.h"
#include "shell/main_window/DetailPanel.h"
#include "shell/main_window/RecordPanel.h"
#include "shell/main_window/ScreenHost.h"
#include "shell/welcome/StartWindowController.h"
#include "store/DBWorker.h"
#include "store/EntityCategory.h"
#include "store/EntityContacts.h"
#include "store/EntityProject.h"
#include "store/EntityTask.h"
#include "task_editor/TaskDetailViewController.h"
#include "tasks/TaskFilterController.h"
#include "tasks/TasksFilter.h"
#include "tasks/lists/DoneViewController.h"
#include "tasks/lists/InboxViewController.h"
#include "tasks/lists/NotDoneViewController.h"
#include "tasks/lists/ScheduledViewController.h"
#include "tasks/lists/SomedayViewController.h"
#include "tasks/lists/TodayViewController.h"
#include "tasks/lists/UserDelegateViewController.h"
#include "tasks/table/InboxDrag.h"
#include "tasks/table/TaskDeleteFlow.h"
#include "tasks/table/TaskTableModel.h"
#include "uikit/chrome/FramelessWindow.h"
#include "uikit/controls/QMSegmentView.h"
#include "uikit/controls/ToolBarButton.h"
#include "uikit/views/TableViewExtended.h"

#include <QLabel>
#include <QLineEdit>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QScopeGuard>

namespace
{
// A task panel standing in for the task editor's.
class FakeTaskPanel : public DetailPanel
{
public:
    explicit FakeTaskPanel(EntityTask *t) : m_task(t) {}
    Kind kind() const override { return Kind::TaskPanel; }
    // The tests tell panels apart by this record, for example to see which task's panel is on top.
    Record *shownRecord() const override { return m_task; }

private:
    EntityTask *m_task;
};

// The list area of a window without the rest of it: the screens shown in
// it open their panels in its stack.
class ListAreaHost : public QWidget, public ScreenHost
{
public:
    DetailPanelStack *panelStack() override { return stack; }
    void addToolBar(QWidget *) override {}
    void newTask(bool, const QVariantList &) override {}
    void removeAllDetailFromTasks(const std::vector<EntityTask *> &tasks) override
    {
        stack->removeAllDetailFromTasks(tasks);
    }
    // Borrowed from the fixture, which sets it as soon as the stack exists. It is used unchecked,
    // so no screen may call its host before that or after the stack is gone.
    DetailPanelStack *stack = nullptr;
};

QDateTime at(int day, int h = 0, int m = 0)
{
    return QDateTime(QDate(2026, 3, day), QTime(h, m));
}
} // namespace

// Today is Wednesday 2026-03-11, 10:00.
class TaskListScreensTest : public ShellFixture
{
protected:
    void SetUp() override
    {
        ShellFixture::SetUp();
        ASSERT_NE(store(), nullptr);
        UserDefaults::standard().setValue("TaskFilters", StartWindowController::defaultTaskFilters());
        UserDefaults::standard().setValue("TaskGrouped", StartWindowController::defaultTaskGrouped());
        // Cuts the screens' delays to a hundredth, so that a test can wait for a delayed reload.
        // The scale is static and is put back to 1.0 in TearDown.
        TabTaskViewController::setDelayScale(0.01);
        listArea.resize(1000, 700);
        listArea.show();
        stack = std::make_unique<DetailPanelStack>(&listArea);
        listArea.stack = stack.get();
        // A static hook that captures this fixture. TearDown clears it, as a later deletion would
        // otherwise call into a destroyed object.
        TaskDeleteFlow::closePanels = [this](const std::vector<EntityTask *> &tasks) {
            stack->removeAllDetailFromTasks(tasks);
        };
        PanelFactories::taskPanel = [this](EntityTask *t) {
            ++panelsMade;
            return new FakeTaskPanel(t);
        };
    }
    void TearDown() override
    {
        // The screen goes first, while the stack that its host points to still exists.
        screen.reset();
        stack.reset();
        TaskDeleteFlow::closePanels = nullptr;
        TabTaskViewController::setDelayScale(1.0);
        ShellFixture::TearDown();
    }
    EntityTask *task(const QString &title, TaskTypeArg type, const QDateTime &start = {}, const QDateTime &due = {})
    {
        auto *t = store()->create<EntityTask>();
        t->setTitle(title);
        t->setType(type);
        t->setStatus(TaskStatus::Open);
        t->setPriority(TaskPriority::None);
        t->setStartDate(start);
        t->setDueDate(due);
        return t;
    }
    template <class S> S *show()
    {
        // Saving first means that the new screen starts from a store without pending changes, so a
        // later hasChanges() speaks only of what happened since.
        EXPECT_TRUE(DBWorker::saveContext().ok());
        // The old screen is destroyed before the new one is built, so two never observe or share
        // the list area together. A pointer returned by an earlier show() is dead from here on.
        screen.reset();
        auto *s = new S(&listArea);
        screen.reset(s);
        s->resize(900, 600);
        s->show();
        // Lets pending layout and paint events run, so that callers can read sizes and row
        // rectangles.
        QApplication::processEvents();
        return s;
    }
    QStringList rowTexts() const { return texts(screen->dataSourceTasks()->rows()); }
    QStringList texts(const TaskTableRows &rows) const
    {
        QStringList out;
        // The tests rely on this order: a row that names a task is a title, and what is neither a
        // task nor a separator counts as a header.
        for (const TaskTableRow &r : rows) {
            if (EntityTask *t = r.task())
                out << t->title();
            else if (r.isSeparator())
                out << "-";
            else
                out << "[" + TaskRowPresenter::headerTitle(r, at(11, 10)) + "]";
        }
        return out;
    }
    std::vector<DetailPanel *> panels() const { return stack->detailViewControllersArray(); }
    // The Today list's filter, enabled, on titles holding `title`.
    static QVariantMap todayTitleFilter(const QString &title)
    {
        // "1" is Today's key among the filters. Starting from the default entry keeps its other
        // conditions as they were; the entry and its title condition each have an "Enabled" of
        // their own, and both are set.
        QVariantMap entry = StartWindowController::defaultTaskFilters().value("1").toMap();
        entry.insert("Enabled", 1);
        QVariantList array = entry.value("Array").toList();
        for (QVariant &v : array) {
            QVariantMap e = v.toMap();
            if (e.value("Key") == "Title") {
                e.insert("Enabled", 1);
                e.insert("Value", title);
            }
            // toMap() returned a copy, so the changed map has to be put back, and so does the
            // array after the loop.
            v = e;
        }
        entry.insert("Array", array);
        return entry;
    }

    // Members are destroyed in reverse order: the screen, then the stack, then the list area that
    // both were built on. Keep this order when adding to them.
    ListAreaHost listArea;
    std::unique_ptr<DetailPanelStack> stack;
    std::unique_ptr<TabTaskViewController> screen;
    int panelsMade = 0;
};

TEST_F(TaskListScreensTest, EmptyListsAndSeparators)
{
    show<TodayViewController>();
    EXPECT_TRUE(rowTexts().isEmpty());
    show<InboxViewController>();
    // Unlike Today, an empty Inbox still has its closing separator.
    EXPECT_EQ(rowTexts(), QStringList{"-"});
    EXPECT_EQ(screen->tableViewTasks()->visualRect(screen->dataSourceTasks()->index(0, 0)).height(), 10);
    task("due today", 0, at(11), at(11, 23, 59));
    show<TodayViewController>();
    EXPECT_EQ(rowTexts(), (QStringList{"due today", "-"}));
    EXPECT_EQ(screen->kind(), ShellController::Kind::TaskList);
    show<DoneViewController>();
    // The one task in the store is open, so there is nothing for this list.
    EXPECT_TRUE(rowTexts().isEmpty());
    EXPECT_EQ(screen->kind(), ShellController::Kind::DoneList);
    EXPECT_FALSE(screen->topView()->isVisible());
}

TEST_F(TaskListScreensTest, GroupedListsSeparateTheirGroupsAndCloseWithOneSeparator)
{
    // Every grouping of every groupable list shows its groups as the store
    // lays them out: one separator between two groups and one after the
    // last, none added by the screen; no group, no rows.
    auto *work = store()->create<EntityCategory>();
    work->setTitle("Work");
    work->setIndex(6);
    auto *alpha = store()->create<EntityProject>();
    alpha->setTitle("Alpha");
    // Two tasks with the same dates, one with a category, a project and a priority and one with
    // none of them. Whichever of these a list is grouped by, the pair falls into two groups.
    const auto pair = [&](const QString &list, const QDateTime &start, const QDateTime &due, bool someday) {
        EntityTask *grouped = task(list + " grouped", 0, start, due);
        grouped->setCategory(work);
        grouped->setProject(alpha);
        grouped->setPriority(TaskPriority::High);
        grouped->setDueSomeDay(someday);
        task(list + " plain", 0, start, due)->setDueSomeDay(someday);
    };
    struct Screen {
        const char *name;
        std::function<TabTaskViewController *()> show;
    };
    const Screen screens[] = {
        {"Today", [&] { return show<TodayViewController>(); }},
        {"Scheduled", [&] { return show<ScheduledViewController>(); }},
        {"Someday", [&] { return show<SomedayViewController>(); }},
        {"Not Done", [&] { return show<NotDoneViewController>(); }},
    };
    // Stores one choice for all four lists; a screen reads it when it is built, so this has to
    // come before show(). The keys differ from those of the filters: Today is "0" here but "1"
    // there.
    const auto groupAll = [](int index) {
        UserDefaults::standard().setValue(
            "TaskGrouped", QVariantMap{{"0", index}, {"1", index}, {"2", index}, {"3", index}});
    };

    for (int index : {0, 1, 2}) {
        groupAll(index);
        // Inside the loop this name hides the fixture's member. rowTexts() still reads the member,
        // which the call to show() has just replaced.
        for (const Screen &screen : screens) {
            SCOPED_TRACE(std::string(screen.name) + ", grouping " + std::to_string(index));
            ASSERT_EQ(screen.show()->groupedIndex(), index);
            // The category and the project exist already but have no tasks, so they must not
            // appear as empty groups.
            EXPECT_TRUE(rowTexts().isEmpty());
        }
    }

    // One pair for today, one for a later day and one without dates, so that each of the four
    // screens has at least one pair to list.
    pair("today", at(11), at(11, 23, 59), false);
    pair("scheduled", at(13), at(13, 23, 59), false);
    pair("someday", QDateTime(), QDateTime(), true);
    const QStringList headers[] = {{"[Work]", "[No Category]"}, {"[Alpha]", "[No Project]"}};
    for (int index : {0, 1, 2}) {
        groupAll(index);
        for (const Screen &screen : screens) {
            SCOPED_TRACE(std::string(screen.name) + ", grouping " + std::to_string(index));
            screen.show();
            const QStringList rows = rowTexts();
            // Six is the least that two groups can take: "[Work]", a task, "-", "[No Category]", a
            // task, "-".
            ASSERT_GE(rows.size(), 6);
            EXPECT_TRUE(rows.first().startsWith('[')) << "a header opens the list";
            EXPECT_EQ(rows.last(), "-") << "one separator closes the last group";
            int separators = 0, groups = 0;
            for (int i = 0; i < rows.size(); ++i) {
                if (rows[i].startsWith('[')) {
                    ++groups;
                    EXPECT_TRUE(i == 0 || rows[i - 1] == "-") << "a separator before each later header";
                    // Stops the test before the next line reads past the end of the rows.
                    ASSERT_LT(i + 1, rows.size());
                    EXPECT_FALSE(rows[i + 1].startsWith('[') || rows[i + 1] == "-") << "a header has tasks";
                } else if (rows[i] == "-") {
                    ++separators;
                }
            }
            EXPECT_EQ(groups, 2) << rows.join(", ").toStdString();
            EXPECT_EQ(separators, groups) << rows.join(", ").toStdString();
            // Titles are checked for the first two groupings only; for the third the shape of the
            // list is all that is compared.
            if (index < 2) {
                EXPECT_EQ(rows.first(), headers[index][0]);
                EXPECT_TRUE(rows.contains(headers[index][1]));
            }
        }
    }
}

TEST_F(TaskListScreensTest, TheDelegatedScreenShowsTheStoresDelegatedList)
{
    // The screen lays out its rows itself from the store's groups: they
    // must be the rows of the store's list, header, tasks and separators.
    show<UserDelegateViewController>();
    EXPECT_TRUE(rowTexts().isEmpty());
    const auto contact = [&](const QString &first) {
        auto *c = store()->create<EntityContacts>();
        c->setFirstName(first);
        return c;
    };
    // Created in the reverse of the order expected below, so the groups cannot come out right by
    // creation order alone.
    EntityContacts *bea = contact("Bea"), *al = contact("Al");
    contact("Cy"); // no task: no group
    // Starts a day later than b0 but is created before it; the expected rows have b0 first.
    task("b1", 0, at(12), at(12, 23, 59))->setDelegateToUser(bea);
    task("none", 0, at(11), at(11, 23, 59));
    task("a1", 0, at(13), at(13, 23, 59))->setDelegateToUser(al);
    task("b0", 0, at(11), at(11, 23, 59))->setDelegateToUser(bea);
    // Delegated to Al like a1, but finished, so it must not show up in his group.
    EntityTask *done = task("done", 0, at(11), at(11, 23, 59));
    done->setDelegateToUser(al);
    done->setStatus(TaskStatus::Done);
    show<UserDelegateViewController>();
    const QStringList rows = rowTexts();
    EXPECT_EQ(rows, texts(TaskTableRow::fromList(DBWorker::allTasksWithDelegates())));
    // The header of the undelegated tasks at row 7 is compared with itself: its place in the list
    // is checked, its wording is not.
    EXPECT_EQ(rows, (QStringList{"[Al]", "a1", "-", "[Bea]", "b0", "b1", "-", rows[7], "none", "-"}));
}

TEST_F(TaskListScreensTest, GroupingDisablesTheFilterAndUngroupingRestoresIt)
{
    auto *work = store()->create<EntityCategory>();
    work->setTitle("Work");
    work->setIndex(6);
    EntityTask *a = task("alpha", 0, at(11), at(11, 23, 59));
    a->setCategory(work);
    task("beta", 0, at(10), at(11, 23, 59));
    // A stored, enabled filter on the title "alpha".
    QVariantMap filters = UserDefaults::standard().dictionaryForKey("TaskFilters");
    // Replaces Today's entry only, so that the other lists keep the default entries that are
    // compared at the end.
    filters.insert("1", todayTitleFilter("alpha"));
    UserDefaults::standard().setValue("TaskFilters", filters);

    auto *today = show<TodayViewController>();
    // The defaults stored in SetUp leave this list ungrouped, which reads as -1. The filter is
    // applied only in that state.
    EXPECT_EQ(today->groupedIndex(), -1);
    EXPECT_EQ(rowTexts(), (QStringList{"alpha", "-"}));
    EXPECT_TRUE(today->cancelFilterView()->isVisibleTo(today));
    EXPECT_EQ(today->labelFilterDescription()->text(), "Filtered");

    // Row 0 is alpha now. Once grouped, the "[Work]" header stands above it, so the check further
    // down goes by task and not by row number.
    today->tableViewTasks()->selectRowAlone(0);
    today->chooseGrouping(0);
    EXPECT_EQ(today->groupedIndex(), 0);
    EXPECT_EQ(UserDefaults::standard().dictionaryForKey("TaskGrouped").value("0").toInt(), 0);
    EXPECT_FALSE(today->filterButtonEnabled());
    EXPECT_FALSE(today->cancelFilterView()->isVisibleTo(today));
    EXPECT_EQ(today->labelFilterDescription()->text(), "Filter inactive, grouping is activated");
    EXPECT_TRUE(rowTexts().contains("beta")) << "the filter is not applied while grouped";
    EXPECT_TRUE(rowTexts().contains("[Work]"));
    // The selection stays with its task across the regrouping.
    ASSERT_EQ(today->tableViewTasks()->selectedRows().size(), 1);
    EXPECT_EQ(today->dataSourceTasks()->taskAt(today->tableViewTasks()->selectedRows().first()), a);

    today->chooseGrouping(0); // the chosen item again clears it
    EXPECT_EQ(today->groupedIndex(), -1);
    // Ungrouped is stored as -1 and not by removing the key, because a missing choice reads as 0,
    // the grouping by category.
    EXPECT_EQ(UserDefaults::standard().dictionaryForKey("TaskGrouped").value("0").toInt(), -1);
    EXPECT_EQ(rowTexts(), (QStringList{"alpha", "-"}));
    EXPECT_TRUE(today->filterButtonEnabled());
    EXPECT_TRUE(today->cancelFilterView()->isVisibleTo(today));

    // Clearing the filter resets this list's entry only.
    today->filterCleared();
    const QVariantMap stored = UserDefaults::standard().dictionaryForKey("TaskFilters");
    EXPECT_EQ(stored.value("1"), StartWindowController::defaultTaskFilters().value("1"));
    EXPECT_EQ(stored.value("0"), StartWindowController::defaultTaskFilters().value("0"));
    EXPECT_EQ(rowTexts(), (QStringList{"alpha", "beta", "-"}));
    EXPECT_EQ(today->labelFilterDescription()->text(), "Filter");
}

// A filter that hides the task of an editing panel runs the panel's Done
// before it closes it: the typing is stored. A refused Done is told and
// keeps the panel editing with what was typed; a Done that lists the task
// again keeps its panel.
TEST_F(TaskListScreensTest, AFilterHidingAnEditingTaskPanelRunsItsDoneFirst)
{
    // The counting fake from SetUp has no editing state, so this test needs the real editor.
    PanelFactories::taskPanel = [](EntityTask *t) -> DetailPanel * {
        return new TaskDetailViewController(t);
    };
    // The filter applied below is "beta". "alpha typed" does not contain it, so the title is
    // stored and the panel closes; "beta alpha" does, so the task is listed again and its panel
    // stays. An empty title is refused: "alpha" remains stored and the panel stays in editing.
    const struct {
        const char *name;
        std::optional<QString> typed; // none: the panel in preview
        QString stored;
        bool panelStays;
        const char *told;
    } cases[] = {
        {"typing", QStringLiteral("alpha typed"), QStringLiteral("alpha typed"), false, nullptr},
        {"in preview", std::nullopt, QStringLiteral("alpha"), false, nullptr},
        {"typing the filter's word", QStringLiteral("beta alpha"), QStringLiteral("beta alpha"), true,
         nullptr},
        {"title emptied", QString(), QStringLiteral("alpha"), true, "The task needs a title"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        EntityTask *a = task("alpha", 0, at(11), at(11, 23, 59));
        EntityTask *b = task("beta", 0, at(11), at(11, 23, 59));
        auto *today = show<TodayViewController>();
        // Opened first, so a's panel lies on top and is the last in the stack. The filter matches
        // b, whose panel must therefore remain in every case.
        today->showDetailWithTask(b);
        today->showDetailWithTask(a);
        ASSERT_EQ(panels().size(), 2u);
        // A guarded pointer turns null when the panel is deleted, so it can still be asked after
        // the panel has closed.
        QPointer<TaskDetailViewController> panel = qobject_cast<TaskDetailViewController *>(panels().back());
        ASSERT_TRUE(panel);
        if (c.typed) {
            panel->clickButtonEdit();
            panel->textFieldTitle()->setPlainText(*c.typed);
        }
        // Alerts pile up over all the cases, so each case counts from where the last one ended.
        const qsizetype shown = alerts.shown().size();
        // An answer is queued only where an alert is expected. One that was not used up would show
        // in the check for pending answers after the loop.
        if (c.told)
            alerts.answer("OK");

        today->filterApplied(todayTitleFilter("beta"));
        // Objects released with deleteLater() go only when that event is delivered. Without this a
        // closed panel could still look alive to the pointer checked below.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_EQ(a->title(), c.stored);
        EXPECT_FALSE(store()->hasChanges());
        ASSERT_EQ(alerts.shown().size(), shown + (c.told ? 1 : 0));
        if (c.told)
            EXPECT_EQ(alerts.shown().back().title, QString::fromLatin1(c.told));
        EXPECT_EQ(bool(panel), c.panelStays);
        if (c.panelStays) {
            EXPECT_EQ(panels().size(), 2u);
            // A panel that stays is still editing only after a refusal; an accepted Done leaves it
            // in preview with the stored title.
            EXPECT_EQ(panel->editing(), c.told != nullptr);
            EXPECT_EQ(panel->textFieldTitle()->toPlainText(), c.told ? *c.typed : c.stored);
        } else {
            ASSERT_EQ(panels().size(), 1u);
            EXPECT_EQ(panels().front()->shownRecord(), b);
        }

        // Panels are closed before their tasks are deleted, and the filter is cleared so that the
        // next case starts with both tasks listed. The deletions are saved by the next case's
        // show().
        stack->removeAllDetail();
        today->filterCleared();
        store()->deleteRecord(a);
        store()->deleteRecord(b);
    }
    EXPECT_EQ(alerts.pending(), 0);
}

// Typing into the filter asks a refusing panel's Done at every keystroke:
// the refusal is told at the first and not again while the user types on;
// back in the panel (a click), the next keystroke tells it again.
TEST_F(TaskListScreensTest, AFilterTypedOverARefusingPanelTellsTheRefusalOncePerEdit)
{
    PanelFactories::taskPanel = [](EntityTask *t) -> DetailPanel * {
        return new TaskDetailViewController(t);
    };
    EntityTask *a = task("alpha", 0, at(11), at(11, 23, 59));
    task("beta", 0, at(11), at(11, 23, 59));
    auto *today = show<TodayViewController>();
    today->showDetailWithTask(a);
    QPointer<TaskDetailViewController> panel = qobject_cast<TaskDetailViewController *>(panels().back());
    ASSERT_TRUE(panel);
    panel->clickButtonEdit();
    // An empty title is what makes Done refuse for the rest of this test.
    panel->textFieldTitle()->clear();

    QTest::mouseClick(today->buttonFilter(), Qt::LeftButton);
    ASSERT_TRUE(today->buttonFilter()->isShowingPopover());
    QLineEdit *filterTitle = today->buttonFilter()->controller()->textFieldTitle;
    const qsizetype shown = alerts.shown().size();
    // One answer for three keystrokes: "b" brings up the alert, while "e" and "t" must not ask for
    // another.
    alerts.answer("OK");
    QTest::keyClicks(filterTitle, "bet");
    ASSERT_EQ(alerts.shown().size(), shown + 1);
    EXPECT_EQ(alerts.shown().back().title, "The task needs a title");
    EXPECT_EQ(filterTitle->text(), "bet");
    ASSERT_TRUE(panel);
    // The refused Done changes nothing on either side: the panel goes on editing and the task
    // keeps its stored title.
    EXPECT_TRUE(panel->editing());
    EXPECT_EQ(a->title(), "alpha");

    // Back in the panel: the refusal stands and is told at the next ask.
    QTest::mouseClick(panel->textFieldTitle()->viewport(), Qt::LeftButton);
    alerts.answer("OK");
    // The click ended the silence, so "a" raises the second alert; "x" follows without a click and
    // raises none.
    QTest::keyClicks(filterTitle, "a");
    EXPECT_EQ(alerts.shown().size(), shown + 2);
    QTest::keyClicks(filterTitle, "x");
    EXPECT_EQ(alerts.shown().size(), shown + 2);

    // An explicit Done tells it whatever was told before.
    alerts.answer("OK");
    // Returns false because the panel refuses. With this alert the count reaches three: one at the
    // first keystroke, one after the click and one here.
    EXPECT_FALSE(RecordPanel::finishEditingIn(&listArea));
    EXPECT_EQ(alerts.shown().size(), shown + 3);
    EXPECT_EQ(alerts.pending(), 0);
    today->buttonFilter()->closePopover();
}

TEST_F(TaskListScreensTest, MissingGroupingChoicesReadAsCategoryAndAreStored)
{
    // Removes the whole map, which is different from a stored -1: the list then opens grouped by
    // category.
    UserDefaults::standard().remove("TaskGrouped");
    auto *today = show<TodayViewController>();
    EXPECT_EQ(today->groupedIndex(), 0);
    today->chooseGrouping(2);
    // The map is created anew with this list's choice alone; the other lists stay without an
    // entry.
    EXPECT_EQ(UserDefaults::standard().dictionaryForKey("TaskGrouped"), (QVariantMap{{"0", 2}}));
}

TEST_F(TaskListScreensTest, PanelsAreReusedAndTheTableNarrows)
{
    EntityTask *a = task("a", 0, at(11), at(11, 23, 59));
    EntityTask *b = task("b", 0, at(11), at(11, 23, 59));
    auto *today = show<TodayViewController>();
    today->showDetailWithTask(a);
    ASSERT_EQ(panels().size(), 1u);
    // With a panel open the table may use this share of the screen's width, at most 364 pixels of
    // 900. Without panels the share is 1.0.
    EXPECT_DOUBLE_EQ(today->rightLayoutMultiplier(), 0.405);
    EXPECT_LE(today->tableViewTasks()->width(), int(0.405 * today->width()));
    today->showDetailWithTask(a); // on top: nothing
    // Three requests so far would mean three panels if each made its own. The count rises only for
    // a task that has none: 1 after both calls for a, 2 after b, and still 2 when a is brought
    // back.
    EXPECT_EQ(panelsMade, 1);
    today->showDetailWithTask(b);
    today->showDetailWithTask(a); // lower: shown again
    EXPECT_EQ(panelsMade, 2);
    ASSERT_EQ(panels().size(), 2u);
    EXPECT_EQ(panels().back()->shownRecord(), a);

    // Several rows selected: a double click asks for one task.
    today->tableViewTasks()->selectRows({0, 1});
    alerts.answer("OK");
    // The row passed in does not settle which task is meant: with two rows selected the screen
    // asks instead of opening a panel.
    today->tableViewDoubleAction(0);
    EXPECT_EQ(alerts.titles(), QStringList{"Select one task"});

    // Closing the last panel has to give the table its width back, not just empty the stack.
    stack->removeAllDetailFromTasks({a, b});
    EXPECT_DOUBLE_EQ(today->rightLayoutMultiplier(), 1.0);
    EXPECT_GT(today->tableViewTasks()->width(), int(0.9 * today->width()));
}

// With a panel open the list is inactive but keeps the clicks on its own
// width: a press on another row selects it and never reaches the window,
// which would start a move.
TEST_F(TaskListScreensTest, APressOnANarrowedListsRowSelectsItAndNeverMovesTheWindow)
{
    EntityTask *a = task("a", 0, at(11), at(11, 23, 59));
    task("b", 0, at(11), at(11, 23, 59));
    FramelessWindow window;
    window.resize(1000, 700);
    listArea.setParent(&window);
    // The list area is a member of the fixture, not a heap object, so the window must not delete
    // it as its child. The guard is declared after the window and therefore runs before the window
    // is destroyed, also when an assertion leaves the test early.
    const auto giveBack = qScopeGuard([this] { listArea.setParent(nullptr); });
    listArea.setGeometry(0, 0, 1000, 700);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    int moves = 0;
    QObject::connect(&window, &FramelessWindow::systemMoveStarted, [&] { ++moves; });

    auto *today = show<TodayViewController>();
    today->showDetailWithTask(a);
    ASSERT_EQ(panels().size(), 1u);
    // The condition under test: if the list were still active, the click below would prove nothing
    // about an inactive one.
    ASSERT_FALSE(today->isActive());
    TableViewExtended *table = today->tableViewTasks();
    // Starts from row 0, so that finding row 1 selected afterwards must come from the click.
    table->selectRowAlone(0);
    const QRect rowB = table->visualRect(table->model()->index(1, 0));
    ASSERT_TRUE(rowB.isValid());
    // The click is sent to the native window and not to the table, so it takes the route of a real
    // press, on which the window could claim it for a move. The point must therefore be in window
    // coordinates.
    const QPoint at = table->viewport()->mapTo(&window, rowB.center());
    ASSERT_GT(at.x(), 14);
    QTest::mouseClick(window.windowHandle(), Qt::LeftButton, {}, at);
    EXPECT_EQ(table->selectedRows(), QList<int>{1});
    EXPECT_EQ(moves, 0);
}

// However narrow the list (the smallest window with a panel open), the
// grouping control never lies over the filter button or its label.
TEST_F(TaskListScreensTest, TheGroupingControlNeverCoversTheFilter)
{
    task("a", 0, at(11), at(11, 23, 59));
    auto *today = show<TodayViewController>();
    for (int width : {900, 420, 260}) {
        today->resize(width, 560);
        // The new width reaches the child widgets through the event loop, so their rectangles are
        // read only after this.
        QApplication::processEvents();
        // The label and the button are mapped into the screen's coordinates, since position and
        // size relative to their own parents could not be compared with the grouping control's.
        const QRect label(today->labelFilterDescription()->mapTo(today, QPoint(0, 0)),
                          today->labelFilterDescription()->size());
        const QRect filter(today->buttonFilter()->mapTo(today, QPoint(0, 0)), today->buttonFilter()->size());
        const QRect segment = today->tasksGroupedView()->geometry();
        EXPECT_FALSE(segment.intersects(label)) << width;
        EXPECT_FALSE(segment.intersects(filter)) << width;
        // Rules out passing the checks above by simply hiding the label when space runs short.
        EXPECT_TRUE(today->labelFilterDescription()->isVisibleTo(today)) << width;
    }
}

TEST_F(TaskListScreensTest, DeleteSelectsTheRowBeforeTheLastAndCancelKeepsEverything)
{
    EntityTask *t[4];
    for (int i = 0; i < 4; ++i)
        t[i] = task(QString("t%1").arg(i), 0, {}, {});
    auto *inbox = show<InboxViewController>();
    ASSERT_EQ(rowTexts(), (QStringList{"t0", "t1", "t2", "t3", "-"}));
    // Opens the panel of the task to be deleted: it has to survive the cancelled attempt and go
    // with the confirmed one.
    inbox->showDetailWithTask(t[3]);

    // Queued before the key press, because the alert is raised and answered while the key is being
    // handled.
    alerts.answer("Cancel");
    inbox->tableViewTasks()->selectRows({3});
    QTest::keyClick(inbox->tableViewTasks(), Qt::Key_Delete);
    EXPECT_EQ(rowTexts().size(), 5);
    EXPECT_EQ(panels().size(), 1u) << "a cancelled deletion leaves the panel open";
    EXPECT_EQ(inbox->tableViewTasks()->selectedRows(), QList<int>{3});

    alerts.answer("Delete");
    // The other deletion key. The selection is still row 3, as the cancelled attempt left it.
    QTest::keyClick(inbox->tableViewTasks(), Qt::Key_Backspace);
    EXPECT_TRUE(t[3]->isDeleted());
    EXPECT_TRUE(panels().empty());
    ASSERT_EQ(rowTexts(), (QStringList{"t0", "t1", "t2", "-"}));
    // L = 3 >= N - 1 = 3: row N - 2 = 2 is selected.
    EXPECT_EQ(inbox->tableViewTasks()->selectedRows(), QList<int>{2});
}

TEST_F(TaskListScreensTest, NewTaskPresetsByList)
{
    std::vector<NewTaskPresets> made;
    // Records what the screen asks for and returns an empty widget, so the presets can be checked
    // without the real window.
    PanelFactories::newTaskWindow = [&](const NewTaskPresets &p) {
        made.push_back(p);
        return new QWidget;
    };
    auto *today = show<TodayViewController>();
    today->buttonAdd(today->buttonAddView(), 1);
    today->buttonAdd(today->buttonAddView(), 1); // visible: raised, not made again
    ASSERT_EQ(made.size(), 1u);
    EXPECT_EQ(made[0].typeTask, 1);
    EXPECT_EQ(made[0].start, at(11));
    // The day ends at its last second, 23:59:59, while the start is midnight of the same day.
    EXPECT_EQ(made[0].due, at(11, 23, 59).addSecs(59));
    // The factory made this window without a parent, so the test deletes it before moving on to
    // the next screen.
    delete today->windowNewTask();

    auto *scheduled = show<ScheduledViewController>();
    scheduled->buttonAdd(scheduled->buttonAddView(), 1);
    ASSERT_EQ(made.size(), 2u);
    // The same argument 1 goes to the button of each list, yet the type comes out as 1 for Today,
    // 2 for Scheduled and 0 for Inbox: it follows the list. Scheduled also starts on the 12th, the
    // day after today, and Inbox sets no dates.
    EXPECT_EQ(made[1].typeTask, 2);
    EXPECT_EQ(made[1].start, at(12));
    delete scheduled->windowNewTask();

    auto *inbox = show<InboxViewController>();
    inbox->buttonAdd(inbox->buttonAddView(), 1);
    ASSERT_EQ(made.size(), 3u);
    EXPECT_EQ(made[2].typeTask, 0);
    EXPECT_FALSE(made[2].start.isValid());
    EXPECT_FALSE(made[2].due.isValid());
    delete inbox->windowNewTask();
}

TEST_F(TaskListScreensTest, InboxDropsThroughTheModel)
{
    EntityTask *a[4];
    for (int i = 0; i < 4; ++i) {
        a[i] = task(QString("a%1").arg(i), 0);
        a[i]->setPosition(i + 1);
    }
    // The dragged tasks land together in their old order. Rows 1 and 3 dropped onto row 3 give a0,
    // a2, a1, a3; row 0 dropped onto row 3 puts a0 just before a3, at row 2. A row dropped onto
    // itself changes nothing. The selection follows the dragged tasks to their new rows.
    struct Case {
        QList<int> dragged;
        int onto;
        QStringList order;
        QList<int> selected;
    } cases[] = {
        {{1, 3}, 3, {"a0", "a2", "a1", "a3", "-"}, {2, 3}},
        {{0}, 3, {"a1", "a2", "a0", "a3", "-"}, {2}},
        {{1}, 1, {"a0", "a1", "a2", "a3", "-"}, {1}},
    };
    for (const Case &c : cases) {
        // Undoes the order left by the case before; show() then saves it, so the check for unsaved
        // changes concerns the drop alone.
        for (int i = 0; i < 4; ++i)
            a[i]->setPosition(i + 1);
        auto *inbox = show<InboxViewController>();
        TaskTableModel *model = inbox->dataSourceTasks();
        QModelIndexList indexes;
        for (int r : c.dragged)
            indexes << model->index(r, 0);
        // mimeData() hands a new object to its caller, who has to free it.
        std::unique_ptr<QMimeData> data(model->mimeData(indexes));
        ASSERT_TRUE(data);
        // Row and column of -1 with a valid parent is Qt's way of saying that the drop is on that
        // item and not between two.
        EXPECT_TRUE(model->dropMimeData(data.get(), Qt::MoveAction, -1, -1, model->index(c.onto, 0)));
        EXPECT_EQ(rowTexts(), c.order);
        EXPECT_EQ(inbox->tableViewTasks()->selectedRows(), c.selected);
        EXPECT_FALSE(store()->hasChanges()) << "the order is saved";
    }
    auto *inbox = show<InboxViewController>();
    TaskTableModel *model = inbox->dataSourceTasks();
    std::unique_ptr<QMimeData> data(model->mimeData({model->index(0, 0)}));
    const QStringList before = rowTexts();
    // Row 4 is the closing separator, which takes no drop. The next call aims between rows, with
    // no item under it, and is refused as well.
    EXPECT_FALSE(model->dropMimeData(data.get(), Qt::MoveAction, -1, -1, model->index(4, 0)));
    EXPECT_FALSE(model->dropMimeData(data.get(), Qt::MoveAction, 5, 0, QModelIndex()));
    EXPECT_EQ(rowTexts(), before);
}

TEST_F(TaskListScreensTest, FilteredInboxKeepsHiddenTasksPlaces)
{
    EntityTask *a[4];
    for (int i = 0; i < 4; ++i) {
        a[i] = task(QString("a%1").arg(i), 0);
        a[i]->setPosition(i + 1);
    }
    auto *inbox = show<InboxViewController>();
    // Shown: a0, a2, a3 (a1 hidden); drag a3 onto a0.
    inbox->dataSourceTasks()->setRows({{a[0], std::nullopt},
                                       {a[2], std::nullopt},
                                       {a[3], std::nullopt},
                                       {EntitySeperator(), std::nullopt}});
    // The numbers are rows of the shown list: row 2 is a3, although it is the fourth task in the
    // store.
    inbox->dropRows({2}, 0);
    // Asked without a filter, so the hidden a1 is in the result too.
    std::vector<EntityTask *> order = DBWorker::allInboxTasks();
    ASSERT_EQ(order.size(), 4u);
    // a3 moves in front of a0, and a1 stays right behind a0 where it was. Renumbering only the
    // three shown tasks could have pushed it elsewhere.
    EXPECT_EQ(order, (std::vector<EntityTask *>{a[3], a[0], a[1], a[2]}));
}

TEST_F(TaskListScreensTest, SampleStoreHidesCalendarsButKeepsItsPlace)
{
    auto *today = show<TodayViewController>();
    EXPECT_TRUE(today->buttonCalendars()->isVisibleTo(today->toolBarView()));
    EXPECT_TRUE(today->buttonCalendars()->isEnabled());
    const int x = today->buttonCalendars()->x();
    // The screen's rows point to tasks of the current store, so it has to be gone before the store
    // is switched.
    screen.reset();
    StoreStacks::switchTo(StoreStacks::Sample);
    ASSERT_TRUE(DBWorker::isSample());
    auto *sample = show<TodayViewController>();
    EXPECT_FALSE(sample->buttonCalendars()->isVisibleTo(sample->toolBarView()));
    EXPECT_FALSE(sample->buttonCalendars()->isEnabled());
    // Hiding the button must not let its neighbours move up: it reports the same position as in
    // the other store.
    EXPECT_EQ(sample->buttonCalendars()->x(), x);
}

TEST_F(TaskListScreensTest, CheckBoxReloadsAfterADelayAndObserversAreAddedOnce)
{
    EntityTask *t = task("tick", 0, at(11), at(11, 23, 59));
    auto *today = show<TodayViewController>();
    // The screen has been shown once, and that registered exactly one observer. Hiding and showing
    // it again must not leave a second, which would handle each notification twice.
    EXPECT_EQ(NotificationCenter::defaultCenter().observerCount("CoreDataAddNewTask"), 1);
    today->hide();
    today->show();
    EXPECT_EQ(NotificationCenter::defaultCenter().observerCount("CoreDataAddNewTask"), 1);
    const QRect r = today->tableViewTasks()->visualRect(today->dataSourceTasks()->index(0, 0));
    // Thirty pixels into the row is on the check box, so the click marks the task as done instead
    // of merely selecting the row.
    QTest::mouseClick(today->tableViewTasks()->viewport(), Qt::LeftButton, {},
                      QPoint(r.x() + 30, r.center().y()));
    EXPECT_EQ(t->status(), TaskStatus::Done);
    // Two rows are the task and its separator.
    EXPECT_EQ(rowTexts().size(), 2) << "still listed until the delayed reload";
    // The delay is scaled down in SetUp, so two seconds is only the upper limit; the wait ends as
    // soon as the rows are gone.
    EXPECT_TRUE(QTest::qWaitFor([&] { return rowTexts().isEmpty(); }, 2000));
    today->hide();
    // Hiding takes the observer away again, so a hidden screen no longer reacts to new tasks.
    EXPECT_EQ(NotificationCenter::defaultCenter().observerCount("CoreDataAddNewTask"), 0);
}
