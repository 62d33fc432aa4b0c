/*
 * Changes only the store's records, with no calendar behind them: one method takes a task out of
 * its series, the other unlinks it from its event or deletes it, with later occurrences if asked.
 */
#include "calendar_sync/OfflineCalendarBridge.h"

#include "store/DBWorker.h"
#include "store/EntityTask.h"
#include "store/TaskValues.h"

void OfflineCalendarBridge::initEventCalendarFromTask(EntityTask *task, RepeatSpan span, const QDateTime &, bool)
{
    if (!task || task->isDeleted())
        return;
    // This occurrence only: the task leaves its series.
    if (span == RepeatSpan::ThisEvent) {
        task->setRepeat(QString());
        task->setEndRepeat(QDateTime());
    }
}

void OfflineCalendarBridge::removeEventCalendarFromTask(EntityTask *task, RepeatSpan span, bool isDeleteTasks)
{
    if (!task || task->isDeleted())
        return;
    ObjectStore *store = task->store();
    const QString eventId = task->calendarID();
    const QDateTime from = task->type() == TaskType::EmailCall ? task->dueDate() : task->startDate();
    if (!isDeleteTasks) {
        task->setCalendarID(QString());
        return;
    }
    std::vector<EntityTask *> doomed{task};
    // Occurrences are matched by event id; an empty one would match tasks that have no event, so
    // then only the task itself goes.
    if (span == RepeatSpan::FutureEvents && !eventId.isEmpty() && from.isValid()) {
        for (EntityTask *other : store->all<EntityTask>()) {
            if (other == task || other->calendarID() != eventId)
                continue;
            const QDateTime when = other->startDate().isValid() ? other->startDate() : other->dueDate();
            // With from at 10 March, occurrences of 10 and 17 March go and 3 March stays; one
            // without a valid date stays too.
            if (when.isValid() && when >= from)
                doomed.push_back(other);
        }
    }
    for (EntityTask *t : doomed)
        store->deleteRecord(t);
}
