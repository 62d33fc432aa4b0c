#pragma once

#include "platform/objectstore/StoreUndoLog.h"

// Undo and Redo reach the system calendar as the same change made by hand
// does. The event files the step wrote are put back as they were before it
// (Undo) or after it (Redo), a series' file as well, over what other
// programs wrote since (CalendarFileUndo): the tasks of those files are
// the put-back's alone, whether it was written, waits or was refused, so
// no task's own write cuts or doubles their series. A step that wrote and
// removed no file of a task (its event was gone, its write waited or was
// refused, it changed nothing the event holds) changes none at Undo or
// Redo either: what another program wrote stays, and a series another
// program deleted is never written anew. A task whose edit waits to be
// written is left to its retry, which writes the fields that edit changed
// over the event as it is then. Nothing in the sample store or without a
// chosen calendar; the task changes it makes are the replay's own (never
// a step).
class CalendarReplay
{
public:
    static void follow(const StoreUndoLog::Replay &replay);
};
