/*
 * Works out which sidebar row lists a found record, then steers the main window to it. The route
 * depends only on the record and the end of day handed in, so it needs no window; showing it reads
 * the clock and drives the window. The order of that second half matters: route, finish open
 * edits, expand the group, select the row, and only then ask for the list, since selecting the row
 * is what makes it.
 */
#include "shell/search/SearchRouter.h"

#include "model/QMDate.h"
#include "platform/Clock.h"
#include "platform/objectstore/Record.h"
#include "shell/main_window/MainWindowController.h"
#include "shell/main_window/OutlineViewExtended.h"
#include "store/EntityTask.h"
#include "store/StoreEntity.h"
#include "store/TaskValues.h"

#include <QTreeWidgetItem>

namespace
{

// A missing date counts as not later than the end of today.
bool notLaterThan(const QDateTime &date, const QDateTime &end)
{
    return !date.isValid() || date <= end;
}

bool laterThan(const QDateTime &date, const QDateTime &end)
{
    return date.isValid() && date > end;
}

// The first matching test wins, so the order is part of the rule: a done task with a someday mark
// goes to Done. A to-do starting tomorrow with no due date fails every test and ends in Not Done.
SearchRoute taskRoute(const EntityTask &task, const QDateTime &e)
{
    const QString tasks = QStringLiteral("Tasks");
    const TaskType type = task.type();
    const QDateTime start = task.startDate();
    const QDateTime due = task.dueDate();
    if (task.status() == TaskStatus::Done)
        return {tasks, QStringLiteral("Done")};
    if (task.dueSomeDay())
        return {tasks, QStringLiteral("Someday")};
    if (!start.isValid() && type == TaskType::ToDo)
        return {tasks, QStringLiteral("Inbox")};
    const bool timed = type == TaskType::ToDo || type == TaskType::Appointment;
    // To-dos and appointments go by their start, emails and calls by their due date. An
    // appointment without a start lands here, because a missing date passes notLaterThan.
    if ((timed && notLaterThan(start, e)) || (type == TaskType::EmailCall && notLaterThan(due, e)))
        return {tasks, QStringLiteral("Today")};
    // A later start alone is not enough for a timed task: it also needs a due date.
    if ((timed && due.isValid() && laterThan(start, e)) || (type == TaskType::EmailCall && laterThan(due, e)))
        return {tasks, QStringLiteral("Scheduled")};
    return {tasks, QStringLiteral("Not Done")};
}

} // namespace

SearchRoute SearchRouter::route(const Record *record, const QDateTime &endOfToday)
{
    if (!record || record->isDeleted())
        return {};
    switch (record->entityIndex()) {
    case StoreEntity::Contacts:
        return {QStringLiteral("Contacts"), QStringLiteral("People")};
    case StoreEntity::Company:
        return {QStringLiteral("Contacts"), QStringLiteral("Companies")};
    case StoreEntity::Project:
        return {QString(), QStringLiteral("Projects")};
    case StoreEntity::Note:
        return {QString(), QStringLiteral("Notes")};
    case StoreEntity::Task:
        // The cast is unchecked and relies on the entity index just tested.
        return taskRoute(static_cast<const EntityTask &>(*record), endOfToday);
    default:
        return {};
    }
}

bool SearchRouter::show(MainWindowController *window, Record *record)
{
    if (!window)
        return false;
    const SearchRoute r = route(record, QMDate::getEndOfDay(Clock::now()));
    if (!r.isValid())
        return false;
    // The found record's panel replaces or covers the ones on show: what
    // they edit is stored first, or everything stays as the refusal asks.
    if (!window->finishPanelEditing())
        return false;
    OutlineViewExtended *outline = window->outlineViewListItem();
    if (!r.group.isEmpty())
        if (QTreeWidgetItem *group = outline->itemFor(SidebarItem{r.group}))
            group->setExpanded(true);
    if (!window->selectSidebarItem(SidebarItem{r.row}))
        return false;
    // Selecting the row made its list; it selects the record when it holds it.
    if (TabsViewController *list = window->listOnShow(); list && window->listTitle() == r.row)
        list->selectItem(record);
    // True means the row was selected, even if its list did not select the record.
    return true;
}
