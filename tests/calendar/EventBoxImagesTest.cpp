#include "calendar/EventBoxImages.h"

#include <QImage>
#include <QPainter>
#include <QTransform>
#include <functional>
#include <gtest/gtest.h>

namespace
{

// The largest difference of one channel between two images of one size.
int largestDifference(const QImage &a, const QImage &b)
{
    const QImage x = a.convertToFormat(QImage::Format_ARGB32);
    const QImage y = b.convertToFormat(QImage::Format_ARGB32);
    int most = 0;
    for (int row = 0; row < x.height(); ++row)
        for (int col = 0; col < x.width(); ++col) {
            const QRgb p = x.pixel(col, row);
            const QRgb q = y.pixel(col, row);
            most = std::max({most, std::abs(qRed(p) - qRed(q)), std::abs(qGreen(p) - qGreen(q)),
                             std::abs(qBlue(p) - qBlue(q)), std::abs(qAlpha(p) - qAlpha(q))});
        }
    return most;
}

QImage painted(const std::function<void(QPainter &)> &paint)
{
    QImage image(300, 260, QImage::Format_ARGB32_Premultiplied);
    image.fill(QColor(240, 240, 240));
    QPainter p(&image);
    paint(p);
    return image;
}

struct Box {
    QRectF rect;
    QColor color;
};

const Box kBoxes[] = {
    {{10, 10, 180, 40}, QColor(78, 107, 145, 191)},         // a week item, whole points
    {{12.857, 3.5, 165.43, 140}, QColor(10, 200, 30, 191)}, // a column at a fraction, tall
    {{1, 2, 297, 17}, QColor(78, 107, 145, 255)},           // a strip bar, opaque
    {{40.25, 60.75, 100.5, 15}, QColor(200, 40, 90, 191)},  // a month bar, low
    {{7.2, 11.9, 60, 17.6}, QColor(78, 107, 145, 191)},     // too low to be put together
    {{3.4, 20.3, 90, 18.7}, QColor(78, 107, 145, 191)},     // the lowest put together
    {{0.5, 0.5, 5, 230}, QColor(30, 30, 30, 191)},          // narrower than its corners
};

} // namespace

// A tall box is put together from a low one's rows: the pixels must be the
// ones rasterizing the whole box gives, at every fraction of a pixel.
TEST(EventBoxImages, PutTogetherAsRasterizedWhole)
{
    for (const Box &box : kBoxes) {
        for (const QPointF offset : {QPointF(0, 0), QPointF(0.5, 0.25), QPointF(0.9, 0.99)}) {
            const QImage kept = EventBoxImages::boxImage(box.rect.size(), offset, box.color, 3);
            const QImage whole = EventBoxImages::rasterizedBox(box.rect.size(), offset, box.color, 3);
            ASSERT_EQ(kept.size(), whole.size()) << box.rect.height();
            EXPECT_EQ(kept, whole) << box.rect.width() << "x" << box.rect.height() << " at " << offset.x()
                                   << "," << offset.y();
        }
    }
}

// Drawn from kept images, boxes look as drawn directly over what is under
// them, in a clip or not, moved by the painter or not; a painter that does
// more than move is left to draw them itself.
TEST(EventBoxImages, DrawsAsTheRoundedRect)
{
    EventBoxImages::clear();
    for (const QPointF moved : {QPointF(0, 0), QPointF(3.3, 7.6)}) {
        for (bool clipped : {false, true}) {
            const auto setUp = [&](QPainter &p, const Box &box) {
                p.translate(moved);
                if (clipped)
                    p.setClipRect(box.rect);
                p.setRenderHint(QPainter::Antialiasing);
            };
            const QImage direct = painted([&](QPainter &p) {
                for (const Box &box : kBoxes) {
                    p.save();
                    setUp(p, box);
                    p.setPen(Qt::NoPen);
                    p.setBrush(box.color);
                    p.drawRoundedRect(box.rect, 3, 3);
                    p.restore();
                }
            });
            // Twice: made, then kept.
            for (int pass = 0; pass < 2; ++pass) {
                const QImage fast = painted([&](QPainter &p) {
                    for (const Box &box : kBoxes) {
                        p.save();
                        setUp(p, box);
                        EXPECT_TRUE(EventBoxImages::draw(p, box.rect, box.color, 3));
                        p.restore();
                    }
                });
                // Blending a kept image rounds once more than blending the
                // colour: at most one step of a channel.
                EXPECT_LE(largestDifference(fast, direct), 1)
                    << "moved " << moved.x() << " clipped " << clipped << " pass " << pass;
            }
        }
    }
    QImage image(50, 50, QImage::Format_ARGB32_Premultiplied);
    QPainter p(&image);
    p.scale(2, 2);
    EXPECT_FALSE(EventBoxImages::draw(p, {1, 1, 20, 20}, Qt::red, 3)) << "scaled: drawn by the caller";
}
