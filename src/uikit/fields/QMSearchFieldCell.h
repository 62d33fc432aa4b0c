#pragma once

#include <QPainterPath>
#include <QRectF>

class QPainter;

// The drawn look of QMSearchField: the control body with radius 5 and the
// control outline.
class QMSearchFieldCell
{
public:
    static void drawBackgroundInRect(QPainter &painter, const QRectF &rect);
    static void drawBackgraundWith(QPainter &painter, const QPainterPath &path, const QRectF &rect);
    static void drawStrokeWith(QPainter &painter, const QRectF &rect);
    // The text rectangle: the plain one moved 5 to the right and 5 narrower.
    static QRectF searchTextRectForBounds(const QRectF &platformRect);
};
