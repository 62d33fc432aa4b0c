/*
 * Lays out and paints an image followed by a one-line title, both centred vertically. draw()
 * measures the image and the font, gets the two rectangles from the helpers and restores the
 * painter afterwards.
 */
#include "uikit/fields/ButtonHomeCell.h"

#include "uikit/views/ShownText.h"

#include <QFontMetricsF>
#include <QPainter>

QRectF ButtonHomeCell::imageRect(const QSizeF &controlSize, const QSizeF &imageSize)
{
    return {0, (controlSize.height() - imageSize.height()) * 0.5, imageSize.width(), imageSize.height()};
}

QRectF ButtonHomeCell::titleRect(const QSizeF &controlSize, const QSizeF &imageSize, qreal titleHeight)
{
    // The line box of the interface face is centred as it is; the original
    // face needed a lift of 2.4 points to look centred beside the image.
    const qreal imageRoom = imageSize.width() + 10;
    // A 200 by 26 control with a 16-wide image and a 16-high line puts the title at x 26, y 5,
    // with 174 left for its width.
    return {imageRoom, (controlSize.height() - titleHeight) * 0.5, controlSize.width() - imageRoom,
            titleHeight};
}

void ButtonHomeCell::draw(QPainter &painter, const QSizeF &controlSize, const QPixmap &image,
                          const QString &title, const QFont &font, const QColor &color)
{
    const QSizeF imageSize = image.isNull() ? QSizeF() : image.deviceIndependentSize();
    painter.save();
    // The target is in logical units but the source in the pixmap's own pixels: 32 by 32 pixels at
    // ratio 2 fill 16 by 16.
    if (!image.isNull())
        painter.drawPixmap(imageRect(controlSize, imageSize), image, QRectF(QPointF(), image.size()));
    const QFontMetricsF fm(font);
    const QRectF r = titleRect(controlSize, imageSize, fm.height());
    painter.setFont(font);
    painter.setPen(color);
    // Top alignment still looks centred because the rectangle is exactly one line high, measured
    // with the same font.
    painter.drawText(r, Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine,
                     ShownText::elided(title, fm, Qt::ElideRight, r.width()));
    painter.restore();
}
