#include "support/TaskValueArg.h"
#include "StoreFixture.h"

#include "platform/Clock.h"
#include "platform/NotificationCenter.h"
#include "platform/objectstore/AttributeColumns.h"
#include "platform/objectstore/ColumnScan.h"
#include "platform/objectstore/StoreUndoLog.h"
#include "platform/objectstore/WalCheckpointer.h"
#include "store/DBWorker.h"
#include "store/DayBounds.h"
#include "store/EntityCategory.h"
#include "store/EntityContacts.h"
#include "store/EntityProject.h"
#include "store/EntityTask.h"
#include "platform/objectstore/ObjectStoreTestAccess.h"

#include <QTest>
#include <QTimeZone>
#include <algorithm>
#include <functional>
#include <numeric>
#include <random>
#include <variant>

namespace task_lists_test
{

namespace
{
QDateTime at(int day, int h, int m = 0, int s = 0)
{
    return QDateTime(QDate(2026, 3, day), QTime(h, m, s)); // Europe/Berlin
}

// Titles of the tasks of a list, and headers/separators spelled out.
QStringList spell(const TaskList &list)
{
    QStringList out;
    for (const auto &item : list) {
        std::visit(
            [&](const auto &v) {
                using V = std::decay_t<decltype(v)>;
                if constexpr (std::is_same_v<V, EntitySeperator>)
                    out << QStringLiteral("--");
                else if constexpr (std::is_same_v<V, EntityTask *>)
                    out << v->title();
                else if constexpr (std::is_same_v<V, EntityCategory *> || std::is_same_v<V, EntityProject *>)
                    out << QLatin1Char('[') + v->title() + QLatin1Char(']');
                else if constexpr (std::is_same_v<V, EntityContacts *>)
                    out << QLatin1Char('[') + v->fullName() + QLatin1Char(']');
                else if constexpr (std::is_same_v<V, TaskPriority>)
                    out << QStringLiteral("[P%1]").arg(storedNumber(v));
                else if constexpr (std::is_same_v<V, QDateTime>)
                    out << QLatin1Char('[') + v.toString(QStringLiteral("MM-dd HH:mm:ss")) + QLatin1Char(']');
                else
                    out << QStringLiteral("[none %1]").arg(static_cast<int>(v.type()));
            },
            item);
    }
    return out;
}

QStringList titles(const std::vector<EntityTask *> &tasks)
{
    QStringList out;
    for (auto *t : tasks)
        out << t->title();
    return out;
}

// The rows of the lists whose order the title ranks decide where their own
// keys tie: the task, or the header's spelling.
std::vector<std::vector<std::variant<EntityTask *, QString>>> listRows()
{
    std::vector<std::vector<std::variant<EntityTask *, QString>>> out;
    for (const auto &tasks : {DBWorker::allTodayTasks(), DBWorker::allScheduledTasks(),
                              DBWorker::allSomedayTasks(), DBWorker::allNotDoneTasks(), DBWorker::allTasks()})
        out.emplace_back(tasks.begin(), tasks.end());
    for (const TaskList &list : {DBWorker::allNotDoneTasksGrouped(0), DBWorker::allTasksWithDelegates()}) {
        const QStringList spelled = spell(list);
        auto &rows = out.emplace_back();
        for (size_t i = 0; i < list.size(); ++i) {
            if (auto *const *t = std::get_if<EntityTask *>(&list[i]))
                rows.emplace_back(*t);
            else
                rows.emplace_back(spelled[qsizetype(i)]);
        }
    }
    return out;
}
} // namespace

// About fifteen tasks of every shape at a fixed "now": 10 March 2026 12:00.
class TaskListsTest : public StoreFixture
{
protected:
    void SetUp() override
    {
        StoreFixture::SetUp();
        tasks.clear();
        byTitle.clear();
        Clock::setFixed(at(10, 12));
        work = category("Work", 7);
        home = category("home", 8);
        alpha = project("Alpha");
        anna = contact("Anna");

        task("Inbox B", 0).position = 2;
        task("Inbox A", 0).position = 1;
        task("Email overdue", 2).due = at(9, 9);
        task("Call later today", 2).due = at(10, 18);
        task("Appt now", 1).start = at(10, 10);
        tasks.back().due = at(10, 11);
        task("Appt at end", 1).start = at(10, 23, 59, 59);
        tasks.back().due = at(11, 1);
        task("Appt a second later", 1).start = at(11, 0, 0, 0);
        tasks.back().due = at(11, 2);
        task("Todo today", 0).start = at(10, 8);
        tasks.back().due = at(10, 9);
        task("Todo started, undated due", 0).start = at(9, 8);
        task("Todo tomorrow", 0).start = at(11, 8);
        tasks.back().due = at(11, 9);
        task("Start later no due", 1).start = at(12, 8);
        task("Someday todo", 0).someday = true;
        tasks.back().start = at(10, 8);
        task("Someday appt", 1).someday = true;
        task("Done yesterday", 0).done = at(9, 20);
        task("Done today", 1).done = at(10, 7);
        task("Prio five", 2).due = at(9, 10);
        tasks.back().priority = 5;

        for (auto &s : tasks)
            make(s);
        ASSERT_TRUE(store()->save().ok());
    }
    void TearDown() override
    {
        Clock::reset();
        StoreFixture::TearDown();
    }

    struct Shape {
        QString title;
        TaskTypeArg type = 0;
        QDateTime start, due, done;
        bool someday = false;
        int position = 0;
        TaskPriorityArg priority = 3;
    };
    Shape &task(const char *title, TaskTypeArg type)
    {
        Shape s;
        s.title = QString::fromUtf8(title);
        s.type = type;
        tasks.push_back(s);
        return tasks.back();
    }
    void make(const Shape &s)
    {
        auto *t = store()->create<EntityTask>();
        t->setTitle(s.title);
        t->setType(s.type);
        t->setStartDate(s.start);
        t->setDueDate(s.due);
        t->setDueSomeDay(s.someday);
        t->setPosition(s.position);
        t->setPriority(s.priority);
        if (s.done.isValid()) {
            t->setStatus(TaskStatus::Done);
            t->setExpirationDate(s.done);
        }
        byTitle[s.title] = t;
    }
    EntityCategory *category(const char *title, int index)
    {
        auto *c = store()->create<EntityCategory>();
        c->setTitle(QString::fromUtf8(title));
        c->setIndex(index);
        return c;
    }
    EntityProject *project(const char *title)
    {
        auto *p = store()->create<EntityProject>();
        p->setTitle(QString::fromUtf8(title));
        return p;
    }
    EntityContacts *contact(const char *first)
    {
        auto *c = store()->create<EntityContacts>();
        c->setFirstName(QString::fromUtf8(first));
        return c;
    }
    EntityTask *t(const char *title) { return byTitle.value(QString::fromUtf8(title)); }

    std::vector<Shape> tasks;
    QHash<QString, EntityTask *> byTitle;
    EntityCategory *work = nullptr, *home = nullptr;
    EntityProject *alpha = nullptr;
    EntityContacts *anna = nullptr;
    EntityContacts *bob = nullptr;
};

TEST_F(TaskListsTest, EachListAtAFixedNow)
{
    EXPECT_EQ(titles(DBWorker::allInboxTasks()), (QStringList{"Inbox A", "Inbox B"}));
    // Due-dated first by effective due date (a ToDo counts as 23:59:59),
    // then the undated ones by title.
    EXPECT_EQ(titles(DBWorker::allTodayTasks()),
              (QStringList{"Email overdue", "Prio five", "Appt now", "Call later today", "Todo today",
                           "Appt at end", "Todo started, undated due"}));
    EXPECT_EQ(titles(DBWorker::allScheduledTasks()), (QStringList{"Appt a second later", "Todo tomorrow"}));
    EXPECT_EQ(titles(DBWorker::allSomedayTasks()), (QStringList{"Someday todo"}));
    const QStringList notDone = titles(DBWorker::allNotDoneTasks());
    EXPECT_EQ(notDone.size(), 14);
    EXPECT_FALSE(notDone.contains(QStringLiteral("Done today")));
    EXPECT_EQ(notDone.first(), QStringLiteral("Email overdue"));
    // Undated: Someday ones first, then the others.
    EXPECT_EQ(notDone.mid(notDone.indexOf(QStringLiteral("Someday appt")), 2),
              (QStringList{"Someday appt", "Someday todo"}));
    EXPECT_EQ(DBWorker::maxPositionTaskInbox(), 2);
    EXPECT_EQ(DBWorker::allDoneTasksNoGroup().size(), 2u);
    EXPECT_EQ(DBWorker::allTasks().size(), 16u);
}

// The lists read the tasks' numbers from columns held narrow while their
// values fit; widened (as a value too large for one would), every list
// gives the same rows in the same order.
TEST_F(TaskListsTest, ListsAreTheSameOnNarrowAndWideColumns)
{
    t("Todo today")->setCategory(work);
    t("Todo tomorrow")->setDelegateToUser(anna);
    t("Email overdue")->setPriority(TaskPriority::High);
    struct Case {
        const char *name;
        std::function<QStringList()> rows;
    };
    const std::vector<Case> cases = {
        {"inbox", [] { return titles(DBWorker::allInboxTasks()); }},
        {"today", [] { return titles(DBWorker::allTodayTasks()); }},
        {"scheduled", [] { return titles(DBWorker::allScheduledTasks()); }},
        {"someday", [] { return titles(DBWorker::allSomedayTasks()); }},
        {"not done", [] { return titles(DBWorker::allNotDoneTasks()); }},
        {"today by priority", [] { return spell(DBWorker::allTodayTasksGrouped(2)); }},
        {"not done by category", [] { return spell(DBWorker::allNotDoneTasksGrouped(0)); }},
        {"done", [] { return spell(DBWorker::allDoneTasks()); }},
        {"delegated", [] { return spell(DBWorker::allTasksWithDelegates()); }},
        {"without categories", [] { return titles(DBWorker::getTasksWithoutCategories()); }},
        {"counts",
         [] {
             const auto n = DBWorker::countTaskLists();
             return QStringList{
                 QString::number(n.inbox),        QString::number(n.today),
                 QString::number(n.scheduled),    QString::number(n.someday),
                 QString::number(n.notDone),      QString::number(n.done),
                 QString::number(n.todayOverdue), QString::number(DBWorker::maxPositionTaskInbox())};
         }},
    };
    auto &columns = const_cast<AttributeColumns &>(store()->columns(EntityTask::EntityIndex));
    ASSERT_NE(columns
                  .numeric[size_t(store()
                                      ->schema()
                                      .entity(EntityTask::EntityIndex)
                                      .attributes[size_t(EntityTask::Attr::status)]
                                      .column)]
                  .form(),
              NumberColumn::Form::Wide);
    std::vector<QStringList> narrow;
    for (const Case &c : cases)
        narrow.push_back(c.rows());
    for (NumberColumn &n : columns.numeric)
        n.widen();
    for (size_t i = 0; i < cases.size(); ++i)
        EXPECT_EQ(cases[i].rows(), narrow[i]) << cases[i].name;
    EXPECT_EQ(narrow[0], (QStringList{"Inbox A", "Inbox B"})) << "the lists are not empty";
}

TEST_F(TaskListsTest, GroupedByPriorityLeavesOutEmptyGroupsAndOtherCodes)
{
    t("Email overdue")->setPriority(TaskPriority::High);
    t("Appt now")->setPriority(TaskPriority::High);
    t("Todo today")->setPriority(TaskPriority::Low);
    EXPECT_EQ(spell(DBWorker::allTodayTasksGrouped(2)),
              (QStringList{"[P0]", "Email overdue", "Appt now", "--", "[P2]", "Todo today", "--", "[P3]",
                           "Call later today", "Appt at end", "Todo started, undated due", "--"}));
    EXPECT_TRUE(DBWorker::allTodayTasksGrouped(-1).empty());
    EXPECT_TRUE(DBWorker::allTodayTasksGrouped(3).empty());
}

TEST_F(TaskListsTest, GroupedByCategoryAndProject)
{
    t("Todo tomorrow")->setCategory(home);
    t("Appt a second later")->setCategory(work);
    EXPECT_EQ(spell(DBWorker::allScheduledTasksGrouped(0)),
              (QStringList{"[home]", "Todo tomorrow", "--", "[Work]", "Appt a second later", "--"}));
    t("Someday todo")->setProject(alpha);
    EXPECT_EQ(spell(DBWorker::allSomedayTasksGrouped(1)), (QStringList{"[Alpha]", "Someday todo", "--"}));
    t("Someday todo")->setProject(nullptr);
    EXPECT_EQ(spell(DBWorker::allSomedayTasksGrouped(1)), (QStringList{"[none 1]", "Someday todo", "--"}));
}

TEST_F(TaskListsTest, BadgeAndHelperLists)
{
    t("Todo today")->setCategory(work);
    t("Done today")->setCategory(home);
    t("Todo tomorrow")->setDelegateToUser(anna);
    t("Done yesterday")->setDelegateToUser(anna);
    EXPECT_EQ(titles(DBWorker::allTasksWithCategoryNoGroup()), QStringList{"Todo today"});
    EXPECT_EQ(titles(DBWorker::allTasksWithDelegatesNoGroup()), QStringList{"Todo tomorrow"});
    const QStringList without = titles(DBWorker::getTasksWithoutCategories());
    EXPECT_EQ(without.size(), 14);
    EXPECT_TRUE(without.contains(QStringLiteral("Done yesterday"))); // done ones too
    EXPECT_EQ(without.first(), QStringLiteral("Inbox B"));           // no start date first, then by start
    const QStringList all = titles(DBWorker::allTasks());
    EXPECT_EQ(all.first(), QStringLiteral("Appt a second later")); // plain title order
    EXPECT_EQ(all.last(), QStringLiteral("Todo tomorrow"));
    EXPECT_EQ(DBWorker::getSampleNotDoneTask().size(), 14u);
}

TEST_F(TaskListsTest, HiddenTasksLeaveEveryListButTheSampleDateShift)
{
    t("Todo today")->setTypeCalendarID(QStringLiteral("Private"));
    t("Inbox A")->setTypeCalendarID(QStringLiteral("Private"));
    EXPECT_FALSE(titles(DBWorker::allTodayTasks()).contains(QStringLiteral("Todo today")));
    EXPECT_EQ(titles(DBWorker::allInboxTasks()), QStringList{"Inbox B"});
    EXPECT_FALSE(spell(DBWorker::allNotDoneTasksGrouped(2)).contains(QStringLiteral("Todo today")));
    EXPECT_EQ(DBWorker::getSampleNotDoneTask().size(), 14u);
    StoreHooks::chosenCalendarIdentifiers = [] { return QStringList{"Private"}; };
    EXPECT_TRUE(titles(DBWorker::allTodayTasks()).contains(QStringLiteral("Todo today")));
}

// The sidebar's numbers are counted without the lists; each must be its
// list's size, whatever the tasks look like.
TEST_F(TaskListsTest, ListCountsAreTheSizesOfTheLists)
{
    struct Case {
        const char *name;
        std::function<void()> change;
    };
    const std::vector<Case> cases{
        {"asMade", [] {}},
        {"categoriesAndDelegatesOnOpenAndDoneTasks",
         [&] {
             for (const char *title : {"Todo today", "Done today", "Someday appt", "Inbox A"})
                 t(title)->setCategory(work);
             for (const char *title : {"Todo tomorrow", "Done yesterday", "Email overdue"})
                 t(title)->setDelegateToUser(anna);
         }},
        {"hiddenByTheCalendarChoice",
         [&] {
             for (const char *title :
                  {"Todo today", "Inbox A", "Done today", "Someday todo", "Appt a second later"})
                 t(title)->setTypeCalendarID(QStringLiteral("Private"));
         }},
        {"shownByTheCalendarChoice",
         [&] {
             t("Todo today")->setTypeCalendarID(QStringLiteral("Private"));
             StoreHooks::chosenCalendarIdentifiers = [] { return QStringList{"Private"}; };
         }},
        {"unsavedNewAndDeletedTasks",
         [&] {
             auto *fresh = store()->create<EntityTask>();
             fresh->setTitle(QStringLiteral("fresh"));
             fresh->setType(TaskType::EmailCall);
             fresh->setDueDate(at(10, 8));
             store()->deleteRecord(t("Inbox B"));
             store()->deleteRecord(t("Done today"));
         }},
        {"doneWithoutExpirationAndOtherTypes",
         [&] {
             t("Todo today")->setStatus(TaskStatus::Done);
             t("Appt now")->setType(taskTypeFromNumber(7));
             t("Someday appt")->setType(TaskType::EmailCall);
         }},
        {"aDayLater", [] { Clock::setFixed(at(11, 12)); }},
        {"lastSecondOfTheDay", [] { Clock::setFixed(at(10, 23, 59, 59)); }},
        {"justAfterMidnight", [] { Clock::setFixed(at(11, 0, 0, 1)); }},
    };
    for (const Case &c : cases) {
        c.change();
        const DBWorker::TaskListCounts n = DBWorker::countTaskLists();
        EXPECT_EQ(n.inbox, int(DBWorker::allInboxTasks().size())) << c.name;
        EXPECT_EQ(n.today, int(DBWorker::allTodayTasks().size())) << c.name;
        EXPECT_EQ(n.scheduled, int(DBWorker::allScheduledTasks().size())) << c.name;
        EXPECT_EQ(n.someday, int(DBWorker::allSomedayTasks().size())) << c.name;
        EXPECT_EQ(n.categories, int(DBWorker::allTasksWithCategoryNoGroup().size())) << c.name;
        EXPECT_EQ(n.delegated, int(DBWorker::allTasksWithDelegatesNoGroup().size())) << c.name;
        EXPECT_EQ(n.notDone, int(DBWorker::allNotDoneTasks().size())) << c.name;
        EXPECT_EQ(n.done, int(DBWorker::allDoneTasksNoGroup().size())) << c.name;
        // Overdue as the sidebar tells it: due before now; a ToDo only from
        // the calendar day after its due day.
        const QDateTime now = Clock::now();
        const auto today = DBWorker::allTodayTasks();
        EXPECT_EQ(n.todayOverdue,
                  std::count_if(today.begin(), today.end(),
                                [&](const EntityTask *t) {
                                    const QDateTime due = t->dueDate();
                                    return due.isValid() &&
                                           (t->type() == TaskType::ToDo ? now.date() > due.date() : due < now);
                                }))
            << c.name;
        // The next case starts from the fixture's tasks afresh.
        TearDown();
        SetUp();
    }
}

TEST_F(TaskListsTest, InboxPositionsCountEveryUndatedToDo)
{
    t("Done yesterday")->setPosition(40); // a done ToDo without a start date
    EXPECT_EQ(DBWorker::maxPositionTaskInbox(), 40);
}

TEST_F(TaskListsTest, DropInAFilteredInboxRenumbersTheTasksItHides)
{
    // Inbox: A(1), B(2), C(3), D(4); the filter shows A, C and D only.
    auto *c = store()->create<EntityTask>();
    c->setTitle(QStringLiteral("Inbox C"));
    c->setPosition(3);
    auto *d = store()->create<EntityTask>();
    d->setTitle(QStringLiteral("Inbox D"));
    d->setPosition(4);
    ASSERT_TRUE(store()->save().ok());
    const std::vector<EntityTask *> shown{t("Inbox A"), c, d};
    DBWorker::newPositionInboxTask({2}, 0, shown); // D before A
    EXPECT_EQ(titles(DBWorker::allInboxTasks()), (QStringList{"Inbox D", "Inbox A", "Inbox B", "Inbox C"}));
    EXPECT_EQ(t("Inbox B")->position(), 3);
}

TEST_F(TaskListsTest, OpenTasksOfACategory)
{
    for (const char *title : {"Todo today", "Email overdue", "Done today", "Someday appt"})
        t(title)->setCategory(work);
    EXPECT_EQ(titles(work->tasksSorts()), (QStringList{"Email overdue", "Todo today", "Someday appt"}));
    EXPECT_TRUE(home->tasksSorts().empty());
}

TEST_F(TaskListsTest, DoneSectionedByDay)
{
    EXPECT_EQ(spell(DBWorker::allDoneTasks()), (QStringList{"[03-09 00:00:00]", "Done yesterday", "--",
                                                            "[03-10 00:00:00]", "Done today", "--"}));
    for (auto *task : store()->all<EntityTask>().toVector())
        if (task->status() == TaskStatus::Done)
            store()->deleteRecord(task);
    EXPECT_TRUE(DBWorker::allDoneTasks().empty());
}

TEST_F(TaskListsTest, DelegatedListsEveryOpenTaskOnce)
{
    t("Todo tomorrow")->setDelegateToUser(anna);
    const QStringList list = spell(DBWorker::allTasksWithDelegates());
    EXPECT_EQ(list.mid(0, 3), (QStringList{"[Anna]", "Todo tomorrow", "--"}));
    EXPECT_EQ(list[3], QStringLiteral("[none 2]"));
    EXPECT_EQ(list.size(), 3 + 1 + 13 + 1); // the 13 other open tasks under "no contact"
}

TEST_F(TaskListsTest, DelegatedAndGroupedListsFollowEveryChangeOfTheirGroups)
{
    // The group orders are kept between queries: after each change the
    // lists must be those a fresh open of the saved store gives.
    struct Case {
        const char *name;
        std::function<void(const std::function<void()> &query)> change;
    };
    const Case cases[] = {
        {"a delegate renamed", [this](auto &) { anna->setFirstName(QStringLiteral("Zoe")); }},
        {"a task re-delegated", [this](auto &) { t("Email overdue")->setDelegateToUser(bob); }},
        {"a delegate taken away", [this](auto &) { t("Todo today")->setDelegateToUser(nullptr); }},
        {"a delegate deleted", [this](auto &) { store()->deleteRecord(anna); }},
        {"a task deleted", [this](auto &) { store()->deleteRecord(t("Email overdue")); }},
        {"a new contact given a task",
         [this](auto &) { t("Todo tomorrow")->setDelegateToUser(contact("Aaron")); }},
        {"the name order switched", [](auto &) { StoreHooks::contactsDisplayOrder = [] { return 1; }; }},
        {"a deleted delegate brought back by an undo",
         [this](auto &query) {
             StoreUndoLog *log = StoreUndoLog::of(store());
             ASSERT_NE(log, nullptr);
             log->closeGroup();
             anna->setFirstName(QStringLiteral("Anne"));
             log->closeGroup();
             store()->deleteRecord(bob);
             log->closeGroup();
             query(); // the order made again, without Bob
             ASSERT_TRUE(log->undo());
         }},
        {"a project renamed", [this](auto &) { alpha->setTitle(QStringLiteral("Zeta")); }},
        {"a task moved to another project", [this](auto &) { t("Appt now")->setProject(project("Beta")); }},
        {"a project deleted", [this](auto &) { store()->deleteRecord(alpha); }},
        {"a category renamed", [this](auto &) { work->setTitle(QStringLiteral("Zoo")); }},
        {"a task done", [this](auto &) { t("Appt now")->setStatus(TaskStatus::Done); }},
        {"a due date moved", [this](auto &) { t("Email overdue")->setDueDate(at(12, 9)); }},
        {"a task renamed", [this](auto &) { t("Todo today")->setTitle(QStringLiteral("A todo today")); }},
        {"the day turned", [](auto &) { Clock::setFixed(at(11, 12)); }},
    };
    const auto lists = [] {
        return QList<QStringList>{
            titles(DBWorker::allNotDoneTasks()),        titles(DBWorker::allTodayTasks()),
            spell(DBWorker::allTasksWithDelegates()),   spell(DBWorker::allNotDoneTasksGrouped(0)),
            spell(DBWorker::allNotDoneTasksGrouped(1)), spell(DBWorker::allTodayTasksGrouped(1))};
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Each case from the fixture's store with delegates and projects.
        TearDown();
        SetUp();
        bob = contact("Bob");
        bob->setLastName(QStringLiteral("Ash"));
        anna->setLastName(QStringLiteral("Berg"));
        t("Email overdue")->setDelegateToUser(anna);
        t("Todo today")->setDelegateToUser(bob);
        t("Appt now")->setDelegateToUser(bob);
        t("Todo today")->setProject(alpha);
        t("Appt now")->setProject(alpha);
        t("Call later today")->setProject(project("Gamma"));
        t("Todo today")->setCategory(work);
        t("Appt now")->setCategory(home);
        ASSERT_TRUE(store()->save().ok());
        lists();
        c.change(lists);
        ASSERT_TRUE(store()->save().ok());
        const QList<QStringList> kept = lists();
        restart();
        ASSERT_NE(store(), nullptr);
        EXPECT_EQ(kept, lists());
    }
}

TEST_F(TaskListsTest, DayBoundaryAcrossDaylightSaving)
{
    // 29 March 2026: clocks go forward; the day still ends at 23:59:59.
    Clock::setFixed(QDateTime(QDate(2026, 3, 29), QTime(12, 0)));
    auto *late = store()->create<EntityTask>();
    late->setTitle(QStringLiteral("late"));
    late->setType(TaskType::Appointment);
    late->setStartDate(QDateTime(QDate(2026, 3, 29), QTime(23, 59, 59)));
    late->setDueDate(QDateTime(QDate(2026, 3, 30), QTime(1, 0)));
    EXPECT_TRUE(titles(DBWorker::allTodayTasks()).contains(QStringLiteral("late")));
    late->setStartDate(QDateTime(QDate(2026, 3, 30), QTime(0, 0)));
    EXPECT_FALSE(titles(DBWorker::allTodayTasks()).contains(QStringLiteral("late")));
    EXPECT_TRUE(titles(DBWorker::allScheduledTasks()).contains(QStringLiteral("late")));
}

struct DragCase {
    std::vector<int> rows;
    int to;
    const char *result;
};

class InboxDragTest : public StoreFixture, public ::testing::WithParamInterface<DragCase>
{
};

TEST_P(InboxDragTest, MovesBeforeTheDropRowAndRenumbers)
{
    const DragCase c = GetParam();
    std::vector<EntityTask *> shown;
    for (int i = 0; i < 4; ++i) {
        auto *t = store()->create<EntityTask>();
        t->setTitle(QString(QChar('A' + i)));
        t->setPosition(10 * (i + 1));
        shown.push_back(t);
    }
    ASSERT_TRUE(store()->save().ok());
    int posted = 0;
    QObject owner;
    NotificationCenter::defaultCenter().observe(QStringLiteral("PositionInboxTask"), &owner,
                                                [&](const Notification &) { ++posted; });
    DBWorker::newPositionInboxTask(c.rows, c.to, shown);
    EXPECT_EQ(titles(DBWorker::allInboxTasks()).join(QString()), QString::fromLatin1(c.result));
    int expected = 1;
    for (auto *t : DBWorker::allInboxTasks())
        EXPECT_EQ(t->position(), expected++);
    EXPECT_EQ(posted, 1);
    EXPECT_FALSE(store()->hasChanges());
}

INSTANTIATE_TEST_SUITE_P(Table, InboxDragTest,
                         ::testing::Values(DragCase{{0, 2}, 3, "BACD"}, DragCase{{2, 3}, 0, "CDAB"},
                                           DragCase{{1}, 1, "ABCD"}, DragCase{{3}, 0, "DABC"},
                                           DragCase{{0}, 3, "BCAD"}));

TEST_F(StoreFixture, DueDateResortIsAPermutationInTheDocumentedOrderForAnyInput)
{
    Clock::setFixed(at(10, 12));
    std::mt19937 rng(1234);
    std::vector<EntityTask *> all;
    for (int i = 0; i < 300; ++i) {
        auto *t = store()->create<EntityTask>();
        t->setType(taskTypeFromNumber(int(rng() % 3)));
        t->setTitle(QString::number(i));
        if (rng() % 3)
            t->setDueDate(at(1 + int(rng() % 5), int(rng() % 24)));
        else
            t->setDueSomeDay(rng() % 2);
        all.push_back(t);
    }
    for (int round = 0; round < 20; ++round) {
        std::shuffle(all.begin(), all.end(), rng); // undated ones in the middle too
        const auto sorted = DBWorker::dueDateArrayComparator(all);
        ASSERT_TRUE(std::is_permutation(sorted.begin(), sorted.end(), all.begin(), all.end()));
        int phase = 0; // 0 dated, 1 Someday, 2 other undated
        std::optional<qint64> last;
        for (auto *t : sorted) {
            const auto key = DBWorker::effectiveDueDate(t);
            const int p = key ? 0 : (t->dueSomeDay() ? 1 : 2);
            ASSERT_GE(p, phase);
            phase = p;
            if (key) {
                if (last) {
                    ASSERT_LE(*last, *key);
                }
                last = key;
            }
        }
    }
    Clock::reset();
}

// Many ties: few dates (some before 1970), titles that share their first
// eight characters or are absent. The lists and the public sorts must agree
// with the documented orders whatever the input order.
TEST_F(StoreFixture, ListOrdersHoldOnTiesForAnyInput)
{
    Clock::setFixed(at(3, 12));
    std::mt19937 rng(99);
    const QString titles[] = {QString(),
                              QStringLiteral(""),
                              QStringLiteral("report call"),
                              QStringLiteral("report calls"),
                              QStringLiteral("report cab"),
                              QStringLiteral("b")};
    // Moments within the last second of a day lie after its end of day.
    const QDateTime dates[] = {at(1, 9),
                               at(1, 17),
                               at(3, 9),
                               at(5, 9),
                               QDateTime(QDate(1969, 12, 31), QTime(22, 0)),
                               at(1, 23).addMSecs(3599250),
                               at(1, 23).addMSecs(3599750),
                               at(2, 0)};
    for (int i = 0; i < 400; ++i) {
        auto *t = store()->create<EntityTask>();
        t->setType(taskTypeFromNumber(int(rng() % 3)));
        t->setTitle(titles[rng() % std::size(titles)]);
        if (rng() % 4) {
            t->setStartDate(dates[rng() % std::size(dates)]);
            t->setDueDate(dates[rng() % std::size(dates)]);
        } else {
            t->setDueSomeDay(rng() % 2);
        }
    }
    const auto titleCmp = [](const EntityTask *a, const EntityTask *b) {
        const QString &x = a->textRef(EntityTask::Attr::title), &y = b->textRef(EntityTask::Attr::title);
        if (x.isNull() || y.isNull())
            return int(y.isNull()) - int(x.isNull());
        return QString::compare(x, y);
    };
    // The documented due order: dated by effective due date, then due date
    // descending, then title; then undated Someday, then other undated, by
    // title; equal ones by primary key.
    const auto dueBefore = [&](const EntityTask *a, const EntityTask *b) {
        const auto ea = DBWorker::effectiveDueDate(a), eb = DBWorker::effectiveDueDate(b);
        const int ga = ea ? 0 : (a->dueSomeDay() ? 1 : 2), gb = eb ? 0 : (b->dueSomeDay() ? 1 : 2);
        if (ga != gb)
            return ga < gb;
        if (ea && *ea != *eb)
            return *ea < *eb;
        const auto da = a->dateMSecs(EntityTask::Attr::dueDate), db = b->dateMSecs(EntityTask::Attr::dueDate);
        if (da && *da != *db)
            return *da > *db;
        if (const int c = titleCmp(a, b))
            return c < 0;
        return a->primaryKey() < b->primaryKey();
    };
    const auto scheduledBefore = [&](const EntityTask *a, const EntityTask *b) {
        const auto sa = DBWorker::scheduledDate(a), sb = DBWorker::scheduledDate(b);
        if (bool(sa) != bool(sb))
            return bool(sa);
        if (sa && *sa != *sb)
            return *sa < *sb;
        if (const int c = titleCmp(a, b))
            return c < 0;
        return a->primaryKey() < b->primaryKey();
    };
    const auto notDone = DBWorker::allNotDoneTasks();
    const auto scheduled = DBWorker::allScheduledTasks();
    ASSERT_GT(notDone.size(), 200u);
    ASSERT_FALSE(scheduled.empty());
    EXPECT_TRUE(std::is_sorted(notDone.begin(), notDone.end(), dueBefore));
    EXPECT_TRUE(std::is_sorted(scheduled.begin(), scheduled.end(), scheduledBefore));
    for (int round = 0; round < 5; ++round) {
        auto shuffled = notDone;
        std::shuffle(shuffled.begin(), shuffled.end(), rng);
        EXPECT_EQ(DBWorker::sortToday(shuffled), notDone);
        shuffled = scheduled;
        std::shuffle(shuffled.begin(), shuffled.end(), rng);
        EXPECT_EQ(DBWorker::sortScheduled(shuffled), scheduled);
    }
    Clock::reset();
}

// Titles that part late, or where one ends: long shared starts (past eight,
// sixteen and more units), a title that is the start of another, a NUL
// inside, absent and empty ones. Every list and sort keeps the plain title
// order (shorter first where one starts the other), equal ones by key.
TEST_F(StoreFixture, TitleOrderHoldsForLongSharedStartsAndPrefixes)
{
    Clock::setFixed(at(3, 12));
    std::mt19937 rng(7);
    const QString shared = QStringLiteral("quarterly budget review with the team");
    const QString titles[] = {QString(),
                              QStringLiteral(""),
                              shared,
                              shared + QStringLiteral(" A"),
                              shared + QStringLiteral(" B"),
                              shared.left(16),
                              shared.left(17),
                              shared.left(8),
                              shared.left(7) + QChar(0),
                              shared.left(7),
                              shared.left(7) + QChar(0) + QStringLiteral("x"),
                              shared.left(24) + QChar(0xe9),
                              shared.left(24) + QStringLiteral("e")};
    for (int i = 0; i < 300; ++i) {
        auto *t = store()->create<EntityTask>();
        t->setType(TaskType::ToDo);
        t->setTitle(titles[rng() % std::size(titles)]);
        if (rng() % 2)
            t->setDueDate(at(1, 9)); // one instant: the titles decide
        else
            t->setDueSomeDay(true);
    }
    const auto before = [](const EntityTask *a, const EntityTask *b) {
        const QString &x = a->textRef(EntityTask::Attr::title), &y = b->textRef(EntityTask::Attr::title);
        if (x.isNull() != y.isNull())
            return x.isNull();
        if (const int c = QString::compare(x, y))
            return c < 0;
        return a->primaryKey() < b->primaryKey();
    };
    const auto someday = DBWorker::allSomedayTasks();
    ASSERT_GT(someday.size(), 100u);
    EXPECT_TRUE(std::is_sorted(someday.begin(), someday.end(), before));
    const auto notDone = DBWorker::allNotDoneTasks();
    // The dated ones first (one instant), then the Someday ones: each by title.
    const auto dated = std::partition_point(notDone.begin(), notDone.end(),
                                            [](const EntityTask *t) { return !t->dueSomeDay(); });
    EXPECT_TRUE(std::is_sorted(notDone.begin(), dated, before));
    EXPECT_TRUE(std::is_sorted(dated, notDone.end(), before));
    auto shuffled = notDone;
    std::shuffle(shuffled.begin(), shuffled.end(), rng);
    EXPECT_EQ(DBWorker::sortToday(shuffled), notDone);
    // Ranks begun anew as at an open: the same order, ranked or not yet.
    store()->all<EntityTask>().toVector()[5]->setDetails(QStringLiteral("changed"));
    DBWorker::prepareListQueries(store());
    EXPECT_EQ(DBWorker::allNotDoneTasks(), notDone);
    EXPECT_EQ(DBWorker::allNotDoneTasks(), notDone);
    Clock::reset();
}

// The lists sort titles a few units at a time (their own rows, or every
// title of the store once after an open, first by their first unit): the
// order is that of a plain sort on the whole texts for titles that differ in
// case, accents, digits, only past sixteen units, only in their length,
// beyond the basic plane (where UTF-16 units and code points disagree), in
// their first unit alone (the least and the greatest), and equal ones (by
// key).
TEST_F(StoreFixture, TitleOrderEqualsAPlainSortForTrickyTitles)
{
    Clock::setFixed(at(3, 12));
    const QString longStart = QStringLiteral("follow up with the client on");
    const QString titles[] = {QString(),
                              QStringLiteral(""),
                              QStringLiteral("apple"),
                              QStringLiteral("Apple"),
                              QStringLiteral("APPLE"),
                              QStringLiteral("apples"),
                              QStringLiteral("résumé"),
                              QStringLiteral("resume"),
                              QStringLiteral("Résumé"),
                              QStringLiteral("re\u0301sume\u0301"), // decomposed
                              QStringLiteral("item 1"),
                              QStringLiteral("item 10"),
                              QStringLiteral("item 2"),
                              QStringLiteral("item 02"),
                              QStringLiteral("42"),
                              QStringLiteral(" 42"),
                              longStart,
                              longStart + QStringLiteral(" Monday"),
                              longStart + QStringLiteral(" monday"),
                              longStart.left(16),
                              longStart.left(16) + QChar(0),
                              longStart.left(17),
                              longStart.left(24) + QChar(0xe9),
                              QStringLiteral("\U0001F600 smile"), // a surrogate pair
                              QStringLiteral("\uE000 private"),
                              QStringLiteral("\uFFFD replaced"),
                              QStringLiteral("\uFFFF"),
                              QStringLiteral("\uFFFFz"),
                              QStringLiteral("a"),
                              QString(QChar(0)),
                              QString(QChar(0)) + QStringLiteral("a")};
    std::mt19937 rng(3);
    for (int i = 0; i < 600; ++i) {
        auto *t = store()->create<EntityTask>();
        t->setType(TaskType::ToDo);
        t->setTitle(titles[rng() % std::size(titles)]);
        if (i % 3 == 0)
            t->setDueSomeDay(true);
        else if (i % 3 == 1)
            t->setDueDate(at(1, 9)); // one instant: the titles decide
    }
    const auto plain = [](const EntityTask *a, const EntityTask *b) {
        const QString &x = a->textRef(EntityTask::Attr::title), &y = b->textRef(EntityTask::Attr::title);
        if (x.isNull() || y.isNull())
            return x.isNull() && !y.isNull();
        return QString::compare(x, y) < 0;
    };
    const auto sortedWhere = [&](const std::function<bool(const EntityTask *)> &keep) {
        std::vector<EntityTask *> out;
        for (EntityTask *t : store()->all<EntityTask>()) // in key order
            if (keep(t))
                out.push_back(t);
        std::stable_sort(out.begin(), out.end(), plain);
        return out;
    };
    const auto check = [&](const char *step) {
        SCOPED_TRACE(step);
        EXPECT_EQ(DBWorker::allTasks(), sortedWhere([](const EntityTask *) { return true; }));
        EXPECT_EQ(DBWorker::allSomedayTasks(),
                  sortedWhere([](const EntityTask *t) { return t->dueSomeDay(); }));
        // Not Done: the one instant first, then Someday, then the undated.
        std::vector<EntityTask *> notDone =
            sortedWhere([](const EntityTask *t) { return !t->isNull(EntityTask::Attr::dueDate); });
        for (const auto &part : {sortedWhere([](const EntityTask *t) { return t->dueSomeDay(); }),
                                 sortedWhere([](const EntityTask *t) {
                                     return !t->dueSomeDay() && t->isNull(EntityTask::Attr::dueDate);
                                 })})
            notDone.insert(notDone.end(), part.begin(), part.end());
        EXPECT_EQ(DBWorker::allNotDoneTasks(), notDone);
        EXPECT_EQ(DBWorker::sortToday(store()->all<EntityTask>().toVector()), notDone);
    };
    // Each list's own sort first (as before the ranks are ready), then with
    // the ranks made.
    DBWorker::holdListTitleRanks(true);
    check("own rows");
    DBWorker::holdListTitleRanks(false);
    ASSERT_TRUE(store()->save().ok());
    restart();
    DBWorker::prepareListQueries(store());
    check("ranked after an open");
    store()->all<EntityTask>().toVector()[7]->setDetails(QStringLiteral("changed"));
    check("ranked, asked again");
    Clock::reset();
}

TEST_F(StoreFixture, SortContactaPutsEmptyNamesFirstAndComparesPlainly)
{
    std::vector<EntityContacts *> contacts;
    for (const char *name : {"adams", "Zed", "", "Adams"}) {
        auto *c = store()->create<EntityContacts>();
        c->setFirstName(QString::fromUtf8(name));
        contacts.push_back(c);
    }
    QStringList names;
    for (auto *c : DBWorker::sortContacta(contacts))
        names << c->fullName();
    EXPECT_EQ(names, (QStringList{"", "Adams", "Zed", "adams"}));
}

struct HideCase {
    const char *name;
    bool sample;
    QStringList chosen;
    const char *calendar; // nullptr: none
    bool shown;
};

class HideTest : public StoreFixture, public ::testing::WithParamInterface<HideCase>
{
};

TEST_P(HideTest, HiddenByCalendarChoice)
{
    const HideCase c = GetParam();
    StoreStacks::switchTo(c.sample ? StoreStacks::Sample : StoreStacks::User);
    int asked = 0;
    StoreHooks::chosenCalendarIdentifiers = [&] {
        ++asked;
        return c.chosen;
    };
    auto *task = store()->create<EntityTask>();
    if (c.calendar)
        task->setTypeCalendarID(QString::fromUtf8(c.calendar));
    store()->create<EntityTask>();
    EXPECT_EQ(DBWorker::hideNotAccessTasksFromArray({task}).size(), c.shown ? 1u : 0u);
    EXPECT_LE(asked, 1);
}

INSTANTIATE_TEST_SUITE_P(
    Table, HideTest,
    ::testing::Values(HideCase{"sampleStore", true, {}, "Work", true},
                      HideCase{"noCalendar", false, {}, nullptr, true},
                      HideCase{"emptyCalendarText", false, {}, "", true},
                      HideCase{"noAccess", false, {}, "Work", false},
                      HideCase{"chosen", false, {"Work"}, "Work", true},
                      HideCase{"readOnlyChosen", false, {"Holidays[<±>]cal-7"}, "Holidays[<±>]cal-7", true},
                      HideCase{"readOnlyOther", false, {"Holidays[<±>]cal-7"}, "Holidays[<±>]cal-8", false}),
    [](const auto &info) { return std::string(info.param.name); });

TEST(DayBoundsTest, DayBoundsAreTheLocalDatesFirstAndLastSecondAcrossDaylightSaving)
{
    for (const QDate &day :
         {QDate(2026, 3, 29), QDate(2026, 10, 25), QDate(2026, 3, 28), QDate(1999, 12, 31)}) {
        for (const QTime &time : {QTime(0, 0), QTime(1, 30), QTime(2, 30), QTime(3, 0), QTime(23, 59, 59)}) {
            const QDateTime moment(day, time);
            if (!moment.isValid())
                continue;
            const QDateTime end =
                QDateTime::fromMSecsSinceEpoch(DayBounds::endOfDayMSecs(moment.toMSecsSinceEpoch()));
            EXPECT_EQ(end, QDateTime(day, QTime(23, 59, 59))) << qPrintable(moment.toString(Qt::ISODate));
            EXPECT_EQ(DayBounds::startOfDay(moment), QDateTime(day, QTime(0, 0)));
            EXPECT_EQ(DayBounds::startOfDayMSecs(moment.toMSecsSinceEpoch()),
                      QDateTime(day, QTime(0, 0)).toMSecsSinceEpoch());
        }
    }
}

// The sort's cache answers each instant exactly as the direct computation:
// around local midnight, on daylight-saving days, before 1970 and where many
// days share a slot of the cache.
TEST(DayBoundsTest, EndOfDayCacheAgreesWithTheDirectComputation)
{
    std::vector<qint64> moments;
    for (const QDate &day : {QDate(2026, 3, 29), QDate(2026, 10, 25), QDate(2026, 3, 28), QDate(1969, 12, 31),
                             QDate(1999, 12, 31), QDate(2037, 6, 30)}) {
        const qint64 start = QDateTime(day, QTime(0, 0)).toMSecsSinceEpoch() - 2 * 3600 * 1000;
        for (qint64 ms = start; ms < start + 28 * 3600 * 1000; ms += 60 * 1000)
            moments.insert(moments.end(), {ms - 1, ms, ms + 999});
    }
    std::mt19937_64 random(7);
    std::uniform_int_distribution<qint64> anyMoment(-40LL * 365 * 86400 * 1000, 70LL * 365 * 86400 * 1000);
    for (int i = 0; i < 20000; ++i)
        moments.push_back(anyMoment(random));
    std::shuffle(moments.begin(), moments.end(), random);

    DayBounds::EndOfDayCache cache;
    for (int pass = 0; pass < 2; ++pass)
        for (const qint64 ms : moments)
            ASSERT_EQ(cache.endOfDayMSecs(ms), DayBounds::endOfDayMSecs(ms)) << ms;
}

namespace
{
// Where a drop puts the dragged tasks, told independently of the store's
// steps: in their order, before the first task at or after the drop row
// that is not dragged itself (at the end when there is none).
QStringList dropped(const QStringList &order, const std::vector<int> &rows, int to)
{
    QStringList block, rest;
    qsizetype at = -1;
    for (int i = 0; i < order.size(); ++i) {
        if (std::find(rows.begin(), rows.end(), i) != rows.end()) {
            block << order[i];
            continue;
        }
        if (i >= to && at < 0)
            at = rest.size();
        rest << order[i];
    }
    if (at < 0)
        at = rest.size();
    for (qsizetype k = 0; k < block.size(); ++k)
        rest.insert(at + k, block[k]);
    return rest;
}
} // namespace

TEST_F(StoreFixture, ManyDropsInALargeInboxKeepOrderAndPositionsThroughRestarts)
{
    // Rows of a page each: the save that makes them, and the one that edits
    // them all at the start of each pass, are large enough to be copied into
    // the store file while the drops are saved.
    const int n = 1100;
    QStringList order;
    for (int i = 0; i < n; ++i) {
        auto *t = store()->create<EntityTask>();
        t->setTitle(QStringLiteral("t%1").arg(i));
        t->setDetails(QString(3000, QLatin1Char('x')));
        t->setPosition(i + 1);
        order << t->title();
    }
    ASSERT_TRUE(store()->save().ok());
    struct Drop {
        std::vector<int> rows;
        int to;
    };
    const std::vector<Drop> drops{
        {{0}, n - 1},           // the first before the last
        {{n - 1}, 0},           // the last to the top
        {{n - 2, n - 1}, 0},    // the two last to the top
        {{0, 1, 2}, n - 1},     // a block down to the end
        {{3, 700, n - 1}, 350}, // scattered rows into the middle
        {{500}, 500},           // onto itself: nothing moves
        {{n - 1}, n - 1},       // the last onto itself
        {{10, 11}, 12},         // one row down
    };
    for (int pass = 0; pass < 2; ++pass) {
        if (pass > 0) {
            for (EntityTask *t : DBWorker::allInboxTasks())
                t->setDetails(QString(3000, QLatin1Char('y')));
            ASSERT_TRUE(store()->save().ok());
        }
        for (size_t k = 0; k < drops.size(); ++k) {
            SCOPED_TRACE(testing::Message() << "pass " << pass << " drop " << k);
            DBWorker::newPositionInboxTask(drops[k].rows, drops[k].to, DBWorker::allInboxTasks());
            order = dropped(order, drops[k].rows, drops[k].to);
            const auto inbox = DBWorker::allInboxTasks();
            ASSERT_EQ(titles(inbox), order);
            for (size_t i = 0; i < inbox.size(); ++i)
                ASSERT_EQ(inbox[i]->position(), int(i) + 1);
            EXPECT_FALSE(store()->hasChanges());
        }
        ObjectStoreTestAccess::checkpointer(*store())->waitUntilIdle();
        EXPECT_GE(ObjectStoreTestAccess::checkpointer(*store())->completedCopies(), 1);
        restart();
        const auto inbox = DBWorker::allInboxTasks();
        ASSERT_EQ(titles(inbox), order);
        for (size_t i = 0; i < inbox.size(); ++i)
            ASSERT_EQ(inbox[i]->position(), int(i) + 1);
    }
}

TEST_F(StoreFixture, DelegatedGroupsFollowTheContactOrderOnEveryTie)
{
    // Names that tie on the full name, on the first name too, empty and
    // absent ones; the contacts are made out of order.
    struct Name {
        const char *first, *last;
    };
    const Name names[] = {{"Berg", nullptr},     {"", "Berg"},     {"Anna", "Berg"}, {nullptr, "Berg"},
                          {nullptr, nullptr},    {"Anna", "Berg"}, {"", ""},         {"Berg", "Anna"},
                          {"Anna", nullptr},     {"Cleo", "Ash"},  {"Ash", "Cleo"},  {"anna", "berg"},
                          {nullptr, "Anna Berg"}};
    std::vector<EntityContacts *> made;
    for (const Name &n : names) {
        auto *contact = store()->create<EntityContacts>();
        if (n.first)
            contact->setFirstName(QString::fromUtf8(n.first));
        if (n.last)
            contact->setLastName(QString::fromUtf8(n.last));
        made.push_back(contact);
    }
    auto *idle = store()->create<EntityContacts>(); // has only a done task: no group
    idle->setFirstName(QStringLiteral("Aaron"));
    for (EntityContacts *contact : made) {
        auto *task = store()->create<EntityTask>();
        task->setTitle(QStringLiteral("open"));
        task->setDelegateToUser(contact);
    }
    auto *done = store()->create<EntityTask>();
    done->setStatus(TaskStatus::Done);
    done->setDelegateToUser(idle);
    for (int order : {0, 1}) {
        SCOPED_TRACE(order);
        StoreHooks::contactsDisplayOrder = [order] { return order; };
        std::vector<EntityContacts *> headers;
        for (const auto &item : DBWorker::allTasksWithDelegates())
            if (const auto *contact = std::get_if<EntityContacts *>(&item))
                headers.push_back(*contact);
        auto expected = DBWorker::sortContacta(DBWorker::selectContactsWithPredicates({}));
        std::erase(expected, idle);
        EXPECT_EQ(headers, expected);
    }
}

TEST_F(StoreFixture, TitleOrdersFollowEveryChangeOfTitles)
{
    // The lists keep the title order between queries: every kind of title
    // change, then each list checked against the order told directly.
    Clock::setFixed(at(3, 12));
    std::mt19937 rng(7);
    const QString pool[] = {QString(),
                            QStringLiteral(""),
                            QStringLiteral("report call"),
                            QStringLiteral("report calls"),
                            QStringLiteral("report cab"),
                            QStringLiteral("b"),
                            QStringLiteral("Berlin"),
                            QStringLiteral("résumé")};
    const auto make = [&](const QString &title) {
        auto *t = store()->create<EntityTask>();
        t->setTitle(title);
        if (rng() % 2) { // dated, often on the same instant: titles break the ties
            t->setStartDate(at(2, 9));
            t->setDueDate(at(int(2 + rng() % 2), 9));
        }
        return t;
    };
    for (int i = 0; i < 400; ++i)
        make(pool[rng() % std::size(pool)]);
    const auto titleBefore = [](const EntityTask *a, const EntityTask *b) {
        const QString &x = a->textRef(EntityTask::Attr::title), &y = b->textRef(EntityTask::Attr::title);
        if (x.isNull() || y.isNull())
            return x.isNull() && !y.isNull();
        return QString::compare(x, y) < 0;
    };
    const auto check = [&](const char *step) {
        SCOPED_TRACE(step);
        auto all = store()->all<EntityTask>().toVector();
        std::stable_sort(all.begin(), all.end(), titleBefore);
        ASSERT_EQ(DBWorker::allTasks(), all);
        std::vector<EntityTask *> open;
        for (auto *t : store()->all<EntityTask>())
            if (t->status() != TaskStatus::Done)
                open.push_back(t);
        ASSERT_EQ(DBWorker::allNotDoneTasks(), DBWorker::sortToday(open)); // the due order on records
    };
    const auto some = [&](int count) {
        auto all = store()->all<EntityTask>().toVector();
        std::shuffle(all.begin(), all.end(), rng);
        all.resize(size_t(count));
        return all;
    };
    check("first");
    for (auto *t : some(10))
        t->setTitle(pool[rng() % std::size(pool)]);
    check("renamed to titles there are");
    const QString between[] = {QStringLiteral("report ca"), QStringLiteral("report calm"),
                               QStringLiteral("a"), QStringLiteral("zz"), QStringLiteral("Berlin ")};
    for (auto *t : some(5))
        t->setTitle(between[rng() % std::size(between)]);
    check("renamed to new titles between them");
    for (auto *t : some(6))
        t->setTitle(rng() % 2 ? QString() : QStringLiteral(""));
    check("titles taken away or emptied");
    for (const QString &title : between)
        make(title);
    make(QString());
    check("new tasks");
    for (auto *t : some(5))
        store()->deleteRecord(t);
    check("deleted tasks");
    auto *a = make(QStringLiteral("m"));
    for (int k = 0; k < 40; ++k) // each new title just after "m": no room left between them at last
        make(QStringLiteral("m") + QChar(char16_t(60000 - k)));
    check("titles crowded between two neighbours");
    a->setTitle(QStringLiteral("m") + QChar(char16_t(60000 - 20)));
    check("renamed to a title of the crowd");
    for (auto *t : some(350))
        t->setTitle(pool[rng() % std::size(pool)] + QString::number(rng() % 4));
    check("most titles changed at once");
    ASSERT_TRUE(store()->save().ok());
    restart();
    check("after a restart");
    store()->all<EntityTask>().toVector()[3]->setTitle(QStringLiteral("report cab"));
    check("renamed after the restart");
}

// The title ranks asked for after batches of hundreds and thousands of new
// and renamed tasks (each batch renewed at once, the ranks kept from one
// batch to the next): every slot's rank orders as the plain title order
// (equal titles equal), and every list is what it is when it compares the
// titles itself and after a fresh ranking. The batches bring titles equal
// to existing ones, before the first and after the last, absent and empty
// ones, the same words in new texts, and crowd one gap, batch after batch,
// with more distinct titles than its ranks have room for (and many equal
// ones). Some batches are renewed a slice at a time first.
TEST_F(StoreFixture, TitleRanksRenewedInBatchesOrderAsAFreshRanking)
{
    Clock::setFixed(at(3, 12));
    std::mt19937 rng(5);
    const QString pool[] = {QString(),
                            QStringLiteral(""),
                            QStringLiteral("report call"),
                            QStringLiteral("report calls"),
                            QStringLiteral("b"),
                            QStringLiteral("Berlin"),
                            QStringLiteral("résumé"),
                            QStringLiteral("zebra")};
    auto *contact = store()->create<EntityContacts>();
    contact->setFirstName(QStringLiteral("Ann"));
    int made = 0;
    const auto make = [&](const QString &title) {
        auto *t = store()->create<EntityTask>();
        t->setTitle(title);
        t->setType(taskTypeFromNumber(int(rng() % 3)));
        if (rng() % 4) { // few instants: titles break the ties
            t->setStartDate(at(int(1 + rng() % 4), 9));
            t->setDueDate(at(int(3 + rng() % 3), 9));
        } else {
            t->setDueSomeDay(rng() % 2);
        }
        if (++made % 7 == 0)
            t->setDelegateToUser(contact);
        return t;
    };
    const auto some = [&](size_t count) {
        auto all = store()->all<EntityTask>().toVector();
        std::shuffle(all.begin(), all.end(), rng);
        all.resize(std::min(count, size_t(all.size())));
        return all;
    };
    for (int i = 0; i < 2000; ++i)
        make(pool[rng() % std::size(pool)] + (i % 3 ? QString() : QString::number(rng() % 100)));
    ASSERT_TRUE(store()->save().ok());
    restart(); // the ranks made as at an open, renewed from there on

    const auto plain = [](const QString &x, const QString &y) {
        if (x.isNull() || y.isNull())
            return int(y.isNull()) - int(x.isNull());
        return QString::compare(x, y);
    };
    // slice: the renewal taken first in slices of that many titles (as the
    // end of a calendar pass takes it), `steps` of them at most (the query
    // then renews what is left); 0: all at once by the query.
    const auto check = [&](const char *step, size_t slice = 0, int steps = std::numeric_limits<int>::max()) {
        SCOPED_TRACE(step);
        ASSERT_NE(store(), nullptr);
        ASSERT_TRUE(QTest::qWaitFor([] { return !DBWorker::listTitleRanksPending(); }, 10000));
        for (int k = 0; slice > 0 && k < steps && !DBWorker::renewListTitleRanks(slice); ++k) {
        }
        const quint32 *ranks = DBWorker::taskTitleRanks();
        ASSERT_NE(ranks, nullptr);
        const ColumnScan scan(*store(), EntityTask::EntityIndex);
        const TextColumn::Values title = scan.texts(EntityTask::Attr::title);
        std::vector<quint32> inOrder(scan.size());
        std::iota(inOrder.begin(), inOrder.end(), 0u);
        std::stable_sort(inOrder.begin(), inOrder.end(),
                         [&](quint32 a, quint32 b) { return plain(title[a], title[b]) < 0; });
        for (size_t k = 1; k < inOrder.size(); ++k) {
            const quint32 a = inOrder[k - 1], b = inOrder[k];
            const bool equal = plain(title[a], title[b]) == 0;
            if (equal ? ranks[a] != ranks[b] : ranks[a] >= ranks[b]) {
                ADD_FAILURE() << "slots " << a << " and " << b << " (" << qPrintable(title[a]) << " / "
                              << qPrintable(title[b]) << ") ranked " << ranks[a] << ", " << ranks[b];
                break;
            }
        }
        const auto ranked = listRows();
        // A change that leaves every order as it was: the lists are made
        // again, comparing the titles themselves.
        store()->all<EntityTask>().toVector()[1]->setDetails(QString::number(rng()));
        DBWorker::holdListTitleRanks(true);
        const auto compared = listRows();
        DBWorker::holdListTitleRanks(false);
        EXPECT_EQ(ranked, compared);
    };
    check("as opened");

    for (int i = 0; i < 300; ++i)
        make(rng() % 2 ? pool[rng() % std::size(pool)]
                       : pool[rng() % std::size(pool)] + QStringLiteral(" 7"));
    check("300 new, equal to titles there are and between them", 50, 1);

    const QString edges[] = {QString(),
                             QStringLiteral(""),
                             QStringLiteral("!first"),
                             QString(QChar(1)),
                             QStringLiteral("\uFFFF\uFFFF last"),
                             QStringLiteral("zebra crossing"),
                             QStringLiteral("report cab"),
                             QStringLiteral("b")};
    for (auto *t : some(300))
        t->setTitle(edges[rng() % std::size(edges)] + (rng() % 2 ? QString() : QString::number(rng() % 30)));
    for (auto *t : some(20))
        store()->deleteRecord(t);
    check("300 renamed: absent, empty, before the first, after the last, between; some deleted", 37);

    for (int i = 0; i < 5000; ++i) {
        switch (rng() % 4) {
        case 0:
            make(pool[rng() % std::size(pool)]);
            break;
        case 1:
            make(edges[rng() % std::size(edges)]);
            break;
        default:
            make(QStringLiteral("Event %1").arg(rng() % 3000));
        }
    }
    check("5,000 new", 700);

    for (auto *t : some(1000))
        if (!t->textRef(EntityTask::Attr::title).isNull())
            t->setTitle(QString(t->title().constData(), t->title().size()));
    check("the same words in new texts");
    (void)store()->prepareFind(EntityTask::EntityIndex, EntityTask::Attr::title,
                               QDeadlineTimer(QDeadlineTimer::Forever));
    check("equal titles shared by the store's index");

    // Each batch's 300 titles all lie between two neighbours of the last
    // one's: the gap narrows three hundredfold a batch until it is full.
    QString prefix = QStringLiteral("m");
    for (int batch = 0; batch < 5; ++batch) {
        for (int j = 0; j < 300; ++j)
            make(prefix + QStringLiteral("%1").arg(j, 3, 10, QLatin1Char('0')));
        for (int j = 0; j < 200; ++j)
            make(prefix + QStringLiteral("150 same"));
        prefix += QStringLiteral("000-");
        check(qPrintable(QStringLiteral("one gap crowded, batch %1").arg(batch + 1)), batch % 2 ? 113 : 0);
    }
    for (auto *t : some(300))
        t->setTitle(prefix + QString::number(rng() % 50));
    check("300 renamed into the crowded gap");

    // The same lists once the ranks are made afresh, as at an open.
    const auto renewed = listRows();
    store()->all<EntityTask>().toVector()[1]->setDetails(QStringLiteral("again"));
    DBWorker::prepareListQueries(store());
    ASSERT_TRUE(QTest::qWaitFor([] { return !DBWorker::listTitleRanksPending(); }, 10000));
    EXPECT_EQ(listRows(), renewed);
    Clock::reset();
}

// Right after an open the title ranks are still being made beside the
// store's thread: the lists then compare the titles themselves and show the
// very order the ranks give.
TEST_F(StoreFixture, ListsMadeBeforeTheTitleRanksAreReadyKeepTheRankedOrder)
{
    Clock::setFixed(at(3, 12));
    std::mt19937 rng(21);
    const QString pool[] = {QString(),          QStringLiteral(""),           QStringLiteral("report call"),
                            QStringLiteral("report calls"), QStringLiteral("report cab"), QStringLiteral("b"),
                            QStringLiteral("Berlin"),       QStringLiteral("résumé"),     QStringLiteral("Résumé")};
    auto *contact = store()->create<EntityContacts>();
    contact->setFirstName(QStringLiteral("Ann"));
    // Enough tasks that ranking them takes longer than a list's first steps.
    for (int i = 0; i < 20000; ++i) {
        auto *t = store()->create<EntityTask>();
        t->setTitle(pool[rng() % std::size(pool)] + (i % 5 ? QString() : QString::number(rng() % 50)));
        t->setType(taskTypeFromNumber(int(rng() % 3)));
        if (rng() % 4) { // few instants: titles break the ties
            t->setStartDate(at(int(1 + rng() % 4), 9));
            t->setDueDate(at(int(3 + rng() % 3), 9));
        } else {
            t->setDueSomeDay(rng() % 2);
        }
        if (i % 7 == 0)
            t->setDelegateToUser(contact);
    }
    ASSERT_TRUE(store()->save().ok());
    const auto lists = listRows;
    const auto ranked = lists();
    ASSERT_GT(ranked[3].size(), 10000u);
    // A change that leaves every order as it was, so that no list keeps its
    // last order, and ranks begun anew as at an open.
    store()->all<EntityTask>().toVector()[5]->setDetails(QStringLiteral("changed"));
    DBWorker::prepareListQueries(store());
    EXPECT_EQ(lists(), ranked);
    Clock::reset();
}

// The launch makes the Not Done order ahead, its sort on another thread:
// once back it is the order the list makes itself, and a change of the
// store before it is taken drops it.
TEST_F(StoreFixture, NotDoneOrderMadeAheadIsTheListsOwnAndGoesWithAChange)
{
    Clock::setFixed(at(3, 12));
    std::mt19937 rng(5);
    const QString pool[] = {QString(),
                            QStringLiteral(""),
                            QStringLiteral("call"),
                            QStringLiteral("Call"),
                            QStringLiteral("calls"),
                            QStringLiteral("b"),
                            QStringLiteral("résumé")};
    for (int i = 0; i < 3000; ++i) {
        auto *t = store()->create<EntityTask>();
        t->setTitle(pool[rng() % std::size(pool)]);
        t->setType(taskTypeFromNumber(int(rng() % 3)));
        // Few instants, to-dos and others on the same days: the end of a
        // to-do's day, then the titles break the ties.
        if (rng() % 4)
            t->setDueDate(at(int(3 + rng() % 3), int(8 + rng() % 3) * 4));
        else
            t->setDueSomeDay(rng() % 2);
        if (i % 9 == 0)
            t->setStatus(TaskStatus::Done);
    }
    ASSERT_TRUE(store()->save().ok());
    DBWorker::prepareListQueries(store());
    ASSERT_TRUE(QTest::qWaitFor([] { return !DBWorker::listTitleRanksPending(); }, 10000));
    const auto own = DBWorker::allNotDoneTasks();
    ASSERT_GT(own.size(), 2000u);

    // A change that leaves the order as it was: the list's own no longer holds.
    store()->all<EntityTask>().toVector()[5]->setDetails(QStringLiteral("changed"));
    DBWorker::prepareNotDoneOrder();
    ASSERT_TRUE(QTest::qWaitFor([] { return !DBWorker::notDoneOrderPending(); }, 10000));
    EXPECT_EQ(DBWorker::allNotDoneTasks(), own);

    // Made ahead, then the last task moved to the front before it is taken.
    store()->all<EntityTask>().toVector()[6]->setDetails(QStringLiteral("changed"));
    DBWorker::prepareNotDoneOrder();
    EntityTask *last = own.back();
    last->setType(TaskType::Appointment);
    last->setDueDate(at(1, 0));
    ASSERT_TRUE(QTest::qWaitFor([] { return !DBWorker::notDoneOrderPending(); }, 10000));
    const auto after = DBWorker::allNotDoneTasks();
    ASSERT_EQ(after.size(), own.size());
    EXPECT_EQ(after.front(), last);
    Clock::reset();
}

// The contacts' order the Delegated list groups by, made in steps at
// launch: a name changed between steps is in it.
TEST_F(StoreFixture, ContactOrderMadeInStepsFollowsANameChangedMeanwhile)
{
    const char *firsts[] = {"Anna", "anna", "", "Berg", "Ömer"};
    const char *lasts[] = {"Berg", "Ash", "", "Anna"};
    std::vector<EntityContacts *> contacts;
    for (int i = 0; i < 500; ++i) {
        auto *contact = store()->create<EntityContacts>();
        if (i % 7)
            contact->setFirstName(QString::fromUtf8(firsts[i % std::size(firsts)]));
        contact->setLastName(QString::fromUtf8(lasts[i % std::size(lasts)]));
        auto *task = store()->create<EntityTask>();
        task->setTitle(QStringLiteral("open"));
        task->setDelegateToUser(contact);
        contacts.push_back(contact);
    }
    ASSERT_TRUE(store()->save().ok());
    const auto headers = [] {
        std::vector<EntityContacts *> out;
        for (const auto &item : DBWorker::allTasksWithDelegates())
            if (const auto *contact = std::get_if<EntityContacts *>(&item))
                out.push_back(*contact);
        return out;
    };
    // No time for more than a few names a step.
    ASSERT_TRUE(DBWorker::prepareContactOrder(0));
    ASSERT_TRUE(DBWorker::prepareContactOrder(0));
    contacts[3]->setFirstName(QStringLiteral("Aaron"));
    contacts[3]->setLastName(QStringLiteral("Aalto"));
    int steps = 2;
    while (DBWorker::prepareContactOrder(0))
        ASSERT_LT(++steps, 100);
    EXPECT_GT(steps, 2);
    EXPECT_EQ(headers(), DBWorker::sortContacta(DBWorker::selectContactsWithPredicates({})));
}

} // namespace task_lists_test
