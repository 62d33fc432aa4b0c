#pragma once

#include "tasks/AddCurrentTasksWindow.h"
#include "tasks/TasksTableView.h"
#include "uikit/views/QMDetailInfoBlock.h"

#include <QPointer>
#include <vector>

class EntityContacts;
class EntityTask;
class QLabel;
class QMInfoBadgeView;
class QMPopUpAddTask;
class QMProgressView;
class ShellController;

// The contact panel's block of the tasks delegated to the contact: the
// header "Tasks", a progress bar of done against all, a badge with the open
// and done counts, "Add Task" (a new task for the contact, or existing tasks
// attached) and the task table, open tasks first, as high as its rows. The
// same in both of the panel's modes; it reloads from the record.
class ContactTasksBlock : public QMDetailInfoBlock, public TasksDetailDelegate
{
    Q_OBJECT
public:
    // `owner` opens the task panels of the table's rows.
    ContactTasksBlock(ShellController *owner, QWidget *parent = nullptr);
    ~ContactTasksBlock() override;

    void setContact(EntityContacts *contact) { m_contact = contact; }
    // The table's stack (tests); by default its owner's window's.
    void setDetailStack(DetailPanelStack *stack) { m_stack = stack; }

    // Rebuilds the list, the table, its height and the counters.
    void loadTasks();
    // The block's order: open tasks by due date latest first, then title,
    // then by due date earliest first (a Someday task before undated ones,
    // other ties kept); then done tasks by their done time, undated last.
    static std::vector<EntityTask *> sortedTasks(std::vector<EntityTask *> tasks);

    // "Add Task" (0) and its "Add current Task" (1).
    void addTask(int index);

    const std::vector<EntityTask *> &arrayTasks() const { return m_arrayTasks; }
    TasksTableView *tableViewTasks() const { return m_table; }
    QMProgressView *progressView() const { return m_progress; }
    QMInfoBadgeView *badgeView() const { return m_badge; }
    QMPopUpAddTask *popUpAddTask() const { return m_popUpAddTask; }
    QWidget *windowNewTask() const { return m_windowNewTask; }
    AddCurrentTasksWindow *windowAddCurrentTasks() const { return m_windowAddCurrentTasks; }

    void taskTableReloadMe(TasksTableView *table) override;

private:
    QPointer<ShellController> m_owner;
    EntityContacts *m_contact = nullptr;
    QPointer<DetailPanelStack> m_stack;
    std::vector<EntityTask *> m_arrayTasks;
    QLabel *m_header = nullptr;
    QMProgressView *m_progress = nullptr;
    QMInfoBadgeView *m_badge = nullptr;
    QMPopUpAddTask *m_popUpAddTask = nullptr;
    TasksTableView *m_table = nullptr;
    QPointer<QWidget> m_windowNewTask;
    QPointer<AddCurrentTasksWindow> m_windowAddCurrentTasks;
};
