/*
 * Stretches a pixmap over the whole widget through a rounded clip; both setters store their value
 * and schedule the repaint that uses it.
 */
#include "uikit/rows/RoundImageView.h"

#include <QPainter>
#include <QPainterPath>

RoundImageView::RoundImageView(QWidget *parent) : QWidget(parent) {}

void RoundImageView::setImage(const QPixmap &image)
{
    m_image = image;
    update();
}

void RoundImageView::setCornerRadius(qreal radius)
{
    m_cornerRadius = radius;
    update();
}

void RoundImageView::paintEvent(QPaintEvent *)
{
    if (m_image.isNull())
        return;
    QPainter p(this);
    p.setRenderHints(QPainter::Antialiasing | QPainter::SmoothPixmapTransform);
    QPainterPath clip;
    clip.addRoundedRect(QRectF(rect()), m_cornerRadius, m_cornerRadius);
    p.setClipPath(clip);
    // The source rectangle counts the pixmap's own pixels, so the whole image is drawn whatever
    // its pixel ratio.
    p.drawPixmap(QRectF(rect()), m_image, QRectF(QPointF(), m_image.size()));
}
