/*
 * Covers the side of QMTask that an edit form talks to: changing status, type and priority by name
 * or number, and the handlers of the date fields. datePickerMouseDown() decides whether a popover
 * may open, datePickerWillShowPopover() sets its title, bounds, check box and value, and the Done,
 * Close and check box handlers act on the user's choice. FakeDateField takes the place of the
 * widget and keeps what the handlers did to it; its number picks the date: 0 start, 1 due, 2
 * alert, 3 second alert, 4 end repeat. Choices stay in the copy, and a status change is saved at
 * once only when its second argument asks for it.
 */
#include "FakeDateField.h"
#include "ModelFixture.h"

#include "model/QMTask.h"
#include "support/ScriptedAlerts.h"

namespace
{
class TaskFieldChangesTest : public ModelFixture
{
protected:
    // Builds a copy without a record. TaskTypeArg lets the tests pass plain numbers for the type,
    // and an invalid QDateTime leaves that date empty.
    static QMTask task(TaskTypeArg type, const QDateTime &start, const QDateTime &due)
    {
        QMTask t;
        t.setType(type.value());
        t.setStartDate(start);
        t.setDueDate(due);
        return t;
    }
};
} // namespace

// The done moment follows the status as soon as it changes, with no save needed: set on Done,
// emptied on any of the other statuses tried here.
TEST_F(TaskFieldChangesTest, StatusChanges)
{
    QMTask t;
    t.changeStatus("Done", false);
    EXPECT_EQ(t.status(), TaskStatus::Done);
    EXPECT_EQ(t.expirationDate(), at(2024, 5, 2, 10));
    t.changeStatus("Open", false);
    EXPECT_EQ(t.status(), TaskStatus::Open);
    EXPECT_FALSE(t.expirationDate().isValid());
    // No status name: the status stays, the done moment follows it.
    t.setStatus(TaskStatus::Done);
    t.changeStatus("Whatever", false);
    EXPECT_EQ(t.status(), TaskStatus::Done);
    EXPECT_TRUE(t.expirationDate().isValid());
    // The same change by number instead of by name; 1 is InProgress.
    t.changeStatusType(taskStatusFromNumber(1), false);
    EXPECT_EQ(t.status(), TaskStatus::InProgress);
    EXPECT_FALSE(t.expirationDate().isValid());
}

// The ban locks the status of a repeating task, by name and by number, but leaves its priority
// open to change.
TEST_F(TaskFieldChangesTest, RepeatingTaskStatusIsLockedWhileRepeatEditsAreBanned)
{
    calendar.banRepeatEdits(true);
    QMTask t;
    t.setRepeat("RRULE:FREQ=DAILY");
    // Status and priority get definite starting values, so the checks below do not depend on how
    // unset ones read.
    t.setStatus(TaskStatus::Open);
    t.setPriority(TaskPriority::None);
    t.changeStatus("Done", true);
    t.changeStatusType(taskStatusFromNumber(3), true);
    EXPECT_EQ(t.status(), TaskStatus::Open);
    EXPECT_FALSE(t.expirationDate().isValid());
    t.changePriority("High");
    EXPECT_EQ(t.priority(), TaskPriority::High);
    // Both status calls asked for a save, yet nothing was posted: a refused change does not get as
    // far as the save.
    EXPECT_TRUE(posted.empty());
}

TEST_F(TaskFieldChangesTest, StatusChangeSavesAtOnceWhenAsked)
{
    EntityTask *record = storedTask("Task", 0);
    QMTask t(record);
    t.changeStatus("Done", true);
    EXPECT_EQ(record->status(), TaskStatus::Done);
    EXPECT_EQ(record->expirationDate(), at(2024, 5, 2, 10));
    // The change has gone past the record and is committed; nothing is left waiting in the store.
    EXPECT_FALSE(store()->hasChanges());
}

TEST_F(TaskFieldChangesTest, TypeAndPriorityByName)
{
    QMTask t;
    t.changeType("Email/Call");
    EXPECT_EQ(t.type(), TaskType::EmailCall);
    // An unknown name is tried while a value other than the default is set, so a reset to the
    // default would show up as well as a wrong value. "Urgent" below works the same way.
    t.changeType("Phone");
    EXPECT_EQ(t.type(), TaskType::EmailCall);
    t.changePriority("No Priority");
    EXPECT_EQ(t.priority(), TaskPriority::None);
    t.changePriority("Low");
    EXPECT_EQ(t.priority(), TaskPriority::Low);
    t.changePriority("Urgent");
    EXPECT_EQ(t.priority(), TaskPriority::Low);
}

// One mouse click on a date field. kind is the number of the field; opens is whether the popover
// may show. A row with opens false and no alertTitle is refused without a word.
struct OpenCase {
    const char *name;
    int type;
    bool start, due, access, editing;
    int kind;
    const char *alertTitle; // nullptr: no alert
    const char *reason;
    bool opens;
};

// The rows fix an order of checks. For an alert, a missing reference date is reported even when
// the panel is not being edited; with the date in place, editing alone decides, silently. End
// repeat asks for calendar access first and for dates after that.
TEST_F(TaskFieldChangesTest, OpeningDateFields)
{
    const char *cant = "Can't open Alert";
    const char *fillStart = "You should fill in Start Date to open this alert!";
    const char *fillDue = "You should fill in Due Date to open this alert!";
    const OpenCase cases[] = {
        {"start field follows editing", 0, false, false, false, true, 0, nullptr, nullptr, true},
        {"due field, not editing", 1, false, false, false, false, 1, nullptr, nullptr, false},
        {"alert of undated ToDo, not editing", 0, false, false, false, false, 2, cant, fillStart, false},
        {"second alert of Appointment without start", 1, false, true, false, true, 3, cant, fillStart, false},
        {"alert of Email/Call without due", 2, true, false, false, true, 2, cant, fillDue, false},
        {"alert of Appointment with start only", 1, true, false, false, true, 2, nullptr, nullptr, true},
        {"alert, panel not editing", 1, true, true, false, false, 2, nullptr, nullptr, false},
        {"end repeat without access wins over missing dates", 0, false, false, false, true, 4,
         "Permission denied!",
         "To access local repeat events, please go to device Settings -> Private -> Calendars and enable "
         "access "
         "for Quillmate app.",
         false},
        {"end repeat of Appointment with start only", 1, true, false, true, true, 4, cant, fillDue, false},
        {"end repeat of undated ToDo", 0, false, true, true, true, 4, cant, fillStart, false},
        {"end repeat of Email/Call without due", 2, false, false, true, true, 4, cant, fillDue, false},
        {"end repeat allowed", 1, true, true, true, true, 4, nullptr, nullptr, true},
    };
    for (const OpenCase &c : cases) {
        SCOPED_TRACE(c.name);
        // The calendar is shared by the rows, so access is set anew for each.
        calendar.access = c.access;
        QMTask t =
            task(c.type, c.start ? at(2024, 5, 3, 9) : QDateTime(), c.due ? at(2024, 5, 3, 10) : QDateTime());
        FakeDateField field(c.kind);
        // Starts as true, so a refusal must really write false; a handler that left the flag alone
        // would fail those rows.
        field.popover = true;
        ScriptedAlerts alerts;
        // An answer is queued only where an alert is expected, ahead of the click that shows it.
        if (c.alertTitle)
            alerts.answer("OK");
        t.datePickerMouseDown(&field, c.editing);
        EXPECT_EQ(field.popover, c.opens);
        if (c.alertTitle) {
            ASSERT_EQ(alerts.shown().size(), 1);
            EXPECT_EQ(alerts.shown()[0].title, c.alertTitle);
            EXPECT_EQ(alerts.shown()[0].message, c.reason);
        }
    }
}

TEST_F(TaskFieldChangesTest, StartPopoverBounds)
{
    // An Appointment due at 15:00 may start from 00:00 to 14:59 that day.
    QMTask appointment = task(1, QDateTime(), at(2024, 5, 3, 15));
    FakeDateField field(0);
    // With a due date of 15:00, the limits are midnight of that day and one minute before, 14:59,
    // because an Appointment may not start and end in the same minute. There is no start yet, so
    // one hour before, 14:00, is proposed.
    appointment.datePickerWillShowPopover(&field);
    EXPECT_EQ(field.title, "Edit Start Date");
    EXPECT_TRUE(field.clock);
    EXPECT_FALSE(field.checkBox);
    EXPECT_EQ(field.minimum, at(2024, 5, 3));
    EXPECT_EQ(field.maximum, at(2024, 5, 3, 14, 59));
    EXPECT_EQ(field.value, at(2024, 5, 3, 14));

    QMTask todo = task(0, QDateTime(), at(2024, 5, 3, 23, 59));
    FakeDateField todoField(0);
    todoField.minimum = at(2000, 1, 1);
    todo.datePickerWillShowPopover(&todoField);
    EXPECT_FALSE(todoField.clock);
    EXPECT_FALSE(todoField.minimum.isValid());
    EXPECT_EQ(todoField.maximum, at(2024, 5, 3, 23, 59));

    QMTask someday = task(0, QDateTime(), at(2024, 5, 3));
    someday.setDueSomeDay(true);
    FakeDateField somedayField(0);
    // Another leftover: being due someday lifts the upper limit, even though this task still has a
    // due date.
    somedayField.maximum = at(2030, 1, 1);
    someday.datePickerWillShowPopover(&somedayField);
    EXPECT_FALSE(somedayField.minimum.isValid());
    EXPECT_FALSE(somedayField.maximum.isValid());
    EXPECT_EQ(somedayField.value, at(2024, 5, 2, 23)); // due - 1 h
}

TEST_F(TaskFieldChangesTest, DuePopover)
{
    QMTask call = task(2, QDateTime(), QDateTime());
    FakeDateField callField(1);
    call.datePickerWillShowPopover(&callField);
    EXPECT_EQ(callField.title, "Edit Start Date");
    EXPECT_FALSE(callField.checkBox);
    EXPECT_EQ(callField.value, at(2024, 5, 2, 11)); // now + 1 h

    QMTask appointment = task(1, at(2024, 5, 3, 9), QDateTime());
    FakeDateField field(1);
    // A start of 9:00 gives 9:01 as the minimum, 10:00 as the proposal and the last second of the
    // same day as the maximum, so this field keeps an Appointment within one day.
    appointment.datePickerWillShowPopover(&field);
    EXPECT_EQ(field.title, "Edit Due Date");
    EXPECT_EQ(field.minimum, at(2024, 5, 3, 9, 1));
    EXPECT_EQ(field.maximum, at(2024, 5, 3, 23, 59, 59));
    EXPECT_EQ(field.value, at(2024, 5, 3, 10));

    QMTask todo = task(0, at(2024, 5, 3), QDateTime());
    // Being due someday is shown by the ticked check box, state 1.
    todo.setDueSomeDay(true);
    FakeDateField todoField(1);
    todo.datePickerWillShowPopover(&todoField);
    EXPECT_TRUE(todoField.checkBox);
    EXPECT_FALSE(todoField.clock);
    EXPECT_EQ(todoField.checkBoxTitle, "Due Someday");
    EXPECT_EQ(todoField.state, 1);
    EXPECT_FALSE(todoField.maximum.isValid());
}

TEST_F(TaskFieldChangesTest, AlertAndEndRepeatPopovers)
{
    QMTask appointment = task(1, at(2024, 5, 3, 9), at(2024, 5, 3, 10));
    // The second alert equals the start, which is why the check box "At time of Start Date" comes
    // up ticked.
    appointment.setSecondAlert(at(2024, 5, 3, 9));
    FakeDateField second(3);
    // This minimum must survive: for an alert the handler sets only the maximum, here the start,
    // and leaves the lower bound alone.
    second.minimum = at(2024, 1, 1);
    appointment.datePickerWillShowPopover(&second);
    EXPECT_EQ(second.title, "Second Alert");
    EXPECT_TRUE(second.clock);
    EXPECT_TRUE(second.checkBox);
    EXPECT_EQ(second.checkBoxTitle, "At time of Start Date");
    EXPECT_EQ(second.state, 1);
    EXPECT_EQ(second.maximum, at(2024, 5, 3, 9));
    EXPECT_EQ(second.minimum, at(2024, 1, 1));

    QMTask todo = task(0, at(2024, 5, 3), at(2024, 5, 4, 23, 59));
    FakeDateField first(2);
    todo.datePickerWillShowPopover(&first);
    EXPECT_FALSE(first.checkBox);
    // No alert is set, so now is proposed. The maximum below runs to the end of the due day,
    // 23:59:59, and not just to the due time of 23:59:00.
    EXPECT_EQ(first.value, at(2024, 5, 2, 10));
    EXPECT_EQ(first.maximum, at(2024, 5, 4, 23, 59, 59));

    QMTask undated = task(0, QDateTime(), QDateTime());
    FakeDateField end(4);
    undated.datePickerWillShowPopover(&end);
    EXPECT_EQ(end.title, "End Repeat");
    EXPECT_FALSE(end.clock);
    // Without a start date the repeat cannot end before now; with one, the start is the limit, as
    // the next popover shows.
    EXPECT_EQ(end.minimum, at(2024, 5, 2, 10));
    FakeDateField endWithStart(4);
    todo.datePickerWillShowPopover(&endWithStart);
    EXPECT_EQ(endWithStart.minimum, at(2024, 5, 3));
}

// Done applies the date to the copy and hides the popover. For an alert or due date the seconds
// are cut (8:30:45 becomes 8:30); for the end of the repeat only the day counts, and it lasts
// until 23:59:59.
TEST_F(TaskFieldChangesTest, ApplyingChosenDates)
{
    QMTask t = task(1, at(2024, 5, 3, 9), at(2024, 5, 3, 10));
    FakeDateField alert(2), end(4), close(1);
    t.datePickerClickButtonDone(&alert, at(2024, 5, 3, 8, 30, 45));
    EXPECT_EQ(alert.hides, 1);
    EXPECT_EQ(t.alert(), at(2024, 5, 3, 8, 30));
    // The field gets the rounded value back too, so it shows what the task holds.
    EXPECT_EQ(alert.value, at(2024, 5, 3, 8, 30));
    t.datePickerClickButtonDone(&end, at(2024, 3, 17, 10, 42, 37));
    EXPECT_EQ(t.endRepeat(), at(2024, 3, 17, 23, 59, 59));
    t.datePickerClickButtonClose(&close);
    EXPECT_EQ(close.hides, 1);

    FakeDateField due(1);
    t.datePickerClickButtonDone(&due, at(2024, 5, 3, 11, 15, 20));
    EXPECT_EQ(t.dueDate(), at(2024, 5, 3, 11, 15));
    // None of the choices was saved or announced; that is left to a later save of the copy.
    EXPECT_TRUE(posted.empty());
    EXPECT_FALSE(store()->hasChanges());
}

TEST_F(TaskFieldChangesTest, CheckBoxes)
{
    QMTask todo = task(0, at(2024, 5, 3), at(2024, 5, 3, 23, 59));
    FakeDateField due(1);
    // The handler reads the new state from the field, so it has to be set before the call.
    due.state = 1;
    todo.datePickerChangeStateCheck(&due);
    EXPECT_FALSE(todo.dueDate().isValid());
    EXPECT_TRUE(todo.isDueSomeDay());
    EXPECT_EQ(due.hides, 1);
    due.state = 0;
    todo.datePickerChangeStateCheck(&due);
    // Unticking proposes the end of the start day, 3 May, and not of the clock's 2 May.
    EXPECT_EQ(due.value, at(2024, 5, 3, 23, 59, 59));

    QMTask appointment = task(1, at(2024, 5, 3, 9), at(2024, 5, 3, 10));
    FakeDateField appointmentDue(1);
    appointmentDue.state = 1;
    appointment.datePickerChangeStateCheck(&appointmentDue);
    // The same tick leaves an Appointment its due date: being due someday is not for this type.
    EXPECT_TRUE(appointment.dueDate().isValid());

    QMTask call = task(2, QDateTime(), at(2024, 5, 3, 16));
    FakeDateField second(3);
    second.state = 1;
    call.datePickerChangeStateCheck(&second);
    // A ticked alert box takes the reference date of the type, for an Email/Call the due date.
    EXPECT_EQ(call.secondAlert(), at(2024, 5, 3, 16));
    FakeDateField first(2);
    first.state = 0;
    call.datePickerChangeStateCheck(&first);
    // Unticking where there was no alert does not invent one.
    EXPECT_FALSE(call.alert().isValid());
}
