#pragma once

#include <QColor>
#include <QRectF>

class QPainter;

// Solid fills of the calendar's backgrounds and lines. Qt's raster engine
// hands a fill of about a hundred rows or more to its thread pool; for a
// plain colour the hand-off costs more than the fill itself, and far more
// while other programs keep the cores busy. These fill in bands short
// enough to stay on the painting thread; the pixels are the same.
class BandedFill
{
public:
    static constexpr int kBandRows = 64;

    static void fillRect(QPainter &painter, const QRectF &rect, const QColor &color);
    static void fillRect(QPainter &painter, const QRect &rect, const QColor &color);
};
