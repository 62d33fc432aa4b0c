/*
 * Cuts an image into start, centre and end pieces and draws them so that the centre takes up the
 * stretch. The constructor cuts in source pixels; drawInRect works out the cap lengths in points
 * from the pieces and their pixel ratio, so it does not need the cap values. An image whose caps
 * leave no centre is held as a single piece. archive and fromArchive share one field order and
 * must change together.
 */
#include "uikit/style/PFImage.h"

#include <QDataStream>
#include <QIODevice>
#include <QPainter>
#include <cmath>

PFImage::PFImage(const QImage &source, qreal startCap, qreal endCap, bool vertical)
    : m_threeParts(true), m_vertical(vertical), m_startCap(startCap), m_endCap(endCap), m_flipped(true)
{
    if (source.isNull())
        return;
    const qreal dpr = source.devicePixelRatio();
    m_size = QSizeF(source.width() / dpr, source.height() / dpr);
    const int w = source.width(), h = source.height();
    const int length = vertical ? h : w;
    // Caps are rounded to whole pixels for cutting. At a pixel ratio of 2, a 60 x 40 source with
    // caps of 22 has a size of 30 x 20 points and pieces 22, 16 and 22 pixels wide.
    const int s = int(std::lround(startCap)), e = int(std::lround(endCap));
    if (s <= 0 || e <= 0 || s + e >= length) {
        m_threeParts = false;
        m_images << source;
        return;
    }
    if (vertical) {
        m_images << source.copy(0, 0, w, s) << source.copy(0, s, w, h - s - e) << source.copy(0, h - e, w, e);
    } else {
        m_images << source.copy(0, 0, s, h) << source.copy(s, 0, w - s - e, h) << source.copy(w - e, 0, e, h);
    }
}

PFImage PFImage::resizableImageWithLeftCap(const QImage &source, qreal leftCap, qreal rightCap)
{
    return PFImage(source, leftCap, rightCap, false);
}

void PFImage::drawInRect(QPainter &painter, const QRectF &rect, qreal fraction) const
{
    if (m_images.isEmpty() || rect.isEmpty())
        return;
    painter.save();
    // Multiplied, so an opacity the caller has set still counts: 0.5 with a fraction of 0.5 gives
    // 0.25.
    painter.setOpacity(painter.opacity() * fraction);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    // The count is checked too, because an archive brings the flag and the pieces separately and
    // the code below indexes three.
    if (!m_threeParts || m_images.size() != 3) {
        painter.drawImage(rect, m_images.front());
        painter.restore();
        return;
    }
    const QImage &start = m_images[0], &centre = m_images[1], &end = m_images[2];
    const qreal dpr = start.devicePixelRatio();
    if (!m_vertical) {
        qreal a = start.width() / dpr, b = end.width() / dpr;
        // Narrower than both caps: the caps share the width.
        if (a + b > rect.width()) {
            // Caps of 11 and 11 in a width of 11 give k = 0.5, so both shrink to 5.5 and no room
            // is left for the centre.
            const qreal k = rect.width() / (a + b);
            a *= k;
            b *= k;
        }
        painter.drawImage(QRectF(rect.left(), rect.top(), a, rect.height()), start);
        if (rect.width() - a - b > 0)
            painter.drawImage(QRectF(rect.left() + a, rect.top(), rect.width() - a - b, rect.height()), centre);
        painter.drawImage(QRectF(rect.right() - b, rect.top(), b, rect.height()), end);
    } else {
        qreal a = start.height() / dpr, b = end.height() / dpr;
        if (a + b > rect.height()) {
            const qreal k = rect.height() / (a + b);
            a *= k;
            b *= k;
        }
        painter.drawImage(QRectF(rect.left(), rect.top(), rect.width(), a), start);
        if (rect.height() - a - b > 0)
            painter.drawImage(QRectF(rect.left(), rect.top() + a, rect.width(), rect.height() - a - b), centre);
        painter.drawImage(QRectF(rect.left(), rect.bottom() - b, rect.width(), b), end);
    }
    painter.restore();
}

QByteArray PFImage::archive() const
{
    QByteArray data;
    QDataStream out(&data, QIODevice::WriteOnly);
    out << quint32(0x50464931) << m_size << m_images << m_threeParts << m_vertical << m_flipped;
    return data;
}

PFImage PFImage::fromArchive(const QByteArray &data)
{
    QDataStream in(data);
    quint32 magic = 0;
    PFImage image;
    in >> magic;
    // Empty data leaves magic at 0 and is turned away here as well.
    if (magic != 0x50464931)
        return PFImage();
    in >> image.m_size >> image.m_images >> image.m_threeParts >> image.m_vertical >> image.m_flipped;
    // A truncated archive may have filled some fields by now, so a fresh null image is returned
    // instead.
    if (in.status() != QDataStream::Ok)
        return PFImage();
    return image;
}
