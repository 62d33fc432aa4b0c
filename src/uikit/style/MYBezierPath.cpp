/*
 * Builds the outlines of rounded boxes and of table rows. The versions with rounded corners trace
 * lines and cubic curves, then pass the result through bezierPathWithCGPath, which rebuilds it and
 * closes it when its ends meet; the middle row version returns its path directly. Radii are used
 * as given and not limited to the rectangle, so the caller must keep them small enough for the
 * sides.
 */
#include "uikit/style/MYBezierPath.h"

// Runs clockwise from the end of the top-left corner. With x from 0 to 100, top 0 and radii of 4,
// a rounded top-right corner is a line to (96, 0) and a curve to (100, 4) pulled towards (100, 0).
QPainterPath MYBezierPath::bezierPathWithRoundedRect(const QRectF &rect, int corners, const QSizeF &radii)
{
    const qreal x = rect.x(), y = rect.y();
    const qreal minX = rect.left(), minY = rect.top(), maxX = rect.right(), maxY = rect.bottom();
    const qreal rw = radii.width(), rh = radii.height();
    QPainterPath p;
    p.moveTo((corners & MinXMinY) ? QPointF(x + rw, y) : QPointF(x, y));
    if (corners & MaxXMinY) {
        p.lineTo(maxX - rw, minY);
        p.cubicTo(QPointF(maxX, minY), QPointF(maxX, minY + rh), QPointF(maxX, minY + rh));
    } else {
        p.lineTo(maxX, minY);
    }
    if (corners & MaxXMaxY) {
        p.lineTo(maxX, maxY - rh);
        p.cubicTo(QPointF(maxX, maxY), QPointF(maxX - rw, maxY), QPointF(maxX - rw, maxY));
    } else {
        p.lineTo(maxX, maxY);
    }
    if (corners & MinXMaxY) {
        p.lineTo(minX + rw, maxY);
        p.cubicTo(QPointF(minX, maxY), QPointF(minX, maxY - rh), QPointF(minX, maxY - rh));
    } else {
        p.lineTo(minX, maxY);
    }
    if (corners & MinXMinY) {
        p.lineTo(x, y + rh);
        p.cubicTo(QPointF(x, y), QPointF(x + rw, y), QPointF(x + rw, y));
    } else {
        p.lineTo(x, y);
    }
    p.closeSubpath();
    return bezierPathWithCGPath(p);
}

QPainterPath MYBezierPath::bezierPathWithRoundedRect(const QRectF &rect, bool isTopCorner, const QSizeF &indent,
                                                     const QSizeF &radii)
{
    const qreal y = rect.y(), minY = rect.top(), maxY = rect.bottom();
    // The indent holds two side margins: for a rectangle from 0 to 200 and an indent of (10, 6),
    // the row runs from 10 to 194.
    const qreal l = rect.x() + indent.width(), r = rect.right() - indent.height();
    const qreal rw = radii.width(), rh = radii.height();
    QPainterPath p;
    // This outline ends at the bottom right, away from its start at the bottom left, so the copy
    // stays open. The other branch returns to its start and is closed by the copy.
    if (isTopCorner) {
        p.moveTo(l, maxY);
        p.lineTo(l, y + rh);
        p.cubicTo(QPointF(l, y), QPointF(l + rw, y), QPointF(l + rw, y));
        p.lineTo(r - rw, minY);
        p.cubicTo(QPointF(r, minY), QPointF(r, minY + rh), QPointF(r, minY + rh));
        p.lineTo(r, maxY);
    } else {
        p.moveTo(r, minY);
        p.lineTo(r, maxY - rh);
        p.cubicTo(QPointF(r, maxY), QPointF(r - rw, maxY), QPointF(r - rw, maxY));
        p.lineTo(l + rw, maxY);
        p.cubicTo(QPointF(l, maxY), QPointF(l, maxY - rh), QPointF(l, maxY - rh));
        p.lineTo(l, y);
        p.lineTo(r, minY);
    }
    return bezierPathWithCGPath(p);
}

QPainterPath MYBezierPath::bezierPathWithRoundedRect(const QRectF &rect, const QSizeF &indent)
{
    const qreal l = rect.x() + indent.width(), r = rect.right() - indent.height();
    QPainterPath p;
    p.moveTo(l, rect.bottom());
    p.lineTo(l, rect.y());
    p.lineTo(r, rect.top());
    p.lineTo(r, rect.bottom());
    return p;
}

QPainterPath MYBezierPath::bezierPathWithCGPath(const QPainterPath &path)
{
    QPainterPath out;
    for (int i = 0; i < path.elementCount(); ++i) {
        const QPainterPath::Element e = path.elementAt(i);
        switch (e.type) {
        case QPainterPath::MoveToElement:
            out.moveTo(e.x, e.y);
            break;
        case QPainterPath::LineToElement:
            out.lineTo(e.x, e.y);
            break;
        // A curve is stored as three elements: this one with the first control point, then two
        // data elements. They are read together and skipped, so after a curve at index 2 the loop
        // goes on at 5.
        case QPainterPath::CurveToElement:
            if (i + 2 < path.elementCount()) {
                const QPainterPath::Element c2 = path.elementAt(i + 1);
                const QPainterPath::Element end = path.elementAt(i + 2);
                out.cubicTo(QPointF(e.x, e.y), QPointF(c2.x, c2.y), QPointF(end.x, end.y));
                i += 2;
            }
            break;
        case QPainterPath::CurveToDataElement:
            break; // consumed with its curve
        }
    }
    // A closed source stays closed.
    if (path.elementCount() > 1) {
        // Exact comparison works for the paths built here, as the closed ones return to the very
        // same coordinates. With several subpaths, the start of the first is set against the end
        // of the last.
        const QPainterPath::Element first = path.elementAt(0);
        const QPainterPath::Element last = path.elementAt(path.elementCount() - 1);
        if (first.x == last.x && first.y == last.y)
            out.closeSubpath();
    }
    return out;
}
