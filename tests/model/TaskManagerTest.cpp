/*
 * Checks the functions of TaskManager that bring a QMTask copy into the store, apply chosen dates
 * to it and delete records. A save through saveTaskTemp() is followed from the trimmed title and
 * whole minutes through the date rules of type and project and the question for repeating tasks to
 * the commit, the notifications and the calendar push. Alerts are scripted, so answers must be
 * queued before the call that shows them. The fixture logs what happened in posted, calendar.calls
 * and notificationLog; these add up during a test, so loops and later steps clear them first.
 */
#include "ModelFixture.h"

#include "model/QMTask.h"
#include "model/TaskManager.h"
#include "store/EntityContacts.h"
#include "store/EntityProject.h"
#include "support/ScriptedAlerts.h"
#include "platform/objectstore/ObjectStoreTestAccess.h"

#include <sqlite3.h>

namespace
{
class TaskManagerTest : public ModelFixture
{
protected:
    // Reads the record a notification is about; comparing pointers shows which task was announced.
    EntityTask *objectOf(const Notification &n) { return n.objectAs<EntityTask>(); }
};

// One row of the save rules. message and posted belong to a refusal, posted being the single
// notification expected then; both are null in the rows that save.
struct SaveCase {
    const char *name;
    int type;
    QDateTime start, due;
    bool someday;
    const char *title; // nullptr: saved
    const char *message;
    const char *posted;
};
} // namespace

TEST_F(TaskManagerTest, SaveRulesByType)
{
    const QDateTime none;
    const SaveCase cases[] = {
        {"due before start", 0, at(2024, 5, 3), at(2024, 5, 2, 23, 59), false, "Invalid Due Date",
         "Due Date can't be less than Start Date!", "ReloadTasks"},
        {"Appointment without start", 1, none, at(2024, 5, 3, 10), false, "Invalid Start Date",
         "Since task type is Appointment - Start Date can't be empty!", "TaskChange"},
        {"Appointment without due", 1, at(2024, 5, 3, 9), none, false, "Invalid Due Date",
         "Since task type is Appointment - Due Date can't be empty!", "TaskChange"},
        {"Appointment within one minute", 1, at(2024, 5, 3, 10, 0, 20), at(2024, 5, 3, 10, 0, 50), false,
         "Invalid Date", "Due Date can't be the same as Start Date!", "TaskChange"},
        {"Email/Call without due", 2, none, none, false, "Invalid Start Date",
         "Since task type is Email/Call - Start Date can't be empty!", "TaskChange"},
        {"ToDo with start, without due", 0, at(2024, 5, 3), none, false, "Invalid Due Date",
         "Since task type is ToDo and Start Date is not empty - Due Date can't be empty too!", "TaskChange"},
        {"ToDo with start, due someday", 0, at(2024, 5, 3), none, true, nullptr, nullptr, nullptr},
        {"Email/Call due someday", 2, none, none, true, nullptr, nullptr, nullptr},
        {"undated ToDo", 0, none, none, false, nullptr, nullptr, nullptr},
        {"Appointment", 1, at(2024, 5, 3, 9), at(2024, 5, 3, 9, 1), false, nullptr, nullptr, nullptr},
    };
    for (const SaveCase &c : cases) {
        SCOPED_TRACE(c.name);
        posted.clear();
        EntityTask *record = storedTask("Stored", c.type);
        // Commits the record first, so that hasChanges() below speaks only of what saveTaskTemp()
        // left behind.
        ASSERT_TRUE(DBWorker::saveContext().ok());
        QMTask copy(record);
        // Blanks, a line break and a tab at the ends show that all these kinds of white space are
        // trimmed.
        copy.setTitle("  \n Edited\t ");
        copy.setStartDate(c.start);
        copy.setDueDate(c.due);
        copy.setDueSomeDay(c.someday);
        ScriptedAlerts alerts;
        // Rows that should save get no answer, as no alert is expected there.
        if (c.title)
            alerts.answer("OK");
        const bool saved = TaskManager::saveTaskTemp(copy, true);
        EXPECT_EQ(saved, c.title == nullptr);
        if (c.title) {
            ASSERT_EQ(alerts.shown().size(), 1);
            EXPECT_EQ(alerts.shown()[0].title, c.title);
            EXPECT_EQ(alerts.shown()[0].message, c.message);
            // Compares the whole list, so a second notification would fail as well. Being an
            // ASSERT, it also guards the use of posted[0].
            ASSERT_EQ(postedNames(), QStringList{c.posted});
            EXPECT_EQ(objectOf(posted[0]), record);
            // Nothing written; the copy keeps its trimmed title and whole minutes.
            EXPECT_EQ(record->title(), "Stored");
            EXPECT_FALSE(store()->hasChanges());
            EXPECT_EQ(copy.title(), "Edited");
            if (c.start.isValid()) {
                EXPECT_EQ(copy.startDate().time().second(), 0);
            }
        } else {
            EXPECT_EQ(record->title(), "Edited");
            EXPECT_FALSE(store()->hasChanges());
        }
    }
}

// Seconds are cut, not rounded: 10:15:59 becomes 10:15 and not 10:16.
TEST_F(TaskManagerTest, SecondsAreDroppedOnSave)
{
    QMTask copy;
    copy.setType(TaskType::Appointment);
    copy.setStartDate(at(2024, 5, 3, 9, 0, 42));
    copy.setDueDate(at(2024, 5, 3, 10, 15, 59));
    ASSERT_TRUE(TaskManager::saveTaskTemp(copy, true));
    EXPECT_EQ(copy.task()->startDate(), at(2024, 5, 3, 9));
    EXPECT_EQ(copy.task()->dueDate(), at(2024, 5, 3, 10, 15));
}

TEST_F(TaskManagerTest, ProjectRefusesTaskOutsideItsDates)
{
    auto *project = store()->create<EntityProject>();
    project->setStartDate(at(2024, 5, 1));
    project->setDueDate(at(2024, 5, 10));
    QMTask copy;
    copy.setType(TaskType::Appointment);
    copy.setProject(project);
    copy.setStartDate(at(2024, 4, 30, 9));
    copy.setDueDate(at(2024, 4, 30, 10));
    ScriptedAlerts alerts;
    alerts.answer("OK");
    EXPECT_FALSE(TaskManager::saveTaskTemp(copy, true));
    // Start and due date both lie before the project, but only the start is reported: the first
    // broken rule ends the check.
    ASSERT_EQ(alerts.shown().size(), 1);
    EXPECT_EQ(alerts.shown()[0].title, "Invalid Start Date");
    EXPECT_EQ(alerts.shown()[0].message, "Start Date can't be less than project Start Date!");
    EXPECT_EQ(postedNames(), QStringList{"TaskChange"});
    // The refusal comes before a record is created, so the copy has none and the project's list
    // stays empty.
    EXPECT_EQ(copy.task(), nullptr);
    EXPECT_TRUE(project->task().isEmpty());

    // The project's due day lasts until 23:59:59.
    copy.setStartDate(at(2024, 5, 10, 18));
    // The project's due date is stored as midnight of 10 May. Compared with that alone, 23:30
    // would be too late.
    copy.setDueDate(at(2024, 5, 10, 23, 30));
    EXPECT_TRUE(TaskManager::saveTaskTemp(copy, true));
}

TEST_F(TaskManagerTest, ProjectCheckTable)
{
    const QDateTime may1 = at(2024, 5, 1), may20 = at(2024, 5, 20);
    // Rows with one date missing show that it is passed over and the other still checked. 20 May,
    // 18:00 fits a project due on 20 May at midnight, because the due day counts in full.
    struct {
        QDateTime start, due;
        const char *title, *message;
    } const cases[] = {
        {at(2024, 5, 15), at(2024, 5, 20, 18), nullptr, nullptr},
        {at(2024, 4, 30), at(2024, 5, 2), "Invalid Start Date",
         "Start Date can't be less than project Start Date!"},
        {at(2024, 5, 21), QDateTime(), "Invalid Start Date",
         "Start Date can't be more than project Due Date!"},
        {QDateTime(), at(2024, 4, 30), "Invalid Due Date", "Due Date can't be less than project Start Date!"},
        {at(2024, 5, 15), at(2024, 5, 21), "Invalid Due Date",
         "Due Date can't be more than project Due Date!"},
    };
    for (const auto &c : cases) {
        ScriptedAlerts alerts;
        if (c.title)
            alerts.answer("OK");
        // True means that the dates are wrong and the user has been told; false means that they
        // fit.
        EXPECT_EQ(TaskManager::incorrectTaskTimeMessageProjectStartDate(may1, may20, c.start, c.due),
                  c.title != nullptr);
        if (c.title) {
            ASSERT_EQ(alerts.shown().size(), 1);
            EXPECT_EQ(alerts.shown()[0].title, c.title);
            EXPECT_EQ(alerts.shown()[0].message, c.message);
        }
    }
}

TEST_F(TaskManagerTest, NotificationsOfANewTask)
{
    QMTask copy;
    copy.setTitle("New");
    ASSERT_TRUE(TaskManager::saveTaskTemp(copy, true));
    EntityTask *record = copy.task();
    ASSERT_NE(record, nullptr);
    // One "TaskChange", after the save.
    EXPECT_EQ(postedNames(), (QStringList{"CoreDataAddNewTask", "TaskChange"}));
    // "CoreDataAddNewTask" carries no object; the new record comes with the "TaskChange" after it.
    EXPECT_FALSE(posted[0].object.isValid());
    EXPECT_EQ(objectOf(posted[1]), record);
    EXPECT_FALSE(store()->hasChanges());
    // An undated ToDo has no event.
    ASSERT_EQ(calendar.calls.size(), 1u);
    // The calendar is asked to remove even for a task that was just created, so that call has to
    // cope with a task that has no event.
    EXPECT_EQ(calendar.calls[0].operation, "remove");
    EXPECT_EQ(calendar.calls[0].span, 1);
    EXPECT_FALSE(calendar.calls[0].flag);
}

// An edit posts "TaskChange" alone; the notice of a new task is left out because the copy was
// bound to a record.
TEST_F(TaskManagerTest, NotificationsOfAnEditedTaskAndTheCalendarPush)
{
    EntityTask *record = storedTask("Call", 2, QDateTime(), at(2024, 5, 3, 16));
    ASSERT_TRUE(DBWorker::saveContext().ok());
    QMTask copy(record);
    copy.setDueDate(at(2024, 5, 3, 17));
    ASSERT_TRUE(TaskManager::saveTaskTemp(copy, true));
    EXPECT_EQ(postedNames(), QStringList{"TaskChange"});
    EXPECT_EQ(objectOf(posted[0]), record);
    // An Email/Call without a start date keeps its event; the former date is its due date.
    ASSERT_EQ(calendar.calls.size(), 1u);
    EXPECT_EQ(calendar.calls[0].operation, "init");
    EXPECT_EQ(calendar.calls[0].task, record);
    EXPECT_EQ(calendar.calls[0].span, 1);
    // 16:00 is the due date from before the edit to 17:00, so it has to be read before the record
    // is overwritten.
    EXPECT_EQ(calendar.calls[0].formerDate, at(2024, 5, 3, 16));
    EXPECT_FALSE(calendar.calls[0].flag);

    // Done: the event goes.
    calendar.calls.clear();
    // The copy stays bound after a save and can be edited and saved again. Its due date is still
    // there, so it is the status that turns "init" into "remove".
    copy.setStatus(TaskStatus::Done);
    ASSERT_TRUE(TaskManager::saveTaskTemp(copy, true));
    ASSERT_EQ(calendar.calls.size(), 1u);
    EXPECT_EQ(calendar.calls[0].operation, "remove");
}

TEST_F(TaskManagerTest, LocalNotificationsOnlyWithoutCalendarAccess)
{
    // Its name appears in none of the logs below: a save touches the local notifications of its
    // own task only.
    EntityTask *other = storedTask("Other", 0);
    Q_UNUSED(other);
    QMTask copy;
    copy.setTitle("Alerted");
    ASSERT_TRUE(TaskManager::saveTaskTemp(copy, true));
    // Removing comes before scheduling, so another save replaces the old notification instead of
    // adding a second one.
    EXPECT_EQ(notificationLog, (QStringList{"remove Alerted", "schedule Alerted"}));

    notificationLog.clear();
    calendar.access = true;
    ASSERT_TRUE(TaskManager::saveTaskTemp(copy, true));
    // With calendar access the local notifications are left alone altogether, neither scheduled
    // nor removed.
    EXPECT_TRUE(notificationLog.isEmpty());

    // Calendar use switched off in the program counts as no access.
    UserDefaults::standard().setValue("isAccessToCalendar", "NO");
    ASSERT_TRUE(TaskManager::saveTaskTemp(copy, true));
    EXPECT_EQ(notificationLog, (QStringList{"remove Alerted", "schedule Alerted"}));
}

namespace
{
// The button pressed and the span the calendar should then receive: 0 for this occurrence, 1 for
// it and the later ones.
struct RepeatCase {
    const char *answer;
    int span; // -1: no push
};
} // namespace

// Saving a repeating task asks how far the change should reach. Each answer gets its own record,
// because the round before has changed or kept the old one.
TEST_F(TaskManagerTest, RepeatingTaskQuestion)
{
    const RepeatCase cases[] = {{"Save This Task Only", 0}, {"Save All Future Tasks", 1}, {"Cancel", -1}};
    for (const RepeatCase &c : cases) {
        SCOPED_TRACE(c.answer);
        posted.clear();
        calendar.calls.clear();
        EntityTask *record = storedTask("Weekly", 1, at(2024, 5, 3, 9), at(2024, 5, 3, 10));
        record->setRepeat("RRULE:FREQ=WEEKLY");
        auto *project = store()->create<EntityProject>();
        auto *delegate = store()->create<EntityContacts>();
        // Commits the records before the edit, so a later hasChanges() cannot be caused by this
        // setup.
        ASSERT_TRUE(DBWorker::saveContext().ok());

        QMTask copy(record);
        copy.setTitle("Weekly, moved");
        copy.setStartDate(at(2024, 5, 3, 11));
        copy.setDueDate(at(2024, 5, 3, 12));
        copy.setProject(project);
        copy.setDelegateToUser(delegate);
        ScriptedAlerts alerts;
        alerts.answer(c.answer);
        // The answer is true even for "Cancel", so the result alone does not tell whether the
        // edits were written.
        EXPECT_TRUE(TaskManager::saveTaskTemp(copy, true));
        ASSERT_EQ(alerts.shown().size(), 1);
        EXPECT_EQ(alerts.shown()[0].title, "This is a repeating task.");
        EXPECT_EQ(alerts.shown()[0].buttons,
                  (QStringList{"Save This Task Only", "Save All Future Tasks", "Cancel"}));
        EXPECT_FALSE(store()->hasChanges());

        if (c.span < 0) {
            // Nothing at all is written, links included; the edits are lost.
            EXPECT_TRUE(calendar.calls.empty());
            EXPECT_EQ(record->title(), "Weekly");
            EXPECT_EQ(record->project(), nullptr);
            // The project and the delegate are linked only once the user has agreed to save.
            EXPECT_TRUE(project->delegateToUser().isEmpty());
            // The copy was read again from the record, so the new title and times are gone from it
            // as well.
            EXPECT_EQ(copy.title(), "Weekly");
            EXPECT_EQ(copy.startDate(), at(2024, 5, 3, 9));
            EXPECT_EQ(postedNames(), QStringList{"TaskChange"});
            continue;
        }
        ASSERT_EQ(calendar.calls.size(), 1u);
        EXPECT_EQ(calendar.calls[0].operation, "init");
        EXPECT_EQ(calendar.calls[0].span, c.span);
        // The start from before the edit, 9:00, not the new 11:00.
        EXPECT_EQ(calendar.calls[0].formerDate, at(2024, 5, 3, 9));
        // The flag is true for a repeating task; the pushes of single tasks above had it false.
        EXPECT_TRUE(calendar.calls[0].flag);
        EXPECT_EQ(record->title(), "Weekly, moved");
        EXPECT_TRUE(project->delegateToUser().contains(delegate));
        EXPECT_TRUE(delegate->project().contains(project));
        // This occurrence only leaves its series.
        EXPECT_EQ(record->repeat().isEmpty(), c.span == 0);
        // Saving a repeating task posts an extra "ReloadTasks", ahead of "TaskChange".
        EXPECT_EQ(postedNames(), (QStringList{"ReloadTasks", "TaskChange"}));
    }
}

// The copy names a project and a delegate for the task; the save also links these two with each
// other.
TEST_F(TaskManagerTest, ProjectAndDelegateAreLinkedOnSave)
{
    auto *project = store()->create<EntityProject>();
    auto *delegate = store()->create<EntityContacts>();
    QMTask copy;
    copy.setProject(project);
    copy.setDelegateToUser(delegate);
    ASSERT_TRUE(TaskManager::saveTaskTemp(copy, true));
    EXPECT_TRUE(project->delegateToUser().contains(delegate));
    EXPECT_TRUE(delegate->task().contains(copy.task()));
}

TEST_F(TaskManagerTest, ChosenStartAndDueDates)
{
    QMTask todo;
    TaskManager::saveDueDate(at(2024, 5, 14, 10, 30), todo);
    EXPECT_EQ(todo.dueDate(), at(2024, 5, 14, 23, 59));

    QMTask undated;
    TaskManager::saveStartDate(at(2024, 5, 14, 10, 30), undated);
    EXPECT_EQ(undated.startDate(), at(2024, 5, 14));
    EXPECT_EQ(undated.dueDate(), at(2024, 5, 14, 23, 59, 59));

    QMTask someday;
    someday.setDueSomeDay(true);
    // Being due someday keeps the missing due date from being filled in.
    TaskManager::saveStartDate(at(2024, 5, 14), someday);
    EXPECT_FALSE(someday.dueDate().isValid());
    someday.setAlert(at(2024, 5, 14, 8));
    someday.setSecondAlert(at(2024, 5, 14, 9));
    // Choosing a due date for a task due someday drops both alerts.
    TaskManager::saveDueDate(at(2024, 5, 15), someday);
    EXPECT_FALSE(someday.alert().isValid());
    EXPECT_FALSE(someday.secondAlert().isValid());
}

TEST_F(TaskManagerTest, MovingAnAppointmentPullsItsAlerts)
{
    QMTask two;
    two.setType(TaskType::Appointment);
    two.setStartDate(at(2024, 5, 3, 10));
    two.setDueDate(at(2024, 5, 3, 11));
    two.setAlert(at(2024, 5, 3, 9, 30));
    two.setSecondAlert(at(2024, 5, 3, 8, 45));
    // The start moves from 10:00 to 9:00, which leaves the first alert, 9:30, after it. The
    // second, 8:45, still lies before the start and takes the first place, and its own place
    // becomes empty.
    TaskManager::saveStartDate(at(2024, 5, 3, 9), two);
    EXPECT_EQ(two.alert(), at(2024, 5, 3, 8, 45));
    EXPECT_FALSE(two.secondAlert().isValid());

    QMTask one;
    one.setType(TaskType::Appointment);
    one.setStartDate(at(2024, 5, 3, 10));
    one.setDueDate(at(2024, 5, 3, 11));
    one.setAlert(at(2024, 5, 3, 9, 30));
    TaskManager::saveStartDate(at(2024, 5, 3, 9), one);
    // With no second alert to move up, the only one keeps its time.
    EXPECT_EQ(one.alert(), at(2024, 5, 3, 9, 30));

    // A due date in the same minute as the start is refused and changes nothing.
    ScriptedAlerts alerts;
    alerts.answer("OK");
    // The start is 9:00 since the move above, so 9:00:30 falls into the same minute.
    TaskManager::saveDueDate(at(2024, 5, 3, 9, 0, 30), one);
    EXPECT_EQ(one.dueDate(), at(2024, 5, 3, 11));
    EXPECT_EQ(alerts.titles(), QStringList{"Invalid Date"});
}

TEST_F(TaskManagerTest, PriorityColours)
{
    EXPECT_EQ(TaskManager::priorityColor(taskPriorityFromNumber(0)), QColor(255, 93, 85));
    EXPECT_EQ(TaskManager::priorityColor(taskPriorityFromNumber(1)), QColor(255, 191, 41));
    EXPECT_EQ(TaskManager::priorityColor(taskPriorityFromNumber(2)), QColor(38, 206, 63));
    EXPECT_EQ(TaskManager::priorityColor(taskPriorityFromNumber(3)), QColor(165, 165, 167));
    // Numbers outside 0 to 3 give no colour at all, not a default one, so a caller has to check
    // the result.
    EXPECT_FALSE(TaskManager::priorityColor(taskPriorityFromNumber(5)));
    EXPECT_FALSE(TaskManager::priorityColor(taskPriorityFromNumber(-1)));
}

// ---------------------------------------------------------------- deletion

TEST_F(TaskManagerTest, DeletingNeedsTheConfirmation)
{
    auto *project = store()->create<EntityProject>();
    ASSERT_TRUE(DBWorker::saveContext().ok());
    int blocks = 0;
    {
        // Each script lives in its own block, so it ends before the next one is set up.
        ScriptedAlerts alerts;
        alerts.answer("Cancel");
        TaskManager::deleteTasks({project}, [&] { ++blocks; });
        EXPECT_EQ(alerts.titles(), QStringList{"Are you sure you want to delete the selected item?"});
    }
    EXPECT_FALSE(project->isDeleted());
    // The block passed in is the completion; it runs after a deletion and not after "Cancel".
    EXPECT_EQ(blocks, 0);

    EntityTask *task = storedTask("Single", 0);
    ASSERT_TRUE(DBWorker::saveContext().ok());
    {
        ScriptedAlerts alerts;
        alerts.answer("Delete");
        // Projects and tasks can go together in one call; two objects switch the question to the
        // plural.
        TaskManager::deleteTasks({project, task}, [&] { ++blocks; });
        EXPECT_EQ(alerts.titles(), QStringList{"Are you sure you want to delete the selected items?"});
        EXPECT_EQ(alerts.shown()[0].buttons, (QStringList{"Delete", "Cancel"}));
    }
    // The pointers are still read after the commit, so a deleted object must stay readable and
    // answer isDeleted().
    EXPECT_TRUE(project->isDeleted());
    EXPECT_TRUE(task->isDeleted());
    EXPECT_FALSE(store()->hasChanges());
    EXPECT_EQ(blocks, 1);
    // Only the task has local notifications to take away; the project adds no entry.
    EXPECT_EQ(notificationLog, QStringList{"remove Single"});
    // One "ReloadTasks" covers both objects.
    EXPECT_EQ(postedNames(), QStringList{"ReloadTasks"});

    // An empty selection asks in the plural and still saves and runs the block.
    ScriptedAlerts alerts;
    alerts.answer("Delete");
    TaskManager::deleteTasks({}, [&] { ++blocks; });
    EXPECT_EQ(alerts.titles(), QStringList{"Are you sure you want to delete the selected items?"});
    EXPECT_EQ(blocks, 2);
}

// Three tasks share one calendar ID and one rule. Deleting from 3 May onwards takes the one of 10
// May along and leaves that of 26 April.
TEST_F(TaskManagerTest, DeletingRepeatingTasks)
{
    EntityTask *first = storedTask("Weekly", 1, at(2024, 5, 3, 9), at(2024, 5, 3, 10));
    EntityTask *later = storedTask("Weekly", 1, at(2024, 5, 10, 9), at(2024, 5, 10, 10));
    EntityTask *earlier = storedTask("Weekly", 1, at(2024, 4, 26, 9), at(2024, 4, 26, 10));
    for (EntityTask *t : {first, later, earlier}) {
        t->setRepeat("RRULE:FREQ=WEEKLY");
        t->setCalendarID("event-1");
    }
    EntityTask *single = storedTask("Single", 0);
    ASSERT_TRUE(DBWorker::saveContext().ok());

    int blocks = 0;
    {
        ScriptedAlerts alerts;
        alerts.answer("Cancel");
        // One repeating task in the selection is enough to replace the usual confirmation by the
        // repeat question. "Cancel" then keeps the single task as well.
        TaskManager::deleteTasks({first, single}, [&] { ++blocks; });
        ASSERT_EQ(alerts.shown().size(), 1);
        EXPECT_EQ(alerts.shown()[0].title, "This is a repeating task.");
        EXPECT_EQ(alerts.shown()[0].buttons,
                  (QStringList{"Delete This Task Only", "Delete All Future Tasks", "Cancel"}));
    }
    EXPECT_EQ(blocks, 0);
    EXPECT_FALSE(single->isDeleted());
    EXPECT_TRUE(calendar.calls.empty());

    ScriptedAlerts alerts;
    alerts.answer("Delete All Future Tasks");
    TaskManager::deleteTasks({first, single}, [&] { ++blocks; });
    EXPECT_EQ(blocks, 1);
    // There are two calls for three deleted tasks: the one of 10 May gets none of its own, since
    // the call with span 1 stands for the later occurrences.
    ASSERT_EQ(calendar.calls.size(), 2u);
    EXPECT_EQ(calendar.calls[0].task, first);
    EXPECT_EQ(calendar.calls[0].span, 1);
    EXPECT_TRUE(calendar.calls[0].flag);
    EXPECT_EQ(calendar.calls[1].task, single);
    // The answer applies to repeating tasks; the single one is pushed with span 0.
    EXPECT_EQ(calendar.calls[1].span, 0);
    EXPECT_TRUE(first->isDeleted());
    EXPECT_TRUE(later->isDeleted());
    EXPECT_FALSE(earlier->isDeleted());
    EXPECT_TRUE(single->isDeleted());
    EXPECT_FALSE(store()->hasChanges());
}

TEST_F(TaskManagerTest, SeveralRepeatingTasksAskInThePlural)
{
    EntityTask *a = storedTask("A", 0, at(2024, 5, 3), at(2024, 5, 3, 23, 59));
    EntityTask *b = storedTask("B", 0, at(2024, 5, 4), at(2024, 5, 4, 23, 59));
    a->setRepeat("RRULE:FREQ=DAILY");
    b->setRepeat("RRULE:FREQ=DAILY");
    ScriptedAlerts alerts;
    // The script presses a button by its text, so this must match the plural label letter by
    // letter.
    alerts.answer("Delete This Tasks Only");
    // A null completion is allowed, so it has to be tested before it is called.
    TaskManager::deleteTasks({a, b}, nullptr);
    EXPECT_EQ(alerts.titles(), QStringList{"This is a repeating tasks."});
    EXPECT_TRUE(a->isDeleted());
    EXPECT_TRUE(b->isDeleted());
    EXPECT_EQ(calendar.calls.size(), 2u);
    EXPECT_EQ(calendar.calls[0].span, 0);
    // Two notifications here, against the one posted for two objects that do not repeat.
    EXPECT_EQ(postedNames(), (QStringList{"ReloadTasks", "ReloadTasks"}));
}

TEST_F(TaskManagerTest, DeletingWhileRepeatEditsAreBanned)
{
    calendar.banRepeatEdits(true);
    EntityTask *repeating = storedTask("Weekly", 1, at(2024, 5, 3, 9), at(2024, 5, 3, 10));
    repeating->setRepeat("RRULE:FREQ=WEEKLY");
    EntityTask *single = storedTask("Single", 0);
    ASSERT_TRUE(DBWorker::saveContext().ok());
    int blocks = 0;

    // Nothing goes without the confirmation.
    {
        ScriptedAlerts alerts;
        alerts.answer("Cancel");
        TaskManager::deleteTasks({repeating, single}, [&] { ++blocks; });
        // The singular shows that only what may be deleted is counted: the repeating task is left
        // out of the question.
        EXPECT_EQ(alerts.titles(), QStringList{"Are you sure you want to delete the selected item?"});
    }
    EXPECT_FALSE(single->isDeleted());
    EXPECT_EQ(blocks, 0);

    // With it, the single task goes, the repeating one stays, and the user learns why.
    {
        ScriptedAlerts alerts;
        // Answers are used up in the order of the alerts: first the confirmation, then the
        // explanation.
        alerts.answer("Delete");
        alerts.answer("OK");
        TaskManager::deleteTasks({repeating, single}, [&] { ++blocks; });
        ASSERT_EQ(alerts.shown().size(), 2);
        // The reason is the calendar's own text, not one made up by TaskManager.
        EXPECT_EQ(alerts.shown()[1].title, calendar.refusal);
    }
    EXPECT_TRUE(single->isDeleted());
    EXPECT_FALSE(repeating->isDeleted());
    EXPECT_FALSE(store()->hasChanges());
    EXPECT_EQ(blocks, 1);

    // Only repeating tasks: nothing to delete, only the reason; no completion.
    ScriptedAlerts alerts;
    alerts.answer("OK");
    TaskManager::deleteTasks({repeating}, [&] { ++blocks; });
    // No confirmation was asked, as nothing deletable is left in the selection.
    EXPECT_EQ(alerts.titles(), QStringList{calendar.refusal});
    EXPECT_FALSE(repeating->isDeleted());
    // Still the 1 from the step before: the completion did not run again.
    EXPECT_EQ(blocks, 1);
}

TEST_F(TaskManagerTest, FailedStoreSaveAnswersNoAndKeepsTheChangesPending)
{
    EntityTask *record = storedTask("Stored", 0);
    ASSERT_TRUE(DBWorker::saveContext().ok());
    // With query_only set, SQLite refuses writes on this connection while reads go on working, so
    // the commit fails but the objects in memory can still be used.
    ASSERT_EQ(sqlite3_exec(ObjectStoreTestAccess::handle(*store()), "PRAGMA query_only = 1", nullptr, nullptr, nullptr), SQLITE_OK);
    QMTask copy(record);
    copy.setTitle("Edited");
    copy.setDetails("More");
    EXPECT_FALSE(TaskManager::saveTaskTemp(copy, true));
    // The copy is not reloaded, nothing more is posted, and the written
    // values wait in the store for the next save.
    EXPECT_EQ(copy.details(), "More");
    EXPECT_EQ(postedNames(), QStringList{"TaskChange"});
    // Local notifications come after a successful commit, so none was removed or scheduled.
    EXPECT_TRUE(notificationLog.isEmpty());
    EXPECT_TRUE(store()->hasChanges());
    // Writing has to be allowed again before the waiting changes can be committed.
    ASSERT_EQ(sqlite3_exec(ObjectStoreTestAccess::handle(*store()), "PRAGMA query_only = 0", nullptr, nullptr, nullptr), SQLITE_OK);
    EXPECT_TRUE(DBWorker::saveContext().ok());
    // Closing the stores means the title below is read from what was committed and not from
    // objects in memory. The record pointer from above must not be used after this.
    StoreStacks::closeAll();
    ASSERT_NE(store(), nullptr);
    // Exactly one task: neither the failed save nor the later commit made a second record.
    ASSERT_EQ(store()->all<EntityTask>().size(), 1u);
    EXPECT_EQ(store()->all<EntityTask>()[0]->title(), "Edited");
}
