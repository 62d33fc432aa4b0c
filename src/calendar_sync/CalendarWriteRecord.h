#pragma once

#include "calendar_sync/PutBackJournal.h"
#include "platform/calendar/Event.h"
#include "platform/calendar/EventWriteRecord.h"
#include "platform/calendar/RepeatSpan.h"
#include "platform/objectstore/StoreUndoLog.h"

#include <memory>

class EntityTask;

// The record of the calendar's own writes (PutBackJournal, rows of the
// store): a commit of several files is committed with its change before
// its first rename and written only once it is; a commit that stops part
// way waits there, told once, and is written later from its plan over the
// files as they are then (every file once, none planned again from the
// task). One that a crash cut short is written to its end at the next
// launch. While one waits, the
// inbound sync leaves the tasks of its UIDs alone.
class CalendarWriteRecord : public EventWriteRecord
{
public:
    static std::shared_ptr<CalendarWriteRecord> shared();

    bool begin(const std::vector<EventFileWrite> &plan, const std::vector<EventFileChange> &files,
               QString *id, QString *error) override;
    void end(const QString &id, const std::vector<EventFileWrite> &plan,
             const std::vector<EventFileChange> &files, bool whole, const QString &error) override;
    // A commit of more files than CalendarFileUndo::AtOnce is recorded in
    // the store's next save, begun now (its log synced apart), and written
    // in steps apart from the window (CalendarFileUndo::writeApart).
    Apart writeApart(const std::vector<EventFileWrite> &plan, const std::vector<EventFileChange> &files,
                     QString *error) override;

    // The last commit, when it was left waiting: the task's edit waits for
    // it, and the task is linked to `link` (when given) once it is
    // written. Answers the plan's id; empty when the last commit waits for
    // nothing.
    static QString waitFor(EntityTask *task, const QString &link);
    // A removal of an event (an occurrence, a series from it on) whose
    // commit failed: when it was not even planned (its file could not be
    // read), it waits in the record to be planned and written once it can
    // be; the inbound sync leaves its UID alone meanwhile.
    static void waitToRemove(const Event &event, RepeatSpan span);
    // Undo takes back the removals its step left waiting; Redo makes them
    // wait again.
    static void followReplay(const StoreUndoLog::Replay &replay);
    // A change begins: no earlier commit is taken for its own.
    static void forgetLastWaiting();
    // Whether the last commit was left waiting (its plan kept, told).
    static bool lastLeftWaiting();

    // Writing: many files (and no task waits for them), written from the
    // loop's next round on, apart from the window.
    // Again: another program wrote its files since; the plan was an edit
    // whose fields its task's mark keeps, and the mark is left to write the
    // edit anew over the files as they are now (the plan is gone).
    enum class Outcome { Written, Waiting, Changed, Writing, Again };
    // Writes a plan that waits (or that a crash cut short) over the files
    // as they are: as planned where each file holds what the plan
    // expected; an edit's plan over files another program wrote since is
    // planned again from the edit (Again); any other gets its changes made
    // again over them (EventFileWriter), what the other program wrote kept.
    // The files of one plan are written together or not at all: where one
    // no longer fits (both changed the same field, or the other program
    // removed it) none is
    // written, and the user is told the calendar keeps the other program's
    // version (Changed); of a plan that only removes files, the others are
    // removed all the same. Never dropped in silence.
    static Outcome writeWaiting(PutBackJournal::Entry entry);
    // A change left unwritten because another program changed what it
    // changes (the reason): told, the calendar keeping their version.
    static void tellKeptTheirs(const QString &reason);
    // The title of the first event of a file's text, as the user knows it.
    static QString titleIn(const std::optional<QByteArray> &text);
};
