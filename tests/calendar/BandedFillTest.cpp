/*
 * Paints each rectangle on two fresh white images, once through the banded fill and once with a
 * single QPainter fill, and requires equal images, first with the fractional rectangle and then
 * with its whole-pixel rounding.
 */
#include "calendar/BandedFill.h"

#include <QImage>
#include <QPainter>
#include <functional>
#include <gtest/gtest.h>

namespace
{
QImage filled(const std::function<void(QPainter &)> &paint)
{
    QImage image(60, 300, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::white);
    QPainter p(&image);
    paint(p);
    return image;
}
} // namespace

// Filled in bands, a rectangle covers exactly the pixels one fill covers:
// no row twice (a translucent colour would show it), none left out.
TEST(BandedFill, SamePixelsAsOneFill)
{
    const QColor translucent(10, 120, 200, 128);
    // Among these are heights one row apart (64 and 65), fractional edges, the image's last row, a
    // height of 0, and a rectangle from y -10 to 390, past the 300 rows at both ends.
    const QRectF rects[] = {
        {0, 0, 60, 300},       {3, 10, 20, 64}, {3, 10, 20, 65}, {2.4, 0.5, 1, 250.3},
        {10.7, 63.5, 30, 129}, {0, 299, 60, 1}, {5, 20, 10, 0},  {-4, -10, 30, 400},
    };
    for (const QRectF &r : rects) {
        const QImage banded = filled([&](QPainter &p) { BandedFill::fillRect(p, r, translucent); });
        const QImage whole = filled([&](QPainter &p) { p.fillRect(r, translucent); });
        EXPECT_EQ(banded, whole) << r.x() << "," << r.y() << " " << r.width() << "x" << r.height();
        const QRect ri = r.toRect();
        const QImage bandedInt = filled([&](QPainter &p) { BandedFill::fillRect(p, ri, translucent); });
        const QImage wholeInt = filled([&](QPainter &p) { p.fillRect(ri, translucent); });
        EXPECT_EQ(bandedInt, wholeInt) << "whole points " << ri.y() << " " << ri.height();
    }
}
