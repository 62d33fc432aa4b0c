#include "tasks/TasksTableView.h"

#include "model/Functional.h"
#include "platform/Alert.h"
#include "shell/DataConteiner.h"
#include "shell/main_window/DetailPanelStack.h"
#include "shell/main_window/ScreenHost.h"
#include "shell/main_window/PanelFactories.h"
#include "store/EntityNotValue.h"
#include "store/EntityTask.h"
#include "tasks/table/TaskContextMenu.h"
#include "tasks/table/TaskDeleteFlow.h"
#include "tasks/table/TaskRowDelegate.h"
#include "tasks/table/TaskTableModel.h"
#include "uikit/style/QMAlert.h"
#include "uikit/views/ActivityMouseView.h"

#include <algorithm>

namespace
{
double g_delayScale = 1.0;

double scaled(double seconds)
{
    return seconds * g_delayScale;
}
} // namespace

void TasksTableView::setDelayScale(double scale)
{
    g_delayScale = std::max(0.0, scale);
}

TasksTableView::TasksTableView(QWidget *parent) : TableViewExtended(parent)
{
    setObjectName(QStringLiteral("tasksTableView"));
    m_model = new TaskTableModel(this);
    m_model->setListType(kListType);
    m_model->setStyle(TaskRowStyle::Embedded);
    m_delegate = new TaskRowDelegate(this);
    TaskRowIcons icons;
    DataConteiner &images = DataConteiner::shared();
    icons.open = images.iconTasksOpen();
    icons.done = images.iconTasksDone();
    icons.overdue = images.iconOverdue();
    icons.priority[0] = images.iconPriorityHigh();
    icons.priority[1] = images.iconPriorityMedium();
    icons.priority[2] = images.iconPriorityLow();
    m_delegate->setIcons(icons);
    setModel(m_model);
    setItemDelegate(m_delegate);
    setUniformItemSizes(true); // every row is kRowHeight
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);

    QPointer<TasksTableView> self(this);
    m_delegate->setCheckReload([self](EntityTask *task) {
        if (self)
            self->reloadAndSelect(task, 1.0);
    });
    connect(this, &TableViewExtended::rowDoubleClicked, this, [this](int) { tableViewDoubleAction(); });
    connect(this, &TableViewExtended::rowRightClicked, this, &TasksTableView::didRightClickRow);
    connect(this, &TableViewExtended::removeRows, this, &TasksTableView::removeSelectedRows);
}

TasksTableView::~TasksTableView()
{
    if (m_menu)
        m_menu->deleteLater();
}

void TasksTableView::setTasks(const std::vector<EntityTask *> &tasks)
{
    TaskTableRows rows;
    if (tasks.empty())
        rows.push_back(TaskTableRow{EntityNotValue(EntityNotValue::Kind::NoTasks), std::nullopt});
    else
        rows = TaskTableRow::fromTasks(tasks);
    m_model->setRows(std::move(rows));
}

void TasksTableView::setShowProject(bool show)
{
    m_model->setShowProject(show);
    viewport()->update();
}

bool TasksTableView::showProject() const
{
    return m_model->showProject();
}

const TaskTableRows &TasksTableView::data() const
{
    return m_model->rows();
}

int TasksTableView::rowsHeight() const
{
    return kRowHeight * m_model->rowCount();
}

DetailPanelStack *TasksTableView::stack() const
{
    if (m_stack)
        return m_stack;
    ScreenHost *host = ScreenHost::of(this);
    return host ? host->panelStack() : nullptr;
}

void TasksTableView::reloadMe()
{
    if (auto *owner = dynamic_cast<TasksDetailDelegate *>(m_delegateTable.data()))
        owner->taskTableReloadMe(this);
}

void TasksTableView::reloadAndSelect(EntityTask *task, double seconds)
{
    QPointer<TasksTableView> self(this);
    ++m_followUpsWaiting;
    Functional::performDelayed(
        scaled(seconds),
        [self, task] {
            if (!self)
                return;
            --self->m_followUpsWaiting;
            self->reloadMe();
            const int row = self->m_model->rowOfRecord(task);
            if (row >= 0)
                self->selectRowAlone(row);
        },
        this);
}

void TasksTableView::tableViewDoubleAction()
{
    const QList<int> rows = selectedRows();
    if (rows.size() >= 2) {
        Alert::run(QMAlert::alertSelectOneTask());
        return;
    }
    EntityTask *task = rows.isEmpty() ? nullptr : m_model->taskAt(rows.first());
    if (!task)
        return;
    if (DetailPanel *made = PanelFactories::showPanel(stack(), task, m_owner, this))
        m_taskDetailViewController = made;
}

void TasksTableView::didRightClickRow(int row, const QPoint &globalPos)
{
    EntityTask *task = m_model->taskAt(row);
    if (!task)
        return;
    if (!TaskRowPresenter::allowsContentModifications(task)) {
        TaskDeleteFlow::alertReadOnly(task, window());
        return;
    }
    if (m_menu)
        m_menu->close();
    m_menu = new TaskContextMenu(task, this);
    connect(m_menu, &TaskContextMenu::didEditTask, this, &TasksTableView::didEditTask);
    selectRowAlone(row);
    m_menu->popupAt(globalPos);
}

void TasksTableView::didEditTask(EntityTask *task, double delaySeconds)
{
    // The row's check box follows the status at once.
    const int row = m_model->rowOfRecord(task);
    if (row >= 0)
        update(m_model->index(row, 0));
    reloadAndSelect(task, delaySeconds);
}

void TasksTableView::removeSelectedRows(const QList<int> &rows)
{
    QPointer<TasksTableView> self(this);
    TaskDeleteFlow::run(m_model->rows(), rows, window(), [self](int lastRow) {
        if (!self)
            return;
        self->reloadMe();
        ++self->m_followUpsWaiting;
        Functional::performDelayed(
            scaled(0.1),
            [self, lastRow] {
                if (!self)
                    return;
                --self->m_followUpsWaiting;
                const int count = self->m_model->rowCount();
                const int row = lastRow < count ? lastRow : count - 1;
                if (self->m_model->taskAt(row))
                    self->addRowToSelection(row);
            },
            self);
    });
}

void TasksTableView::dismissDeteilViewController()
{
    DetailPanelStack *s = stack();
    if ((!s || s->detailViewControllersArray().empty()) && m_mainView)
        m_mainView->setIsActive(true);
}
