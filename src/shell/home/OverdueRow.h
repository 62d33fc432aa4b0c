#pragma once

#include <QPointer>
#include <QWidget>

#include "shell/home/HomeCell.h"

// The row view of both dashboard tables. A row that shows a record draws
// white and, while selected, in the selection grey; any other row (a day
// header, "No events") draws grey and never shows a selection. The row
// passes its selection on to the record cell placed in it.
class OverdueRow : public QWidget
{
    Q_OBJECT
public:
    explicit OverdueRow(QWidget *parent = nullptr);

    bool enabledSelect() const { return m_enabledSelect; }
    void setEnabledSelect(bool enabled);
    bool isSelected() const { return m_selected; }
    void setSelected(bool selected);

    // The cell filling the row, left of it an indent of leftInset points.
    void setCell(QWidget *cell, int leftInset);
    QWidget *cell() const { return m_cell; }
    HomeCell *recordCell() const { return m_recordCell; }

    QColor backgroundColor() const;

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    bool m_enabledSelect = false;
    bool m_selected = false;
    int m_leftInset = 0;
    QPointer<QWidget> m_cell;
    QPointer<HomeCell> m_recordCell;
};
