#pragma once

#include "tasks/table/TaskTableRow.h"

#include <QColor>
#include <QDateTime>
#include <QString>
#include <optional>
#include <vector>

class EntityCategory;
class EntityTask;

// The row styles of the task tables: the seven lists, the categories list
// and the embedded table of the project and contact panels.
enum class TaskRowStyle { List, Categories, Embedded };

enum class TaskRowKind { Task, Header, Separator, Text };

// How a row's card is drawn, decided from the rows alone.
struct TaskRowLook {
    TaskRowKind kind = TaskRowKind::Task;
    bool first = false;
    bool last = false;
    bool header = false;        // no selection fill, no divider
    bool drawBackground = true; // a white card (task rows always)
    bool checkColumn = false;   // the 50-pt check-box column and its divider
    bool plain = false;         // drawn as nothing but its cell (no card)
    int indentLeft = 5;         // card inset from the left edge; the bar's width
    int indentRight = 10;       // card inset from the right edge
    std::optional<QColor> bar;  // the group colour at the left edge
    int height = 51;
};

// What a task row's cell shows.
struct TaskCellLook {
    QString title;
    QString date;
    bool overdue = false;
    bool checkBox = false; // shown (the task may be changed)
    bool checked = false;  // Done
    TaskPriority priority = TaskPriority::None; // a dot unless none
};

// Pure presentation of task-table rows: kinds, heights, card flags, group
// colours, header titles and what a task cell shows. No widget.
class TaskRowPresenter
{
public:
    // List types of the tables (the `taskTabType` of a cell).
    enum ListType {
        Inbox = 0,
        Today = 1,
        Scheduled = 2,
        Someday = 3,
        Categories = 4,
        Delegated = 5,
        NotDone = 6,
        Done = 7,
        Embedded = 9
    };

    static TaskRowKind kindOf(const TaskTableRow &row);
    // 10 for a separator, 51 for every other row.
    static int heightOf(TaskRowKind kind) { return kind == TaskRowKind::Separator ? 10 : 51; }
    // `groupHeader`: the row of the header whose colour the row carries (-1
    // none), when the caller has it at hand; otherwise the rows above are
    // walked up to the header.
    static TaskRowLook rowLook(const TaskTableRows &rows, int row, TaskRowStyle style,
                               std::optional<int> groupHeader = std::nullopt);
    // For every row, the header row its colour comes from (-1 none): one
    // pass, the same result as the walk.
    static std::vector<int> groupHeaders(const TaskTableRows &rows);

    // The bar colour of a header row; none for a day, a text or a separator.
    static std::optional<QColor> headerColor(const TaskTableRow &row);
    // The title of a header row ("" for a kind without one).
    static QString headerTitle(const TaskTableRow &row, const QDateTime &now);

    static TaskCellLook cellLook(const EntityTask *task, int listType, const QDateTime &now);
    // Read-only only when the flag is explicitly NO: a task made without
    // calendar access carries no flag and stays changeable.
    static bool allowsContentModifications(const EntityTask *task);
    static QColor categoryColor(const EntityCategory *category);
};
