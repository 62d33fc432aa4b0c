#pragma once

#include <QPainterPath>
#include <QRectF>
#include <QSizeF>

// Path helpers for rounded controls and the rows of bordered tables.
class MYBezierPath {
public:
    // Corner bits; in widget coordinates these are top-left, top-right,
    // bottom-left and bottom-right.
    enum Corner { MinXMinY = 1, MaxXMinY = 2, MinXMaxY = 4, MaxXMaxY = 8, AllCorners = 15 };

    // A closed rectangle with only the masked corners rounded. Each rounded
    // corner is one cubic curve whose first control point is the corner.
    static QPainterPath bezierPathWithRoundedRect(const QRectF &rect, int corners, const QSizeF &radii);
    // A row outline narrowed by the indent (width off the left side, height
    // off the right): rounded corners on the top side and open along the
    // bottom (isTopCorner), or rounded bottom corners and closed all round.
    static QPainterPath bezierPathWithRoundedRect(const QRectF &rect, bool isTopCorner, const QSizeF &indent,
                                                  const QSizeF &radii);
    // The outline of a middle row: left side, top and right side, no bottom.
    static QPainterPath bezierPathWithRoundedRect(const QRectF &rect, const QSizeF &indent);
    // A copy made element by element: move, line and cubic curve elements
    // are kept as they are.
    static QPainterPath bezierPathWithCGPath(const QPainterPath &path);
};
