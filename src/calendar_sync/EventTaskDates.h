#pragma once

#include "store/TaskValues.h"

#include <QDateTime>

struct Event;
class EntityTask;

// The type and dates a task takes from an event: the inbound copy sets them,
// and the writer compares against them to tell whether a save left them as
// they were.
struct EventTaskDates {
    TaskType type = TaskType::ToDo;
    QDateTime start;
    QDateTime due;

    static EventTaskDates of(const Event &e);

    // The date a task's event is placed on: its start, else its due date.
    static QDateTime dateOfTask(const EntityTask *t);
    // Whether the task repeats, so its event carries a rule.
    static bool hasRepeat(const EntityTask *t);
};
