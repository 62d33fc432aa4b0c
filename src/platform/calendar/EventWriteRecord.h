#pragma once

#include "platform/calendar/EventFileChanges.h"

#include <QString>
#include <vector>

// Keeps the record of a commit's files, planned whole before the first is
// touched: a commit of several files is written only once it is recorded,
// so that a crash part way is finished from the record at the next launch;
// a commit that stops part way (a full disk) waits there, to be written
// later exactly as planned. The event store asks it; the calendar's bridge
// gives it.
class EventWriteRecord
{
public:
    virtual ~EventWriteRecord() = default;
    // Before the first file is written. False: it could not be recorded and
    // nothing may be written (error says why); the plan then waits, kept
    // by the record, to be written once it can be recorded.
    virtual bool begin(const std::vector<EventFileWrite> &plan, const std::vector<EventFileChange> &files,
                       QString *id, QString *error) = 0;
    // After the writes: all were made, or the first that failed stopped the
    // rest (error), which then wait to be written from the plan.
    virtual void end(const QString &id, const std::vector<EventFileWrite> &plan,
                     const std::vector<EventFileChange> &files, bool whole, const QString &error) = 0;

    // A commit asked to be written apart (EventStore::commitApart): the
    // record may take its plan, record it and write its files itself, in
    // steps apart from the caller (No: the store writes it now, as any
    // commit). Failed: it could not be recorded; nothing is written and the
    // plan waits in the record, as after begin() answered false.
    enum class Apart { No, Taken, Failed };
    virtual Apart writeApart(const std::vector<EventFileWrite> &plan,
                             const std::vector<EventFileChange> &files, QString *error)
    {
        (void)plan, (void)files, (void)error;
        return Apart::No;
    }
};
