#include "calendar/EventBoxImages.h"

#include <QCache>
#include <QHash>
#include <QPaintEngine>
#include <QPainter>
#include <QTransform>
#include <cmath>
#include <cstring>
#include <functional>

namespace
{

// A low box is kept whole; a tall one as a strip: its top rows, a block of
// its straight part's row and its bottom rows. The strip serves every
// height whose top and bottom edges fall at the same fractions of a pixel.
struct BoxKey {
    QRgb color;
    qreal width;
    qreal height; // 0 for a strip
    qreal offsetX;
    qreal offsetY;
    qreal bottomOffset; // a strip's bottom edge's fraction of a pixel
    qreal radius;
    bool operator==(const BoxKey &o) const
    {
        return color == o.color && width == o.width && height == o.height && offsetX == o.offsetX &&
               offsetY == o.offsetY && bottomOffset == o.bottomOffset && radius == o.radius;
    }
};

size_t qHash(const BoxKey &key, size_t seed = 0)
{
    return qHashMulti(seed, key.color, key.width, key.height, key.offsetX, key.offsetY, key.bottomOffset,
                      key.radius);
}

// Costs in KiB: a few busy weeks' or months' boxes; the least recently used
// go first.
QCache<BoxKey, QImage> &keptBoxes()
{
    static QCache<BoxKey, QImage> boxes(8 * 1024);
    return boxes;
}

// The low box tall boxes are made from, and the row of its straight part
// that repeats: with a radius up to 3 and an offset below 1, its top curve
// ends above row 4 and its bottom curve begins below row 9.
constexpr qreal kLowHeight = 12;
constexpr int kRepeatedRow = 6;
constexpr qreal kMaxComposedRadius = 3;
// Rows of the straight part a strip holds: one blend covers that many.
constexpr int kBlockRows = 32;

QSize coveringSize(const QSizeF &size, const QPointF &offset)
{
    return {int(std::ceil(offset.x() + size.width())), int(std::ceil(offset.y() + size.height()))};
}

void copyRows(QImage &to, int toRow, const QImage &from, int fromRow, int rows)
{
    const size_t bytes = size_t(to.width()) * 4;
    for (int i = 0; i < rows; ++i)
        std::memcpy(to.scanLine(toRow + i), from.constScanLine(fromRow + i), bytes);
}

bool composed(const QSizeF &size, const QPointF &offset, qreal radius)
{
    return radius >= 0 && radius <= kMaxComposedRadius &&
           offset.y() + size.height() >= kLowHeight + kRepeatedRow;
}

qreal fractionOf(qreal v)
{
    return v - std::floor(v);
}

// The strip of a tall box: rows [0, 6) its top, [6, 6 + kBlockRows) its
// straight row repeated, then its bottom rows (from the straight part on).
QImage strip(qreal width, const QPointF &offset, qreal bottomOffset, const QColor &color, qreal radius)
{
    const QImage top = EventBoxImages::rasterizedBox({width, kLowHeight}, offset, color, radius);
    const QImage low =
        EventBoxImages::rasterizedBox({width, kLowHeight}, {offset.x(), bottomOffset}, color, radius);
    if (top.isNull() || low.isNull())
        return {};
    QImage image(top.width(), kRepeatedRow + kBlockRows + low.height() - kRepeatedRow,
                 QImage::Format_ARGB32_Premultiplied);
    if (image.isNull())
        return {};
    copyRows(image, 0, top, 0, kRepeatedRow);
    for (int row = kRepeatedRow; row < kRepeatedRow + kBlockRows; ++row)
        copyRows(image, row, top, kRepeatedRow, 1);
    copyRows(image, kRepeatedRow + kBlockRows, low, kRepeatedRow, low.height() - kRepeatedRow);
    return image;
}

// Rows of the straight part between a tall box's top and bottom rows.
int straightRows(const QSizeF &size, const QPointF &offset)
{
    return int(std::floor(offset.y() + size.height())) - int(kLowHeight);
}

const QImage *kept(const BoxKey &key, const std::function<QImage()> &make)
{
    QCache<BoxKey, QImage> &boxes = keptBoxes();
    if (const QImage *image = boxes.object(key))
        return image;
    auto *made = new QImage(make());
    if (made->isNull()) {
        delete made;
        return nullptr;
    }
    const qsizetype cost = std::max<qsizetype>(1, made->sizeInBytes() / 1024);
    // insert deletes what it cannot keep (larger than the whole store).
    return boxes.insert(key, made, cost) ? made : nullptr;
}

} // namespace

QImage EventBoxImages::rasterizedBox(const QSizeF &size, const QPointF &offset, const QColor &color,
                                     qreal radius)
{
    QImage image(coveringSize(size, offset), QImage::Format_ARGB32_Premultiplied);
    if (image.isNull())
        return image;
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(color);
    p.drawRoundedRect(QRectF(offset, size), radius, radius);
    return image;
}

QImage EventBoxImages::boxImage(const QSizeF &size, const QPointF &offset, const QColor &color, qreal radius)
{
    if (!composed(size, offset, radius))
        return rasterizedBox(size, offset, color, radius);
    // The top rows from a low box at the same offset, the bottom rows from a
    // low box whose bottom edge falls at the same fraction of a pixel, and
    // the straight row between them repeated.
    const QImage rows = strip(size.width(), offset, fractionOf(offset.y() + size.height()), color, radius);
    QImage image(coveringSize(size, offset), QImage::Format_ARGB32_Premultiplied);
    if (rows.isNull() || image.isNull() || rows.width() != image.width())
        return rasterizedBox(size, offset, color, radius);
    const int straight = straightRows(size, offset);
    copyRows(image, 0, rows, 0, kRepeatedRow);
    for (int row = kRepeatedRow; row < kRepeatedRow + straight; ++row)
        copyRows(image, row, rows, kRepeatedRow, 1);
    const int bottomRows = rows.height() - kRepeatedRow - kBlockRows;
    copyRows(image, kRepeatedRow + straight, rows, kRepeatedRow + kBlockRows, bottomRows);
    return image;
}

bool EventBoxImages::draw(QPainter &painter, const QRectF &rect, const QColor &color, qreal radius)
{
    if (rect.isEmpty())
        return true;
    const QPaintEngine *engine = painter.paintEngine();
    const QTransform device = painter.deviceTransform();
    if (!engine || engine->type() != QPaintEngine::Raster || device.type() > QTransform::TxTranslate)
        return false;
    const QPointF at = device.map(rect.topLeft());
    const QPointF offset(fractionOf(at.x()), fractionOf(at.y()));
    // Whole device pixels: the engine blends the image as it is.
    const QPointF origin = rect.topLeft() - offset;
    if (!composed(rect.size(), offset, radius)) {
        const BoxKey key{color.rgba(), rect.width(), rect.height(), offset.x(), offset.y(), 0, radius};
        const QImage *image = kept(key, [&] { return rasterizedBox(rect.size(), offset, color, radius); });
        if (!image)
            return false;
        painter.drawImage(origin, *image);
        return true;
    }
    const qreal bottomOffset = fractionOf(offset.y() + rect.height());
    const BoxKey key{color.rgba(), rect.width(), 0, offset.x(), offset.y(), bottomOffset, radius};
    const QImage *rows = kept(key, [&] { return strip(rect.width(), offset, bottomOffset, color, radius); });
    if (!rows)
        return false;
    const qreal w = rows->width();
    painter.drawImage(origin, *rows, QRectF(0, 0, w, kRepeatedRow));
    const int straight = straightRows(rect.size(), offset);
    for (int done = 0; done < straight; done += kBlockRows) {
        const int n = std::min(kBlockRows, straight - done);
        painter.drawImage(origin + QPointF(0, kRepeatedRow + done), *rows, QRectF(0, kRepeatedRow, w, n));
    }
    const int bottomRows = rows->height() - kRepeatedRow - kBlockRows;
    painter.drawImage(origin + QPointF(0, kRepeatedRow + straight), *rows,
                      QRectF(0, kRepeatedRow + kBlockRows, w, bottomRows));
    return true;
}

void EventBoxImages::clear()
{
    keptBoxes().clear();
}
