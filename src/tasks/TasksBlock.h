#pragma once

#include "tasks/AddCurrentTasksWindow.h"
#include "tasks/TasksTableView.h"
#include "uikit/views/QMDetailInfoBlock.h"

#include <QPointer>
#include <functional>
#include <vector>

class EntityTask;
class QLabel;
class QMInfoBadgeView;
class QMPopUpAddTask;
class QMProgressView;
class Record;
class ShellController;
class TopMenuView;

// The tasks block of a record's panel (a contact's, a project's): the header
// "Tasks", a badge with the open and done counts (and, where asked for, the
// done share "(N %)"), "Add Task" (a new task for the record, or existing
// tasks attached to it), a progress bar of done against all and the task
// table, as high as its rows.
class TasksBlock : public QMDetailInfoBlock, public TasksDetailDelegate
{
    Q_OBJECT
public:
    // `owner` opens the task panels of the table's rows.
    TasksBlock(ShellController *owner, bool showsPercent, QWidget *parent = nullptr);
    ~TasksBlock() override;

    // The record the block's tasks belong to; a deleted one gets no new task.
    void setRecord(Record *record) { m_record = record; }
    // Runs when the table asks its owner to reload (a task changed in it).
    void setReload(std::function<void()> reload) { m_reload = std::move(reload); }

    // The table shows these tasks, in this order; the counters follow them.
    void showTasks(const std::vector<EntityTask *> &tasks, bool showProject);
    // "Add Task" (0) and its "Add current Task" (1); each keeps one window.
    void addTask(int index);

    TasksTableView *tableViewTasks() const { return m_table; }
    QMProgressView *progressView() const { return m_progress; }
    QMInfoBadgeView *badgeView() const { return m_badge; }
    QLabel *percentLabel() const { return m_percent; }
    QMPopUpAddTask *popUpAddTask() const { return m_popUpAddTask; }
    TopMenuView *taskBlockTopView() const { return m_topView; }
    QWidget *windowNewTask() const { return m_windowNewTask; }
    AddCurrentTasksWindow *windowAddCurrentTasks() const { return m_windowAddCurrentTasks; }

    void taskTableReloadMe(TasksTableView *table) override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    TopMenuView *m_topView = nullptr;
    QPointer<ShellController> m_owner;
    Record *m_record = nullptr;
    std::function<void()> m_reload;
    QMInfoBadgeView *m_badge = nullptr;
    QLabel *m_percent = nullptr;
    QMPopUpAddTask *m_popUpAddTask = nullptr;
    QMProgressView *m_progress = nullptr;
    TasksTableView *m_table = nullptr;
    QPointer<QWidget> m_windowNewTask;
    QPointer<AddCurrentTasksWindow> m_windowAddCurrentTasks;
};
