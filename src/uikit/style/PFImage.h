#pragma once

#include <QByteArray>
#include <QImage>
#include <QList>
#include <QRectF>

class QPainter;

// An image drawn in three parts: the left and right caps keep their size
// and the centre stretches to the width it is drawn at (badges, pills). The
// parts are cut once, when it is made.
class PFImage {
public:
    PFImage() = default;
    // Caps are lengths in pixels of the source. Caps that leave no centre
    // (a cap of 0 or less, or caps as wide as the image together) keep the
    // whole image as one part, stretched as a plain image.
    PFImage(const QImage &source, qreal startCap, qreal endCap, bool vertical = false);

    // The same as the constructor with vertical false.
    static PFImage resizableImageWithLeftCap(const QImage &source, qreal leftCap, qreal rightCap);

    // Draws into rect at the given opacity.
    void drawInRect(QPainter &painter, const QRectF &rect, qreal fraction = 1.0) const;

    // The source's size in points.
    QSizeF size() const { return m_size; }
    const QList<QImage> &images() const { return m_images; }
    bool threeParts() const { return m_threeParts; }
    bool isVertical() const { return m_vertical; }
    bool isFlipped() const { return m_flipped; }
    bool isNull() const { return m_images.isEmpty(); }

    // The archived form: the parts and the three flags (the caps are not
    // needed to draw).
    QByteArray archive() const;
    static PFImage fromArchive(const QByteArray &data);

private:
    QList<QImage> m_images;
    QSizeF m_size;
    bool m_threeParts = false;
    bool m_vertical = false;
    qreal m_startCap = 0;
    qreal m_endCap = 0;
    bool m_flipped = true;
};
