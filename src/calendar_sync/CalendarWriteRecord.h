#pragma once

#include "calendar_sync/PutBackJournal.h"
#include "platform/calendar/Event.h"
#include "platform/calendar/EventWriteRecord.h"
#include "platform/calendar/RepeatSpan.h"

#include <memory>

class EntityTask;

// The record of the calendar's own writes (PutBackJournal): a commit of
// several files is recorded before its first rename and written only once
// it is; a commit that stops part way, or that could not be recorded,
// waits there, told once, and is written later exactly as it was planned
// (every file once, none planned again from the task). One that a crash
// cut short is written to its end at the next launch. While one waits, the
// inbound sync leaves the tasks of its UIDs alone.
class CalendarWriteRecord : public EventWriteRecord
{
public:
    static std::shared_ptr<CalendarWriteRecord> shared();

    bool begin(const std::vector<EventFileWrite> &plan, const std::vector<EventFileChange> &files,
               QString *id, QString *error) override;
    void end(const QString &id, const std::vector<EventFileWrite> &plan,
             const std::vector<EventFileChange> &files, bool whole, const QString &error) override;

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
    // A change begins: no earlier commit is taken for its own.
    static void forgetLastWaiting();

    enum class Outcome { Written, Waiting, Changed };
    // Writes a plan that waits (or that a crash cut short) as planned.
    // Changed: another program changed one of its files since, so it was
    // dropped; the tasks that waited for it are written again from their
    // edit.
    static Outcome writeWaiting(PutBackJournal::Entry entry);
};
