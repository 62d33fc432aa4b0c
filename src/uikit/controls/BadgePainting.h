#pragma once

#include <QColor>
#include <QFont>
#include <QRectF>
#include <QSizeF>

class PFImage;
class QPainter;

// What the count badges draw with: numbers measured and drawn the same way,
// and the kit's pills cut into their caps.
namespace BadgePainting
{

// The size of a number's text, rounded up to whole points.
QSizeF textSize(const QFont &font, qint64 value);
// A kit pill, cut into caps given in points, at the painter's pixel ratio.
PFImage pill(QPainter &p, const char *name, qreal left, qreal right);
// A number centred in rect.
void drawNumber(QPainter &p, const QRectF &rect, qint64 value, const QFont &font, const QColor &color);

} // namespace BadgePainting
