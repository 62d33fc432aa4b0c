#pragma once

#include "store/TaskValues.h"

#include <QDateTime>

struct Event;

// The type and dates a task takes from an event: the inbound copy sets them,
// and the writer compares against them to tell whether a save left them as
// they were.
struct EventTaskDates {
    TaskType type = TaskType::ToDo;
    QDateTime start;
    QDateTime due;

    static EventTaskDates of(const Event &e);
};
