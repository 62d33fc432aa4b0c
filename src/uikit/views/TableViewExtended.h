#pragma once

#include <QList>
#include <QListView>

class Record;

// The table of nearly every list: a plain one-column list view that, after
// its own handling, reports a click on a row, a right click on a row (with
// the global position) and the delete key (Delete or Backspace, with any
// modifiers) with the selected rows. Delete without a selection beeps.
// Return on a selected row reports it as a double click.
// Over a model that names its rows' records (RecordRoles::Record), a model
// reset keeps the selection by record.
class TableViewExtended : public QListView
{
    Q_OBJECT
public:
    explicit TableViewExtended(QWidget *parent = nullptr);

    void setModel(QAbstractItemModel *model) override;
    // Selected rows, ascending.
    QList<int> selectedRows() const;
    // Selects exactly these rows (and makes the first current).
    void selectRows(const QList<int> &rows);
    void selectRowAlone(int row) { selectRows(row >= 0 ? QList<int>{row} : QList<int>{}); }
    // Adds the row to the selection.
    void addRowToSelection(int row);
    // The table stands on a page of one colour: it fills its rows' gaps
    // with it itself, so that a scroll moves what is painted already and
    // paints only the rows it uncovers (over a see-through table every
    // scroll paints the page and every row again).
    void setPageColor(const QColor &color);

signals:
    void rowClicked(int row);
    void rowDoubleClicked(int row);
    void rowRightClicked(int row, const QPoint &globalPos);
    void removeRows(const QList<int> &rows);

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    // With the focus, the current row shows even when it is not selected.
    void paintEvent(QPaintEvent *event) override;
    void currentChanged(const QModelIndex &current, const QModelIndex &previous) override;

private:
    void rememberSelection();
    void restoreSelection();

    QList<const Record *> m_keptRecords;
};
