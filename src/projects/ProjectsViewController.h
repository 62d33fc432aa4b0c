#pragma once

#include "projects/FilterProject.h"
#include "shell/main_window/TabsViewController.h"
#include "tasks/TasksTabTopView.h"
#include "uikit/controls/ToolBarButton.h"

#include <QPointer>
#include <QVariantMap>
#include <functional>
#include <memory>
#include <vector>

class DetailPanel;
class DetailPanelStack;
class EntityProject;
class FlippedView;
class ProjectListModel;
class ProjectsTabsTableCell;
class TableViewExtended;

// The projects list: the projects that pass the persisted "ProjectsFilters"
// by due date, with the filter's top bar above them, the toolbar's "New"
// (the new-project window) and, at the right, the embedded panel of the
// selected project.
class ProjectsViewController : public TabsViewController
{
    Q_OBJECT
public:
    explicit ProjectsViewController(QWidget *parent = nullptr);
    ~ProjectsViewController() override;

    // Registers the list for the sidebar's "Projects" row.
    static void install();

    QWidget *toolBarView() override;
    void clearController() override;
    void selectItem(Record *record) override;

    // Re-queries the rows; the selected project stays selected.
    void reloadData();
    // Shows the project's embedded panel (the stacked panels go).
    void selectProject(EntityProject *project);
    // The filter button stored a changed filter.
    void changeDataFilterProjects(const QVariantMap &filter);
    // "Clear filter".
    void clickDeactiveFilter();
    // Delete or Backspace with these rows selected.
    void removeRows(const QList<int> &rows);

    void viewWillAppear();
    void viewWillDisappear();

    // The parts (object names as their outlets).
    TableViewExtended *tableViewProjects() const { return m_table; }
    ProjectListModel *model() const { return m_model; }
    TasksTabTopView *topView() const { return m_topView; }
    FilterProject *buttonFilter() const { return m_buttonFilter; }
    ToolBarButton *buttonAdd() const { return m_buttonAdd; }
    QWidget *rightView() const { return m_rightView; }
    DetailPanel *projectDetailViewController() const { return m_panel; }
    bool isFiltered() const { return !m_filter.isEmpty(); }
    const QVariantMap &filterDictionary() const { return m_filter; }

protected:
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void settings();
    void addNotifications();
    void removeNotifications();
    void layoutViews();
    void dropPanel();
    void selectionChanged();
    DetailPanelStack *panelStack() const;

    TableViewExtended *m_table = nullptr;
    ProjectListModel *m_model = nullptr;
    ProjectsTabsTableCell *m_cell = nullptr;
    QPointer<TasksTabTopView> m_topView;
    QPointer<FilterProject> m_buttonFilter;
    QWidget *m_leftView = nullptr;
    QWidget *m_rightView = nullptr;
    QPointer<DetailPanel> m_panel;
    EntityProject *m_shownProject = nullptr;
    std::unique_ptr<FlippedView> m_toolBarView;
    QPointer<ToolBarButton> m_buttonAdd;
    QVariantMap m_filter;
    bool m_observing = false;
    bool m_reloading = false;
};
