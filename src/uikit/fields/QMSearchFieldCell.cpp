/*
 * Paints a search field's body and outline with ControlLook's shapes and colours, and insets its
 * text. The fill comes before the outline, which would otherwise be partly covered.
 */
#include "uikit/fields/QMSearchFieldCell.h"

#include "uikit/fields/ControlLook.h"
#include "uikit/style/QMColor.h"

#include <QPainter>

void QMSearchFieldCell::drawBackgroundInRect(QPainter &painter, const QRectF &rect)
{
    const QPainterPath path = ControlLook::roundedRect(rect, 5);
    drawBackgraundWith(painter, path, rect);
    drawStrokeWith(painter, rect);
}

void QMSearchFieldCell::drawBackgraundWith(QPainter &painter, const QPainterPath &path, const QRectF &rect)
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.fillPath(path, ControlLook::controlViewGradient(rect));
    // The resting veil goes over the gradient, in the same order as ControlLook::paintBody.
    painter.fillPath(path, QMColor::controlUpper());
    painter.restore();
}

void QMSearchFieldCell::drawStrokeWith(QPainter &painter, const QRectF &rect)
{
    ControlLook::paintOutline(painter, rect, 5);
}

QRectF QMSearchFieldCell::searchTextRectForBounds(const QRectF &platformRect)
{
    // Only the left edge moves: x 20 and width 100 become 25 and 95.
    return platformRect.adjusted(5, 0, 0, 0);
}
