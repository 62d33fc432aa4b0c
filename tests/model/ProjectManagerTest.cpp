/*
 * Checks how an edited project copy, a QMProject, reaches its stored EntityProject through
 * ProjectManager::saveProjectTemp. A save first compares the copy's dates with each other and with
 * its open tasks; a refusal shows one alert, returns false and leaves records and notifications
 * alone. An accepted save creates or updates the record, replaces its task and contact sets and
 * posts one notification. Further tests cover the date bounds, the display order, a full disk, a
 * deleted record and the merge of changes made to the record during editing.
 */
#include "ModelFixture.h"

#include "model/ProjectManager.h"
#include "model/QMProject.h"
#include "store/EntityContacts.h"
#include "store/EntityProject.h"
#include "support/FailingVfs.h"
#include "support/ScriptedAlerts.h"

namespace
{
class ProjectManagerTest : public ModelFixture
{
protected:
    EntityProject *storedProject(const QDateTime &start, const QDateTime &due)
    {
        auto *p = store()->create<EntityProject>();
        p->setTitle("Project");
        p->setStartDate(start);
        p->setDueDate(due);
        return p;
    }
    // The status is Open, as storedTask sets it; tests that need a finished task change it
    // afterwards. Without a project the task stays unattached.
    EntityTask *openTask(const char *title, int type, const QDateTime &start, const QDateTime &due,
                         EntityProject *project = nullptr)
    {
        EntityTask *t = storedTask(title, type, start, due);
        t->setProject(project);
        return t;
    }
};
} // namespace

// A copy whose title was not set is stored as "NewProject", and the copy takes over both that
// title and the new record. Because the copy is then bound, the second save updates the same
// record and posts ProjectChange instead of CoreDataAddNewProject.
TEST_F(ProjectManagerTest, NewProjectTitleAndNotifications)
{
    QMProject project;
    ASSERT_TRUE(ProjectManager::saveProjectTemp(project));
    ASSERT_NE(project.project(), nullptr);
    EXPECT_EQ(project.project()->title(), "NewProject");
    EXPECT_EQ(project.project()->creationDate(), at(2024, 5, 2, 10));
    EXPECT_EQ(project.title(), "NewProject");
    EXPECT_EQ(postedNames(), QStringList{"CoreDataAddNewProject"});
    EXPECT_FALSE(posted[0].object.isValid());
    // saveProjectTemp commits by itself; the caller has nothing left to save.
    EXPECT_FALSE(store()->hasChanges());

    // A title of two spaces counts as a title: it is neither trimmed nor replaced by the default.
    project.setTitle("  ");
    ASSERT_TRUE(ProjectManager::saveProjectTemp(project));
    EXPECT_EQ(project.project()->title(), "  ");
    EXPECT_EQ(postedNames(), (QStringList{"CoreDataAddNewProject", "ProjectChange"}));
}

// The copy's own dates are enough for a refusal, with no task involved: due 9 May lies before
// start 10 May. The copy stays unbound, so no record was created for it.
TEST_F(ProjectManagerTest, DueBeforeStartIsRefused)
{
    QMProject project;
    project.setStartDate(at(2024, 5, 10));
    project.setDueDate(at(2024, 5, 9));
    ScriptedAlerts alerts;
    alerts.answer("OK");
    EXPECT_FALSE(ProjectManager::saveProjectTemp(project));
    EXPECT_EQ(alerts.titles(), QStringList{"Invalid Due Date"});
    EXPECT_EQ(alerts.shown()[0].message, "Due Date can't be less than Start Date!");
    EXPECT_EQ(project.project(), nullptr);
    EXPECT_TRUE(posted.empty());
}

// Finished tasks do not limit the project's dates; open ones do. An open task starting on 8 May
// blocks a project start of 10 May, but the same task with status 3 does not. The due check goes
// by day: a task due on 20 May at 18:00 fits a project due on 20 May at 00:00, while one due on 21
// May does not.
TEST_F(ProjectManagerTest, DatesAgainstTheTasks)
{
    // A task with one date is checked by that date. In the fifth row a start of 22 May, with no
    // due date, is too late for a project due on 20 May; in the last row a due date of 20 April
    // stands in for the start and is too early for a project starting on 1 May. A null title means
    // that the save is expected to pass without an alert.
    struct Case {
        const char *name;
        QDateTime start, due;
        TaskStatusArg status;
        QDateTime projectStart, projectDue;
        const char *title, *message;
    } const cases[] = {
        {"task starts before the project", at(2024, 5, 8), at(2024, 5, 12), 0, at(2024, 5, 10),
         at(2024, 5, 31), "Invalid Start Date", "Start Date can't be more than minimum Start Date of Tasks!"},
        {"the same task done", at(2024, 5, 8), at(2024, 5, 12), 3, at(2024, 5, 10), at(2024, 5, 31), nullptr,
         nullptr},
        {"due on the project's last day", at(2024, 5, 15), at(2024, 5, 20, 18), 0, at(2024, 5, 1),
         at(2024, 5, 20), nullptr, nullptr},
        {"due after the project", at(2024, 5, 15), at(2024, 5, 21), 0, at(2024, 5, 1), at(2024, 5, 20),
         "Invalid Due Date", "Due Date can't be less than maximum Due Date of Tasks!"},
        {"task starts after the project's due day", at(2024, 5, 22), QDateTime(), 0, QDateTime(),
         at(2024, 5, 20), "Invalid Due Date", "Due Date can't be less than minimum Start Date of Tasks!"},
        {"task due before the project starts", QDateTime(), at(2024, 4, 20), 0, at(2024, 5, 1), QDateTime(),
         "Invalid Start Date", "Start Date can't be more than minimum Start Date of Tasks!"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Rows share one store and one list, so notifications of the row before have to go first.
        posted.clear();
        // The record starts with the whole year, which differs from the dates of every row. A
        // start still at 1 January afterwards therefore proves that a refused save wrote nothing
        // to it.
        EntityProject *record = storedProject(at(2024, 1, 1), at(2024, 12, 31));
        EntityTask *task = openTask("Task", 1, c.start, c.due, record);
        task->setStatus(c.status);
        ASSERT_TRUE(DBWorker::saveContext().ok());
        QMProject copy(record);
        copy.setStartDate(c.projectStart);
        copy.setDueDate(c.projectDue);
        ScriptedAlerts alerts;
        if (c.title)
            alerts.answer("OK");
        EXPECT_EQ(ProjectManager::saveProjectTemp(copy), c.title == nullptr);
        if (c.title) {
            // Stops the test here if no alert came up, since the next lines read the first entry.
            ASSERT_EQ(alerts.shown().size(), 1);
            EXPECT_EQ(alerts.shown()[0].title, c.title);
            EXPECT_EQ(alerts.shown()[0].message, c.message);
            EXPECT_EQ(record->startDate(), at(2024, 1, 1));
            EXPECT_TRUE(posted.empty());
        } else {
            EXPECT_EQ(record->startDate(), c.projectStart);
            EXPECT_EQ(postedNames(), QStringList{"ProjectChange"});
        }
    }
}

// The first save binds the copy, and the date check has to run for a bound copy as well. The task
// added afterwards starts on 5 May, before the project's 10 May, so the second save is refused and
// the task is not linked to the project.
TEST_F(ProjectManagerTest, SecondSaveOfANewProjectIsCheckedToo)
{
    QMProject copy;
    copy.setTitle("Launch");
    copy.setStartDate(at(2024, 5, 10));
    copy.setDueDate(at(2024, 5, 20));
    ASSERT_TRUE(ProjectManager::saveProjectTemp(copy));
    EntityTask *early = openTask("Early", 1, at(2024, 5, 5, 9), at(2024, 5, 5, 10));
    // The task list is optional, and a copy may hold none; an empty list then stands in for it.
    auto tasks = copy.task().value_or(std::vector<EntityTask *>());
    tasks.push_back(early);
    copy.setTask(tasks);
    ScriptedAlerts alerts;
    alerts.answer("OK");
    EXPECT_FALSE(ProjectManager::saveProjectTemp(copy));
    EXPECT_EQ(alerts.titles(), QStringList{"Invalid Start Date"});
    EXPECT_EQ(early->project(), nullptr);
}

// The copy's lists are the full new sets, not additions. Task A is absent from the list and loses
// its project, B keeps it, and the empty contact list removes the only contact. The link is gone
// on both sides: the contact no longer names the project either.
TEST_F(ProjectManagerTest, SavingReplacesTasksAndContacts)
{
    EntityProject *record = storedProject(QDateTime(), QDateTime());
    EntityTask *a = openTask("A", 0, QDateTime(), QDateTime(), record);
    EntityTask *b = openTask("B", 0, QDateTime(), QDateTime(), record);
    auto *anna = store()->create<EntityContacts>();
    record->addDelegateToUserObject(anna);
    QMProject copy(record);
    copy.setTask(std::vector<EntityTask *>{b});
    copy.setDelegateToUser(std::vector<EntityContacts *>{});
    ASSERT_TRUE(ProjectManager::saveProjectTemp(copy));
    EXPECT_EQ(a->project(), nullptr);
    EXPECT_EQ(b->project(), record);
    EXPECT_TRUE(record->delegateToUser().isEmpty());
    EXPECT_TRUE(anna->project().isEmpty());
}

// Binding a copy to a record fills in fields that were not set, such as the start date, but leaves
// those that were. An empty title counts as set because it is not null, so "" wins over "Project".
// A rollback drops the edits and shows the record's values again; with no record to go back to,
// the title becomes null.
TEST_F(ProjectManagerTest, BindingKeepsAnEmptyTitle)
{
    EntityProject *record = storedProject(at(2024, 5, 1), QDateTime());
    QMProject copy;
    copy.setTitle("");
    copy.setProject(record);
    EXPECT_EQ(copy.title(), "");
    EXPECT_FALSE(copy.title().isNull());
    EXPECT_EQ(copy.startDate(), at(2024, 5, 1));
    copy.setTitle("Changed");
    copy.rollback();
    EXPECT_EQ(copy.title(), "Project");
    QMProject unbound;
    unbound.setTitle("x");
    unbound.rollback();
    EXPECT_TRUE(unbound.title().isNull());
}

// The lower bound is 5 May, taken from the due date of the task that has no start, and the upper
// bound is 12 May. The finished task, from 1 April to 1 June, would widen both bounds if it
// counted, and the undated one adds nothing.
TEST_F(ProjectManagerTest, BoundsOfTheOpenTasks)
{
    EntityTask *dueOnly = openTask("Due only", 2, QDateTime(), at(2024, 5, 5));
    EntityTask *span = openTask("Span", 1, at(2024, 5, 10), at(2024, 5, 12));
    EntityTask *done = openTask("Done", 1, at(2024, 4, 1), at(2024, 6, 1));
    done->setStatus(TaskStatus::Done);
    EntityTask *undated = openTask("Undated", 0, QDateTime(), QDateTime());
    // Both orders give the same bounds, so neither the first nor the last entry may be used as a
    // starting value unchecked.
    for (const auto &list : {std::vector<EntityTask *>{dueOnly, span, done, undated},
                             std::vector<EntityTask *>{undated, done, span, dueOnly}}) {
        const auto [first, last] = ProjectManager::findMaxAndMinDates(list);
        EXPECT_EQ(first, at(2024, 5, 5));
        EXPECT_EQ(last, at(2024, 5, 12));
    }
    // With no tasks, or with none that is both open and dated, both bounds are invalid dates, and
    // callers have to test for that.
    const auto [a, b] = ProjectManager::findMaxAndMinDates({});
    EXPECT_FALSE(a.isValid());
    EXPECT_FALSE(b.isValid());
    const auto [c, d] = ProjectManager::findMaxAndMinDates({done, undated});
    EXPECT_FALSE(c.isValid());
    EXPECT_FALSE(d.isValid());
}

// Open tasks with dates come first, by day: 2 May, then 3 May. Within 3 May the type 1 task at
// 10:00 goes ahead of the type 0 task due at 9:00, so the order is not simply by time. The someday
// task follows, then the undated one. Finished tasks come last by expiration date, 2 April before
// 2 May, although they were created in the opposite order.
TEST_F(ProjectManagerTest, DisplayOrderOfTasksAndContacts)
{
    EntityProject *record = storedProject(QDateTime(), QDateTime());
    EntityTask *doneLate = openTask("Done late", 0, QDateTime(), QDateTime(), record);
    doneLate->setStatus(TaskStatus::Done);
    doneLate->setExpirationDate(at(2024, 5, 2));
    EntityTask *doneEarly = openTask("Done early", 0, QDateTime(), QDateTime(), record);
    doneEarly->setStatus(TaskStatus::Done);
    doneEarly->setExpirationDate(at(2024, 4, 2));
    EntityTask *plain = openTask("Plain", 0, QDateTime(), QDateTime(), record);
    EntityTask *someday = openTask("Someday", 2, QDateTime(), QDateTime(), record);
    someday->setDueSomeDay(true);
    EntityTask *todoToday = openTask("ToDo today", 0, at(2024, 5, 3), at(2024, 5, 3, 9), record);
    EntityTask *meeting = openTask("Meeting", 1, at(2024, 5, 3, 10), at(2024, 5, 3, 11), record);
    EntityTask *yesterday = openTask("Yesterday", 0, at(2024, 5, 2), at(2024, 5, 2), record);

    const QMProject copy(record);
    const std::vector<EntityTask *> expected{yesterday, meeting,   todoToday, someday,
                                             plain,     doneEarly, doneLate};
    EXPECT_EQ(copy.sortedTasks(), expected);

    auto *zed = store()->create<EntityContacts>();
    zed->setFirstName("Zed");
    auto *annaB = store()->create<EntityContacts>();
    annaB->setFirstName("Anna");
    annaB->setLastName("Berg");
    auto *annaA = store()->create<EntityContacts>();
    annaA->setFirstName("Anna");
    annaA->setLastName("Adams");
    // Contacts sort by first name and then by last name, which puts Adams before Berg; the contact
    // without a last name comes last here because of its first name.
    QMProject people;
    people.setDelegateToUser(std::vector<EntityContacts *>{zed, annaB, annaA});
    EXPECT_EQ(people.sortedContacts(), (std::vector<EntityContacts *>{annaA, annaB, zed}));
}

// A brand-new project is checked against the tasks attached to it before it
// is stored: a refusal stores nothing.
TEST_F(ProjectManagerTest, NewProjectsAreCheckedAgainstTheirTasks)
{
    const struct {
        const char *name;
        QDateTime taskStart, taskDue;
        TaskStatusArg taskStatus;
        const char *title; // the alert, or none: saved
    } cases[] = {
        {"open task starts before the project", at(2024, 5, 8), at(2024, 5, 12), 0, "Invalid Start Date"},
        {"open task due after the project", at(2024, 5, 12), at(2024, 5, 25), 0, "Invalid Due Date"},
        {"done task outside the project", at(2024, 5, 8), at(2024, 5, 12), 3, nullptr},
        {"open task inside the project", at(2024, 5, 10, 9), at(2024, 5, 20, 18), 0, nullptr},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        posted.clear();
        EntityTask *task = openTask("Task", 1, c.taskStart, c.taskDue);
        task->setStatus(c.taskStatus);
        ASSERT_TRUE((DBWorker::saveContext()).ok());
        // Accepted rows leave their projects in the store, so a refused row is compared with the
        // count before it and not with zero.
        const size_t projectsBefore = store()->records(EntityProject::EntityIndex).size();

        QMProject copy;
        copy.setTitle("Launch");
        copy.setStartDate(at(2024, 5, 10));
        copy.setDueDate(at(2024, 5, 20));
        copy.setTask(std::vector<EntityTask *>{task});
        ScriptedAlerts alerts;
        if (c.title)
            alerts.answer("OK");
        EXPECT_EQ(ProjectManager::saveProjectTemp(copy), c.title == nullptr);
        if (c.title) {
            EXPECT_EQ(alerts.titles(), QStringList{c.title});
            EXPECT_EQ(copy.project(), nullptr);
            EXPECT_EQ(task->project(), nullptr);
            EXPECT_EQ(store()->records(EntityProject::EntityIndex).size(), projectsBefore);
            EXPECT_TRUE(posted.empty());
        } else {
            ASSERT_NE(copy.project(), nullptr);
            EXPECT_EQ(task->project(), copy.project());
            EXPECT_EQ(postedNames(), QStringList{"CoreDataAddNewProject"});
        }
    }
}

// After a failed first save the copy must be unbound again, or the next save would try to update a
// record that does not exist. The first round goes on without the project, the second saves it
// again once the disk has room.
TEST_F(ProjectManagerTest, FailedSaveOfANewProjectLeavesNoRecordAndTheNextSaveCreatesIt)
{
    // Asks for the store at each call, because the loop closes and reopens it and a kept pointer
    // would go stale.
    auto projectCount = [this] { return store()->records(EntityProject::EntityIndex).size(); };
    for (const bool saveAgain : {false, true}) {
        SCOPED_TRACE(saveAgain ? "saved again" : "declined");
        StoreStacks::closeAll();
        QDir(FileManager::appFolderURL()).removeRecursively();
        // Set up while the stores are closed, before store() opens a new one on the next line. No
        // failure is switched on yet, so the opening succeeds.
        FailingVfs vfs;
        ASSERT_NE(store(), nullptr);
        posted.clear();
        QMProject project;
        project.setTitle("Kitchen");
        project.setDetails("tiles");
        FailingVfs::setFailure(FailingVfs::DiskFull);
        EXPECT_FALSE(ProjectManager::saveProjectTemp(project));
        // The copy keeps every field, bound to nothing; no record is left.
        EXPECT_EQ(project.project(), nullptr);
        EXPECT_EQ(project.title(), "Kitchen");
        EXPECT_EQ(project.details(), "tiles");
        EXPECT_EQ(projectCount(), 0u);
        EXPECT_TRUE(postedNames().isEmpty());
        FailingVfs::setFailure(FailingVfs::None);
        if (saveAgain) {
            ASSERT_TRUE(ProjectManager::saveProjectTemp(project));
            EXPECT_EQ(postedNames(), QStringList{"CoreDataAddNewProject"});
        } else {
            // Anything saved later does not store the declined project.
            storedTask("other", 0);
            ASSERT_TRUE(DBWorker::saveContext().ok());
        }
        // Closing first makes the count come from a newly opened store, which shows what was
        // really written and not what was still in memory.
        StoreStacks::closeAll();
        EXPECT_EQ(projectCount(), saveAgain ? 1u : 0u);
    }
}

// A save through a copy whose record was deleted returns false. It must not bring the project back
// as a new record, and it leaves no pending change behind.
TEST_F(ProjectManagerTest, ACopyOfADeletedProjectSavesNothing)
{
    EntityProject *record = storedProject(QDateTime(), QDateTime());
    ASSERT_TRUE(DBWorker::saveContext().ok());
    QMProject copy(record);
    copy.setTitle("Renamed");
    store()->deleteRecord(record);
    ASSERT_TRUE(DBWorker::saveContext().ok());
    posted.clear();
    EXPECT_FALSE(ProjectManager::saveProjectTemp(copy));
    EXPECT_TRUE(postedNames().isEmpty());
    EXPECT_FALSE(store()->hasChanges());
    EXPECT_EQ(store()->records(EntityProject::EntityIndex).size(), 0u);
}

// A project editor's copy holds the whole task and contact sets: what was
// linked or unlinked elsewhere while it edited survives its save, beside the
// editor's own additions and removals.
TEST_F(ProjectManagerTest, TakingRecordChangesMergesTheSetsAndKeepsOtherFields)
{
    EntityProject *record = storedProject(QDateTime(), QDateTime());
    EntityTask *a = openTask("A", 0, QDateTime(), QDateTime(), record);
    EntityTask *b = openTask("B", 0, QDateTime(), QDateTime(), record);
    auto *anna = store()->create<EntityContacts>();
    auto *ben = store()->create<EntityContacts>();
    auto *cleo = store()->create<EntityContacts>();
    record->addDelegateToUserObject(anna);
    QMProject copy(record);
    // The state before any edit. The merge needs it to tell what the editor changed from what
    // changed in the record.
    QMProject base = copy;
    // The editor takes task A out, adds Ben and types details.
    copy.setTask(std::vector<EntityTask *>{b});
    copy.setDelegateToUser(std::vector<EntityContacts *>{anna, ben});
    copy.setDetails("typed");
    // Elsewhere: a new task C joins, Cleo is linked (a task's save), the status changes.
    EntityTask *c = openTask("C", 0, QDateTime(), QDateTime(), record);
    record->addDelegateToUserObject(cleo);
    record->setStatus(TaskStatus::Pending);

    // Has to run before the save, which replaces the sets and would otherwise unlink C and the
    // third contact. For the tasks, the base holds A and B, the copy B, and the record A, B and C:
    // the editor's removal and the outside addition both apply, giving B and C. The status was not
    // edited, so the record's Pending stays.
    copy.takeRecordChanges(base);
    ASSERT_TRUE(ProjectManager::saveProjectTemp(copy));
    EXPECT_EQ(a->project(), nullptr);
    EXPECT_EQ(b->project(), record);
    EXPECT_EQ(c->project(), record);
    const auto contacts = record->delegateToUser();
    EXPECT_EQ(contacts.size(), 3u);
    EXPECT_TRUE(contacts.contains(anna) && contacts.contains(ben) && contacts.contains(cleo));
    EXPECT_EQ(record->details(), "typed");
    EXPECT_EQ(record->status(), TaskStatus::Pending);
}
