/*
 * Takes what the user does in a date or location field into the editor's task copy, then calls
 * datesChanged or locationChanged so that the editor redraws from the copy. It holds no state:
 * editedTask and editorRows give it the copy and the views. Saving ends in saveCopy, which first
 * checks that a repeating task has a calendar, then completes the copy's calendar values and hands
 * it to TaskManager.
 */
#include "task_editor/TaskEditorDelegate.h"

#include "calendar_sync/CalendarEvent.h"
#include "model/Functional.h"
#include "model/QMTask.h"
#include "model/TaskManager.h"
#include "platform/Alert.h"
#include "platform/Localization.h"
#include "store/EntityLocation.h"
#include "task_editor/SavePause.h"
#include "task_editor/TaskEditorRows.h"
#include "task_editor/location/LocationPopup.h"
#include "uikit/controls/DatePicker.h"
#include "uikit/controls/DatePickerController.h"
#include "uikit/controls/QMPopUpButton.h"
#include "uikit/controls/ToolBarWindows.h"
#include "uikit/popover/Popover.h"
#include "uikit/rows/RowItemView.h"

#include <QScrollArea>
#include <algorithm>
#include <variant>

void TaskEditorDelegate::datePickerMouseDown(DatePicker *field)
{
    editedTask().datePickerMouseDown(field, datesEditable());
}

void TaskEditorDelegate::datePickerWillShowPopover(DatePicker *field)
{
    editedTask().datePickerWillShowPopover(field);
}

void TaskEditorDelegate::datePickerClickButtonDone(DatePicker *field, const QDateTime &,
                                                   const QDateTime &newDate, int)
{
    // The copy takes the date before the hook runs, because the hook's views are drawn from the
    // copy.
    editedTask().datePickerClickButtonDone(field, newDate);
    datesChanged();
}

void TaskEditorDelegate::datePickerClickButtonClose(DatePicker *field)
{
    editedTask().datePickerClickButtonClose(field);
}

void TaskEditorDelegate::datePickerChangeStateCheckBox(QCheckBox *, DatePicker *field)
{
    editedTask().datePickerChangeStateCheck(field);
    datesChanged();
}

// Every date field is rewritten from the copy, so text left in a field that the copy did not take
// disappears when the popover closes.
void TaskEditorDelegate::datePickerDidHide(DatePicker *)
{
    editorRows().showDates(editedTask());
    datesChanged();
}

// A null location means none was chosen: the copy is emptied and the field shows an empty text.
void TaskEditorDelegate::labelLocationClickButtonDone(LocationPopup *popup, EntityLocation *location)
{
    editedTask().setLocation(location);
    popup->setActiveTable(true);
    popup->setText(location ? location->title() : QString(""));
    popup->hiddenPopover();
    popup->setLocation(location);
    locationChanged();
}

void TaskEditorDelegate::labelLocationClickButtonClose(LocationPopup *) {}

void TaskEditorDelegate::labelLocationDidDeleteLocation(LocationPopup *)
{
    // The record is gone from the store: the copy must not keep it.
    editedTask().setLocation(nullptr);
    locationChanged();
}

void TaskEditorDelegate::showCalendarRow()
{
    RowItemView *row = editorRows().row(TaskRow::Calendar);
    if (!row)
        return;
    // Climbs to the nearest scroll area above the row. Without one the loop ends at the top and
    // only the focus moves.
    for (QWidget *w = row->parentWidget(); w; w = w->parentWidget()) {
        if (auto *area = qobject_cast<QScrollArea *>(w)) {
            area->ensureWidgetVisible(row);
            break;
        }
    }
    if (QMPopUpButton *popUp = editorRows().popUp(TaskRow::Calendar))
        popUp->setFocus(Qt::OtherFocusReason);
}

bool TaskEditorDelegate::calendarsOffered()
{
    // The list mixes group titles and calendars, so a list that is not empty proves nothing; only
    // an entry holding a calendar counts.
    std::vector<CalendarListEntry> data;
    std::vector<SystemCalendar> chosen;
    CalendarEvent::sortingAndGroupingByTitleForData(data, chosen, true);
    return std::any_of(data.begin(), data.end(),
                       [](const CalendarListEntry &e) { return std::holds_alternative<SystemCalendar>(e); });
}

void TaskEditorDelegate::openCalendarsSheet()
{
    RowItemView *row = editorRows().row(TaskRow::Calendar);
    QWidget *window = row ? row->window() : nullptr;
    if (!window)
        return;
    QWidget *sheet = ToolBarWindows::make(ToolBarCommand::Calendars);
    if (!sheet)
        return;
    // A sheet of the editor's own window: the editor stays open under it
    // and offers the calendars chosen there once it ends.
    ToolBarWindows::beginSheet(sheet, window);
    sheet->show();
    sheet->raise();
    sheet->activateWindow();
}

// Returns false when the task is refused, otherwise what saveTaskTemp returns, so a caller must
// not close the editor on false.
bool TaskEditorDelegate::saveCopy(bool &savePause, TaskManager::Disk disk)
{
    QMTask &task = editedTask();
    const std::optional<SystemCalendar> calendar = CalendarEvent::calendarOfIdentifier(task.typeCalendarID());
    // A task repeats through its calendar's series: without a calendar its
    // rule would be lost in silence (no next occurrence, ever).
    if (!task.repeat().isEmpty() && !calendar && CalendarEvent::hasAccesToCalendar()) {
        if (calendarsOffered()) {
            Functional::messageAlertWithTitle(
                QMLocalized("A repeating task needs a calendar."),
                QMLocalized("Choose a calendar for it, or set Repeat to Never."));
            showCalendarRow();
            return false;
        }
        // The Calendar row has none to offer: the alert says where they
        // are chosen and takes the user there.
        const int answer = Alert::run(
            QMLocalized("A repeating task needs a calendar."),
            QMLocalized(
                "No calendar is chosen to sync tasks with. Calendars are chosen in the Calendars sheet "
                "(the \"Calendars\" button of the task lists, the calendar and Home). Choose one there, "
                "or set Repeat to Never."),
            {QMLocalized("Choose Calendars"), QMLocalized("Cancel")});
        // Both answers end in false: choosing calendars does not resume the save, so the user has
        // to ask for it again.
        if (answer == Alert::FirstButton)
            openCalendarsSheet();
        return false;
    }
    if (calendar) {
        task.setCalendarTitle(calendar->title);
        const QColor color = CalendarEvent::getColorOfCalendar(*calendar);
        // Each component passes through float before it is stored as double, so the copy holds
        // float precision: a red of 0.2 is kept as about 0.200000003.
        task.setColorCalendarR(double(float(color.redF())));
        task.setColorCalendarG(double(float(color.greenF())));
        task.setColorCalendarB(double(float(color.blueF())));
        task.setColorCalendarA(double(float(color.alphaF())));
    }
    // Declared after the refusals, so a refused save never raises the flag, and it lives until
    // saveTaskTemp has returned.
    const SavePause pause(savePause);
    return TaskManager::saveTaskTemp(task, true, disk);
}
