#pragma once

#include <QFont>
#include <QPainterPath>
#include <QRectF>
#include <QString>

class QPainter;

// The drawing of a back button: an arrow-shaped body pointing left, with
// rounded corners on its right side, and a white title.
class BackButtonCell
{
public:
    static QPainterPath bezierPathForRect(const QRectF &rect);
    static void drawBezelWithFrame(QPainter &painter, const QRectF &frame, bool highlighted);
    // Draws the title into the frame moved 45 points right; returns that rectangle.
    static QRectF drawTitle(QPainter &painter, const QString &title, const QFont &font, const QRectF &frame);
};
