/*
 * Measures and draws counts from the same decimal text, so a box sized by textSize fits what
 * drawNumber puts in it with the same font.
 */
#include "uikit/controls/BadgePainting.h"

#include "uikit/style/ImageRegistry.h"
#include "uikit/style/PFImage.h"

#include <QPainter>
#include <cmath>

namespace BadgePainting
{

QSizeF textSize(const QFont &font, qint64 value)
{
    const QFontMetricsF fm(font);
    return {std::ceil(fm.horizontalAdvance(QString::number(value))), std::ceil(fm.height())};
}

PFImage pill(QPainter &p, const char *name, qreal left, qreal right)
{
    // The caps come in points but the image is cut in pixels: at ratio 2 a cap of 11 becomes 22.
    const qreal dpr = p.device()->devicePixelRatioF();
    return PFImage::resizableImageWithLeftCap(ImageRegistry::pixmap(QLatin1String(name), dpr).toImage(),
                                              left * dpr, right * dpr);
}

void drawNumber(QPainter &p, const QRectF &rect, qint64 value, const QFont &font, const QColor &color)
{
    p.setFont(font);
    p.setPen(color);
    p.drawText(rect, Qt::AlignCenter, QString::number(value));
}

} // namespace BadgePainting
