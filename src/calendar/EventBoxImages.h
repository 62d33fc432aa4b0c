#pragma once

#include <QColor>
#include <QImage>
#include <QPointF>
#include <QRectF>
#include <QSizeF>

class QPainter;

// The rounded boxes of calendar items, kept as images. Drawing a rounded box
// builds and rasterizes its outline each time, and Qt's raster engine hands
// the blend of an antialiased shape of more than a few dozen rows to its
// thread pool (the hand-off costs more than the blend); a grid paints
// hundreds of boxes of few widths and colours. Kept images are blended as
// they are, on the painting thread. They hold the box at the same fraction of
// a pixel as it sits on the device, so the edges are the same; a tall box is
// kept once for every height as its top rows, a block of its straight part
// and its bottom rows.
class EventBoxImages
{
public:
    // Paints the box like QPainter::drawRoundedRect with an antialiased,
    // pen-less fill of `color`; false (nothing painted) where the painter
    // does more than translate or is not a raster one: the caller draws.
    static bool draw(QPainter &painter, const QRectF &rect, const QColor &color, qreal radius);

    // The box of `size` whose top left corner sits at `offset` (each in
    // [0, 1)) inside an image of whole pixels, premultiplied. Tall boxes are
    // put together from a low box's rows (the straight part repeats), which
    // gives the pixels of rasterizing the whole box.
    static QImage boxImage(const QSizeF &size, const QPointF &offset, const QColor &color, qreal radius);
    // The same box rasterized whole, for comparison.
    static QImage rasterizedBox(const QSizeF &size, const QPointF &offset, const QColor &color, qreal radius);

    // Kept images, emptied (tests).
    static void clear();
};
