#pragma once

#include <QLinearGradient>
#include <QPainterPath>
#include <QRectF>

class QPainter;

// The one look shared by the drawn controls of the kit (button cells, search
// fields): a rounded body filled with the control gradient and then the
// resting or pressed veil, outlined in the control border colour with a
// one-point white highlight inside its top edge.
class ControlLook
{
public:
    // A rounded rectangle with all four corners rounded.
    static QPainterPath roundedRect(const QRectF &rect, qreal radius);

    // The control and toolbar gradients drawn at 90 degrees over rect.
    static QLinearGradient controlViewGradient(const QRectF &rect);
    static QLinearGradient toolBarGradient(const QRectF &rect);

    // The whole body of a control inside bounds (radius 5 by default).
    static void paintBody(QPainter &painter, const QRectF &bounds, bool pressed, qreal radius = 5);

    // The outline part alone: the white highlight under the top edge and
    // the border line, both kept inside the path.
    static void paintOutline(QPainter &painter, const QRectF &bounds, qreal radius = 5);

    // The control shadow of a body: drawn under it, inside the control's own
    // bounds, which keep one point for it on the side it falls. Returns the
    // body's rectangle.
    static QRectF paintControlShadow(QPainter &painter, const QRectF &bounds, qreal radius = 5);
};
