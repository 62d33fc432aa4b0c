/*
 * Keeps one shared list of selected tasks and announces each call that edits it. The list holds
 * bare pointers, and a notification goes out even when a call changed nothing.
 */
#include "tasks/table/SelectedTaskController.h"

#include "platform/NotificationCenter.h"

SelectedTaskController &SelectedTaskController::sharedCenter()
{
    static SelectedTaskController instance;
    return instance;
}

void SelectedTaskController::post()
{
    NotificationCenter::defaultCenter().post(QStringLiteral("ChangeSelectedTask"));
}

void SelectedTaskController::addTask(EntityTask *task)
{
    // Removing first keeps the task unique and moves a re-added one to the end: A, B plus A gives
    // B, A. Null is not stored.
    m_tasks.removeAll(task);
    if (task)
        m_tasks.append(task);
    post();
}

void SelectedTaskController::addTasks(const QList<EntityTask *> &tasks)
{
    for (EntityTask *task : tasks) {
        m_tasks.removeAll(task);
        if (task)
            m_tasks.append(task);
    }
    post();
}

void SelectedTaskController::removeTask(EntityTask *task)
{
    m_tasks.removeAll(task);
    post();
}

void SelectedTaskController::removeTasks(const QList<EntityTask *> &tasks)
{
    for (EntityTask *task : tasks)
        m_tasks.removeAll(task);
    post();
}

void SelectedTaskController::removeAllTasks()
{
    m_tasks.clear();
    post();
}

bool SelectedTaskController::containsTask(const EntityTask *task) const
{
    return task && m_tasks.contains(const_cast<EntityTask *>(task));
}
