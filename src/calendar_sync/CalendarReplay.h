#pragma once

#include "platform/objectstore/StoreUndoLog.h"

// Undo and Redo reach the system calendar as the same change made by hand
// does. The event files the step wrote are put back as they were before it
// (Undo) or after it (Redo), a series' file as well, over what other
// programs wrote since (CalendarFileUndo): the tasks of those files are
// the put-back's alone, whether it was written, waits or was refused, so
// no task's own write cuts or doubles their series. A task of the step
// whose event no file of the step holds gets what its save would have
// done: an open task with dates is written to its event (a new event where
// its old one is gone, the link following), a done task or one without an
// event's dates has its event removed, and a task taken out (a Delete
// redone, a new task undone) takes its event with it. A write that fails
// leaves the task pending as any failed write does, so the inbound sync
// never deletes it. Nothing in the sample store or without a chosen
// calendar; the task changes it makes are the replay's own (never a step).
class CalendarReplay
{
public:
    static void follow(const StoreUndoLog::Replay &replay);
};
