#pragma once

#include "store/DBWorker.h"
#include "store/TaskListItem.h"

#include <QString>
#include <memory>
#include <optional>
#include <vector>

class Record;

// One row of a task table: an element of a store list (task, group header or
// separator) or a text row (a section title, the dashboard's "No events").
struct TaskTableRow {
    // A text row's text, read like an optional QString. Held apart: nearly
    // every row has none, and a list of a million rows stays half as large.
    class Text
    {
    public:
        Text() = default;
        Text(std::nullopt_t) {}
        Text(const QString &text) : m_text(std::make_unique<QString>(text)) {}
        Text(const Text &o) : m_text(o.m_text ? std::make_unique<QString>(*o.m_text) : nullptr) {}
        Text(Text &&) noexcept = default;
        Text &operator=(const Text &o)
        {
            if (this != &o)
                m_text = o.m_text ? std::make_unique<QString>(*o.m_text) : nullptr;
            return *this;
        }
        Text &operator=(Text &&) noexcept = default;

        explicit operator bool() const { return m_text != nullptr; }
        bool has_value() const { return m_text != nullptr; }
        const QString &operator*() const { return *m_text; }
        const QString *operator->() const { return m_text.get(); }
        QString value_or(const QString &other) const { return m_text ? *m_text : other; }

    private:
        std::unique_ptr<QString> m_text;
    };

    TaskListItem item;
    Text text;

    static TaskTableRow textRow(const QString &text) { return TaskTableRow{EntitySeperator(), text}; }

    EntityTask *task() const
    {
        const auto *t = std::get_if<EntityTask *>(&item);
        return t && !text ? *t : nullptr;
    }
    EntityProject *project() const
    {
        const auto *p = std::get_if<EntityProject *>(&item);
        return p && !text ? *p : nullptr;
    }
    bool isSeparator() const { return !text && std::holds_alternative<EntitySeperator>(item); }
    // The store record the row shows (task, category, project, contact);
    // none for numbers, days, placeholders, separators and texts.
    Record *record() const;

    static std::vector<TaskTableRow> fromList(const TaskList &list);
    // The rows of groups.list(), made without it.
    static std::vector<TaskTableRow> fromGroups(const DBWorker::GroupedTasks &groups);
    // room: rows the caller appends after them (a list's closing separator),
    // so that appending never copies a list of many thousand rows again.
    static std::vector<TaskTableRow> fromTasks(const std::vector<EntityTask *> &tasks, size_t room = 0);
    // The dashboard's blocks: days, tasks, projects and "No events".
    static std::vector<TaskTableRow> fromBlock(const std::vector<DBWorker::BlockRow> &rows);
};
using TaskTableRows = std::vector<TaskTableRow>;
