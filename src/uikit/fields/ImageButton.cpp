/*
 * Paints a button as nothing but its pixmap, centred at the image's device-independent size.
 * Without an image it draws nothing but still asks for 14 by 14.
 */
#include "uikit/fields/ImageButton.h"

#include <QPainter>

ImageButton::ImageButton(QWidget *parent) : ImageButton(QPixmap(), parent) {}

ImageButton::ImageButton(const QPixmap &image, QWidget *parent) : QAbstractButton(parent), m_image(image)
{
    setFocusPolicy(Qt::NoFocus);
    setCursor(Qt::PointingHandCursor);
}

void ImageButton::setImage(const QPixmap &image)
{
    m_image = image;
    updateGeometry();
    update();
}

QSize ImageButton::sizeHint() const
{
    return m_image.isNull() ? QSize(14, 14) : m_image.deviceIndependentSize().toSize();
}

void ImageButton::paintEvent(QPaintEvent *)
{
    if (m_image.isNull())
        return;
    QPainter p(this);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    if (isDown() || !isEnabled())
        p.setOpacity(0.5);
    const QSizeF size = m_image.deviceIndependentSize();
    const QRectF target((width() - size.width()) / 2, (height() - size.height()) / 2, size.width(),
                        size.height());
    // The source rectangle is in image pixels and the target in logical units: a 28-pixel image
    // with ratio 2 fills 14 units, starting at x 13 in a button 40 wide.
    p.drawPixmap(target, m_image, QRectF(QPointF(), m_image.size()));
}
