#pragma once

#include "model/TaskManager.h"
#include "task_editor/location/LocationControllerDelegate.h"
#include "uikit/controls/DatePickerDelegate.h"

class QMTask;
class TaskEditorRows;

// What both task editors answer to their date and location fields, and
// their save: the fields change the task copy; each editor then shows the
// change in its own views through the hooks.
class TaskEditorDelegate : public DatePickerDelegate, public LocationControllerDelegate
{
public:
    // DatePickerDelegate
    void datePickerMouseDown(DatePicker *field) override;
    void datePickerWillShowPopover(DatePicker *field) override;
    void datePickerClickButtonDone(DatePicker *field, const QDateTime &currentDate, const QDateTime &newDate,
                                   int stateCheckBox) override;
    void datePickerClickButtonClose(DatePicker *field) override;
    void datePickerChangeStateCheckBox(QCheckBox *checkBox, DatePicker *field) override;
    void datePickerDidHide(DatePicker *field) override;

    // LocationControllerDelegate
    void labelLocationClickButtonDone(LocationPopup *popup, EntityLocation *location) override;
    void labelLocationClickButtonClose(LocationPopup *popup) override;
    void labelLocationDidDeleteLocation(LocationPopup *popup) override;

protected:
    virtual QMTask &editedTask() = 0;
    virtual const TaskEditorRows &editorRows() const = 0;
    // Whether a click on a date field may open its popover for editing.
    virtual bool datesEditable() const { return true; }
    // After a field changed the copy's dates or its location.
    virtual void datesChanged() {}
    virtual void locationChanged() {}

    // Gives the copy its calendar's title and colour and saves it through
    // the task services with the editor's save pause raised. A repeating
    // task with no calendar is refused: told, and its Calendar row shown,
    // or, when the row has no calendar to offer, the Calendars sheet
    // offered on the editor's window (which stays open).
    bool saveCopy(bool &savePause, TaskManager::Disk disk = TaskManager::Disk::Now);
    // Whether the Calendar row has calendars to offer (chosen and writable).
    static bool calendarsOffered();
    // The calendar chooser as a sheet of the editor's window.
    void openCalendarsSheet();
    // Scrolls the Calendar row into view and puts the focus on its pop-up.
    void showCalendarRow();
};
