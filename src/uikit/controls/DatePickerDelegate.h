#pragma once

#include <QDateTime>
#include <optional>

class DatePicker;
class QCheckBox;

// What a date field tells its editor. Every operation is optional: the
// defaults do nothing. The field decides nothing about dates itself; the
// delegate sets whether the popover may open (setShowPopover in
// datePickerMouseDown), fills the popover in datePickerWillShowPopover, and
// on Done writes the new date back and closes the popover.
class DatePickerDelegate {
public:
    virtual ~DatePickerDelegate() = default;

    // First step of every click on the field.
    virtual void datePickerMouseDown(DatePicker *field) { (void)field; }
    // Before the popover is laid out and shown: set the title, clock, check
    // box (title and state), date and bounds here.
    virtual void datePickerWillShowPopover(DatePicker *field) { (void)field; }
    // After the will-show call; false stops the opening. No answer (the
    // default) means "not implemented": the popover opens and the field never
    // takes keyboard focus. An answer of false lets the field take focus.
    virtual std::optional<bool> datePickerShouldShowPopover(DatePicker *field)
    {
        (void)field;
        return std::nullopt;
    }
    // "Done": the field's date, the date picked in the popover and the check
    // box state (0 off, 1 on). The field neither closes nor changes itself.
    virtual void datePickerClickButtonDone(DatePicker *field, const QDateTime &currentDate,
                                           const QDateTime &newDate, int stateCheckBox)
    {
        (void)field, (void)currentDate, (void)newDate, (void)stateCheckBox;
    }
    // "Cancel": the field does not close by itself.
    virtual void datePickerClickButtonClose(DatePicker *field) { (void)field; }
    // The popover's check box was toggled (its new state is already set).
    virtual void datePickerChangeStateCheckBox(QCheckBox *checkBox, DatePicker *field)
    {
        (void)checkBox, (void)field;
    }
    // The popover closed, for whatever reason.
    virtual void datePickerDidHide(DatePicker *field) { (void)field; }
};
