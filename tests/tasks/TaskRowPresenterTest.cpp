/*
 * Checks how table rows become the values that painting needs, without drawing anything. rowLook
 * derives a row's card edges, bar and height from the row, its neighbours and the list style,
 * while cellLook derives a task's texts and check box from the record, the list and a given time.
 * Header titles and colours have their own functions. The tests are mainly tables of cases, with a
 * trace naming the failing one.
 */
#include "support/TaskValueArg.h"
#include "TaskTableFixture.h"

#include "model/QMDate.h"
#include "model/TaskManager.h"
#include "tasks/table/TaskRowDelegate.h"
#include "tasks/table/TaskRowPresenter.h"
#include "uikit/style/QMColor.h"

class TaskRowPresenterTest : public TaskTableFixture
{
protected:
    // A fixed time, passed in wherever "Today" or overdue is decided, so the results do not depend
    // on the day the tests run.
    QDateTime now() const { return at(2024, 5, 2, 10, 0); }
};

TEST_F(TaskRowPresenterTest, SingleTaskOfAnUngroupedListIsOneCardWithoutBar)
{
    // No header stands above the task and a separator follows, so the card both starts and ends
    // here and there is no group colour to show.
    const TaskTableRows rows{{todo("Only"), std::nullopt}, {EntitySeperator(), std::nullopt}};
    const TaskRowLook look = TaskRowPresenter::rowLook(rows, 0, TaskRowStyle::List);
    EXPECT_TRUE(look.first);
    EXPECT_TRUE(look.last);
    EXPECT_FALSE(look.bar);
    EXPECT_TRUE(look.checkColumn);
    EXPECT_EQ(look.height, 51);
    const TaskRowLook gap = TaskRowPresenter::rowLook(rows, 1, TaskRowStyle::List);
    EXPECT_EQ(gap.kind, TaskRowKind::Separator);
    EXPECT_EQ(gap.height, 10);
}

TEST_F(TaskRowPresenterTest, GroupColourComesDownFromTheHeaderAndEndsAtTheSeparator)
{
    EntityCategory *work = category("Work", 6, 1.0, 0.0, 0.0);
    const TaskTableRows rows{
        {work, std::nullopt},      {todo("a"), std::nullopt},         {todo("b"), std::nullopt},
        {todo("c"), std::nullopt}, {EntitySeperator(), std::nullopt}, {EntityNotValue(EntityNotValue::Kind::NoCategory), std::nullopt},
        {todo("d"), std::nullopt}};
    // Full red in the record's 0 to 1 components becomes 255, 0, 0.
    const QColor red = TaskRowPresenter::categoryColor(work);
    EXPECT_EQ(red, QColor(255, 0, 0));
    // Row 4, the separator, is left out. The bar starts a fifth down the header, fills the rows
    // between and stops a fifth short in the last row, so the pieces join into one line. In a 51
    // px row at y 100 the header's piece runs from 110.2 for 40.8 px. After the separator the
    // colour is colorNone, not red: a group without a category still has a bar, unlike a row with
    // no colour at all.
    struct Case {
        int row;
        bool first, last, header;
        std::optional<QColor> bar;
        double barTop, barHeight; // fractions of the row's height
    } cases[] = {
        {0, true, false, true, red, 0.2, 0.8},
        {1, false, false, false, red, 0.0, 1.0},
        {2, false, false, false, red, 0.0, 1.0},
        {3, false, true, false, red, 0.0, 0.8},
        {5, true, false, true, QMColor::colorNone(), 0.2, 0.8},
        {6, false, true, false, QMColor::colorNone(), 0.0, 0.8},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.row);
        const TaskRowLook look = TaskRowPresenter::rowLook(rows, c.row, TaskRowStyle::List);
        EXPECT_EQ(look.first, c.first);
        EXPECT_EQ(look.last, c.last);
        EXPECT_EQ(look.header, c.header);
        EXPECT_EQ(look.bar, c.bar);
        // The row is placed at y 100, so a bar measured from 0 instead of from the row's top would
        // fail.
        const QRectF bar = TaskRowDelegate::barRect(QRectF(0, 100, 400, 51), look);
        EXPECT_DOUBLE_EQ(bar.top(), 100 + c.barTop * 51);
        EXPECT_DOUBLE_EQ(bar.height(), c.barHeight * 51);
        EXPECT_DOUBLE_EQ(bar.width(), 5);
    }
    // The one-pass hand-down gives every row the walk's colour.
    const std::vector<int> headers = TaskRowPresenter::groupHeaders(rows);
    // Passing the header's index must give the same bar as letting rowLook find the header itself,
    // for separator and header rows as well.
    for (int i = 0; i < int(rows.size()); ++i)
        EXPECT_EQ(TaskRowPresenter::rowLook(rows, i, TaskRowStyle::List, headers[size_t(i)]).bar,
                  TaskRowPresenter::rowLook(rows, i, TaskRowStyle::List).bar)
            << i;
}

TEST_F(TaskRowPresenterTest, HeaderTitlesAndColours)
{
    auto *project = store()->create<EntityProject>();
    project->setTitle("Garden");
    // The project is given no colour of its own; the green expected below comes from its category.
    project->setCategory(category("Home", 7, 0.0, 1.0, 0.0));
    // Numbers 7 and -1 match no priority and must give an empty title with colorNone, while None
    // is a real group with its own title and colour. Dates and plain text have no colour value at
    // all. 2 May is the fixed day and reads "Today"; 30 April is two days earlier and is written
    // out.
    struct Case {
        TaskTableRow row;
        QString title;
        std::optional<QColor> colour;
    } cases[] = {
        {{TaskPriority::High, std::nullopt}, "High", TaskManager::priorityColor(TaskPriority::High)},
        {{TaskPriority::None, std::nullopt}, "No Priority", TaskManager::priorityColor(TaskPriority::None)},
        {{taskPriorityFromNumber(7), std::nullopt}, "", QMColor::colorNone()},
        {{taskPriorityFromNumber(-1), std::nullopt}, "", QMColor::colorNone()},
        {{project, std::nullopt}, "Garden", QColor(0, 255, 0)},
        {{at(2024, 5, 2), std::nullopt}, "Today", std::nullopt},
        {{at(2024, 4, 30), std::nullopt}, "30 April 2024", std::nullopt},
        {{EntityNotValue(EntityNotValue::Kind::NoCategory), std::nullopt}, "No Category", QMColor::colorNone()},
        {{EntityNotValue(EntityNotValue::Kind::NoProject), std::nullopt}, "No Project", QMColor::colorNone()},
        {{EntityNotValue(EntityNotValue::Kind::NoDelegate), std::nullopt}, "No Contact", QMColor::colorNone()},
        {TaskTableRow::textRow("No events"), "No events", std::nullopt},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.title.toStdString());
        EXPECT_EQ(TaskRowPresenter::headerTitle(c.row, now()), c.title);
        EXPECT_EQ(TaskRowPresenter::headerColor(c.row), c.colour);
    }
}

TEST_F(TaskRowPresenterTest, OverdueAndDateLabels)
{
    using P = TaskRowPresenter;
    struct Case {
        const char *name;
        int type;
        QDateTime start, due;
        bool someday;
        int list;
        bool overdue;
        QString date;
    } cases[] = {
        {"ToDo due today",
         0,
         {},
         at(2024, 5, 2),
         false,
         P::Today,
         false,
         QMDate::getLabelText(at(2024, 5, 2), false, false, false)},
        {"ToDo due yesterday",
         0,
         {},
         at(2024, 5, 1, 23, 59),
         false,
         P::NotDone,
         true,
         QMDate::getLabelText(at(2024, 5, 1, 23, 59), false, false, false)},
        {"Appointment due a minute ago", 1, at(2024, 5, 2, 9, 0), at(2024, 5, 2, 9, 59), false, P::Today,
         true, QMDate::getLabelText(at(2024, 5, 2, 9, 59), true, false, false)},
        {"Email/Call due in a minute",
         2,
         {},
         at(2024, 5, 2, 10, 1),
         false,
         P::Today,
         false,
         QMDate::getLabelText(at(2024, 5, 2, 10, 1), true, false, true)},
        {"Done list never overdue", 1, at(2024, 4, 1, 9, 0), at(2024, 4, 1, 10, 0), false, P::Done, false,
         QMDate::getLabelText(at(2024, 4, 1, 10, 0), true, false, false)},
        {"Someday wins over dates", 0, at(2024, 5, 3), at(2024, 5, 4), true, P::Someday, false,
         "Due Someday"},
        {"Scheduled Appointment: start with time", 1, at(2024, 5, 3, 9, 0), at(2024, 5, 3, 10, 0), false,
         P::Scheduled, false, QMDate::getLabelText(at(2024, 5, 3, 9, 0), true, true, false)},
        {"Scheduled ToDo: start without time", 0, at(2024, 5, 3), at(2024, 5, 4), false, P::Scheduled, false,
         QMDate::getLabelText(at(2024, 5, 3), false, true, false)},
        {"Scheduled Email/Call: due with time",
         2,
         {},
         at(2024, 5, 3, 15, 0),
         false,
         P::Scheduled,
         false,
         QMDate::getLabelText(at(2024, 5, 3, 15, 0), true, false, true)},
        {"Scheduled keeps the plain overdue rule", 0, at(2024, 4, 20), at(2024, 4, 30), false, P::Scheduled,
         true, QMDate::getLabelText(at(2024, 4, 20), false, true, false)},
        {"No dates", 0, {}, {}, false, P::Inbox, false, ""},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EntityTask *t = storedTask(c.name, c.type, c.start, c.due);
        // Set after the dates, so the Someday case has both and must ignore them.
        t->setDueSomeDay(c.someday);
        const TaskCellLook look = P::cellLook(t, c.list, now());
        EXPECT_EQ(look.overdue, c.overdue);
        EXPECT_EQ(look.date, c.date);
        EXPECT_EQ(look.title, QString::fromUtf8(c.name));
    }
}

TEST_F(TaskRowPresenterTest, ReadOnlyOnlyWhenTheFlagIsExplicitlyNo)
{
    // A missing flag counts as writable; only an explicit false takes the check box away. The
    // three tasks have the same priority and status, so the step from 1 to 3 comes from the flag
    // alone.
    struct Case {
        std::optional<bool> flag;
        bool checkBox;
        TaskPriorityArg priority;
    } cases[] = {{std::nullopt, true, 1}, {true, true, 1}, {false, false, 3}};
    for (const Case &c : cases) {
        EntityTask *t = todo("t");
        t->setPriority(TaskPriority::Medium);
        t->setStatus(TaskStatus::Done);
        t->setOptionalBoolean(EntityTask::Attr::allowsContentModifications, c.flag);
        const TaskCellLook look = TaskRowPresenter::cellLook(t, TaskRowPresenter::Today, now());
        EXPECT_EQ(look.checkBox, c.checkBox);
        EXPECT_EQ(look.priority, c.priority);
        // A finished task keeps its checked state even where no check box is offered.
        EXPECT_TRUE(look.checked);
    }
}

TEST_F(TaskRowPresenterTest, CategoriesAndEmbeddedStyles)
{
    // There is no separator at the end here, so the last card edge must come from the end of the
    // rows.
    const TaskTableRows rows{
        TaskTableRow::textRow("Work"), {todo("a"), std::nullopt}, {todo("b"), std::nullopt}};
    // In this style the text row acts as the header, but without a card background behind it.
    const TaskRowLook title = TaskRowPresenter::rowLook(rows, 0, TaskRowStyle::Categories);
    EXPECT_TRUE(title.header);
    EXPECT_FALSE(title.drawBackground);
    EXPECT_FALSE(TaskRowPresenter::rowLook(rows, 1, TaskRowStyle::Categories).last);
    EXPECT_TRUE(TaskRowPresenter::rowLook(rows, 2, TaskRowStyle::Categories).last);

    // A list with no tasks holds one placeholder row, which must close its own card although no
    // task or separator follows.
    const TaskTableRows empty{{EntityNotValue(EntityNotValue::Kind::NoTasks), std::nullopt}};
    const TaskRowLook none = TaskRowPresenter::rowLook(empty, 0, TaskRowStyle::Embedded);
    EXPECT_FALSE(none.checkColumn);
    EXPECT_FALSE(none.plain);
    EXPECT_EQ(none.indentLeft, 0);
    EXPECT_TRUE(none.last);
}
