#pragma once

#include <QDateTime>
#include <QString>

// What the editable task copy needs of an editor's date field and its
// popover. The interface kit's date field implements it; the copy decides
// whether the popover opens, sets it up by the field's kind and applies the
// chosen date.
class TaskDateField
{
public:
    // The field's fixed kind.
    enum Kind { StartDate = 0, DueDate = 1, Alert = 2, SecondAlert = 3, EndRepeat = 4 };

    virtual ~TaskDateField() = default;

    virtual int typePicker() const = 0;

    // After a click the popover opens only when this is true.
    virtual bool showPopover() const = 0;
    virtual void setShowPopover(bool show) = 0;
    // Whether the popover shows its time entry and its check box.
    virtual void setShowClock(bool show) = 0;
    virtual void setShowCheckBox(bool show) = 0;

    // The date shown; invalid for none.
    virtual QDateTime dateValue() const = 0;
    virtual void setDateValue(const QDateTime &date) = 0;
    // Bounds of the choice; invalid means unbounded.
    virtual QDateTime minDate() const = 0;
    virtual void setMinDate(const QDateTime &date) = 0;
    virtual QDateTime maxDate() const = 0;
    virtual void setMaxDate(const QDateTime &date) = 0;

    // The popover's title and check box (state 1 ticked, 0 not).
    virtual void setPopoverTitle(const QString &title) = 0;
    virtual void setCheckBoxTitle(const QString &title) = 0;
    virtual int checkBoxState() const = 0;
    virtual void setCheckBoxState(int state) = 0;

    // Closes the popover.
    virtual void hiddenDatePickerPopover() = 0;
};
