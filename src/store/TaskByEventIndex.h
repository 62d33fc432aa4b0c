#pragma once

#include "store/CalendarEventInfo.h"

#include <QHash>
#include <QSet>
#include <QString>
#include <vector>

class EntityTask;
class ObjectStore;

// TaskByEvent::find for a whole sync pass: the open tasks by the minute of
// their due date, built once, so each event looks at the few tasks due
// within a minute of its end instead of sorting every task of its title or
// series (a series of thousands of occurrences shares both).
// Tasks made or matched during the pass are claimed, so the index built
// at its start stays true for every task it may still answer.
class TaskByEventIndex
{
public:
    explicit TaskByEventIndex(ObjectStore *store);
    // Empty, to be filled a few tasks at a time (add).
    TaskByEventIndex() = default;
    // Room for this many tasks: filled a few at a time, the index grown as
    // it went would move everything it held at once, in one of the steps
    // (a large store's tasks: over ten milliseconds).
    void reserve(size_t tasks);
    // Takes the task in if it is open and has a due date.
    void add(EntityTask *task);
    // The answer TaskByEvent::find gives with claimed and calendarText.
    EntityTask *find(const CalendarEventInfo &event, const QSet<const EntityTask *> &claimed,
                     const QString &calendarText) const;
    size_t size() const { return m_tasks.size(); }

private:
    // The tasks of each minute chained in the order added, all in one
    // array: a pass's index holds a large store's open tasks, and freeing a
    // vector per minute held the pass's last step for milliseconds.
    struct Chain {
        qsizetype first = -1;
        qsizetype last = -1;
    };
    struct Link {
        EntityTask *task;
        qsizetype next;
    };
    QHash<qint64, Chain> m_byMinute;
    std::vector<Link> m_tasks;
};
