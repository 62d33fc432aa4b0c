#pragma once

#include "tasks/PeriodFilterButton.h"
#include "tasks/TaskFilterController.h"
#include "tasks/TaskFilterEditor.h"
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
class TasksFilter : public PeriodFilterButton, public PopUpDelegate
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
protected:
    void popoverWillClose() override;
    FilterRowsView *periodRows() const override { return m_controller; }
    void periodFromChanged(const QDateTime &date) override;
    void periodToChanged(const QDateTime &date) override;
    void clearStoredPeriod() override;

private:
    void actions();
    void setInitialDataPopUpButtons();
    void rowsReload();
    void setStartData();
    void setDataPeriod();
    void retitle(QMPopUp *popUp, TaskFilterEditor::PickList list);

    int m_tasksType = 0;
    QPointer<TaskFilterController> m_controller;
    std::unique_ptr<TaskFilterEditor> m_editor;
};
