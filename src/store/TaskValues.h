#pragma once

// The numbers stored in the status, priority and type attributes of task and
// project records. Records keep them as plain integers (files written by
// earlier versions hold exactly these values), so these are named integer
// constants: compare and store through the names, never through 0..3.

// `status` of tasks and projects.
enum TaskStatus : int {
    TaskStatusOpen = 0,
    TaskStatusInProgress = 1,
    TaskStatusPending = 2,
    TaskStatusDone = 3,
};

// `priority` of tasks and projects; "No Priority" sorts last.
enum TaskPriority : int {
    TaskPriorityHigh = 0,
    TaskPriorityMedium = 1,
    TaskPriorityLow = 2,
    TaskPriorityNone = 3,
};

// `type` of tasks; an absent type reads as a to-do.
enum TaskType : int {
    TaskTypeToDo = 0,
    TaskTypeAppointment = 1,
    TaskTypeEmailCall = 2,
};

inline constexpr int TaskStatusCount = 4;
inline constexpr int TaskPriorityCount = 4;
inline constexpr int TaskTypeCount = 3;

inline constexpr bool isValidTaskStatus(int v)
{
    return v >= TaskStatusOpen && v <= TaskStatusDone;
}
inline constexpr bool isValidTaskPriority(int v)
{
    return v >= TaskPriorityHigh && v <= TaskPriorityNone;
}
inline constexpr bool isValidTaskType(int v)
{
    return v >= TaskTypeToDo && v <= TaskTypeEmailCall;
}
