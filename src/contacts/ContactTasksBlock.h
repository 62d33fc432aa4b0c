#pragma once

#include "tasks/TasksBlock.h"

#include <vector>

class EntityContacts;
class EntityTask;
class ShellController;

// The contact panel's block of the tasks delegated to the contact, open
// tasks first; "Add Task" makes a task for the contact or attaches existing
// ones. The same in both of the panel's modes; it reloads from the record.
class ContactTasksBlock : public TasksBlock
{
    Q_OBJECT
public:
    // `owner` opens the task panels of the table's rows.
    ContactTasksBlock(ShellController *owner, QWidget *parent = nullptr);
    ~ContactTasksBlock() override;

    void setContact(EntityContacts *contact);

    // Rebuilds the list, the table, its height and the counters.
    void loadTasks();
    // The block's order: open tasks by due date latest first, then title,
    // then by due date earliest first (a Someday task before undated ones,
    // other ties kept); then done tasks by their done time, undated last.
    static std::vector<EntityTask *> sortedTasks(std::vector<EntityTask *> tasks);

    const std::vector<EntityTask *> &arrayTasks() const { return m_arrayTasks; }

private:
    EntityContacts *m_contact = nullptr;
    std::vector<EntityTask *> m_arrayTasks;
};
