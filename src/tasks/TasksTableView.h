#pragma once

#include "shell/main_window/DetailPanel.h"
#include "shell/main_window/DetailPanelStack.h"
#include "tasks/table/TaskContextMenu.h"
#include "tasks/table/TaskTableRow.h"
#include "uikit/views/TableViewExtended.h"

#include <QPointer>
#include <vector>

class ActivityMouseView;
class EntityTask;
class ShellController;
class TaskRowDelegate;
class TaskTableModel;
class TasksTableView;

// The owner of an embedded task table (the project and contact panels):
// asked to read its tasks again and set them on the table.
class TasksDetailDelegate
{
public:
    virtual ~TasksDetailDelegate() = default;
    virtual void taskTableReloadMe(TasksTableView *table) = 0;
};

// The small task table of the project and contact panels. Its owner sets
// the tasks, the opening controller, its own view and itself as the reload
// delegate, and sizes the table to kRowHeight per row. The table ticks
// tasks, shows the task context menu, deletes with the Delete key through
// the shared delete flow and opens a task's panel on a double click; after
// each change it asks the owner to reload.
class TasksTableView : public TableViewExtended, public DetailViewControllerDelegate
{
    Q_OBJECT
public:
    static constexpr int kRowHeight = 51;
    // The table's list type (`taskTabType`).
    static constexpr int kListType = 9;

    explicit TasksTableView(QWidget *parent = nullptr);
    ~TasksTableView() override;

    // The owner's tasks in its order; none: one "No Tasks" row.
    void setTasks(const std::vector<EntityTask *> &tasks);
    const TaskTableRows &data() const;
    TaskTableModel *dataSource() const { return m_model; }
    TaskRowDelegate *rowDelegate() const { return m_delegate; }
    // The height the owner gives the table: kRowHeight per row.
    int rowsHeight() const;

    // The panel's controller, passed as the asking controller of a panel.
    void setOwner(ShellController *owner) { m_owner = owner; }
    ShellController *owner() const { return m_owner; }
    // The panel's view, made active again when the last panel closes.
    void setMainView(ActivityMouseView *view) { m_mainView = view; }
    // The owner to reload (a TasksDetailDelegate).
    void setDelegateTable(QObject *delegate) { m_delegateTable = delegate; }
    // The rows show the tasks' project (the contact panel).
    void setShowProject(bool show);
    bool showProject() const;
    // The stack panels open in; unset: its host's (ScreenHost).
    void setDetailStack(DetailPanelStack *stack) { m_stack = stack; }

    DetailPanel *taskDetailViewController() const { return m_taskDetailViewController; }
    TaskContextMenu *taskPopupMenu() const { return m_menu; }

    // --- actions (also what the table's own events call)
    void tableViewDoubleAction();
    void didRightClickRow(int row, const QPoint &globalPos);
    void removeSelectedRows(const QList<int> &rows);
    void didEditTask(EntityTask *task, double delaySeconds);
    void dismissDeteilViewController() override;

    // Delays of the follow-ups, scaled (tests shorten them).
    static void setDelayScale(double scale);
    // Follow-ups (a reload, a selection) waiting for their delay.
    int followUpsWaiting() const { return m_followUpsWaiting; }

private:
    DetailPanelStack *stack() const;
    // After `seconds`: the owner reloads, then the task's row alone is
    // selected when it is still listed.
    void reloadAndSelect(EntityTask *task, double seconds);
    void reloadMe();

    TaskTableModel *m_model = nullptr;
    TaskRowDelegate *m_delegate = nullptr;
    QPointer<ShellController> m_owner;
    QPointer<ActivityMouseView> m_mainView;
    QPointer<QObject> m_delegateTable;
    QPointer<DetailPanelStack> m_stack;
    QPointer<DetailPanel> m_taskDetailViewController;
    QPointer<TaskContextMenu> m_menu;
    int m_followUpsWaiting = 0;
};
