/*
 * Draws a thin line and a round dot at its left end.
 */
#include "calendar/CurrentTimeLine.h"

#include <QPainter>

void CurrentTimeLine::paint(QPainter &p) const
{
    if (frame.isEmpty())
        return;
    const qreal w = frame.width();
    const qreal h = frame.height();
    p.save();
    p.translate(frame.topLeft());
    p.setRenderHint(QPainter::Antialiasing);
    // Covers y 2 to 3, the middle of a dot 5 high.
    p.fillRect(QRectF(1, 2, w, 1), lineColor());
    p.setPen(Qt::NoPen);
    p.setBrush(lineColor());
    p.drawEllipse(QRectF(0, 0, h, h));
    p.restore();
}
