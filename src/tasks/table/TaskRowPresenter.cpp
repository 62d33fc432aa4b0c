#include "tasks/table/TaskRowPresenter.h"

#include "model/Functional.h"
#include "model/QMDate.h"
#include "model/TaskManager.h"
#include "platform/Localization.h"
#include "store/EntityCategory.h"
#include "store/EntityContactCategory.h"
#include "store/EntityContacts.h"
#include "store/EntityProject.h"
#include "store/EntityTask.h"
#include "uikit/style/QMColor.h"

#include <QLocale>

namespace
{
bool isTaskRow(const TaskTableRows &rows, int row)
{
    return row >= 0 && row < int(rows.size()) && rows[size_t(row)].task();
}
} // namespace

TaskRowKind TaskRowPresenter::kindOf(const TaskTableRow &row)
{
    if (row.text)
        return TaskRowKind::Text;
    if (std::holds_alternative<EntitySeperator>(row.item))
        return TaskRowKind::Separator;
    if (std::holds_alternative<EntityTask *>(row.item))
        return TaskRowKind::Task;
    return TaskRowKind::Header;
}

QColor TaskRowPresenter::categoryColor(const EntityCategory *category)
{
    return QMColor::colorWithCategory(RecordColor::of(category));
}

std::optional<QColor> TaskRowPresenter::headerColor(const TaskTableRow &row)
{
    if (row.text)
        return std::nullopt;
    return std::visit(
        [](const auto &v) -> std::optional<QColor> {
            using T = std::decay_t<decltype(v)>;
            if constexpr (std::is_same_v<T, EntityNotValue>)
                return QMColor::colorNone();
            else if constexpr (std::is_same_v<T, EntityCategory *>)
                return categoryColor(v);
            else if constexpr (std::is_same_v<T, EntityProject *>)
                return categoryColor(v ? v->category() : nullptr);
            else if constexpr (std::is_same_v<T, TaskPriority>)
                return TaskManager::priorityColor(Functional::priorityTypeFromNumber(v));
            else if constexpr (std::is_same_v<T, EntityContacts *>)
                return QMColor::colorWithContactCategory(RecordColor::of(v ? v->contactCategory() : nullptr));
            else
                return std::nullopt;
        },
        row.item);
}

QString TaskRowPresenter::headerTitle(const TaskTableRow &row, const QDateTime &now)
{
    if (row.text)
        return *row.text;
    return std::visit(
        [&now](const auto &v) -> QString {
            using T = std::decay_t<decltype(v)>;
            if constexpr (std::is_same_v<T, TaskPriority>) {
                return Functional::priorityStringFromType(v);
            } else if constexpr (std::is_same_v<T, EntityProject *>) {
                return v ? v->title() : QString();
            } else if constexpr (std::is_same_v<T, EntityCategory *>) {
                return v && !v->title().isEmpty() ? Localization::localized(v->title()) : QString();
            } else if constexpr (std::is_same_v<T, QDateTime>) {
                if (v.date() == now.date())
                    return QMLocalized("Today");
                return QLocale().toString(v.date(), QStringLiteral("d MMMM yyyy"));
            } else if constexpr (std::is_same_v<T, EntityContacts *>) {
                return v ? v->fullName() : QString();
            } else if constexpr (std::is_same_v<T, EntityNotValue>) {
                switch (v.type()) {
                case EntityNotValue::Kind::NoCategory:
                    return QMLocalized("No Category");
                case EntityNotValue::Kind::NoProject:
                    return QMLocalized("No Project");
                case EntityNotValue::Kind::NoDelegate:
                    return QMLocalized("No Contact");
                case EntityNotValue::Kind::NoTasks:
                    return QMLocalized("No Tasks");
                }
                return QString();
            } else {
                return QString();
            }
        },
        row.item);
}

std::vector<int> TaskRowPresenter::groupHeaders(const TaskTableRows &rows)
{
    std::vector<int> out(rows.size(), -1);
    int header = -1;
    for (size_t i = 0; i < rows.size(); ++i) {
        switch (kindOf(rows[i])) {
        case TaskRowKind::Task:
            out[i] = header;
            break;
        case TaskRowKind::Header:
            header = int(i);
            break;
        default:
            header = -1;
            break;
        }
    }
    return out;
}

TaskRowLook TaskRowPresenter::rowLook(const TaskTableRows &rows, int row, TaskRowStyle style,
                                      std::optional<int> groupHeader)
{
    TaskRowLook look;
    if (row < 0 || row >= int(rows.size()))
        return look;
    const TaskTableRow &r = rows[size_t(row)];
    look.kind = kindOf(r);
    look.height = heightOf(look.kind);
    const bool lastIndex = row + 1 == int(rows.size());

    if (style == TaskRowStyle::List) {
        switch (look.kind) {
        case TaskRowKind::Separator:
            look.plain = true;
            return look;
        case TaskRowKind::Task: {
            look.checkColumn = true;
            look.first = row == 0;
            look.last = lastIndex || !isTaskRow(rows, row + 1);
            // The group colour comes down from the header through the tasks
            // above; a separator or the top of the table ends the walk.
            if (groupHeader) {
                if (*groupHeader >= 0 && *groupHeader < int(rows.size()))
                    look.bar = headerColor(rows[size_t(*groupHeader)]);
                return look;
            }
            for (int up = row - 1; up >= 0; --up) {
                const TaskRowKind k = kindOf(rows[size_t(up)]);
                if (k == TaskRowKind::Task)
                    continue;
                if (k == TaskRowKind::Header)
                    look.bar = headerColor(rows[size_t(up)]);
                break;
            }
            return look;
        }
        case TaskRowKind::Header:
        case TaskRowKind::Text:
            look.header = true;
            look.first = true;
            look.bar = headerColor(r);
            return look;
        }
        return look;
    }

    if (style == TaskRowStyle::Categories) {
        look.last = lastIndex;
        if (look.kind == TaskRowKind::Task) {
            look.checkColumn = true;
        } else if (look.kind == TaskRowKind::Text) {
            look.header = true;
            look.drawBackground = false;
        } else {
            look.plain = true;
        }
        return look;
    }

    // Embedded: full-width cards without insets; the "No Tasks" row is a
    // task-style card without the check-box column.
    look.indentLeft = 0;
    look.indentRight = 0;
    look.last = lastIndex;
    const auto *placeholder = std::get_if<EntityNotValue>(&r.item);
    if (look.kind == TaskRowKind::Task) {
        look.checkColumn = true;
    } else if (placeholder && placeholder->type() == EntityNotValue::Kind::NoTasks && !r.text) {
        look.kind = TaskRowKind::Header;
    } else {
        look.plain = true;
    }
    return look;
}

bool TaskRowPresenter::allowsContentModifications(const EntityTask *task)
{
    return task && !task->isReadOnly();
}

TaskCellLook TaskRowPresenter::cellLook(const EntityTask *task, int listType, const QDateTime &now)
{
    TaskCellLook look;
    if (!task)
        return look;
    const bool writable = allowsContentModifications(task);
    look.checkBox = writable;
    look.checked = task->status() == TaskStatus::Done;
    look.priority = writable ? Functional::priorityTypeFromNumber(task->priority()) : TaskPriority::None;
    look.title = task->title();

    const TaskType type = task->type();
    const QDateTime due = task->dueDate();
    const QDateTime start = task->startDate();
    const QDateTime startOfToday = QMDate::getStartOfDay(now);
    const bool timed = type == TaskType::Appointment || type == TaskType::EmailCall;
    if (timed)
        look.overdue = due.isValid() && due < now;
    else
        look.overdue = due.isValid() && due < startOfToday;

    if (listType != Scheduled) {
        if (due.isValid()) {
            if (timed) {
                look.date = QMDate::getLabelText(due, true, false, type == TaskType::EmailCall);
                look.overdue = now > due;
            } else {
                look.date = QMDate::getLabelText(due, false, false, false);
                look.overdue = startOfToday > QMDate::getStartOfDay(due);
            }
        }
        if (listType == Done)
            look.overdue = false;
    } else {
        if (type == TaskType::EmailCall && due.isValid())
            look.date = QMDate::getLabelText(due, true, false, true);
        else if (type == TaskType::Appointment && start.isValid())
            look.date = QMDate::getLabelText(start, true, true, false);
        else if (type == TaskType::ToDo && start.isValid())
            look.date = QMDate::getLabelText(start, false, true, false);
    }
    if (task->dueSomeDay())
        look.date = QMLocalized("Due Someday");
    return look;
}
