#include "projects/ProjectsViewController.h"
#include "uikit/controls/DatePickerController.h"
#include "uikit/controls/PopUpViewController.h"
#include "uikit/popover/Popover.h"

#include "platform/Alert.h"
#include "platform/NotificationCenter.h"
#include "platform/UserDefaults.h"
#include "projects/FilterProject.h"
#include "projects/ProjectDetailViewController.h"
#include "projects/ProjectListModel.h"
#include "projects/ProjectsTabsTableCell.h"
#include "shell/main_window/DetailPanelStack.h"
#include "shell/main_window/ListRegistry.h"
#include "shell/main_window/ScreenHost.h"
#include "store/DBWorker.h"
#include "store/EntityProject.h"
#include "store/FilterWriter.h"
#include "platform/objectstore/ObjectStore.h"
#include "tasks/FilterButtonCancelView.h"
#include "tasks/TasksTabTopView.h"
#include "uikit/views/TableViewExtended.h"
#include "uikit/controls/ToolBarButton.h"
#include "uikit/style/QMAlert.h"
#include "uikit/views/FlippedView.h"
#include "uikit/views/InfoView.h"

#include <QEvent>
#include <QLabel>
#include <QScopedValueRollback>
#include <algorithm>

namespace
{
constexpr int kTopBarHeight = TasksTabTopView::kHeight + 8;
constexpr int kTableLeft = 15;

// The right pane: the list screens' light grey.
class TabProjectsRightView : public FlippedView
{
public:
    explicit TabProjectsRightView(QWidget *parent) : FlippedView(parent)
    {
        setObjectName(QStringLiteral("rightView"));
        setAutoFillBackground(true);
        QPalette pal = palette();
        pal.setColor(QPalette::Window, QColor(251, 251, 251));
        setPalette(pal);
    }
};
// The embedded panel of the selected project.
DetailPanel *makeEmbeddedPanel(EntityProject *project, QWidget *parent)
{
    return new ProjectDetailViewController(project, 0, parent);
}
} // namespace

void ProjectsViewController::install()
{
    ListRegistry::registerList(QStringLiteral("Projects"), [](QWidget *parent, EntityContactGroup *) {
        return new ProjectsViewController(parent);
    });
}

ProjectsViewController::ProjectsViewController(QWidget *parent) : TabsViewController(parent)
{
    setObjectName(QStringLiteral("projectsViewController"));
    setAutoFillBackground(true);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, QColor(251, 251, 251));
    setPalette(pal);

    m_buttonFilter = new FilterProject;
    m_topView = new TasksTabTopView(this, m_buttonFilter);
    m_leftView = new InfoView(this);
    m_leftView->setObjectName(QStringLiteral("leftView"));
    m_table = new TableViewExtended(m_leftView);
    m_table->setObjectName(QStringLiteral("tableViewProjects"));
    m_table->setFrameShape(QFrame::NoFrame);
    m_table->setSelectionMode(QAbstractItemView::ExtendedSelection);
    m_table->setUniformItemSizes(true);
    m_model = new ProjectListModel(m_table);
    m_cell = new ProjectsTabsTableCell(m_table);
    m_table->setModel(m_model);
    m_table->setItemDelegate(m_cell);
    m_rightView = new TabProjectsRightView(this);

    connect(m_table->selectionModel(), &QItemSelectionModel::selectionChanged, this,
            &ProjectsViewController::selectionChanged);
    connect(m_table, &TableViewExtended::removeRows, this, &ProjectsViewController::removeRows);

    m_toolBarView = std::make_unique<FlippedView>();
    m_toolBarView->setObjectName(QStringLiteral("projectsToolBarView"));
    m_buttonAdd = new ToolBarButton(m_toolBarView.get());
    m_buttonAdd->setObjectName(QStringLiteral("buttonAdd"));
    m_buttonAdd->setActionType(ToolBarButton::NewProject);
    m_buttonAdd->sizeToFit();
}

ProjectsViewController::~ProjectsViewController()
{
    removeNotifications();
}

QWidget *ProjectsViewController::toolBarView()
{
    return m_toolBarView.get();
}

DetailPanelStack *ProjectsViewController::panelStack() const
{
    return TabsViewController::panelStack();
}

// ---------------------------------------------------------------- layout

void ProjectsViewController::layoutViews()
{
    const int w = width(), h = height();
    // The list takes two fifths, the panel the rest.
    const int leftWidth = std::clamp(int(w * 0.4), std::min(w, 280), 460);
    m_topView->setGeometry(0, 4, leftWidth, TasksTabTopView::kHeight);
    m_leftView->setGeometry(kTableLeft, kTopBarHeight, std::max(0, leftWidth - kTableLeft - 5),
                            std::max(0, h - kTopBarHeight - 10));
    m_table->setGeometry(m_leftView->rect().adjusted(4, 8, -4, -8));
    m_rightView->setGeometry(leftWidth + 5, 0, std::max(0, w - leftWidth - 5), h);
    if (m_panel)
        m_panel->setGeometry(0, 0, m_rightView->width(), std::max(0, m_rightView->height() - 10));
    if (m_toolBarView && m_buttonAdd)
        m_buttonAdd->move(14, (m_toolBarView->height() - m_buttonAdd->height()) / 2);
}

void ProjectsViewController::resizeEvent(QResizeEvent *event)
{
    TabsViewController::resizeEvent(event);
    layoutViews();
}

// ---------------------------------------------------------------- lifecycle

void ProjectsViewController::showEvent(QShowEvent *event)
{
    TabsViewController::showEvent(event);
    viewWillAppear();
}

void ProjectsViewController::hideEvent(QHideEvent *event)
{
    TabsViewController::hideEvent(event);
    viewWillDisappear();
}

void ProjectsViewController::viewWillAppear()
{
    if (ScreenHost *h = host())
        h->addToolBar(m_toolBarView.get());
    m_buttonAdd->setActionType(ToolBarButton::NewProject);
    m_buttonAdd->sizeToFit();
    addNotifications();
    settings();
    reloadData();
    layoutViews();
}

void ProjectsViewController::viewWillDisappear()
{
    removeNotifications();
    m_buttonFilter->closePopover();
}

void ProjectsViewController::clearController()
{
    removeNotifications();
    m_buttonFilter->closePopover();
    dropPanel();
    m_filter.clear();
}

void ProjectsViewController::addNotifications()
{
    if (m_observing)
        return;
    m_observing = true;
    NotificationCenter &center = NotificationCenter::defaultCenter();
    for (const char *name : {"CoreDataAddNewProject", "ProjectChange", "iCloudChange"})
        center.observe(QString::fromLatin1(name), this, [this](const Notification &) { reloadData(); });
}

void ProjectsViewController::removeNotifications()
{
    if (!m_observing)
        return;
    m_observing = false;
    NotificationCenter::defaultCenter().removeObserver(this);
}

void ProjectsViewController::settings()
{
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
    m_filter = on ? stored : QVariantMap();
    m_topView->cancelFilterView()->setVisible(on);
    m_buttonFilter->setState(on ? 1 : 0);
    m_topView->labelFilterDescription()->show();
}

// ---------------------------------------------------------------- rows

void ProjectsViewController::reloadData()
{
    EntityProject *kept = nullptr;
    const QList<int> selected = m_table->selectedRows();
    if (!selected.isEmpty())
        kept = m_model->projectAt(selected.front());
    {
        // The reset itself selects nothing new.
        const QScopedValueRollback<bool> reloading(m_reloading, true);
        m_model->setProjects(DBWorker::allProjectsSortDueDate(m_filter));
    }
    const int row = m_model->rowOf(kept);
    if (row >= 0)
        m_table->selectRowAlone(row);
}

void ProjectsViewController::selectionChanged()
{
    if (m_reloading)
        return;
    const QList<int> rows = m_table->selectedRows();
    if (rows.isEmpty())
        return;
    EntityProject *project = m_model->projectAt(rows.front());
    // A reload that keeps the shown project keeps its panel.
    if (project && project != m_shownProject)
        selectProject(project);
}

void ProjectsViewController::dropPanel()
{
    if (m_panel) {
        m_panel->clearController();
        m_panel->hide();
        m_panel->deleteLater();
    }
    m_panel = nullptr;
    m_shownProject = nullptr;
}

void ProjectsViewController::selectProject(EntityProject *project)
{
    if (DetailPanelStack *stack = panelStack())
        stack->removeAllDetail();
    dropPanel();
    if (!project)
        return;
    m_shownProject = project;
    m_panel = makeEmbeddedPanel(project, m_rightView);
    if (m_panel) {
        m_panel->setGeometry(0, 0, m_rightView->width(), std::max(0, m_rightView->height() - 10));
        m_panel->show();
    }
}

void ProjectsViewController::selectItem(Record *record)
{
    if (!record || record->entityIndex() != EntityProject::EntityIndex)
        return;
    const int row = m_model->rowOf(static_cast<EntityProject *>(record));
    if (row < 0)
        return;
    m_table->selectRowAlone(row);
    m_table->scrollTo(m_model->index(row, 0));
    selectProject(m_model->projectAt(row));
}

// ---------------------------------------------------------------- filter

void ProjectsViewController::changeDataFilterProjects(const QVariantMap &filter)
{
    m_filter = filter;
    m_topView->labelFilterDescription()->show();
    m_topView->cancelFilterView()->setVisible(true);
    m_buttonFilter->setState(1);
    reloadData();
    // Stacked panels of projects no longer listed close; collected first,
    // so the stack is not changed while it is walked.
    DetailPanelStack *stack = panelStack();
    if (!stack)
        return;
    std::vector<EntityProject *> hidden;
    for (DetailPanel *panel : stack->detailViewControllersArray())
        if (EntityProject *p = panel->shownProject(); p && m_model->rowOf(p) < 0)
            hidden.push_back(p);
    for (EntityProject *p : hidden)
        stack->removeAllDetailFromProjects({p});
}

void ProjectsViewController::clickDeactiveFilter()
{
    m_filter.clear();
    m_topView->cancelFilterView()->setVisible(false);
    m_topView->labelFilterDescription()->show();
    m_buttonFilter->setState(0);
    FilterWriter::projects().reset();
    reloadData();
}

// ---------------------------------------------------------------- delete

void ProjectsViewController::removeRows(const QList<int> &rows)
{
    std::vector<EntityProject *> projects;
    for (int row : rows)
        if (EntityProject *p = m_model->projectAt(row))
            projects.push_back(p);
    if (projects.empty())
        return;
    const int answer =
        Alert::run(projects.size() == 1 ? QMAlert::alertRemoveItem() : QMAlert::alertRemoveItems());
    if (answer != 1000)
        return;
    const int highest = *std::max_element(rows.begin(), rows.end());
    // Panels of the deleted projects close before their records go: none
    // reads or writes a deleted record afterwards.
    if (DetailPanelStack *stack = panelStack())
        stack->removeAllDetailFromProjects(projects);
    if (std::find(projects.begin(), projects.end(), m_shownProject) != projects.end())
        dropPanel();
    ObjectStore *store = DBWorker::store();
    if (!store)
        return;
    for (EntityProject *p : projects)
        store->deleteRecord(p);
    // The gateway tells a failed save itself.
    (void)DBWorker::saveContext();
    {
        const QScopedValueRollback<bool> reloading(m_reloading, true);
        m_table->clearSelection();
    }
    reloadData();
    const int count = m_model->rowCount();
    if (count > highest)
        m_table->addRowToSelection(highest);
    else if (count > 0)
        m_table->addRowToSelection(count - 1);
}
