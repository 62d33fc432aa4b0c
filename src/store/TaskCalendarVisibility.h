#pragma once

#include <QSet>
#include <QString>
#include <array>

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
    // The answers for the texts seen last, by their data: a scan meets a
    // few calendars' shared texts, in turn.
    struct Seen {
        const QChar *data = nullptr;
        qsizetype size = 0;
        bool visible = false;
    };
    mutable std::array<Seen, 8> m_seen{};
};
