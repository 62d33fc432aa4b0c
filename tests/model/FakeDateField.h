/*
 * Keeps in plain fields what a task's code sets on a TaskDateField, so that a test can read it
 * back without any widget. The getters return what the setters stored last, and since the fields
 * are public a test can also put a value in directly, as if the user had chosen it.
 */
#pragma once

#include "platform/TaskDateField.h"

// A date field without a widget: remembers what the task copy set.
class FakeDateField : public TaskDateField
{
public:
    explicit FakeDateField(int kind) : kind(kind) {}

    int typePicker() const override { return kind; }
    bool showPopover() const override { return popover; }
    void setShowPopover(bool show) override { popover = show; }
    void setShowClock(bool show) override { clock = show; }
    void setShowCheckBox(bool show) override { checkBox = show; }
    QDateTime dateValue() const override { return value; }
    // Stored as given: the value isn't clamped to minimum and maximum, so a test sees exactly the
    // date that was set.
    void setDateValue(const QDateTime &date) override { value = date; }
    QDateTime minDate() const override { return minimum; }
    void setMinDate(const QDateTime &date) override { minimum = date; }
    QDateTime maxDate() const override { return maximum; }
    void setMaxDate(const QDateTime &date) override { maximum = date; }
    void setPopoverTitle(const QString &t) override { title = t; }
    void setCheckBoxTitle(const QString &t) override { checkBoxTitle = t; }
    int checkBoxState() const override { return state; }
    void setCheckBoxState(int s) override { state = s; }
    // Only counts the calls; popover keeps its value.
    void hiddenDatePickerPopover() override { ++hides; }

    int kind;
    bool popover = false;
    bool clock = false;
    bool checkBox = false;
    QDateTime value, minimum, maximum;
    QString title, checkBoxTitle;
    int state = 0;
    int hides = 0;
};
