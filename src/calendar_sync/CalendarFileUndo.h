#pragma once

#include "platform/UpwardSlot.h"
#include "platform/calendar/EventFileChanges.h"
#include "platform/objectstore/StoreUndoLog.h"

#include <QSet>
#include <QString>

class ObjectStore;

// What a change by hand did to the files of the system calendar is kept in
// its undo step, with the user's changes (intents) that made it: Undo takes
// them back in each file, Redo makes them again, through the one writer
// (EventFileWriter::putBack). A file that still holds what the step left
// gets its former text exactly; one another program wrote since gets the
// step's changes taken back over what it holds now (the old values, the
// exclusion taken out, the series' end back), what the other program wrote
// kept. Where that no longer fits (the other program changed the same
// field, or removed the occurrence or the file the step changed), no file
// is written and the user is told: the calendar keeps what the other
// program wrote.
//
// A put-back is whole: it is recorded (PutBackJournal) before the first
// file is renamed. One that cannot be written (a full disk, a folder that
// cannot be written) waits, told once, and is done again, the same
// put-back, as soon as the folder can be written; meanwhile the inbound
// sync leaves its tasks alone. One cut short by a crash is finished at the
// next launch when the store kept the replay, else rolled back.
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

    // Puts back the files of the replay's steps: the UIDs they hold (their
    // tasks are the put-back's, whether it was written, waits or was
    // refused: no task's own write may cut or double their series).
    static QSet<QString> putBack(const StoreUndoLog::Replay &replay);
    // Put-backs that wait are done again; those a crash cut short are
    // finished or rolled back. True once none waits.
    static bool finishWaiting();
    // The UIDs of the files whose put-back waits (or was cut short by a
    // crash, or is being written): their tasks are as the put-back will
    // make the files.
    static QSet<QString> waitingUids();
    // A put-back of more files than AtOnce is written on a thread of its
    // own, the window answering meanwhile; it is over (its record let go
    // of) once its last file is written. Another put-back, and any write of
    // the calendar, waits for the rest first; the quit too.
    static bool isWriting();
    static void finishWriting();
    // Before a write of the calendar (a delete): a change's own files being
    // written stop where they are (the one under way finished), the rest
    // written after it as planned, each file checked as it is; a put-back
    // is finished first.
    static void makeWayForWrite();
    // A change's own files (a delete of many tasks), their plan recorded
    // already (PutBackJournal, write): written as a put-back of many is,
    // apart from the window, from the loop's next round on. One that fails
    // leaves the plan waiting, told once; one finished is let go of.
    static void writeApart(const QString &id, std::vector<EventFileWrite> files);
    // A put-back of this many files at most is written at once; unless
    // their texts hold more than PlanApartBytes in all (a series' long
    // lists, whose plan alone took a second), it is planned at once too.
    static constexpr size_t AtOnce = 16;
    static constexpr qsizetype PlanApartBytes = 256 * 1024;

    // Tells the user what became of a put-back: it no longer fitted
    // another program's writes, nothing was written.
    static inline UpwardSlot<void(const QString &message, const QString &detail)> told{
        "CalendarFileUndo::told"};
};
