/*
 * Lets the base list view handle the mouse first and then reports the row under the pointer by
 * signal, so receivers find the selection already updated. Delete, Backspace and plain Return are
 * caught before the base class and act on selectedRows(). Around a model reset,
 * rememberSelection() stores the selected rows' record pointers in m_keptRecords, and
 * restoreSelection() finds those records' new rows and hands them to selectRows().
 */
#include "uikit/views/TableViewExtended.h"

#include "uikit/style/FocusRing.h"
#include "uikit/views/RecordRoles.h"

#include <QApplication>
#include <QHash>
#include <QKeyEvent>
#include <QMouseEvent>
#include <algorithm>

TableViewExtended::TableViewExtended(QWidget *parent) : QListView(parent)
{
    setSelectionMode(QAbstractItemView::ExtendedSelection);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setUniformItemSizes(false);
    // Long lists are measured in batches after the first rows have painted.
    setLayoutMode(QListView::Batched);
    setBatchSize(200);
    setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setFrameShape(QFrame::NoFrame);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setMouseTracking(false);
    // The rows draw their own cards; the table shows the page behind.
    viewport()->setAutoFillBackground(false);
    setAutoFillBackground(false);
    setStyleSheet(QStringLiteral("QListView { background: transparent; }"));
}

void TableViewExtended::setPageColor(const QColor &color)
{
    // The constructor's style sheet sets a transparent background that would win over the palette,
    // so it has to go before the colour can show.
    setStyleSheet(QString());
    QPalette p = palette();
    p.setColor(QPalette::Base, color);
    p.setColor(QPalette::Window, color);
    setPalette(p);
    viewport()->setBackgroundRole(QPalette::Base);
    viewport()->setAutoFillBackground(true);
}

void TableViewExtended::paintEvent(QPaintEvent *event)
{
    QListView::paintEvent(event);
    FocusRing::paintCurrentRow(this);
}

void TableViewExtended::currentChanged(const QModelIndex &current, const QModelIndex &previous)
{
    QListView::currentChanged(current, previous);
    // The mark spans the row, which may be wider than the item's own part.
    if (hasFocus()) {
        // The previous row is repainted to erase the mark, the current one to draw it. An invalid
        // index gives an empty rect and is skipped.
        for (const QModelIndex &index : {previous, current}) {
            const QRect row = index.isValid() ? visualRect(index) : QRect();
            if (!row.isEmpty())
                viewport()->update(QRect(0, row.top(), viewport()->width(), row.height()));
        }
    }
}

void TableViewExtended::setModel(QAbstractItemModel *model)
{
    if (QAbstractItemModel *old = this->model())
        disconnect(old, nullptr, this, nullptr);
    QListView::setModel(model);
    if (model) {
        // Connected after the base class has made its own connections: slots run in connection
        // order, so the view's reset clears the old selection first and restoreSelection() then
        // fills it again. The other way round the restored rows would be lost.
        connect(model, &QAbstractItemModel::modelAboutToBeReset, this, &TableViewExtended::rememberSelection);
        connect(model, &QAbstractItemModel::modelReset, this, &TableViewExtended::restoreSelection);
    }
}

void TableViewExtended::rememberSelection()
{
    // Rows without a record are not kept, so a model that names no records ends a reset with
    // nothing to restore. The pointers serve as keys only and are not dereferenced here.
    m_keptRecords.clear();
    for (int row : selectedRows())
        if (const Record *record = RecordRoles::recordAt(model()->index(row, 0)))
            m_keptRecords.append(record);
}

void TableViewExtended::restoreSelection()
{
    if (m_keptRecords.isEmpty())
        return;
    // One pass over the rows: the first row of each kept record.
    QHash<const Record *, int> rowOf;
    // -1 marks a record whose row has not been found yet. A null record from a row matches no key,
    // since null is never kept.
    for (const Record *record : std::as_const(m_keptRecords))
        rowOf.insert(record, -1);
    QAbstractItemModel *m = model();
    for (int row = 0, n = m->rowCount(); row < n; ++row) {
        const auto at = rowOf.find(RecordRoles::recordAt(m->index(row, 0)));
        if (at != rowOf.end() && *at < 0)
            *at = row;
    }
    // The rows come in the order of m_keptRecords, not ascending. With A and B kept and new rows
    // B, A, B the list is 1, 0: A's row becomes the current one, and B's second row stays
    // unselected.
    QList<int> rows;
    for (const Record *record : std::as_const(m_keptRecords))
        if (const int row = rowOf.value(record, -1); row >= 0)
            rows.append(row);
    m_keptRecords.clear();
    if (!rows.isEmpty())
        selectRows(rows);
}

QList<int> TableViewExtended::selectedRows() const
{
    QList<int> rows;
    if (!selectionModel())
        return rows;
    for (const QModelIndex &i : selectionModel()->selectedIndexes())
        rows.append(i.row());
    // One row can give several indexes, and std::unique drops only neighbouring duplicates, so the
    // sort has to come first.
    std::sort(rows.begin(), rows.end());
    rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
    return rows;
}

void TableViewExtended::selectRows(const QList<int> &rows)
{
    if (!model() || !selectionModel())
        return;
    QItemSelection selection;
    // Rows outside the model are skipped. An empty list still reaches the select call below, which
    // then clears the selection; the current index stays where it was.
    for (int row : rows) {
        const QModelIndex i = model()->index(row, 0);
        if (i.isValid())
            selection.select(i, i);
    }
    selectionModel()->select(selection, QItemSelectionModel::ClearAndSelect);
    if (!rows.isEmpty()) {
        const QModelIndex first = model()->index(rows.first(), 0);
        if (first.isValid()) {
            // NoUpdate moves the current index without touching the selection just made. The row
            // is the first in the caller's list, which need not be the topmost.
            selectionModel()->setCurrentIndex(first, QItemSelectionModel::NoUpdate);
            scrollTo(first);
        }
    }
}

void TableViewExtended::addRowToSelection(int row)
{
    if (!model() || !selectionModel())
        return;
    const QModelIndex i = model()->index(row, 0);
    if (i.isValid())
        selectionModel()->select(i, QItemSelectionModel::Select);
}

void TableViewExtended::mousePressEvent(QMouseEvent *event)
{
    QListView::mousePressEvent(event);
    const QModelIndex index = indexAt(event->position().toPoint());
    if (!index.isValid())
        return;
    if (event->button() == Qt::RightButton)
        emit rowRightClicked(index.row(), event->globalPosition().toPoint());
    else if (event->button() == Qt::LeftButton)
        emit rowClicked(index.row());
}

void TableViewExtended::mouseDoubleClickEvent(QMouseEvent *event)
{
    // The second press of a double click arrives here and not in mousePressEvent(), so rowClicked
    // is sent for it before rowDoubleClicked.
    QListView::mouseDoubleClickEvent(event);
    const QModelIndex index = indexAt(event->position().toPoint());
    if (!index.isValid() || event->button() != Qt::LeftButton)
        return;
    emit rowClicked(index.row());
    emit rowDoubleClicked(index.row());
}

void TableViewExtended::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Delete || event->key() == Qt::Key_Backspace) {
        event->accept();
        // The key ends here even when nothing is selected; the base class does not see it.
        const QList<int> rows = selectedRows();
        if (rows.isEmpty())
            QApplication::beep();
        else
            emit removeRows(rows);
        return;
    }
    // Return opens the selected row, as a double click on it does.
    if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) &&
        !(event->modifiers() & ~Qt::KeypadModifier)) {
        // The keypad's Enter carries KeypadModifier, which is why that one is let through; with
        // Ctrl or Shift, or without a selection, the key goes on to the base class.
        const QList<int> rows = selectedRows();
        if (!rows.isEmpty()) {
            event->accept();
            const int current = currentIndex().row();
            // The current row can lie outside the selection: with rows 2 and 5 selected, current 5
            // opens 5, but current 7 opens 2.
            const int row = rows.contains(current) ? current : rows.first();
            emit rowClicked(row);
            emit rowDoubleClicked(row);
            return;
        }
    }
    QListView::keyPressEvent(event);
}
