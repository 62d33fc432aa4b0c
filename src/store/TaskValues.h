#pragma once

#include <QtGlobal>

// The status, priority and type of tasks (and the status and priority of
// projects). Records store them as the plain integers below (files written
// by earlier versions hold exactly these values); code reads and writes them
// through these types only. A number no value names (a damaged or newer
// file) is carried through unchanged: it matches no name and is written
// back as it was read.

// `status` of tasks and projects.
enum class TaskStatus : int {
    Open = 0,
    InProgress = 1,
    Pending = 2,
    Done = 3,
};

// `priority` of tasks and projects; "No Priority" sorts last.
enum class TaskPriority : int {
    High = 0,
    Medium = 1,
    Low = 2,
    None = 3,
};

// `type` of tasks; an absent type reads as a to-do.
enum class TaskType : int {
    ToDo = 0,
    Appointment = 1,
    EmailCall = 2,
};

// Every value, in the order the pop-ups and filters list them.
inline constexpr TaskStatus kTaskStatuses[] = {TaskStatus::Open, TaskStatus::InProgress, TaskStatus::Pending,
                                               TaskStatus::Done};
inline constexpr TaskPriority kTaskPriorities[] = {TaskPriority::High, TaskPriority::Medium, TaskPriority::Low,
                                                   TaskPriority::None};
inline constexpr TaskType kTaskTypes[] = {TaskType::ToDo, TaskType::Appointment, TaskType::EmailCall};

// The number a value is stored (and listed) as.
inline constexpr int storedNumber(TaskStatus v)
{
    return static_cast<int>(v);
}
inline constexpr int storedNumber(TaskPriority v)
{
    return static_cast<int>(v);
}
inline constexpr int storedNumber(TaskType v)
{
    return static_cast<int>(v);
}

// The value a stored number stands for (unknown numbers kept as they are).
inline constexpr TaskStatus taskStatusFromNumber(qint64 n)
{
    return static_cast<TaskStatus>(int(n));
}
inline constexpr TaskPriority taskPriorityFromNumber(qint64 n)
{
    return static_cast<TaskPriority>(int(n));
}
inline constexpr TaskType taskTypeFromNumber(qint64 n)
{
    return static_cast<TaskType>(int(n));
}

// Whether a value is one of the named ones.
inline constexpr bool isValidTaskStatus(TaskStatus v)
{
    return v == TaskStatus::Open || v == TaskStatus::InProgress || v == TaskStatus::Pending || v == TaskStatus::Done;
}
inline constexpr bool isValidTaskPriority(TaskPriority v)
{
    return v == TaskPriority::High || v == TaskPriority::Medium || v == TaskPriority::Low || v == TaskPriority::None;
}
inline constexpr bool isValidTaskType(TaskType v)
{
    return v == TaskType::ToDo || v == TaskType::Appointment || v == TaskType::EmailCall;
}
