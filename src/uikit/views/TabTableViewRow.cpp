/*
 * Paints the selection fill first and the one-unit divider over it, so the line stays visible on a
 * selected row.
 */
#include "uikit/views/TabTableViewRow.h"

#include "uikit/style/QMColor.h"

#include <QPainter>

void TabTableViewRow::drawRow(QPainter &painter, const QRectF &rowRect, bool selected)
{
    painter.save();
    if (selected)
        painter.fillRect(rowRect, QMColor::selectedRow());
    painter.fillRect(QRectF(rowRect.x(), rowRect.bottom() - 1, rowRect.width(), 1), QMColor::divider());
    painter.restore();
}
