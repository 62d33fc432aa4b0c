/*
 * Fills the whole widget with the selected-row colour, then paints a divider one unit high over
 * the fill's bottom edge.
 */
#include "uikit/fields/SearchBackgraundView.h"

#include "uikit/style/QMColor.h"

#include <QPainter>

SearchBackgraundView::SearchBackgraundView(QWidget *parent) : QWidget(parent) {}

void SearchBackgraundView::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    const QRectF r = rect();
    p.fillRect(r, QMColor::selectedRow());
    p.fillRect(QRectF(r.x(), r.height() - 1, r.width(), 1), QMColor::divider());
}
