#pragma once

#include "store/TaskCalendarVisibility.h"

#include <QDeadlineTimer>
#include <QtGlobal>
#include <vector>

class EntityTask;
class ObjectStore;

// The tasks linked to an event (a calendarID set) whose calendar is shown,
// by start date, those without one first, then in the store's order: what
// DBWorker::getAllTasksWithCalendarID(QString()) answers, read straight from
// the columns a slice at a time, so a large store's tasks never hold one
// step of the calendar sync. No task may come or go between two runs (the
// places read so far are kept): a caller whose records changed meanwhile
// starts a new scan.
class LinkedTaskScan
{
public:
    explicit LinkedTaskScan(const ObjectStore &store);

    // Reads on until every task is read or the deadline has passed (looked
    // at every LookEvery tasks); true once every task is read.
    bool run(QDeadlineTimer deadline = QDeadlineTimer(QDeadlineTimer::Forever));
    // The tasks, once run answered true.
    std::vector<EntityTask *> take();

    static constexpr quint32 LookEvery = 256;

private:
    struct Linked {
        qint64 start; // raw: an absent start is the lowest value
        quint32 slot;
        EntityTask *task;
    };
    const ObjectStore &m_store;
    const TaskCalendarVisibility m_visibility;
    std::vector<Linked> m_read;
    quint32 m_next = 0;
};
