#pragma once

#include "platform/UpwardSlot.h"

#include "tasks/table/TaskTableRow.h"

#include <QList>
#include <QString>
#include <functional>
#include <vector>

class QWidget;

// The Delete key of every task table: the changeable tasks of the chosen
// rows are deleted after the task services' question; a single read-only
// task gets the read-only alert. Panels of the tasks that are really gone
// close only after the deletion (a cancelled question leaves them open, a
// repeating task kept under the repeat ban keeps its panel), then the owner
// reloads and reselects.
class TaskDeleteFlow
{
public:
    // Closes the detail panels of these tasks; set once by the app's wiring.
    static inline UpwardSlot<void(const std::vector<EntityTask *> &tasks)> closePanels{
        "TaskDeleteFlow::closePanels"};
    // `done` runs after a deletion with the highest requested row.
    static void run(const TaskTableRows &rows, const QList<int> &requested, QWidget *alertParent,
                    std::function<void(int lastRow)> done);

    // The rows to add to the selection after deleting up to `lastRow` when
    // `count` rows remain: the row before the last when the deleted rows
    // reached the end (none with fewer than two rows), else `lastRow`.
    static QList<int> rowsToSelectAfterDeletion(int lastRow, int count);

    // The read-only calendar alert for a task ("You can't change events in
    // the %@ calendar").
    static void alertReadOnly(const EntityTask *task, QWidget *parent);
    static QString readOnlyCalendarTitle(const EntityTask *task);
};
