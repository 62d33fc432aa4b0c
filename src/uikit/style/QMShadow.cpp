/*
 * Describes shadows as offset, blur and colour, and approximates the blur with layered translucent
 * strokes instead of filtering an image.
 */
#include "uikit/style/QMShadow.h"

#include <QPainter>
#include <QPainterPath>
#include <cmath>

QMShadow QMShadow::shadowWith(qreal height, qreal x, qreal blur, const QColor &color)
{
    return QMShadow{QSizeF(x, height), blur, color};
}

QMShadow QMShadow::controlView() { return shadowWith(1, 0, 0.5, QColor(0, 0, 0, qRound(0.15 * 255))); }
// Height -1 and x 1 give the widget offset (1, 1), right and down; the alpha is 0.15 * 255 =
// 38.25, rounded to 38.
QMShadow QMShadow::scrollView() { return shadowWith(-1, 1, 1, QColor(0, 0, 0, qRound(0.15 * 255))); }
QMShadow QMShadow::scrollViewInner() { return shadowWith(0, 0, 1, QColor(255, 255, 255)); }

void QMShadow::paintUnder(QPainter &painter, const QPainterPath &path, bool stroke) const
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    const QPainterPath moved = path.translated(widgetOffset());
    // A small blur is a soft edge: a few strokes of growing width and
    // falling alpha around the moved shape.
    const int steps = std::max(1, int(std::ceil(blurRadius * 2)));
    // Strokes are centred on the outline, so the widest reaches blurRadius to each side. They
    // overlap, so the tint builds up towards the outline: a blur of 1 gives 2 steps, widths 2 and
    // 1, each at a third of the colour's alpha.
    for (int i = steps; i >= 1; --i) {
        QColor c = color;
        c.setAlphaF(color.alphaF() / (steps + 1));
        painter.setPen(QPen(c, blurRadius * 2 * i / steps, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        painter.setBrush(Qt::NoBrush);
        painter.drawPath(moved);
    }
    if (stroke) {
        painter.setPen(QPen(color, 1));
        painter.setBrush(Qt::NoBrush);
    } else {
        painter.setPen(Qt::NoPen);
        painter.setBrush(color);
    }
    painter.drawPath(moved);
    painter.restore();
}
