#pragma once

#include "projects/FilterProject.h"
#include "shell/lists/ListTab.h"
#include "tasks/TasksTabTopView.h"
#include "uikit/controls/ToolBarButton.h"

#include <QPointer>
#include <QVariantMap>
#include <vector>

class EntityProject;
class ProjectListModel;
class ProjectsTabsTableCell;

// The projects list: the projects that pass the persisted "ProjectsFilters"
// by due date, with the filter's top bar above them, the toolbar's "New"
// (the new-project window) and, at the right, the embedded panel of the
// selected project, kept while the list is hidden.
class ProjectsViewController : public ListTab
{
    Q_OBJECT
public:
    explicit ProjectsViewController(QWidget *parent = nullptr);
    ~ProjectsViewController() override;

    // Registers the list for the sidebar's "Projects" row.
    static void install();

    void clearController() override;

    // Shows the project's embedded panel (the stacked panels go).
    void selectProject(EntityProject *project);
    // The filter button stored a changed filter.
    void changeDataFilterProjects(const QVariantMap &filter);
    // "Clear filter".
    void clickDeactiveFilter();

    // The parts (object names as their outlets).
    TableViewExtended *tableViewProjects() const { return table(); }
    ProjectListModel *model() const { return m_model; }
    TasksTabTopView *topView() const { return m_topView; }
    FilterProject *buttonFilter() const { return m_buttonFilter; }
    ToolBarButton *buttonAdd() const { return m_buttonAdd; }
    DetailPanel *projectDetailViewController() const { return shownPanel(); }
    bool isFiltered() const { return !m_filter.isEmpty(); }
    const QVariantMap &filterDictionary() const { return m_filter; }

protected:
    Record *listedRecord(int row) const override;
    int rowOfListed(const Record *record) const override;
    void loadRows() override;
    DetailPanel *makePanel(Record *record) override;
    QStringList observedNotifications() const override;
    void deleteRecord(ObjectStore *store, Record *record) override;
    bool keepsPanelWhileHidden() const override { return true; }
    bool reloadSelectionOpensPanel() const override { return true; }
    void closePanelsOf(const std::vector<Record *> &records) override;
    void willAppear() override;
    void willDisappear() override;
    void layoutTopView() override;

private:
    void settings();

    ProjectListModel *m_model = nullptr;
    ProjectsTabsTableCell *m_cell = nullptr;
    QPointer<TasksTabTopView> m_topView;
    QPointer<FilterProject> m_buttonFilter;
    QPointer<ToolBarButton> m_buttonAdd;
    QVariantMap m_filter;
};
