/*
 * Paints a row's background and divider and keeps its cell stretched from the left inset to the
 * right edge. Selection and cell may be set in either order, since setSelected forwards a change
 * and setCell hands over the current state.
 */
#include "shell/home/OverdueRow.h"

#include "shell/home/HomeCell.h"
#include "uikit/style/QMColor.h"

#include <QPainter>

OverdueRow::OverdueRow(QWidget *parent) : QWidget(parent) {}

void OverdueRow::setEnabledSelect(bool enabled)
{
    m_enabledSelect = enabled;
    update();
}

void OverdueRow::setSelected(bool selected)
{
    if (m_selected == selected)
        return;
    m_selected = selected;
    if (m_recordCell)
        m_recordCell->setSelected(selected);
    update();
}

void OverdueRow::setCell(QWidget *cell, int leftInset)
{
    m_cell = cell;
    // Null for a cell of another type, which is then shown but not told about selection.
    m_recordCell = qobject_cast<HomeCell *>(cell);
    m_leftInset = leftInset;
    if (!cell)
        return;
    cell->setParent(this);
    cell->setGeometry(m_leftInset, 0, std::max(0, width() - m_leftInset), height());
    cell->show();
    // Needed here because setSelected returns early when the state is unchanged and would not
    // reach a cell placed later.
    if (m_recordCell)
        m_recordCell->setSelected(m_selected);
}

QColor OverdueRow::backgroundColor() const
{
    return m_enabledSelect && !m_selected ? QColor(Qt::white) : QMColor::selectedRow();
}

void OverdueRow::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.fillRect(rect(), backgroundColor());
    // A hairline between the rows, under the cell's text only.
    p.fillRect(QRect(m_leftInset, height() - 1, width() - m_leftInset, 1), QMColor::divider());
}

void OverdueRow::resizeEvent(QResizeEvent *)
{
    if (m_cell)
        m_cell->setGeometry(m_leftInset, 0, std::max(0, width() - m_leftInset), height());
}
