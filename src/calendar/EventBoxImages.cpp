#include "calendar/EventBoxImages.h"

#include <QCache>
#include <QHash>
#include <QPaintEngine>
#include <QPainter>
#include <QTransform>
#include <cmath>
#include <cstring>

namespace
{

struct BoxKey {
    QRgb color;
    qreal width;
    qreal height;
    qreal offsetX;
    qreal offsetY;
    qreal radius;
    bool operator==(const BoxKey &o) const
    {
        return color == o.color && width == o.width && height == o.height && offsetX == o.offsetX &&
               offsetY == o.offsetY && radius == o.radius;
    }
};

size_t qHash(const BoxKey &key, size_t seed = 0)
{
    return qHashMulti(seed, key.color, key.width, key.height, key.offsetX, key.offsetY, key.radius);
}

// Costs in KiB: a few busy weeks' or months' boxes; the least recently used
// go first.
QCache<BoxKey, QImage> &keptBoxes()
{
    static QCache<BoxKey, QImage> boxes(16 * 1024);
    return boxes;
}

// The low box tall boxes are made from, and the row of its straight part
// that repeats: with a radius up to 3 and an offset below 1, its top curve
// ends above row 4 and its bottom curve begins below row 9.
constexpr qreal kLowHeight = 12;
constexpr int kRepeatedRow = 6;
constexpr qreal kMaxComposedRadius = 3;

QSize coveringSize(const QSizeF &size, const QPointF &offset)
{
    return {int(std::ceil(offset.x() + size.width())), int(std::ceil(offset.y() + size.height()))};
}

void copyRows(QImage &to, int toRow, const QImage &from, int fromRow, int rows)
{
    const qsizetype bytes = qsizetype(to.width()) * 4;
    for (int i = 0; i < rows; ++i)
        std::memcpy(to.scanLine(toRow + i), from.constScanLine(fromRow + i), size_t(bytes));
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
    const qreal bottom = offset.y() + size.height();
    if (radius > kMaxComposedRadius || radius < 0 || bottom < kLowHeight + kRepeatedRow)
        return rasterizedBox(size, offset, color, radius);
    // The top rows from a low box at the same offset, the bottom rows from a
    // low box whose bottom edge falls at the same fraction of a pixel, and
    // the straight row between them repeated.
    const QImage top = rasterizedBox({size.width(), kLowHeight}, offset, color, radius);
    const QPointF lowBottomOffset(offset.x(), bottom - std::floor(bottom));
    const QImage low = rasterizedBox({size.width(), kLowHeight}, lowBottomOffset, color, radius);
    QImage image(coveringSize(size, offset), QImage::Format_ARGB32_Premultiplied);
    if (image.isNull() || top.isNull() || low.isNull() || top.width() != image.width())
        return rasterizedBox(size, offset, color, radius);
    const int shift = int(std::floor(bottom)) - int(kLowHeight);
    copyRows(image, 0, top, 0, kRepeatedRow);
    for (int row = kRepeatedRow; row < kRepeatedRow + shift; ++row)
        copyRows(image, row, top, kRepeatedRow, 1);
    copyRows(image, kRepeatedRow + shift, low, kRepeatedRow, low.height() - kRepeatedRow);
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
    const QPointF offset(at.x() - std::floor(at.x()), at.y() - std::floor(at.y()));
    const BoxKey key{color.rgba(), rect.width(), rect.height(), offset.x(), offset.y(), radius};
    QCache<BoxKey, QImage> &boxes = keptBoxes();
    const QImage *image = boxes.object(key);
    if (!image) {
        auto *made = new QImage(boxImage(rect.size(), offset, color, radius));
        if (made->isNull()) {
            delete made;
            return false;
        }
        const qsizetype cost = std::max<qsizetype>(1, made->sizeInBytes() / 1024);
        image = made;
        if (!boxes.insert(key, made, cost))
            return false; // larger than the whole store (deleted by insert)
    }
    // Whole device pixels: the engine blends the image as it is.
    painter.drawImage(rect.topLeft() - offset, *image);
    return true;
}

void EventBoxImages::clear()
{
    keptBoxes().clear();
}
