/*
 * Turns the store's different results into table rows, and finds the record behind a row. The
 * builders reserve their room once and then wrap the elements in order, so rows keep the order of
 * the store. A store element goes into item with an empty text; a plain text goes through textRow,
 * which fills item with a separator as a placeholder. A row must therefore be asked for its text
 * before its item is believed. The rows hold plain pointers and own none of the records.
 */
#include "tasks/table/TaskTableRow.h"

#include "store/EntityCategory.h"
#include "store/EntityContacts.h"
#include "store/EntityProject.h"
#include "store/EntityTask.h"

// A list of a million rows is built for its first screen: each row is as
// small as its item allows.
static_assert(sizeof(TaskTableRow) <= sizeof(TaskListItem) + sizeof(void *));

// A variant holds one alternative at a time, so the order of these tests does not matter. A null
// pointer held in item comes back as null, just like a row without a record.
Record *TaskTableRow::record() const
{
    if (text)
        return nullptr;
    if (const auto *t = std::get_if<EntityTask *>(&item))
        return *t;
    if (const auto *c = std::get_if<EntityCategory *>(&item))
        return *c;
    if (const auto *p = std::get_if<EntityProject *>(&item))
        return *p;
    if (const auto *c = std::get_if<EntityContacts *>(&item))
        return *c;
    return nullptr;
}

std::vector<TaskTableRow> TaskTableRow::fromList(const TaskList &list)
{
    std::vector<TaskTableRow> rows;
    rows.reserve(list.size());
    for (const TaskListItem &item : list)
        rows.push_back(TaskTableRow{item, std::nullopt});
    return rows;
}

std::vector<TaskTableRow> TaskTableRow::fromGroups(const DBWorker::GroupedTasks &groups)
{
    std::vector<TaskTableRow> rows;
    // Each group adds a header and one separator. Groups of 3 and 2 tasks need 5 + 2 * 2 = 9 rows:
    // header, 3 tasks, separator, header, 2 tasks, separator.
    rows.reserve(groups.tasks.size() + 2 * groups.groups.size());
    // One iterator runs on through all groups: the tasks lie in a single sequence, and each count
    // cuts off the next piece. The counts must not add up to more than there are tasks, or it
    // would run past the end. A count of 0 leaves a header alone.
    auto task = groups.tasks.begin();
    for (const auto &[header, count] : groups.groups) {
        // Separators go between groups, so the first header has none above it. The last group gets
        // its own after the loop, and an empty result stays without rows.
        if (!rows.empty())
            rows.push_back(TaskTableRow{EntitySeperator(), std::nullopt});
        rows.push_back(TaskTableRow{header, std::nullopt});
        for (const auto end = task + long(count); task != end; ++task)
            rows.push_back(TaskTableRow{*task, std::nullopt});
    }
    if (!rows.empty())
        rows.push_back(TaskTableRow{EntitySeperator(), std::nullopt});
    return rows;
}

std::vector<TaskTableRow> TaskTableRow::fromTasks(const std::vector<EntityTask *> &tasks, size_t room)
{
    std::vector<TaskTableRow> rows;
    rows.reserve(tasks.size() + room);
    for (EntityTask *t : tasks)
        rows.push_back(TaskTableRow{t, std::nullopt});
    return rows;
}

std::vector<TaskTableRow> TaskTableRow::fromBlock(const std::vector<DBWorker::BlockRow> &block)
{
    std::vector<TaskTableRow> rows;
    rows.reserve(block.size());
    for (const DBWorker::BlockRow &r : block) {
        // An entry of none of these kinds would add no row, so the result can be shorter than the
        // block but never longer.
        if (const auto *day = std::get_if<QDateTime>(&r))
            rows.push_back(TaskTableRow{*day, std::nullopt});
        else if (const auto *t = std::get_if<EntityTask *>(&r))
            rows.push_back(TaskTableRow{*t, std::nullopt});
        else if (const auto *p = std::get_if<EntityProject *>(&r))
            rows.push_back(TaskTableRow{*p, std::nullopt});
        else if (const auto *s = std::get_if<QString>(&r))
            rows.push_back(textRow(*s));
    }
    return rows;
}
