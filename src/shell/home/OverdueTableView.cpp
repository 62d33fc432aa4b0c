/*
 * Ties the shared block table to the overdue rows: a check box click selects its row and starts a
 * delayed re-query, and selection and reload notices go on to the owner's delegate when one is
 * set.
 */
#include "shell/home/OverdueTableView.h"

#include "store/EntityTask.h"
#include "tasks/table/TaskTableModel.h"

OverdueTableView::OverdueTableView(QWidget *parent)
    : HomeBlockTableView(HomeRowDelegate::Table::Overdue, parent)
{
    setObjectName(QStringLiteral("overdueTableView"));
    // A check box click: its row alone becomes the selection, the task is
    // saved Done (or Open again) and the table re-queried 1 s later.
    connect(rowDelegate(), &TaskRowDelegate::checkBoxClicked, this,
            [this](const QModelIndex &index) { selectRowIndexes({index.row()}, false); });
    rowDelegate()->setCheckReload([this](EntityTask *task) { reloadAndReselect(task, 1.0); });
}

HomeCellLayout::OverdueCell OverdueTableView::cellOfRow(int row) const
{
    // A row out of range gives a default cell instead of reading past the data.
    if (row < 0 || row >= numberOfRows())
        return {};
    return rowDelegate()->overdueCell(data()[size_t(row)], cellRectOfRow(row).size());
}

void OverdueTableView::didEditTask(EntityTask *task, double delaySeconds)
{
    // The task may no longer be listed; then there is no row to repaint and only the base class's
    // handling runs.
    const int row = rowOfRecord(task);
    if (row >= 0)
        update(dataSource()->index(row, 0));
    HomeBlockTableView::didEditTask(task, delaySeconds);
}

void OverdueTableView::tellDidSelect()
{
    if (m_delegate)
        m_delegate->tableOverdueDidSelected();
}

void OverdueTableView::tellReload()
{
    if (m_delegate)
        m_delegate->taskTableReloadMe(this);
}
