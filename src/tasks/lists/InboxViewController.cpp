/*
 * Shows the Inbox tasks through the filter and lets the user reorder them by dragging. A drop
 * reaches dropRows through the model, which has the store renumber the tasks, reloads the rows and
 * then selects the moved block.
 */
#include "tasks/lists/InboxViewController.h"

#include "store/DBWorker.h"
#include "tasks/table/InboxDrag.h"
#include "tasks/table/TaskTableModel.h"
#include "uikit/views/TableViewExtended.h"

InboxViewController::InboxViewController(QWidget *parent) : TabTaskViewController(parent)
{
    m_table->setDragEnabled(true);
    m_table->setAcceptDrops(true);
    m_table->setDropIndicatorShown(true);
    m_table->setDragDropMode(QAbstractItemView::DragDrop);
    m_table->setDefaultDropAction(Qt::MoveAction);
    m_model->setInboxDrop([this](const QList<int> &dragged, int target) { dropRows(dragged, target); });
}

void InboxViewController::reloadData()
{
    reloadWithFilter([](const QVariantMap &filter) { return DBWorker::allInboxTasks(filter); });
}

void InboxViewController::dropRows(const QList<int> &dragged, int targetRow)
{
    std::vector<EntityTask *> shown;
    // Rows without a task, such as the closing separator, are left out.
    for (const TaskTableRow &row : m_model->rows())
        if (EntityTask *task = row.task())
            shown.push_back(task);
    // A target past the last task, such as the separator, changes nothing.
    if (targetRow < 0 || targetRow >= int(shown.size()))
        return;
    DBWorker::newPositionInboxTask(std::vector<int>(dragged.begin(), dragged.end()), targetRow, shown);
    reloadData();
    // Selected after the reload, because the row numbers refer to the new order.
    m_table->selectRows(InboxDrag::movedBlock(targetRow, dragged));
}
