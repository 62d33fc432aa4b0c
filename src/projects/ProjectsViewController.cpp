/*
 * Lists the stored projects that pass the saved filter and keeps the rows, the top bar, the filter
 * button and the detail panels in step. All of them follow m_filter: settings() takes it from the
 * user defaults when the list appears, the filter button's callback replaces it, and clearing
 * empties it. loadRows() passes it to DBWorker, so it must be up to date before reloadData(). An
 * empty map means that no filter is on.
 */
#include "projects/ProjectsViewController.h"

#include "projects/FilterProject.h"
#include "projects/ProjectDetailViewController.h"
#include "projects/ProjectListModel.h"
#include "projects/ProjectsTabsTableCell.h"
#include "platform/UserDefaults.h"
#include "platform/objectstore/ObjectStore.h"
#include "shell/main_window/DetailPanelStack.h"
#include "shell/main_window/ListRegistry.h"
#include "store/DBWorker.h"
#include "store/EntityProject.h"
#include "store/FilterWriter.h"
#include "tasks/FilterButtonCancelView.h"
#include "tasks/TasksTabTopView.h"
#include "uikit/views/TableViewExtended.h"

#include <QLabel>
#include <algorithm>

namespace
{
// The 8 is 4 above the bar, where layoutTopView() places it, and 4 left free below.
constexpr int kTopBarHeight = TasksTabTopView::kHeight + 8;
} // namespace

void ProjectsViewController::install()
{
    ListRegistry::registerList(QStringLiteral("Projects"), [](QWidget *parent, EntityContactGroup *) {
        return new ProjectsViewController(parent);
    });
}

ProjectsViewController::ProjectsViewController(QWidget *parent) : ListTab(parent)
{
    setObjectName(QStringLiteral("projectsViewController"));
    m_buttonFilter = new FilterProject;
    m_topView = new TasksTabTopView(this, m_buttonFilter);
    table()->setObjectName(QStringLiteral("tableViewProjects"));
    // Model and cell are children of the table, so Qt deletes them with it.
    m_model = new ProjectListModel(table());
    m_cell = new ProjectsTabsTableCell(table());
    setListModel(m_model, m_cell);
    setListTop(kTopBarHeight);

    toolBarView()->setObjectName(QStringLiteral("projectsToolBarView"));
    m_buttonAdd = addToolBarButton(QStringLiteral("buttonAdd"), ToolBarButton::NewProject, true);
}

ProjectsViewController::~ProjectsViewController() = default;

void ProjectsViewController::layoutTopView()
{
    m_topView->setGeometry(0, 4, listColumnWidth(), TasksTabTopView::kHeight);
}

// ---------------------------------------------------------------- lifecycle

void ProjectsViewController::willAppear()
{
    m_buttonAdd->setActionType(ToolBarButton::NewProject);
    m_buttonAdd->sizeToFit();
    settings();
}

void ProjectsViewController::willDisappear()
{
    m_buttonFilter->closePopover();
}

void ProjectsViewController::clearController()
{
    ListTab::clearController();
    // Only the copy in memory goes; settings() reads the stored filter again at the next
    // appearance.
    m_filter.clear();
}

QStringList ProjectsViewController::observedNotifications() const
{
    return {QStringLiteral("CoreDataAddNewProject"), QStringLiteral("ProjectChange"), QStringLiteral("iCloudChange")};
}

void ProjectsViewController::settings()
{
    // The callbacks capture a guarded pointer, so a call that comes after the controller is
    // destroyed does nothing.
    QPointer<ProjectsViewController> self(this);
    m_buttonFilter->changeDataFilterProjects = [self](const QVariantMap &filter) {
        if (self)
            self->changeDataFilterProjects(filter);
    };
    m_topView->cancelFilterView()->setAction([self] {
        if (self)
            self->clickDeactiveFilter();
    });
    const QVariantMap stored = UserDefaults::standard().dictionaryForKey(QStringLiteral("ProjectsFilters"));
    const bool on = stored.value(QStringLiteral("Enabled")).toBool();
    // A stored filter whose "Enabled" is false or missing counts as none: the map stays empty, the
    // bar's cancel part is hidden and the button's state is 0.
    m_filter = on ? stored : QVariantMap();
    m_topView->cancelFilterView()->setVisible(on);
    m_buttonFilter->setState(on ? 1 : 0);
    m_topView->labelFilterDescription()->show();
}

// ---------------------------------------------------------------- rows

Record *ProjectsViewController::listedRecord(int row) const
{
    return m_model->projectAt(row);
}

int ProjectsViewController::rowOfListed(const Record *record) const
{
    // The entity check makes the downcast below valid; a record of another kind is not in this
    // list.
    if (!record || record->entityIndex() != EntityProject::EntityIndex)
        return -1;
    return m_model->rowOf(static_cast<const EntityProject *>(record));
}

void ProjectsViewController::loadRows()
{
    m_model->setProjects(DBWorker::allProjectsSortDueDate(m_filter));
}

DetailPanel *ProjectsViewController::makePanel(Record *record)
{
    return new ProjectDetailViewController(static_cast<EntityProject *>(record), PanelPlacement::Embedded);
}

void ProjectsViewController::selectProject(EntityProject *project)
{
    selectRecord(project);
}

// ---------------------------------------------------------------- filter

void ProjectsViewController::changeDataFilterProjects(const QVariantMap &filter)
{
    // Order matters: the rows load with the new filter first, since the panel check below asks the
    // model which projects are still listed.
    m_filter = filter;
    m_topView->labelFilterDescription()->show();
    m_topView->cancelFilterView()->setVisible(true);
    m_buttonFilter->setState(1);
    reloadData();
    // Stacked panels of projects no longer listed close, what they edit
    // stored first; a refused Done keeps its panel.
    if (DetailPanelStack *s = stack())
        s->removeDetailNotListed(
            [this](const Record *record) {
                // Stacked panels of other entities count as listed and stay open.
                return record->entityIndex() != EntityProject::EntityIndex ||
                       m_model->rowOf(static_cast<const EntityProject *>(record)) >= 0;
            },
            [this] { reloadData(); });
}

void ProjectsViewController::clickDeactiveFilter()
{
    // The stored filter is reset as well. Clearing m_filter alone would last only until settings()
    // reads the store again.
    m_filter.clear();
    m_topView->cancelFilterView()->setVisible(false);
    m_topView->labelFilterDescription()->show();
    m_buttonFilter->setState(0);
    FilterWriter::projects().reset();
    reloadData();
}

// ---------------------------------------------------------------- delete

void ProjectsViewController::closePanelsOf(const std::vector<Record *> &records)
{
    std::vector<EntityProject *> projects;
    // An unchecked downcast: the records passed in must all be projects.
    for (Record *r : records)
        projects.push_back(static_cast<EntityProject *>(r));
    if (DetailPanelStack *s = stack())
        s->removeAllDetailFromProjects(projects);
    // The stack holds other panels than the embedded one, which is dropped here only when its own
    // record is among those given.
    if (std::find(records.begin(), records.end(), shownRecord()) != records.end())
        dropPanel();
}

void ProjectsViewController::deleteRecord(ObjectStore *store, Record *record)
{
    store->deleteRecord(record);
}
