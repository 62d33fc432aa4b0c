#pragma once

#include <QSet>
#include <QString>

class EntityTask;

// Which tasks the calendar choice shows: every task in the sample store and
// every task of no system calendar; otherwise those of a chosen calendar.
// The choice is read once, when the object is made, so one object serves a
// whole list or scan.
class TaskCalendarVisibility
{
public:
    TaskCalendarVisibility();

    bool visible(const EntityTask *task) const;
    // The same test on a task's calendar identifier (typeCalendarID), for
    // scans that read the column.
    bool visible(const QString &calendar) const;
    // Whether both show the same tasks (the same choice read).
    bool sameChoice(const TaskCalendarVisibility &other) const
    {
        return m_all == other.m_all && m_chosen == other.m_chosen;
    }

private:
    bool m_all;
    QSet<QString> m_chosen;
    mutable const QChar *m_lastData = nullptr;
    mutable qsizetype m_lastSize = 0;
    mutable bool m_lastVisible = false;
};
