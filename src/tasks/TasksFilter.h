#pragma once

#include "tasks/TaskFilterController.h"
#include "tasks/TaskFilterEditor.h"
#include "uikit/controls/DatePickerDelegate.h"
#include "uikit/controls/PopUpViewController.h"
#include "uikit/controls/QMPopUp.h"
#include "uikit/popover/Popover.h"

#include <QAbstractButton>
#include <QPointer>
#include <functional>
#include <memory>

// The filter button of a filterable task list. A click (while showing)
// opens a popover with a new TaskFilterController: the button fills its
// pop-ups, loads the list's record from "TaskFilters", stores every change
// at once and hands the stored record to the list through reloadBlock. Its
// image is "filtered" while the state is on, "filter" otherwise.
class TasksFilter : public QAbstractButton, public PopUpDelegate, public DatePickerDelegate
{
    Q_OBJECT
public:
    explicit TasksFilter(QWidget *parent = nullptr);
    ~TasksFilter() override;

    int tasksType() const { return m_tasksType; }
    void setTasksType(int type) { m_tasksType = type; }
    // Whether a click opens the popover (false while the list is grouped).
    bool showing() const { return m_showing; }
    void setShowing(bool showing) { m_showing = showing; }
    std::function<void(const QVariantMap &)> reloadBlock;

    int state() const { return m_state; }
    void setState(int state);
    // The image the state gives ("filter" or "filtered").
    QString imageName() const;

    Popover *popover() const { return m_popover; }
    TaskFilterController *controller() const { return m_controller; }
    TaskFilterEditor *editor() const { return m_editor.get(); }
    bool isShowingPopover() const { return m_showingPopover; }

    // A click as the list's top bar forwards it: opens the popover unless
    // it is not showing, or closes an open one.
    void click();
    void showPopover();
    void closePopover();

    QSize sizeHint() const override;

    // Pick-list delegate.
    void toPopUpMouseDown(QMPopUp *popUp) override;
    void toPopUpSelected(QMPopUp *popUp, const QList<QVariant> &selected) override;
    // Date-field delegate.
    void datePickerClickButtonDone(DatePicker *field, const QDateTime &currentDate, const QDateTime &newDate,
                                   int stateCheckBox) override;
    void datePickerClickButtonClose(DatePicker *field) override;

signals:
    void stateChanged(int state);
    void enabledChanged(bool enabled);

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    void actions();
    void setInitialDataPopUpButtons();
    void rowsReload();
    void setStartData();
    void setDataPeriod();
    void setDateFrom(const QDateTime &date);
    void setDateTo(const QDateTime &date);
    void popoverWillClose();
    void retitle(QMPopUp *popUp, TaskFilterEditor::PickList list);

    int m_tasksType = 0;
    bool m_showing = true;
    int m_state = 0;
    bool m_showingPopover = false;
    bool m_allowSetDate = true;
    bool m_justClosed = false;
    QPointer<Popover> m_popover;
    QPointer<TaskFilterController> m_controller;
    std::unique_ptr<TaskFilterEditor> m_editor;
};
