#pragma once

#include <QColor>
#include <QPainterPath>
#include <QRectF>
#include <optional>

class QPainter;

// Painting of the drawn controls (one look for all; the text fields and
// button cells have their own ControlLook): a rounded body (radius 5) of the
// controlView gradient under controlUpper, a controlBorderColor border with
// a white highlight inside, the pressed look in controlUpperSelect, the
// divider before a drop-down section and a white veil while inactive.
namespace ControlPainting
{

constexpr qreal kRadius = 5;

// The body outline of a control of the given bounds, on the pixel grid.
QPainterPath bodyPath(const QRectF &bounds);
// Body fill: the background colour when given, else gradient and controlUpper.
void paintBody(QPainter &p, const QPainterPath &body, const std::optional<QColor> &background = std::nullopt);
// The pressed look over a part of the control.
void paintPressed(QPainter &p, const QPainterPath &part);
// The border, clipped to the body, with its one-point white highlight.
void paintBorder(QPainter &p, const QPainterPath &body);
// A divider line (the separator before a drop-down section).
void paintDivider(QPainter &p, const QRectF &rect);
// The inactive veil.
void paintVeil(QPainter &p, const QRectF &bounds);

} // namespace ControlPainting
