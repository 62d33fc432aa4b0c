#pragma once

#include <QRectF>

class QPainter;

// The drawn bezel of QMButton: the control body with radius 5, lighter while
// resting, letting more of the gradient show while pressed.
class QMButtonCell
{
public:
    static void drawBezelWithFrame(QPainter &painter, const QRectF &bounds, bool highlighted);
};
