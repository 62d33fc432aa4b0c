/*
 * Deletes the tasks behind the chosen table rows. Rows are first sorted into changeable and
 * read-only tasks, then the changeable ones go to TaskManager, whose callback closes panels, posts
 * the change and finally calls the owner.
 */
#include "tasks/table/TaskDeleteFlow.h"

#include "calendar_sync/CalendarEvent.h"
#include "model/TaskManager.h"
#include "platform/NotificationCenter.h"
#include "store/EntityTask.h"
#include "tasks/table/TaskRowPresenter.h"
#include "uikit/style/QMAlert.h"

#include <algorithm>

QString TaskDeleteFlow::readOnlyCalendarTitle(const EntityTask *task)
{
    if (!task)
        return QString();
    // The system calendar's current title; when it names none, the title
    // the task kept.
    if (const auto calendar = CalendarEvent::calendarOfIdentifier(task->typeCalendarID())) {
        const QString title = CalendarEvent::localizedTitleCalendar(*calendar);
        if (!title.isEmpty())
            return title;
    }
    return task->calendarTitle();
}

void TaskDeleteFlow::alertReadOnly(const EntityTask *task, QWidget *parent)
{
    QMAlert::alertEditingEventWithCalendarTitle(readOnlyCalendarTitle(task), parent);
}

QList<int> TaskDeleteFlow::rowsToSelectAfterDeletion(int lastRow, int count)
{
    // With 5 rows left, a last row of 5 selects row 3, while a last row of 2 stays at 2.
    if (lastRow >= count - 1)
        return count >= 2 ? QList<int>{count - 2} : QList<int>{};
    return {lastRow};
}

void TaskDeleteFlow::run(const TaskTableRows &rows, const QList<int> &requested, QWidget *alertParent,
                         std::function<void(int lastRow)> done)
{
    std::vector<EntityTask *> tasks;
    const EntityTask *readOnly = nullptr;
    for (int r : requested) {
        if (r < 0 || r >= int(rows.size()))
            continue;
        EntityTask *task = rows[size_t(r)].task();
        if (!task || task->isDeleted())
            continue;
        // In a mixed choice the read-only tasks are skipped without an alert; the alert needs a
        // single requested row.
        if (!TaskRowPresenter::allowsContentModifications(task))
            readOnly = task;
        else if (std::find(tasks.begin(), tasks.end(), task) == tasks.end())
            tasks.push_back(task);
    }
    if (requested.size() == 1 && readOnly)
        alertReadOnly(readOnly, alertParent);
    if (tasks.empty())
        return;
    // A non-empty task list means requested has entries, so the maximum exists. It counts skipped
    // rows too.
    const int lastRow = *std::max_element(requested.begin(), requested.end());
    const std::vector<Record *> records(tasks.begin(), tasks.end());
    // The lists and done are captured by value, so the callback does not depend on this call's
    // locals.
    TaskManager::deleteTasks(records, [tasks, lastRow, done] {
        std::vector<EntityTask *> gone;
        // Tasks that were kept are filtered out here, so their panels stay open.
        for (EntityTask *t : tasks)
            if (t->isDeleted())
                gone.push_back(t);
        if (!gone.empty() && closePanels)
            closePanels(gone);
        NotificationCenter::defaultCenter().post(QStringLiteral("TaskChange"));
        if (done)
            done(lastRow);
    });
}
