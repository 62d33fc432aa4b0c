/*
 * Serves a vector of task table rows to Qt's views as a flat list and keeps it in step with saved
 * tasks. Rows are replaced in setRows alone, which works out the group headers with them, so that
 * one row number fits both vectors. A save either removes rows through setRows or has them painted
 * again with dataChanged. Dragging and dropping depend on m_drop: without a handler the drag and
 * drop methods refuse. With one, the model only passes on the dragged rows and the target, and
 * moves no row itself.
 */
#include "tasks/table/TaskTableModel.h"

#include "model/QMDate.h"
#include "platform/NotificationCenter.h"
#include "store/DidSaveHandling.h"
#include "store/EntityTask.h"
#include "tasks/table/InboxDrag.h"

#include <QMimeData>
#include <algorithm>

TaskTableModel::TaskTableModel(QObject *parent) : QAbstractListModel(parent)
{
    NotificationCenter::defaultCenter().observe(QString::fromLatin1(DidSaveHandling::TaskRecordsSaved), this,
                                                [this](const Notification &n) { tasksSaved(n); });
}

void TaskTableModel::tasksSaved(const Notification &notification)
{
    if (m_rows.empty())
        return;
    // Deletions are handled first, so that the pass for updated tasks goes over the rows that are
    // left. Only pointers are compared with the deleted records; nothing is read from them here.
    const std::vector<Record *> deleted =
        DidSaveHandling::savedTasks(notification, DidSaveHandling::Saved::Deleted);
    if (!deleted.empty()) {
        // A deleted task's row leaves at once, whoever deleted it. (Looked
        // up sorted, as the saved ones below: a set of thousands hashed
        // each anew.)
        std::vector<const Record *> gone(deleted.begin(), deleted.end());
        std::sort(gone.begin(), gone.end());
        TaskTableRows kept;
        kept.reserve(m_rows.size());
        // Rows without a task are kept whatever was deleted: header, A, B, separator becomes
        // header, B, separator when A goes.
        for (const TaskTableRow &r : m_rows)
            if (!r.task() || !std::binary_search(gone.begin(), gone.end(), r.task()))
                kept.push_back(r);
        // A reset makes Qt's views drop their selection and current row, so a save that deleted
        // none of the tasks shown here must not cause one.
        if (kept.size() != m_rows.size())
            setRows(std::move(kept));
    }
    const std::vector<Record *> updated =
        DidSaveHandling::savedTasks(notification, DidSaveHandling::Saved::Updated);
    if (updated.empty())
        return;
    // A row draws its task as it is now: a saved change shows once the row
    // is painted again. One pass over the rows: a table of the rows by task,
    // made after each reload of a list, cost an allocation per row (some
    // 25 ms in a list of 100,000 tasks, in the event of a user's save).
    std::vector<const Record *> saved(updated.begin(), updated.end());
    std::sort(saved.begin(), saved.end());
    // The pass does not stop at the first match: the same task may stand in several rows, and each
    // of them needs its own repaint.
    for (size_t i = 0; i < m_rows.size(); ++i)
        if (const EntityTask *t = m_rows[i].task(); t && std::binary_search(saved.begin(), saved.end(), t))
            emit dataChanged(index(int(i)), index(int(i)));
}

void TaskTableModel::setRows(TaskTableRows rows)
{
    // Both vectors change between the begin and end calls, so that no view reads new rows with old
    // headers. The headers are worked out from m_rows, so the move has to come before them.
    beginResetModel();
    m_rows = std::move(rows);
    m_headers = TaskRowPresenter::groupHeaders(m_rows);
    endResetModel();
}

int TaskTableModel::rowOfRecord(const Record *record) const
{
    // Separators and text rows have a null record(), so a search for null would otherwise find the
    // first of them.
    if (!record)
        return -1;
    for (size_t i = 0; i < m_rows.size(); ++i)
        if (m_rows[i].record() == record)
            return int(i);
    return -1;
}

int TaskTableModel::rowCount(const QModelIndex &parent) const
{
    // Qt asks for the children of a row in the same way. A flat list must answer 0 there, or each
    // row would seem to hold the whole list again.
    return parent.isValid() ? 0 : int(m_rows.size());
}

QVariant TaskTableModel::data(const QModelIndex &index, int role) const
{
    // An invalid index has row -1, for which rowAt gives null, so it ends in the empty answer
    // below.
    const TaskTableRow *r = rowAt(index.row());
    if (!r || index.parent().isValid())
        return {};
    switch (role) {
    case Qt::DisplayRole:
        if (EntityTask *t = r->task())
            return t->title();
        return TaskRowPresenter::headerTitle(*r, QMDate::date());
    case KindRole:
        return int(TaskRowPresenter::kindOf(*r));
    case HeightRole:
        return TaskRowPresenter::heightOf(TaskRowPresenter::kindOf(*r));
    case RecordRole:
        return RecordRoles::value(r->record());
    default:
        return {};
    }
}

Qt::ItemFlags TaskTableModel::flags(const QModelIndex &index) const
{
    const TaskTableRow *r = rowAt(index.row());
    // Qt asks for the flags of an invalid index when the pointer is over the empty space of a
    // view; drops there are let through to canDropMimeData, which decides.
    if (!r)
        return m_drop ? Qt::ItemIsDropEnabled : Qt::NoItemFlags;
    Qt::ItemFlags f = Qt::ItemIsEnabled;
    if (r->isSeparator())
        return f;
    f |= Qt::ItemIsSelectable;
    // Group headers can be selected, but are neither dragged nor dropped onto. Only rows with a
    // task get these flags.
    if (m_drop && r->task())
        f |= Qt::ItemIsDragEnabled | Qt::ItemIsDropEnabled;
    return f;
}

QStringList TaskTableModel::mimeTypes() const
{
    return {InboxDrag::mimeType()};
}

QMimeData *TaskTableModel::mimeData(const QModelIndexList &indexes) const
{
    if (!m_drop)
        return nullptr;
    QList<int> picked;
    for (const QModelIndex &i : indexes)
        picked.append(i.row());
    // The payload carries row numbers in m_rows, not records. The picked rows are filtered first,
    // since a selection may hold headers as well.
    const QList<int> rows = InboxDrag::draggableRows(m_rows, picked);
    // With null data Qt's views start no drag at all. Otherwise the caller takes ownership of the
    // object made below.
    if (rows.isEmpty())
        return nullptr;
    auto *data = new QMimeData;
    data->setData(InboxDrag::mimeType(), InboxDrag::encode(rows));
    return data;
}

bool TaskTableModel::canDropMimeData(const QMimeData *data, Qt::DropAction, int row, int,
                                     const QModelIndex &parent) const
{
    if (!m_drop || !data || !data->hasFormat(InboxDrag::mimeType()))
        return false;
    // For a drop right on an item Qt passes row -1 and the item as parent; for one between items
    // it passes the position and an invalid parent. targetRow gets both numbers, with -1 for no
    // parent row.
    return InboxDrag::acceptsDrop(m_rows, InboxDrag::targetRow(row, parent.isValid() ? parent.row() : -1));
}

bool TaskTableModel::dropMimeData(const QMimeData *data, Qt::DropAction action, int row, int column,
                                  const QModelIndex &parent)
{
    // Asked again because a caller may drop without having asked first. This also makes sure that
    // m_drop is set: calling an empty std::function throws.
    if (!canDropMimeData(data, action, row, column, parent))
        return false;
    const std::optional<QList<int>> dragged = InboxDrag::decode(data->data(InboxDrag::mimeType()));
    if (!dragged || dragged->isEmpty())
        return false;
    const int target = InboxDrag::targetRow(row, parent.isValid() ? parent.row() : -1);
    // The handler reloads the rows: a copy keeps the handler alive meanwhile.
    DropHandler handler = m_drop;
    handler(*dragged, target);
    return true;
}

Qt::DropActions TaskTableModel::supportedDropActions() const
{
    // After a move Qt's views ask the model to remove the dragged rows. This model does not
    // override removeRows, and the base class removes nothing, so the new order comes from the
    // handler alone.
    return m_drop ? Qt::MoveAction : Qt::IgnoreAction;
}

Qt::DropActions TaskTableModel::supportedDragActions() const
{
    return m_drop ? Qt::MoveAction : Qt::IgnoreAction;
}
