#pragma once

#include <QList>

class EntityTask;

// The one process-wide, ordered selection of tasks that the home tables and
// the calendar views share (most recently added last). Every change posts
// "ChangeSelectedTask" once, after the list has changed.
class SelectedTaskController
{
public:
    static SelectedTaskController &sharedCenter();
    SelectedTaskController(const SelectedTaskController &) = delete;
    SelectedTaskController &operator=(const SelectedTaskController &) = delete;

    void addTask(EntityTask *task);
    void addTasks(const QList<EntityTask *> &tasks);
    void removeTask(EntityTask *task);
    void removeTasks(const QList<EntityTask *> &tasks);
    void removeAllTasks();
    bool containsTask(const EntityTask *task) const;
    const QList<EntityTask *> &selectedTasks() const { return m_tasks; }

private:
    SelectedTaskController() = default;
    void post();

    QList<EntityTask *> m_tasks;
};
