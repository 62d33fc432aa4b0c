#include "calendar_sync/CalendarReplay.h"

#include "calendar_sync/CalendarEvent.h"
#include "calendar_sync/CalendarFileUndo.h"
#include "calendar_sync/CalendarWritePending.h"
#include "calendar_sync/CalendarWriteRecord.h"
#include "calendar_sync/VanishedTasks.h"
#include "store/DBWorker.h"
#include "store/EntityTask.h"

#include <optional>

namespace
{

QString textValue(const Record::Value &v)
{
    const QString *text = std::get_if<QString>(&v);
    return text ? *text : QString();
}

bool chosenCalendarInUse()
{
    return !DBWorker::isSample() && CalendarEvent::hasAccesToCalendar() &&
           !CalendarEvent::getAllAccessCalendars().isEmpty();
}

} // namespace

void CalendarReplay::follow(const StoreUndoLog::Replay &replay)
{
    // The marks of edits waiting to be written, as the step found (left)
    // them.
    CalendarWritePending::followReplay(replay);
    CalendarWriteRecord::followReplay(replay);
    VanishedTasks::followReplay(replay);
    if (!chosenCalendarInUse())
        return;
    // The tasks whose edit waits, asked once, before the put-back below: its
    // own files (thousands after a large delete) would be among those
    // waiting then, and their tasks are left to it all the same.
    std::optional<QSet<const EntityTask *>> pending;
    {
        std::vector<EntityTask *> live;
        for (Record *r : replay.records)
            if (r->entityIndex() == EntityTask::EntityIndex && !r->isDeleted())
                live.push_back(static_cast<EntityTask *>(r));
        if (!live.empty())
            pending = CalendarWritePending::pendingAmong(live);
    }
    // The files the step wrote or removed, as the step found them (Undo)
    // or left them (Redo): their tasks are as they were then, nothing more
    // to write for them.
    const QSet<QString> putBack = CalendarFileUndo::putBack(replay);
    bool retry = false;
    for (Record *r : replay.records) {
        if (r->entityIndex() != EntityTask::EntityIndex)
            continue;
        auto *task = static_cast<EntityTask *>(r);
        const auto was = replay.was(task, EntityTask::Attr::calendarID);
        const QString linkWas = was ? textValue(*was) : task->calendarID();
        if (putBack.contains(linkWas) || putBack.contains(task->calendarID()))
            continue;
        // The step wrote and removed no file of the task (its write waited,
        // was refused, found its event gone, or had nothing to change):
        // Undo and Redo change none either, whatever another program wrote
        // since, and a series another program deleted is never written
        // anew. An edit of the task that waits is written by its retry,
        // the fields it changed over the event as it is then.
        if (task->isDeleted())
            CalendarWritePending::clear(task);
        else if (pending && pending->contains(task) && !CalendarWritePending::refusedIn(replay, task))
            retry = true;
    }
    if (retry)
        CalendarWritePending::retry();
}
