#pragma once

#include "tasks/table/TaskTableRow.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <optional>

// The pure steps of reordering the Inbox by dragging its rows.
class InboxDrag
{
public:
    // The private type of the dragged rows.
    static QString mimeType() { return QStringLiteral("application/x-quillmate-inbox-rows"); }

    // The dragged rows as shown, separators left out, sorted; empty when
    // nothing but separators (or nothing valid) was dragged: no drag starts.
    static QList<int> draggableRows(const TaskTableRows &rows, const QList<int> &indexes);
    static QByteArray encode(const QList<int> &rows);
    // Nothing for data that is not a list of rows.
    static std::optional<QList<int>> decode(const QByteArray &data);
    // The row a drop lands on: on an item (parent row) its row, between items
    // the row given (the one below the gap); -1 when there is none.
    static int targetRow(int row, int parentRow);
    // Only a task row takes a drop; the separator and past the end refuse.
    static bool acceptsDrop(const TaskTableRows &rows, int targetRow);
    // The number of dragged rows above `row`.
    static int rowsAboveRow(int row, const QList<int> &dragged);
    // The rows the moved block occupies after the drop: from the drop row
    // less the dragged rows above it, as many as were dragged.
    static QList<int> movedBlock(int dropRow, const QList<int> &dragged);
};
