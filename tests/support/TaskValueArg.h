#pragma once

#include "store/TaskValues.h"

// A fixture's parameter for a task's type, status or priority: takes the
// named value or the number stored for it, so that a table of cases can
// list either.
template <class Value> class TaskValueArg
{
public:
    TaskValueArg() = default;
    TaskValueArg(Value v) : m_value(v) {}
    TaskValueArg(int stored) : m_value(static_cast<Value>(stored)) {}
    operator Value() const { return m_value; }
    Value value() const { return m_value; }

private:
    Value m_value{};
};

using TaskTypeArg = TaskValueArg<TaskType>;
using TaskStatusArg = TaskValueArg<TaskStatus>;
using TaskPriorityArg = TaskValueArg<TaskPriority>;
