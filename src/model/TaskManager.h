#pragma once

#include "platform/UpwardSlot.h"
#include "platform/calendar/RepeatSpan.h"
#include "store/TaskValues.h"

#include <QColor>
#include <QDateTime>
#include <functional>
#include <optional>
#include <vector>

class EntityTask;
class QMTask;
class Record;

// The one place where a task edit becomes permanent: validation by type and
// project, the repeating-series question, the store save, the calendar push,
// local notifications and the change notifications. Also deletes tasks and
// projects chosen in the lists. No state.
class TaskManager
{
public:
    // YES when saved (or when the user cancelled the repeating-task
    // question) or held by a store whose file went (StoreError::changesKept);
    // NO after a refused check or a failed store save.
    // Disk::Soon: the store's save does not wait for the disk (a panel's
    // Done; see DBWorker::saveContextSoon).
    enum class Disk { Now, Soon };
    [[nodiscard]] static bool saveTaskTemp(QMTask &task, bool autoSave, Disk disk = Disk::Now);
    // A change made outside the task's panel (a drop in a calendar grid,
    // the list's context menu and check box): what the copy changed from
    // its record, every other field as the task's event holds it now, saved
    // as saveTaskTemp does, so that the change is planned over the file as
    // it is now and never writes back a copy read before. An occurrence or
    // event another program cancelled meanwhile is told and not written;
    // one deleted is told, kept in a new event.
    [[nodiscard]] static bool saveTaskOverEvent(QMTask &task);
    // A task moved in a calendar grid: the dates and alerts the drop gave.
    [[nodiscard]] static bool saveDroppedTask(QMTask &task) { return saveTaskOverEvent(task); }

    // Asks, deletes the tasks and projects among records (others are
    // ignored), saves the store and runs the block; nothing when cancelled.
    static void deleteTasks(const std::vector<Record *> &records, const std::function<void()> &compliteBlock);
    // Once a delete is confirmed, before anything goes: the panels that
    // show one of the records store what they edit, each a step of its own
    // that Undo of the delete leaves. False when one refused (it told why):
    // nothing is deleted.
    static inline UpwardSlot<bool(const std::vector<Record *> &records)> finishPanelsShowing{
        "TaskManager::finishPanelsShowing"};
    // Removes the task's notifications and event and deletes the record
    // from the context; does not save.
    static void deleteTask(EntityTask *task);
    // Pushes a saved repeating task to the system calendar.
    static void saveWithDate(const QDateTime &formerDate, EntityTask *task, RepeatSpan span, bool wasRepeat);

    // Apply a date chosen in a date field to the copy (the other date and
    // the alerts follow).
    static void saveStartDate(const QDateTime &date, QMTask &task);
    static void saveDueDate(const QDateTime &date, QMTask &task);

    // NO, after an alert, when an Appointment's start and due fall in the
    // same minute.
    static bool dateVerefications(const QDateTime &startDate, const QDateTime &dueDate,
                                  std::optional<TaskType> type);
    // YES, after an alert, when the task's dates do not fit the project's.
    static bool incorrectTaskTimeMessageProjectStartDate(const QDateTime &projectStart,
                                                         const QDateTime &projectDue,
                                                         const QDateTime &taskStart,
                                                         const QDateTime &taskDue);
    // The colour of a priority 0..3; none for any other number.
    static std::optional<QColor> priorityColor(TaskPriority priority);

    // Equal year, month, day, hour and minute on the user's calendar.
    static bool sameMinute(const QDateTime &a, const QDateTime &b);
};
