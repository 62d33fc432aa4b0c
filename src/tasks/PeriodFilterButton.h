#pragma once

#include "tasks/FilterButton.h"
#include "tasks/TaskFilterItems.h"
#include "uikit/controls/DatePickerDelegate.h"

#include <QDateTime>
#include <QList>

class FilterRowsView;
class QMPopUp;
class QMPopUpButton;

// A filter button whose popover has a From-To period row and pop-ups of
// filter items (the task lists' and the projects list's): it fills the
// pop-ups, shows the period and keeps From never after To.
class PeriodFilterButton : public FilterButton, public DatePickerDelegate
{
    Q_OBJECT
public:
    using FilterButton::FilterButton;

    // Date-field delegate: the picked date kept within the other end.
    void datePickerClickButtonDone(DatePicker *field, const QDateTime &currentDate, const QDateTime &newDate,
                                   int stateCheckBox) override;
    void datePickerClickButtonClose(DatePicker *field) override;

    // The pickers' actions (also a typed date).
    void setDateFrom(const QDateTime &date);
    void setDateTo(const QDateTime &date);

protected:
    // The open popover's rows, or none.
    virtual FilterRowsView *periodRows() const = 0;
    // The period changed: the subclass stores it.
    virtual void periodFromChanged(const QDateTime &date) = 0;
    virtual void periodToChanged(const QDateTime &date) = 0;
    // The clear button: the subclass empties the stored period.
    virtual void clearStoredPeriod() = 0;

    // Makes this the pickers' delegate and wires them and the clear button.
    void wirePeriod();
    // Shows the dates without storing them, each end bounding the other.
    void showPeriod(const QDateTime &from, const QDateTime &to);
    // The items' titles, with a category's dot.
    static void fillPopUp(QMPopUpButton *box, const QList<TaskFilterItem> &items);
    // The pick list takes the width of its title, at most maxWidth.
    static void titlePickList(QMPopUp *popUp, const QString &title, int maxWidth);

private:
    bool m_allowSetDate = true;
};
