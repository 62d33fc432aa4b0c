/*
 * Draws a button's bezel by passing frame and pressed state to ControlLook.
 */
#include "uikit/fields/QMButtonCell.h"

#include "uikit/fields/ControlLook.h"

void QMButtonCell::drawBezelWithFrame(QPainter &painter, const QRectF &bounds, bool highlighted)
{
    ControlLook::paintBody(painter, bounds, highlighted, 5);
}
