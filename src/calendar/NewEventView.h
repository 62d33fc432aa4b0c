#pragma once

#include <QColor>
#include <QRectF>

class QPainter;

// The rubber band a time grid draws while a new task is dragged out: a
// rounded box in the colour new tasks get.
class NewEventView
{
public:
    static constexpr qreal kCornerRadius = 3;
    static constexpr qreal kAlpha = 0.85;

    // The default calendar's colour, or in the sample store the default
    // category's, at alpha 0.85.
    static QColor bandColor();

    QRectF frame;
    void paint(QPainter &painter) const;
};
