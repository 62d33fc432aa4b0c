#pragma once

#include <QRectF>

class QPainter;

// The white, rounded, bordered card the detail panels show a record on:
// filled white, a 1-pt border in the scroll border colour of which only the
// inner half shows (with a white inner shadow along it), rounded by 8 on the
// given corners (MYBezierPath bits), with the outer drop shadow painted by
// hand when asked. With clear, the area is made transparent first on a
// surface that keeps transparency (an opaque one shows the parent instead).
class InfoCardPainting
{
public:
    static void paint(QPainter &painter, const QRectF &bounds, int corners, bool outerShadow,
                      bool clear = false);
    // The card's shape inside the view's bounds (room kept for the shadow).
    static QRectF cardRect(const QRectF &bounds, bool outerShadow);
    // The part of a tall card's bounds worth painting for an exposed
    // rectangle: its edges, corners and shadows look the same within the
    // exposed part, while a card of thousands of points (a long list in it)
    // is not stroked and clipped whole for a view's worth of it.
    static QRectF paintedBounds(const QRectF &bounds, const QRectF &exposed);
};
