#pragma once

#include "platform/calendar/EventFileChanges.h"
#include "platform/objectstore/StoreUndoLog.h"

#include <QSet>
#include <QString>

class ObjectStore;

// What a change by hand did to the files of the system calendar is kept in
// its undo step: Undo puts each file back as it was, Redo as the change left
// it. A series' event file goes back exactly so: an edit of all future tasks
// or the occurrences it took out alone, an occurrence done or deleted alone
// (back in its series, and out of it again). Only while every file holds
// what the step left (nothing wrote it since); else no file is put back and
// each task's own write follows the replay (CalendarReplay).
class CalendarFileUndo
{
public:
    // While it lives, what the calendar's commits change of its files joins
    // the step the store is recording; nothing while the store records
    // nothing (a replay's own writes, a sync).
    class Keeping
    {
    public:
        explicit Keeping(const ObjectStore *store) : m_store(store) {}
        ~Keeping();
        Keeping(const Keeping &) = delete;
        Keeping &operator=(const Keeping &) = delete;

    private:
        const ObjectStore *m_store;
        EventFileChanges m_changes;
    };

    // The files of the replay's steps put back; the UIDs they hold (none
    // when nothing was put back).
    static QSet<QString> putBack(const StoreUndoLog::Replay &replay);
};
