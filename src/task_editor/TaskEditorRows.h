#pragma once

#include "task_editor/TaskRow.h"
#include "uikit/rows/EditorRows.h"
#include "uikit/rows/LongTextEdit.h"

class LocationPopup;
class QCheckBox;
class QMTask;
class TaskFieldPopups;

// The rows both task editors show, with the task's own fields: the title
// and details fields, the done box and the location field. What a row does
// to the task copy is here once; each editor adds what its own views show.
class TaskEditorRows : public EditorRows<TaskRow>
{
public:
    LongTextEdit *titleField = nullptr;
    LongTextEdit *detailsField = nullptr;
    QCheckBox *checkBoxDone = nullptr;
    LocationPopup *locationField = nullptr;

    // The date field kind (TaskDateField::Kind) of a date row, else -1.
    static int dateKind(TaskRow row);
    // The date rows in their field kinds' order.
    static const TaskRow kDateRows[5];

    // The date fields show the copy's dates.
    void showDates(const QMTask &task) const;
    // The start and due fields take any date again (no project limits).
    void clearStartDueLimits() const;
    // Closes an open calendar popover of the start, due and alert fields.
    void hideDatePopovers() const;

    // The start or due date changed: both fields show the copy, a task
    // without its reference date (start, or due for an email or a call)
    // loses its alerts and its repeat rule, and it is due on a day again.
    void startDateChanged(QMTask &task) const;
    // The type changed: the due row's title and check box follow it, the
    // start row hides for an email or a call and for a task due some day.
    void typeChanged(const QMTask &task) const;
    void dueDateChanged(QMTask &task) const;

    // What the row's delete button does to the copy and the fields both
    // editors share (the status row's is each editor's own).
    void clear(TaskRow row, QMTask &task, TaskFieldPopups &popups) const;
};
