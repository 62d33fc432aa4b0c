#pragma once

#include <QColor>
#include <QRectF>

class QPainter;

// The marker of the current time in the time grids: a dot of the frame's
// height at its left and a one-point line 2 points down, in RGB 238, 80, 31.
class CurrentTimeLine
{
public:
    static QColor lineColor() { return QColor(238, 80, 31); }

    QRectF frame;
    void paint(QPainter &painter) const;
};
