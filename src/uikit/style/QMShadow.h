#pragma once

#include <QColor>
#include <QPointF>
#include <QSizeF>

class QPainter;
class QPainterPath;

// A drop shadow as the screens name it. The offset follows the convention
// the values are written in: positive height goes up, positive width right.
struct QMShadow {
    QSizeF offset;
    qreal blurRadius = 0;
    QColor color;

    // The offset in widget coordinates (y grows downwards).
    QPointF widgetOffset() const { return {offset.width(), -offset.height()}; }

    // Offset height first, then width, blur and colour.
    static QMShadow shadowWith(qreal height, qreal x, qreal blur, const QColor &color);
    static QMShadow controlView();
    static QMShadow scrollView();
    static QMShadow scrollViewInner();

    // Paints the shadow a filled or stroked path would cast: the path moved
    // by the offset, softened over the blur radius.
    void paintUnder(QPainter &painter, const QPainterPath &path, bool stroke = false) const;
};
