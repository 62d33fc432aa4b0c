#pragma once

#include "tasks/FilterButton.h"
#include "tasks/TaskFilterController.h"
#include "tasks/TaskFilterEditor.h"
#include "uikit/controls/DatePickerDelegate.h"
#include "uikit/controls/PopUpViewController.h"
#include "uikit/controls/QMPopUp.h"
#include "uikit/popover/Popover.h"

#include <QPointer>
#include <functional>
#include <memory>

// The filter button of a filterable task list. A click (while showing)
// opens a popover with a new TaskFilterController: the button fills its
// pop-ups, loads the list's record from "TaskFilters", stores every change
// at once and hands the stored record to the list through reloadBlock.
class TasksFilter : public FilterButton, public PopUpDelegate, public DatePickerDelegate
{
    Q_OBJECT
public:
    explicit TasksFilter(QWidget *parent = nullptr);
    ~TasksFilter() override;

    int tasksType() const { return m_tasksType; }
    void setTasksType(int type) { m_tasksType = type; }
    std::function<void(const QVariantMap &)> reloadBlock;

    TaskFilterController *controller() const { return m_controller; }
    TaskFilterEditor *editor() const { return m_editor.get(); }

    void showPopover() override;

    // Pick-list delegate.
    void toPopUpMouseDown(QMPopUp *popUp) override;
    void toPopUpSelected(QMPopUp *popUp, const QList<QVariant> &selected) override;
    // Date-field delegate.
    void datePickerClickButtonDone(DatePicker *field, const QDateTime &currentDate, const QDateTime &newDate,
                                   int stateCheckBox) override;
    void datePickerClickButtonClose(DatePicker *field) override;

protected:
    void popoverWillClose() override;

private:
    void actions();
    void setInitialDataPopUpButtons();
    void rowsReload();
    void setStartData();
    void setDataPeriod();
    void setDateFrom(const QDateTime &date);
    void setDateTo(const QDateTime &date);
    void retitle(QMPopUp *popUp, TaskFilterEditor::PickList list);

    int m_tasksType = 0;
    bool m_allowSetDate = true;
    QPointer<TaskFilterController> m_controller;
    std::unique_ptr<TaskFilterEditor> m_editor;
};
