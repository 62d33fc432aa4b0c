/*
 * Applies the effects that one changed row has on the rest of the task, and shows the copy's dates
 * in the date fields. The two editors call the same steps: the change methods follow a new date or
 * type, and clear answers a row's delete button. The task copy is the source throughout, so it has
 * to be changed before a field is refreshed from it. The row widgets are used without null checks,
 * so the rows must be built before these methods run.
 */
#include "task_editor/TaskEditorRows.h"

#include "model/QMTask.h"
#include "platform/Localization.h"
#include "platform/TaskDateField.h"
#include "store/TaskValues.h"
#include "task_editor/TaskFieldPopups.h"
#include "task_editor/location/LocationPopup.h"
#include "uikit/controls/DatePicker.h"
#include "uikit/controls/DatePickerController.h"
#include "uikit/popover/Popover.h"

#include <QLabel>
#include <QPlainTextEdit>

const TaskRow TaskEditorRows::kDateRows[5] = {TaskRow::StartDate, TaskRow::EndDate, TaskRow::Alert,
                                              TaskRow::SecondAlert, TaskRow::EndRepeat};

int TaskEditorRows::dateKind(TaskRow row)
{
    switch (row) {
    case TaskRow::StartDate:
        return TaskDateField::StartDate;
    case TaskRow::EndDate:
        return TaskDateField::DueDate;
    case TaskRow::Alert:
        return TaskDateField::Alert;
    case TaskRow::SecondAlert:
        return TaskDateField::SecondAlert;
    case TaskRow::EndRepeat:
        return TaskDateField::EndRepeat;
    default:
        return -1;
    }
}

// Invalid dates are passed on too, so a date removed from the copy also leaves its field.
void TaskEditorRows::showDates(const QMTask &task) const
{
    datePicker(TaskRow::Alert)->setDateValue(task.alert());
    datePicker(TaskRow::SecondAlert)->setDateValue(task.secondAlert());
    datePicker(TaskRow::StartDate)->setDateValue(task.startDate());
    datePicker(TaskRow::EndDate)->setDateValue(task.dueDate());
    datePicker(TaskRow::EndRepeat)->setDateValue(task.endRepeat());
}

void TaskEditorRows::clearStartDueLimits() const
{
    // A default QDateTime is invalid, and here it stands for no limit on that side.
    for (TaskRow r : {TaskRow::StartDate, TaskRow::EndDate}) {
        datePicker(r)->setMinDate(QDateTime());
        datePicker(r)->setMaxDate(QDateTime());
    }
}

void TaskEditorRows::hideDatePopovers() const
{
    for (TaskRow r : {TaskRow::StartDate, TaskRow::EndDate, TaskRow::Alert, TaskRow::SecondAlert})
        if (datePicker(r)->isShowingPopover())
            datePicker(r)->hiddenDatePickerPopover();
}

namespace
{
// The repeat rule is cleared to an empty string, the state the Repeat pop-up reads as item 0. The
// end-repeat date is left as it is.
void dropAlertsAndRepeat(QMTask &task)
{
    task.setAlert(QDateTime());
    task.setSecondAlert(QDateTime());
    task.setRepeat(QString(""));
}
} // namespace

// Both fields are rewritten although only the start changed, so a due date that moved with it in
// the copy is shown as well.
void TaskEditorRows::startDateChanged(QMTask &task) const
{
    datePicker(TaskRow::StartDate)->setDateValue(task.startDate());
    datePicker(TaskRow::EndDate)->setDateValue(task.dueDate());
    if (!task.startDate().isValid())
        dropAlertsAndRepeat(task);
    task.setDueSomeDay(false);
}

void TaskEditorRows::typeChanged(const QMTask &task) const
{
    label(TaskRow::EndDate)
        ->setText(task.isEmailCall() ? QMLocalized("Start Date") : QMLocalized("Due Date"));
    datePicker(TaskRow::EndDate)->setShowCheckBox(task.isToDo());
    // Height 0 collapses the row and 40 shows it. An email or a call has one date, kept as the due
    // date, so its due row takes over the title "Start Date".
    setRowHeight(TaskRow::StartDate, task.isEmailCall() || task.isDueSomeDay() ? 0 : 40);
}

void TaskEditorRows::dueDateChanged(QMTask &task) const
{
    datePicker(TaskRow::EndDate)->setDateValue(task.dueDate());
    // Losing the due date costs the alerts and the rule only for an email or a call; other types
    // are measured from their start date.
    if (task.isEmailCall() && !task.dueDate().isValid())
        dropAlertsAndRepeat(task);
    task.setDueSomeDay(false);
}

// The date cases change the copy alone, so the caller has to refresh the date fields afterwards.
// Rows without a case are ignored.
void TaskEditorRows::clear(TaskRow row, QMTask &task, TaskFieldPopups &popups) const
{
    switch (row) {
    case TaskRow::Category:
        // Goes to the custom category when the store has one, not simply to no category.
        popups.resetCategory();
        break;
    case TaskRow::Priority:
        popups.selectPriority(TaskPriority::None);
        task.setPriority(TaskPriority::None);
        break;
    case TaskRow::StartDate:
        task.setStartDate(QDateTime());
        break;
    case TaskRow::EndDate:
        task.setDueDate(QDateTime());
        // A to-do loses its start along with its due date; the other types keep the start.
        if (task.isToDo())
            task.setStartDate(QDateTime());
        break;
    case TaskRow::Repeat:
        task.setRepeat(QString(""));
        popups.select(TaskRow::Repeat, 0);
        break;
    case TaskRow::EndRepeat:
        task.setEndRepeat(QDateTime());
        break;
    case TaskRow::Alert:
        // The second alert becomes the first.
        task.setAlert(QDateTime());
        // With alerts at 9:00 and 10:00, deleting the first leaves 10:00 as the alert and no
        // second one. With a single alert nothing remains.
        if (task.secondAlert().isValid()) {
            task.setAlert(task.secondAlert());
            task.setSecondAlert(QDateTime());
        }
        break;
    case TaskRow::SecondAlert:
        task.setSecondAlert(QDateTime());
        break;
    case TaskRow::Location:
        locationField->setText(QString(""));
        task.setLocation(nullptr);
        locationField->setLocation(nullptr);
        break;
    case TaskRow::Details:
        detailsField->setPlainText(QString(""));
        task.setDetails(QString());
        break;
    case TaskRow::Contacts:
        task.setDelegateToUser(nullptr);
        break;
    case TaskRow::Company:
        task.setCompany(nullptr);
        break;
    case TaskRow::Project:
        popups.select(TaskRow::Project, 0);
        task.setProject(nullptr);
        // The limits belonged to the project just removed, so they have to go with it.
        clearStartDueLimits();
        break;
    default:
        break;
    }
}
