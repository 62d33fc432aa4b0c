/*
 * Builds the arrow outline once per draw and uses it for the fill, the border and the pressed
 * shade, so the three share the same edge. Both drawing methods save and restore the painter,
 * leaving the caller's pen, font and clip as they were.
 */
#include "uikit/fields/BackButtonCell.h"

#include "uikit/style/QMColor.h"

#include <QPainter>

QPainterPath BackButtonCell::bezierPathForRect(const QRectF &rect)
{
    const qreal x = rect.x(), y = rect.y(), w = rect.width(), h = rect.height();
    const qreal r = x + w;
    QPainterPath path;
    path.moveTo(r - 3, y);
    path.lineTo(x + 15, y);
    path.lineTo(x, y + h * 0.5);
    path.lineTo(x + 15, y + h);
    path.lineTo(r - 3, y + h);
    // The second control point equals the end point, which pulls the curve into the corner; the
    // top right corner mirrors it.
    path.cubicTo(QPointF(r, y + h), QPointF(r, y + h - 3), QPointF(r, y + h - 3));
    path.lineTo(r, y + 3);
    path.cubicTo(QPointF(r, y), QPointF(r - 3, y), QPointF(r - 3, y));
    path.closeSubpath();
    return path;
}

void BackButtonCell::drawBezelWithFrame(QPainter &painter, const QRectF &frame, bool highlighted)
{
    // Half a pixel inwards, a 1-wide line fills whole pixels and stays inside the frame: at height
    // 26 the path runs from 0.5 to 25.5.
    const QPainterPath path = bezierPathForRect(frame.adjusted(0.5, 0.5, -0.5, -0.5));
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.fillPath(path, QMColor::rgb255(10, 100, 159));
    painter.setPen(QPen(QMColor::rgb255(35, 40, 30), 1));
    painter.drawPath(path);
    if (highlighted) {
        // The shade is a plain rectangle, so the clip keeps it off the area beside the tip.
        painter.setClipPath(path);
        painter.fillRect(frame, QColor(0, 0, 0, qRound(0.35 * 255)));
    }
    painter.restore();
}

QRectF BackButtonCell::drawTitle(QPainter &painter, const QString &title, const QFont &font,
                                 const QRectF &frame)
{
    // Widened outwards to whole pixels, so the returned rectangle can be slightly larger than the
    // moved frame.
    const QRectF moved = frame.translated(45, 0).toAlignedRect();
    painter.save();
    painter.setFont(font);
    painter.setPen(Qt::white);
    painter.drawText(moved, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, title);
    painter.restore();
    return moved;
}
