/*
 * Runs the screen shared by the task lists: table, filter bar, grouping segment, tool bar and the
 * actions on a row. Subclasses supply type(), groupedType() and reloadData(), which queries the
 * store and ends in setRows. The views are built in the constructor, while anything that depends
 * on the subclass waits for the first viewWillAppear. Filter and grouping choices are kept in the
 * user defaults under those type numbers, and grouping suspends the filter. Reloads come from
 * showing the list, from notifications, from followed saves and, after a delay, from edits.
 */
#include "tasks/lists/TabTaskViewController.h"

#include "model/Functional.h"
#include "model/QMDate.h"
#include "platform/Alert.h"
#include "platform/Localization.h"
#include "platform/NotificationCenter.h"
#include "platform/UserDefaults.h"
#include "shell/DataConteiner.h"
#include "shell/main_window/DetailPanel.h"
#include "shell/main_window/DetailPanelStack.h"
#include "shell/main_window/ListRegistry.h"
#include "shell/welcome/StartWindowController.h"
#include "store/DBWorker.h"
#include "store/DidSaveHandling.h"
#include "store/EntityTask.h"
#include "tasks/categories/CategoriesViewController.h"
#include "tasks/lists/DoneViewController.h"
#include "tasks/lists/InboxViewController.h"
#include "tasks/lists/NotDoneViewController.h"
#include "tasks/lists/ScheduledViewController.h"
#include "tasks/lists/SomedayViewController.h"
#include "tasks/lists/TodayViewController.h"
#include "tasks/lists/UserDelegateViewController.h"
#include "tasks/table/TaskContextMenu.h"
#include "tasks/table/TaskDeleteFlow.h"
#include "tasks/table/TaskRowDelegate.h"
#include "tasks/table/TaskTableModel.h"
#include "uikit/controls/QMSegmentView.h"
#include "uikit/controls/ToolBarButton.h"
#include "uikit/style/QMAlert.h"
#include "uikit/style/QMColor.h"
#include "uikit/style/QMFont.h"
#include "uikit/views/FlippedView.h"
#include "uikit/views/SaveFollower.h"
#include "uikit/views/TableViewExtended.h"

#include <QEvent>
#include <QLabel>
#include <QPushButton>
#include <algorithm>

namespace
{
// Shared by every list: 1.0 keeps the delays as given, 0.5 halves them, and 0 removes the wait.
double g_delayScale = 1.0;
constexpr int kTopBarHeight = TasksTabTopView::kHeight + 8;
constexpr int kTableLeft = 15;

double scaled(double seconds)
{
    return seconds * g_delayScale;
}

// The stored dictionary has string keys, so slot 3 is kept under "3".
QString groupedKey(int slot)
{
    return QString::number(slot);
}
} // namespace

void TabTaskViewController::setDelayScale(double scale)
{
    // A negative scale would ask for a negative delay, so it counts as 0.
    g_delayScale = std::max(0.0, scale);
}

TabTaskViewController::TabTaskViewController(QWidget *parent) : TabsViewController(parent)
{
    setAutoFillBackground(true);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, QColor(251, 251, 251));
    setPalette(pal);
    buildViews();
    const QString saved = QString::fromLatin1(DidSaveHandling::TaskRecordsSaved);
    // New tasks join the rows (a deleted one's row leaves and a changed one's
    // row repaints in the model); a calendar pass's saves, whatever they
    // changed, once it is over.
    NotificationCenter::defaultCenter().observe(saved, this, [this](const Notification &n) {
        // Only a flag is set here; the reload itself is left to the follower below. The test for
        // an empty savesInRun comes first, because calling an empty function would throw.
        if ((SaveFollower::savesInRun && SaveFollower::savesInRun()) ||
            !DidSaveHandling::savedTasks(n, DidSaveHandling::Saved::Inserted).empty())
            m_tasksToFollow = true;
    });
    m_saveFollower = new SaveFollower(this, saved, [this] {
        // A pending delayed reload will bring the new rows anyway. Reloading now would cut short
        // the pause in which an edited row stays in its place.
        if (m_tasksToFollow && m_delayedReloads == 0)
            reloadData(); // the selection stays with its records
    });
}

TabTaskViewController::~TabTaskViewController()
{
    removeNotification();
}

ShellController::Kind TabTaskViewController::kind() const
{
    // Lists not named here, such as Inbox (0), Scheduled (2), Someday (3) and Not Done (6), are
    // plain task lists.
    switch (type()) {
    case 5:
        return Kind::DelegatedList;
    case 7:
        return Kind::DoneList;
    case 4:
        return Kind::CategoriesList;
    default:
        return Kind::TaskList;
    }
}

// Called from the constructor, where a virtual call does not reach the subclass. Nothing here may
// therefore depend on type(), groupedType() or hasTopBar().
void TabTaskViewController::buildViews()
{
    m_topView = new TasksTabTopView(this);
    m_segment = new QMSegmentView(this);
    m_segment->setObjectName(QStringLiteral("tasksGroupedView"));

    m_table = new TableViewExtended(this);
    m_table->setObjectName(QStringLiteral("tableViewTasks"));
    m_model = new TaskTableModel(m_table);
    m_delegate = new TaskRowDelegate(m_table);
    TaskRowIcons icons;
    DataConteiner &images = DataConteiner::shared();
    icons.open = images.iconTasksOpen();
    icons.done = images.iconTasksDone();
    icons.overdue = images.iconOverdue();
    icons.priority[0] = images.iconPriorityHigh();
    icons.priority[1] = images.iconPriorityMedium();
    icons.priority[2] = images.iconPriorityLow();
    m_delegate->setIcons(icons);
    m_table->setModel(m_model);
    m_table->setItemDelegate(m_delegate);
    m_table->setPageColor(palette().color(QPalette::Window));

    // The callback can outlive the list, and the guarded pointer turns null when the list is
    // destroyed.
    QPointer<TabTaskViewController> self(this);
    m_delegate->setCheckReload([self](EntityTask *task) {
        if (self)
            self->reloadAndSelect(task, 1.0);
    });
    connect(m_table, &TableViewExtended::rowDoubleClicked, this,
            &TabTaskViewController::tableViewDoubleAction);
    connect(m_table, &TableViewExtended::rowRightClicked, this, &TabTaskViewController::didRightClickRow);
    connect(m_table, &TableViewExtended::removeRows, this, &TabTaskViewController::removeRows);

    // Made without a parent and owned by this list, as the host only shows it. Both buttons are
    // its children and go with it.
    m_toolBarView = std::make_unique<FlippedView>();
    m_toolBarView->setObjectName(QStringLiteral("taskListToolBarView"));
    m_buttonAdd = new ToolBarButton(m_toolBarView.get());
    m_buttonAdd->setObjectName(QStringLiteral("buttonAdd"));
    m_buttonCalendars = new ToolBarButton(m_toolBarView.get());
    m_buttonCalendars->setObjectName(QStringLiteral("buttonCalendars"));
    m_buttonAdd->setActionType(ToolBarButton::NewTask);
    m_buttonAdd->setDelegate(this);
    m_buttonAdd->sizeToFit();
    m_buttonCalendars->setActionType(ToolBarButton::Calendars);
    m_buttonCalendars->setDrawingPopupSection(false);
    m_buttonCalendars->sizeToFit();
    // The tool bar is laid out by its host, not by this list's resizeEvent, so its size changes
    // have to be watched.
    m_toolBarView->installEventFilter(this);
}

void TabTaskViewController::layoutToolBar()
{
    if (!m_toolBarView)
        return;
    const int h = m_toolBarView->height();
    // The first button starts at 14, with gaps of 10 between them: two buttons 30 wide stand at 14
    // and 54.
    int x = 14;
    // A hidden "Calendars" keeps its place.
    for (ToolBarButton *b : toolButtons()) {
        if (!b)
            continue;
        b->move(x, (h - b->height()) / 2);
        x += b->width() + 10;
    }
}

void TabTaskViewController::layoutViews()
{
    // m_multiplier is the share of the width that a detail panel leaves free. The segment is
    // placed first, because the bar's width depends on where it starts.
    const int w = width(), h = height();
    int top = 0;
    const bool bar = hasTopBar();
    m_topView->setVisible(bar);
    if (bar) {
        // The segment sits right of the bar, whose clear-filter control keeps
        // to the bar's own right edge.
        m_segment->sizeToFit();
        // With width 1000, multiplier 0.6, a segment of 200 and filter controls of 150, right is
        // 600, the segment starts at max(0, 380, 160) = 380 and the bar ends at 370. With width
        // 500, right is 300 and the segment starts at max(0, 80, 160) = 160, so it runs on to 360.
        const int right = int(w * m_multiplier);
        // Never over the filter button and its label: in a narrow list the
        // segment gives way to the right (under a panel, if need be).
        const int segX = std::max({0, right - m_segment->width() - 20, m_topView->filterControlsWidth() + 10});
        m_segment->move(segX, (kTopBarHeight - m_segment->height()) / 2);
        // isVisibleTo tells whether the segment would show along with the list, so the layout is
        // also right while the list itself is still hidden.
        const int barRight = m_segment->isVisibleTo(this) ? segX - 10 : right;
        m_topView->setGeometry(0, 4, std::max(0, barRight), TasksTabTopView::kHeight);
        top = kTopBarHeight;
    } else {
        top = 10;
    }
    // The left margin comes out of the free width: 1000 at 0.6 gives a table 600 - 15 = 585 wide.
    const int tableWidth = std::max(0, int(w * m_multiplier) - kTableLeft);
    m_table->setGeometry(kTableLeft, top, tableWidth, std::max(0, h - top));
}

void TabTaskViewController::viewActiveZoneSettings()
{
    // While a panel covers part of the list, the list keeps every click on
    // its own width; the zone follows the screen's size.
    setZoneWidth(width());
    setIsActive(true);
}

void TabTaskViewController::resizeEvent(QResizeEvent *event)
{
    TabsViewController::resizeEvent(event);
    setZoneWidth(width());
    layoutViews();
}

bool TabTaskViewController::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_toolBarView.get() && event->type() == QEvent::Resize)
        layoutToolBar();
    // The event is only observed; the tool bar still receives it.
    return TabsViewController::eventFilter(watched, event);
}

QList<ToolBarButton *> TabTaskViewController::toolButtons() const
{
    // The pointers can be null once the buttons are gone, so callers test each one.
    return {m_buttonAdd.data(), m_buttonCalendars.data()};
}

QWidget *TabTaskViewController::toolBarView()
{
    return m_toolBarView.get();
}

// ---------------------------------------------------------------- lifecycle

void TabTaskViewController::showEvent(QShowEvent *event)
{
    TabsViewController::showEvent(event);
    viewWillAppear();
}

void TabTaskViewController::hideEvent(QHideEvent *event)
{
    TabsViewController::hideEvent(event);
    viewWillDisappear();
}

// Runs each time the list is shown. The filter and the grouping must be restored before
// reloadData, which reads both to choose its query. The layout comes last, when it is settled
// which controls are visible.
void TabTaskViewController::viewWillAppear()
{
    if (!m_table)
        return;
    // Done once, on first showing, when type() answers for the subclass. Later showings keep the
    // filter held in memory.
    if (!m_loaded) {
        m_loaded = true;
        m_model->setListType(type());
        filterStartSettings();
        // No calendars to choose in the sample store; the button keeps its place.
        const bool sample = DBWorker::isSample();
        m_buttonCalendars->setVisible(!sample);
        m_buttonCalendars->setEnabled(!sample);
    }
    addNotification();
    viewActiveZoneSettings();
    if (ScreenHost *h = host())
        h->addToolBar(m_toolBarView.get());
    for (ToolBarButton *b : toolButtons())
        if (b)
            b->sizeToFit();
    layoutToolBar();
    settingsTaskGroupedView();
    reloadData();
    layoutViews();
}

void TabTaskViewController::viewWillDisappear()
{
    // Only the two notifications added on showing are dropped. The save observer from the
    // constructor stays, so a hidden list still notes new tasks.
    removeNotification();
    buttonFilter()->closePopover();
    viewWillDisappearSteps();
}

void TabTaskViewController::addNotification()
{
    // The flag pairs adding with removing: showing the list twice does not register it twice,
    // which would reload it twice per notification.
    if (m_observing)
        return;
    m_observing = true;
    NotificationCenter &center = NotificationCenter::defaultCenter();
    for (const char *name : {"CoreDataAddNewTask", "iCloudChange"})
        center.observe(QString::fromLatin1(name), this, [this](const Notification &) { reloadData(); });
}

void TabTaskViewController::removeNotification()
{
    if (!m_observing)
        return;
    m_observing = false;
    NotificationCenter &center = NotificationCenter::defaultCenter();
    center.removeObserver(this, QStringLiteral("CoreDataAddNewTask"));
    center.removeObserver(this, QStringLiteral("iCloudChange"));
}

// Drops the filter from memory only; the entry in the user defaults stays.
void TabTaskViewController::clearController()
{
    removeNotification();
    if (m_menu)
        m_menu->close();
    buttonFilter()->closePopover();
    m_filter.clear();
    m_filterOn = false;
}

// ---------------------------------------------------------------- filter

void TabTaskViewController::filterStartSettings()
{
    // Without a top bar there is no filter to restore, and m_filter stays empty.
    if (!hasTopBar())
        return;
    buttonFilter()->setTasksType(type());
    // "TaskFilters" holds one entry per list under its type number, such as "6" for Not Done. A
    // missing entry reads as an empty map and so as not enabled.
    const QVariantMap entry = UserDefaults::standard()
                                  .dictionaryForKey(QStringLiteral("TaskFilters"))
                                  .value(QString::number(type()))
                                  .toMap();
    m_filterOn = entry.value(QStringLiteral("Enabled")).toBool();
    // A stored but disabled entry is not applied, so its conditions do not reach the query.
    m_filter = m_filterOn ? entry : QVariantMap();
    cancelFilterView()->setVisible(m_filterOn);
    QPointer<TabTaskViewController> self(this);
    buttonFilter()->reloadBlock = [self](const QVariantMap &stored) {
        if (self)
            self->filterApplied(stored);
    };
    cancelFilterView()->setAction([self] {
        if (self)
            self->filterCleared();
    });
    updateFilterBar(false);
}

// Called at the end of the reloads, since the choice of grouping decides whether the filter can be
// used.
void TabTaskViewController::updateFilterBar(bool grouped)
{
    // Set before the early return, so that it also holds for a list without a top bar.
    m_filterEnabled = !grouped;
    if (!hasTopBar())
        return;
    // The label follows the button: "Filtered", "Filter", or, disabled,
    // "Filter inactive, grouping is activated".
    TasksFilter *button = buttonFilter();
    button->setEnabled(!grouped);
    button->setShowing(!grouped);
    button->setState(cancelFilterView()->isVisibleTo(m_topView) ? 1 : 0);
    // The label's width feeds filterControlsWidth(), so a new label can move the segment.
    layoutViews();
}

void TabTaskViewController::filterApplied(const QVariantMap &entry)
{
    m_filter = entry;
    m_filterOn = true;
    cancelFilterView()->setVisible(true);
    // The reload has to come before the panels are checked, because the check looks for each task
    // among the new rows.
    reloadData();
    // Panels of tasks the filter hides now close, what they edit stored
    // first; a refused Done keeps its panel.
    DetailPanelStack *stack = panelStack();
    if (!stack)
        return;
    stack->removeDetailNotListed(
        [this](const Record *record) {
            // Records other than tasks count as listed, so the filter does not close their panels.
            return !dynamic_cast<const EntityTask *>(record) || m_model->rowOfRecord(record) >= 0;
        },
        [this] { reloadData(); });
}

void TabTaskViewController::filterCleared()
{
    m_filter.clear();
    m_filterOn = false;
    cancelFilterView()->setVisible(false);
    UserDefaults &defaults = UserDefaults::standard();
    // The whole dictionary is read, changed at one key and written back, which keeps the filters
    // of the other lists.
    QVariantMap all = defaults.dictionaryForKey(QStringLiteral("TaskFilters"));
    const QString key = QString::number(type());
    // The list's own default filter replaces the stored one; a list without a default takes that
    // of list "0".
    all.insert(key, StartWindowController::defaultTaskFilters().value(
                        key, StartWindowController::defaultTaskFilters().value(QStringLiteral("0"))));
    defaults.setValue(QStringLiteral("TaskFilters"), all);
    defaults.synchronize();
    reloadData();
}

// ---------------------------------------------------------------- grouping

void TabTaskViewController::settingsTaskGroupedView()
{
    // A list that cannot be grouped gets selection -1, which the reload reads as ungrouped.
    const bool groupable = groupedType() >= 0 && hasTopBar();
    m_segment->setVisible(groupable);
    if (!groupable) {
        m_segment->setSelectedIndex(-1);
        return;
    }
    m_segment->setItems({QMLocalized("Category"), QMLocalized("Project"), QMLocalized("Priority")});
    m_segment->setHaveNotSelect(true);
    const QVariantMap stored = UserDefaults::standard().dictionaryForKey(QStringLiteral("TaskGrouped"));
    // A missing slot reads as 0, as the first choice.
    const QVariant value = stored.value(groupedKey(groupedType()));
    // A stored -1 is a valid value and stays "no grouping"; only a missing slot becomes 0,
    // "Category".
    m_segment->setSelectedIndex(value.isValid() ? value.toInt() : 0);
    m_segment->sizeToFit();
    QPointer<TabTaskViewController> self(this);
    m_segment->setSelectBlock([self](int index) {
        if (!self)
            return;
        UserDefaults &defaults = UserDefaults::standard();
        // A missing dictionary is started here, so the choice is kept.
        QVariantMap grouped = defaults.dictionaryForKey(QStringLiteral("TaskGrouped"));
        grouped.insert(groupedKey(self->groupedType()), index);
        defaults.setValue(QStringLiteral("TaskGrouped"), grouped);
        defaults.synchronize();
        self->m_segment->setSelectedIndex(index);
        self->reloadData(); // the selection stays with its record
    });
}

// -1 stands for no grouping, whether the list has none or nothing is chosen.
int TabTaskViewController::groupedIndex() const
{
    return groupedType() >= 0 && m_segment ? m_segment->selectedIndex() : -1;
}

void TabTaskViewController::chooseGrouping(int index)
{
    if (groupedType() < 0)
        return;
    // Choosing the current grouping again switches it off: with 1 selected, 1 stores -1, while 2
    // stores 2.
    const int chosen = index == m_segment->selectedIndex() ? -1 : index;
    UserDefaults &defaults = UserDefaults::standard();
    QVariantMap grouped = defaults.dictionaryForKey(QStringLiteral("TaskGrouped"));
    grouped.insert(groupedKey(groupedType()), chosen);
    defaults.setValue(QStringLiteral("TaskGrouped"), grouped);
    defaults.synchronize();
    m_segment->setSelectedIndex(chosen);
    m_segment->update();
    reloadData();
}

// ---------------------------------------------------------------- rows

void TabTaskViewController::setRows(TaskTableRows rows)
{
    // Fresh rows already contain the tasks saved so far, so the flag is cleared and the follower
    // is told that a reload has taken place.
    m_model->setRows(std::move(rows));
    m_tasksToFollow = false;
    if (m_saveFollower)
        m_saveFollower->reloaded();
}

// With nothing chosen, the plain query runs with the filter; otherwise the grouped query runs
// without it. Choice 2, for example, calls grouped(2) for "Priority".
void TabTaskViewController::reloadGroupable(
    const std::function<std::vector<EntityTask *>(const QVariantMap &)> &plain,
    const std::function<TaskList(int)> &grouped)
{
    const int index = groupedIndex();
    if (index < 0) {
        // Brings back the clear-filter control that grouping hides. m_filterOn and m_filter keep
        // their values during grouping, so the filter applies again afterwards.
        cancelFilterView()->setVisible(m_filterOn);
        TaskTableRows rows = TaskTableRow::fromTasks(plain(activeFilter()), 1);
        // An empty list stays without rows, whereas reloadWithFilter adds its separator even then.
        if (!rows.empty())
            rows.push_back(TaskTableRow{EntitySeperator(), std::nullopt});
        setRows(std::move(rows));
    } else {
        cancelFilterView()->setVisible(false);
        setRows(TaskTableRow::fromList(grouped(index)));
    }
    updateFilterBar(index >= 0);
}

void TabTaskViewController::reloadWithFilter(
    const std::function<std::vector<EntityTask *>(const QVariantMap &)> &query)
{
    TaskTableRows rows = TaskTableRow::fromTasks(query(activeFilter()), 1);
    // Added even when no task matches, so the table has at least one row.
    rows.push_back(TaskTableRow{EntitySeperator(), std::nullopt});
    setRows(std::move(rows));
    updateFilterBar(false);
}

// Reloads after a pause, so that the user sees the edited row before it moves or leaves, then
// selects the task wherever it now stands.
void TabTaskViewController::reloadAndSelect(EntityTask *task, double delaySeconds)
{
    QPointer<TabTaskViewController> self(this);
    // A count rather than a flag, because pauses can overlap: two quick edits make it 2, and
    // followed saves wait until both reloads have started.
    ++m_delayedReloads;
    Functional::performDelayed(
        scaled(delaySeconds),
        [self, task] {
            if (!self)
                return;
            --self->m_delayedReloads;
            self->reloadData();
            // The row is looked up after the reload, since the task may have moved. If it has left
            // the list the result is negative and nothing is selected.
            const int row = self->m_model->rowOfRecord(task);
            if (row >= 0)
                self->m_table->selectRowAlone(row);
        },
        this);
}

// ---------------------------------------------------------------- actions

void TabTaskViewController::selectItem(Record *record)
{
    // A record that is not listed, for example one hidden by the filter, is neither selected nor
    // opened.
    const int row = m_model->rowOfRecord(record);
    if (row < 0)
        return;
    m_table->selectRowAlone(row);
    if (EntityTask *task = m_model->taskAt(row))
        showDetailWithTask(task);
}

void TabTaskViewController::showDetailWithTask(EntityTask *task)
{
    if (task)
        PanelFactories::showPanel(panelStack(), task, this);
}

void TabTaskViewController::tableViewDoubleAction(int row)
{
    EntityTask *task = m_model->taskAt(row);
    if (!task)
        return;
    // A panel shows one task, so with several rows selected the user is asked to choose one.
    if (m_table->selectedRows().size() >= 2) {
        Alert::run(QMAlert::alertSelectOneTask());
        return;
    }
    showDetailWithTask(task);
}

void TabTaskViewController::didRightClickRow(int row, const QPoint &globalPos)
{
    EntityTask *task = m_model->taskAt(row);
    if (!task)
        return;
    // Tested before the row is selected: a read-only task brings up the alert and leaves the
    // selection as it was.
    if (!TaskRowPresenter::allowsContentModifications(task)) {
        TaskDeleteFlow::alertReadOnly(task, window());
        return;
    }
    m_table->selectRowAlone(row);
    // An earlier menu is closed first, so one menu at most is open for the list.
    if (m_menu)
        m_menu->close();
    m_menu = new TaskContextMenu(task, this);
    connect(m_menu, &TaskContextMenu::didEditTask, this, &TabTaskViewController::didEditTask);
    m_menu->popupAt(globalPos);
}

void TabTaskViewController::didEditTask(EntityTask *task, double delaySeconds)
{
    // The row's check box follows at once: the model repaints the row.
    const int row = m_model->rowOfRecord(task);
    if (row >= 0)
        m_table->update(m_model->index(row, 0));
    // The list is rebuilt only after the delay; until then the repainted row keeps its place.
    reloadAndSelect(task, delaySeconds);
}

void TabTaskViewController::removeRows(const QList<int> &rows)
{
    QPointer<TabTaskViewController> self(this);
    // The reload sits in the callback, because the flow reports back with the last row once it has
    // deleted. The rows to select are then worked out from the new row count.
    TaskDeleteFlow::run(m_model->rows(), rows, window(), [self](int lastRow) {
        if (!self)
            return;
        self->reloadData();
        for (int row : TaskDeleteFlow::rowsToSelectAfterDeletion(lastRow, self->m_model->rowCount()))
            self->m_table->addRowToSelection(row);
    });
}

void TabTaskViewController::setRightLayoutMultiplier(double multiplier)
{
    // 1.0 gives the list its full width, and a smaller value leaves the rest to a panel.
    m_multiplier = multiplier;
    layoutViews();
}

void TabTaskViewController::dismissDeteilViewController()
{
    // The record is remembered instead of the row number, since the reload can shift rows. With
    // none or several rows selected, nothing is selected again here.
    const QList<int> selected = m_table->selectedRows();
    Record *kept = selected.size() == 1 && m_model->rowAt(selected.first())
                       ? m_model->rowAt(selected.first())->record()
                       : nullptr;
    reloadData();
    if (kept) {
        const int row = m_model->rowOfRecord(kept);
        if (row >= 0)
            m_table->selectRowAlone(row);
    }
    DetailPanelStack *stack = panelStack();
    // The list widens only when the last panel has gone; while others remain it keeps its reduced
    // width.
    if (!stack || stack->detailViewControllersArray().empty()) {
        m_multiplier = 1.0;
        layoutViews();
        setIsActive(true);
    }
}

NewTaskPresets TabTaskViewController::newTaskPresets() const
{
    NewTaskPresets presets;
    // Subclasses extend these presets, as Scheduled does with its dates.
    presets.typeTask = type();
    return presets;
}

void TabTaskViewController::buttonAdd(ToolBarButton *, qint64)
{
    // The presets come from a virtual call, so the new task takes the values of the list on
    // screen.
    PanelFactories::openNewTaskWindow(m_windowNewTask, newTaskPresets());
}

// ---------------------------------------------------------------- registration

void TabTaskViewController::install()
{
    // A generic lambda, because each maker below has its own type. The maker is copied into the
    // registered function, which runs later, when a list is wanted.
    const auto add = [](const char *title, auto make) {
        ListRegistry::registerList(QString::fromLatin1(title),
                                   [make](QWidget *parent, EntityContactGroup *, ScreenHost *host) {
                                       TabsViewController *screen = make(parent);
                                       // The host is set before the screen is handed out, since
                                       // viewWillAppear needs it to place the tool bar.
                                       screen->setHost(host);
                                       return screen;
                                   });
    };
    add("Inbox", [](QWidget *p) { return new InboxViewController(p); });
    add("Today", [](QWidget *p) { return new TodayViewController(p); });
    add("Scheduled", [](QWidget *p) { return new ScheduledViewController(p); });
    add("Someday", [](QWidget *p) { return new SomedayViewController(p); });
    add("Delegated", [](QWidget *p) { return new UserDelegateViewController(p); });
    add("Not Done", [](QWidget *p) { return new NotDoneViewController(p); });
    add("Done", [](QWidget *p) { return new DoneViewController(p); });
    add("Categories", [](QWidget *p) { return new CategoriesViewController(p); });
}
