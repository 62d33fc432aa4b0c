/*
 * Keeps the two date pickers of a filter popover consistent and passes edits to the subclass,
 * which does the storing. A typed date arrives through dateValueEdited and a picked one through
 * the delegate call; both reach setDateFrom() or setDateTo(), which move the other picker's limit
 * before reporting. While showPeriod() loads dates, m_allowSetDate holds these handlers off.
 */
#include "tasks/PeriodFilterButton.h"

#include "uikit/controls/DatePicker.h"
#include "uikit/controls/DatePickerController.h"
#include "uikit/controls/PopUpViewController.h"
#include "uikit/controls/QMPopUp.h"
#include "uikit/controls/QMPopUpButton.h"
#include "uikit/popover/Popover.h"
#include "uikit/rows/FilterRowsView.h"

#include <QToolButton>

// Needs existing rows, as periodRows() is not checked here. Run it once per popover content: a
// second run would connect the signals twice.
void PeriodFilterButton::wirePeriod()
{
    FilterRowsView *rows = periodRows();
    rows->datePickerFrom->setDelegatePicker(this);
    rows->datePickerTo->setDelegatePicker(this);
    connect(rows->datePickerFrom, &DatePicker::dateValueEdited, this, &PeriodFilterButton::setDateFrom);
    connect(rows->datePickerTo, &DatePicker::dateValueEdited, this, &PeriodFilterButton::setDateTo);
    connect(rows->buttonClearPeriod, &QToolButton::clicked, this, [this] { clearStoredPeriod(); });
}

void PeriodFilterButton::showPeriod(const QDateTime &fromDate, const QDateTime &toDate)
{
    FilterRowsView *rows = periodRows();
    if (!rows)
        return;
    DatePicker *from = rows->datePickerFrom;
    DatePicker *to = rows->datePickerTo;
    // Loading shows the dates without storing them.
    m_allowSetDate = false;
    // Limits left from an earlier period are lifted before the new dates go in, then set again
    // from what the fields now hold.
    from->setMinDate({});
    from->setMaxDate({});
    to->setMinDate({});
    to->setMaxDate({});
    from->setDateValue(fromDate);
    to->setDateValue(toDate);
    to->setMinDate(from->dateValue());
    from->setMaxDate(to->dateValue());
    m_allowSetDate = true;
}

void PeriodFilterButton::setDateFrom(const QDateTime &date)
{
    FilterRowsView *rows = periodRows();
    if (!m_allowSetDate || !rows)
        return;
    rows->datePickerTo->setMinDate(date);
    periodFromChanged(date);
}

void PeriodFilterButton::setDateTo(const QDateTime &date)
{
    FilterRowsView *rows = periodRows();
    if (!m_allowSetDate || !rows)
        return;
    rows->datePickerFrom->setMaxDate(date);
    periodToChanged(date);
}

// The date is clamped before it is shown or stored: with a minimum of 10 May, picking 3 May gives
// 10 May. An invalid limit means that side is open.
void PeriodFilterButton::datePickerClickButtonDone(DatePicker *field, const QDateTime &, const QDateTime &newDate,
                                                   int)
{
    QDateTime date = newDate;
    if (field->minDate().isValid() && date < field->minDate())
        date = field->minDate();
    if (field->maxDate().isValid() && date > field->maxDate())
        date = field->maxDate();
    field->setDateValue(date);
    field->hiddenDatePickerPopover();
    FilterRowsView *rows = periodRows();
    if (rows && field == rows->datePickerFrom)
        setDateFrom(date);
    else
        setDateTo(date);
}

void PeriodFilterButton::datePickerClickButtonClose(DatePicker *field)
{
    field->hiddenDatePickerPopover();
}

// Entries keep the order of the items, so a selected index can be used directly as an index into
// the same list.
void PeriodFilterButton::fillPopUp(QMPopUpButton *box, const QList<TaskFilterItem> &items)
{
    std::vector<PopUpItem> entries;
    for (const TaskFilterItem &item : items)
        entries.push_back(PopUpItem::item(item.title, item.dot));
    box->setMenuItems(entries);
    box->setSelectIndex(0);
    box->updateGeometry();
}

void PeriodFilterButton::titlePickList(QMPopUp *popUp, const QString &title, int maxWidth)
{
    popUp->setTitle(title);
    // The last call fixed the width by setting minimum and maximum alike; both are released so the
    // new title can be measured freely.
    popUp->setMinimumWidth(0);
    popUp->setMaximumWidth(QWIDGETSIZE_MAX);
    popUp->sizeToFitMax(maxWidth);
    popUp->setFixedWidth(popUp->width());
    popUp->update();
}
