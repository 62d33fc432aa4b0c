#pragma once

#include "calendar_sync/CalendarFileUndo.h"
#include "platform/calendar/Event.h"
#include "platform/calendar/RepeatSpan.h"
#include "platform/calendar/SystemCalendar.h"

#include <QList>
#include <optional>
#include <utility>
#include <vector>

class ObjectStore;

// While one lives, the calendar tasks deleted (CalendarEvent's removal of a
// task) leave the removal of their events' files to one commit, made as it
// ends: the files of a delete of many tasks are one plan, recorded in the
// store with the delete and removed apart from the window
// (EventStore::commitApart), its Undo step the delete's. An event whose file
// could not be read to plan its removal is told and waits, as a removal
// alone does. A commit that could not be planned (a file changed since it
// was read) is made again one event at a time.
class CalendarRemovals
{
public:
    explicit CalendarRemovals(const ObjectStore *store);
    ~CalendarRemovals();
    CalendarRemovals(const CalendarRemovals &) = delete;
    CalendarRemovals &operator=(const CalendarRemovals &) = delete;

    // The one living now; nullptr for none.
    static CalendarRemovals *current();
    // The removal of an event, staged in the calendar's store: committed
    // with the others.
    void staged(const Event &event, RepeatSpan span);
    // The chosen calendars, read once while it lives.
    const QList<SystemCalendar> &accessCalendars(QList<SystemCalendar> (*read)())
    {
        if (!m_accessCalendars)
            m_accessCalendars = read();
        return *m_accessCalendars;
    }
    // Their identifiers, likewise.
    const QStringList &accessIdentifiers(QStringList (*read)())
    {
        if (!m_accessIdentifiers)
            m_accessIdentifiers = read();
        return *m_accessIdentifiers;
    }
    // Whether the calendar may be used, likewise.
    bool calendarAccess(bool (*read)())
    {
        if (!m_access)
            m_access = read();
        return *m_access;
    }
    // Commits what was staged so far (a removal that commits by itself,
    // of an occurrence, goes after it).
    void commit();

private:
    CalendarRemovals *m_outer;
    // The commit's files join the undo step of the delete.
    CalendarFileUndo::Keeping m_kept;
    // A removal staged, its event named only: what removing it alone, or
    // waiting to, asks of it (a delete of thousands copied each whole).
    struct Staged {
        QString calendar;
        QString fileName;
        QString uid;
        QDateTime start;
        std::optional<EventRecurrenceId> recurrenceId;
        RepeatSpan span = RepeatSpan::ThisEvent;
        Event event() const;
    };
    std::vector<Staged> m_staged;
    std::optional<QList<SystemCalendar>> m_accessCalendars;
    std::optional<QStringList> m_accessIdentifiers;
    std::optional<bool> m_access;
};
