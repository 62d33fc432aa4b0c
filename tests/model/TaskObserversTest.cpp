/*
 * Checks which field notifications a QMTask sends, and in what order. An observer appends each
 * reported field to a shared list, and the tests compare that list with the exact sequence
 * expected. Registration lasts as long as the handle returned by addObserver, so the tests keep
 * the handle in a variable and reset it to stop listening. Further tests cover copying, observers
 * that write to the task or remove themselves while being called, and the fields written by the
 * task's larger operations.
 */
#include "FakeDateField.h"
#include "ModelFixture.h"

#include "model/QMTask.h"
#include "model/TaskManager.h"

namespace
{
using F = QMTask::Field;

class TaskObserversTest : public ModelFixture
{
protected:
    // Records every notification of the task.
    QMTask::ObserverHandle record(QMTask &t)
    {
        // The caller must hold on to the returned handle; dropping it ends the recording.
        return t.addObserver([this](F f) { seen.push_back(f); });
    }
    std::vector<F> seen;
};
} // namespace

TEST_F(TaskObserversTest, EverySetNotifiesAlsoWithoutAChange)
{
    QMTask t;
    QMTask::ObserverHandle handle = record(t);
    // The second identical title is reported again, so observers cannot take a notification as
    // proof that the value differs.
    t.setTitle("A");
    t.setTitle("A");
    t.setStartDate(QDateTime());
    EXPECT_EQ(seen, (std::vector<F>{F::Title, F::Title, F::StartDate}));
    handle.reset();
    t.setTitle("B");
    EXPECT_EQ(seen.size(), 3u);
}

TEST_F(TaskObserversTest, CopiesCarryValuesNeverObservers)
{
    QMTask t;
    QMTask::ObserverHandle handle = record(t);
    t.setTitle("A");
    QMTask copy = t;
    copy.setTitle("B");
    EXPECT_EQ(copy.title(), "B");
    EXPECT_EQ(seen.size(), 1u);
    // Assigning keeps the target's own observers and takes the values.
    QMTask other;
    other.setTitle("C");
    // The assignment itself notifies nothing: the list holds one entry before it and two after
    // setDetails, the second being Details.
    t = other;
    EXPECT_EQ(t.title(), "C");
    t.setDetails("x");
    EXPECT_EQ(seen.back(), F::Details);
    EXPECT_EQ(seen.size(), 2u);
}

TEST_F(TaskObserversTest, ObserversNestAndMayRemoveThemselves)
{
    QMTask t;
    std::vector<QString> log;
    // Clearing the start clears the alert inside the start's notification.
    QMTask::ObserverHandle rule = t.addObserver([&](F f) {
        log.push_back(f == F::StartDate ? "start" : f == F::Alert ? "alert" : "other");
        // The test for StartDate also ends the nesting: the Alert notification caused here comes
        // back to this observer, which then only logs it.
        if (f == F::StartDate && !t.startDate().isValid())
            t.setAlert(QDateTime());
    });
    // Declared ahead of the assignment so that the lambda can capture the very handle it resets.
    QMTask::ObserverHandle once;
    once = t.addObserver([&](F) {
        log.push_back("once");
        once.reset();
    });
    t.setStartDate(QDateTime());
    // The nested alert ran inside the start's round; "once" ran in the
    // nested round and was not called again by the outer one.
    EXPECT_EQ(log, (std::vector<QString>{"start", "alert", "once"}));
    log.clear();
    // One entry shows both results: the first observer is still registered, and the one that
    // removed itself stays silent.
    t.setTitle("x");
    EXPECT_EQ(log, std::vector<QString>{"other"});
}

TEST_F(TaskObserversTest, HandleOutlivingTheTaskIsHarmless)
{
    // Declared outside the block so that it is still held when the task is destroyed; the later
    // reset must cope with the task being gone.
    QMTask::ObserverHandle handle;
    {
        QMTask t;
        handle = record(t);
        t.setTitle("A");
    }
    handle.reset();
    EXPECT_EQ(seen.size(), 1u);
}

TEST_F(TaskObserversTest, InternalWritesNotifyTheirFields)
{
    EntityTask *stored = storedTask("Stored", 0, at(2024, 5, 3), at(2024, 5, 3, 23, 59, 59));
    struct Case {
        const char *name;
        std::function<void(QMTask &)> call;
        std::vector<F> fields;
    };
    FakeDateField alert(TaskDateField::Alert), due(TaskDateField::DueDate);
    // Fields are compared in order and with repeats, so reordering the writes inside one of these
    // operations fails its case. An unknown type name must notify nothing, while both status
    // changes also report the expiration date.
    const std::vector<Case> cases = {
        {"changeType", [](QMTask &t) { t.changeType("Appointment"); }, {F::Type}},
        {"changeType unknown", [](QMTask &t) { t.changeType("Meeting"); }, {}},
        {"changeStatusType", [](QMTask &t) { t.changeStatusType(taskStatusFromNumber(3), false); }, {F::Status, F::ExpirationDate}},
        {"changeStatus", [](QMTask &t) { t.changeStatus("Open", false); }, {F::Status, F::ExpirationDate}},
        {"changePriority", [](QMTask &t) { t.changePriority("High"); }, {F::Priority}},
        {"alert done",
         [&](QMTask &t) { t.datePickerClickButtonDone(&alert, at(2024, 5, 3, 8)); },
         {F::Alert}},
        {"someday ticked",
         [&](QMTask &t) {
             // Set before the call, which is handed the field and not the new state.
             due.state = 1;
             t.datePickerChangeStateCheck(&due);
         },
         {F::DueDate, F::DueSomeDay}},
        {"saveStartDate",
         [](QMTask &t) { TaskManager::saveStartDate(at(2024, 5, 6, 9), t); },
         {F::StartDate, F::DueDate}},
        {"setTaskValues",
         [](QMTask &t) { t.setTaskValues(); },
         {F::CreationDate,
          F::Position,
          F::ExpirationDate,
          F::Title,
          F::Alert,
          F::SecondAlert,
          F::DueDate,
          F::DueSomeDay,
          F::StartDate,
          F::Status,
          F::Details,
          F::Priority,
          F::Type,
          F::Tags,
          F::Category,
          F::Company,
          F::DelegateToUser,
          F::Location,
          F::Project,
          F::Repeat,
          F::EndRepeat,
          F::CalendarID,
          F::CalendarTitle,
          F::TypeCalendarID,
          F::AllowsContentModifications,
          F::ColorCalendarR,
          F::ColorCalendarG,
          F::ColorCalendarB,
          F::ColorCalendarA,
          F::LastModificationDate,
          F::RemindID,
          F::RepeatInfoUser,
          F::WasCreatedOffCalendar}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        QMTask t(stored);
        // The stored task has a due date, 3 May 23:59:59. It is cleared here because the case
        // expects saveStartDate to write a due date along with the start.
        if (std::string(c.name) == "saveStartDate")
            t.setDueDate(QDateTime());
        // Recording starts only after the preparation above, so clearing the due date is not
        // counted. The handle is declared after the task and is therefore destroyed before it on
        // each pass.
        seen.clear();
        QMTask::ObserverHandle handle = record(t);
        c.call(t);
        EXPECT_EQ(seen, c.fields);
    }
}
