#pragma once

#include "projects/FilterProjectController.h"
#include "projects/ProjectFilterEditor.h"
#include "tasks/PeriodFilterButton.h"
#include "uikit/controls/QMPopUp.h"

#include <QPointer>
#include <functional>
#include <memory>

// The projects list's filter button. Each opening makes a new popover with
// a new FilterProjectController, fills its pop-ups, loads "ProjectsFilters"
// and stores every change at once; the list is handed the stored filter
// through changeDataFilterProjects.
class FilterProject : public PeriodFilterButton, public PopUpDelegate
{
    Q_OBJECT
public:
    explicit FilterProject(QWidget *parent = nullptr);
    ~FilterProject() override;

    std::function<void(const QVariantMap &)> changeDataFilterProjects;

    FilterProjectController *controller() const { return m_controller; }
    ProjectFilterEditor *editor() const { return m_editor.get(); }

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
    void setInitialDataPopUpsButton();
    void setStartData();
    void setDataPeriod();
    void popUpContactTitle();

    QPointer<FilterProjectController> m_controller;
    std::unique_ptr<ProjectFilterEditor> m_editor;
};
