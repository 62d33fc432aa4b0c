/*
 * Paints the square sample pictures with QPainter, each from its arguments alone and with no state
 * kept between calls. Coordinates are fractions of the side length, so one drawing fits whatever
 * size is asked for. Both functions start from a transparent image and lay shapes back to front,
 * later ones covering earlier ones, so the order of the drawing steps is part of the picture.
 */
#include "SamplePhotos.h"

#include <QFont>
#include <QPainter>
#include <QPainterPath>
#include <QtMath>

namespace SamplePhotos
{

QImage portrait(const Look &look, int size)
{
    // A new QImage holds uninitialised pixels, so the fill has to come before any painting.
    QImage image(size, size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    const qreal s = size;

    // Background: a light tint of the shirt colour, darker towards the bottom.
    QLinearGradient bg(0, 0, 0, s);
    // lighter() scales the HSV value: 200 becomes 350, is capped at 255, and the 95 left over
    // comes off the saturation, which turns a bright shirt pale.
    bg.setColorAt(0, look.shirt.lighter(175));
    bg.setColorAt(1, look.shirt.lighter(135));
    p.fillRect(QRectF(0, 0, s, s), bg);

    // Long hair falls behind the shoulders.
    if (look.longHair) {
        QPainterPath back;
        back.addRoundedRect(QRectF(s * 0.28, s * 0.22, s * 0.44, s * 0.58), s * 0.2, s * 0.2);
        p.fillPath(back, look.hair);
    }

    // Shoulders.
    QPainterPath body;
    body.moveTo(s * 0.12, s);
    // Both curves reach the middle with level control points, so the shoulder line has no kink
    // there.
    body.cubicTo(s * 0.14, s * 0.74, s * 0.30, s * 0.68, s * 0.5, s * 0.68);
    body.cubicTo(s * 0.70, s * 0.68, s * 0.86, s * 0.74, s * 0.88, s);
    body.closeSubpath();
    p.fillPath(body, look.shirt);

    // Neck and head.
    p.setPen(Qt::NoPen);
    p.setBrush(look.skin.darker(108));
    // The neck runs from 0.52 to 0.70, starting behind the chin at 0.62 and ending over the
    // shoulders at 0.68, so no gap shows.
    p.drawRoundedRect(QRectF(s * 0.44, s * 0.52, s * 0.12, s * 0.18), s * 0.04, s * 0.04);
    p.setBrush(look.skin);
    p.drawEllipse(QRectF(s * 0.33, s * 0.24, s * 0.34, s * 0.38));

    // Hair on top.
    QPainterPath top;
    top.moveTo(s * 0.32, s * 0.42);
    top.cubicTo(s * 0.28, s * 0.16, s * 0.72, s * 0.12, s * 0.68, s * 0.42);
    top.cubicTo(s * 0.62, s * 0.30, s * 0.42, s * 0.28, s * 0.32, s * 0.42);
    p.fillPath(top, look.hair);

    // A friendly face: eyes and a smile.
    p.setBrush(QColor(60, 45, 40));
    p.drawEllipse(QPointF(s * 0.44, s * 0.43), s * 0.018, s * 0.022);
    p.drawEllipse(QPointF(s * 0.56, s * 0.43), s * 0.018, s * 0.022);
    QPen smile(QColor(150, 80, 70), s * 0.014, Qt::SolidLine, Qt::RoundCap);
    p.setPen(smile);
    p.setBrush(Qt::NoBrush);
    // Angles are in sixteenths of a degree, counter-clockwise from three o'clock: 200 to 340
    // passes 270, the bottom, so the mouth curves up.
    p.drawArc(QRectF(s * 0.45, s * 0.46, s * 0.10, s * 0.07), 200 * 16, 140 * 16);
    return image;
}

// The shape picks the mark, and an unknown one gives the sun. Marks stay above 0.6 of the height,
// where the initial's box begins.
QImage logo(const QString &shape, const QColor &color, const QString &initial, int size)
{
    QImage image(size, size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    const qreal s = size;
    QLinearGradient bg(0, 0, s, s);
    bg.setColorAt(0, color.lighter(120));
    bg.setColorAt(1, color.darker(115));
    QPainterPath tile;
    tile.addRoundedRect(QRectF(0, 0, s, s), s * 0.18, s * 0.18);
    p.fillPath(tile, bg);

    const QColor mark(255, 255, 255, 220);
    p.setPen(Qt::NoPen);
    p.setBrush(mark);
    if (shape == QLatin1String("wave")) {
        QPen pen(mark, s * 0.06, Qt::SolidLine, Qt::RoundCap);
        p.setPen(pen);
        // With a brush set, the open curves would be filled as well as stroked.
        p.setBrush(Qt::NoBrush);
        for (int i = 0; i < 3; ++i) {
            QPainterPath wave;
            const qreal y = s * (0.26 + 0.1 * i);
            wave.moveTo(s * 0.2, y);
            wave.cubicTo(s * 0.35, y - s * 0.08, s * 0.5, y + s * 0.08, s * 0.8, y);
            p.drawPath(wave);
        }
    } else if (shape == QLatin1String("box")) {
        QPolygonF top{{s * 0.5, s * 0.14}, {s * 0.78, s * 0.27}, {s * 0.5, s * 0.4}, {s * 0.22, s * 0.27}};
        p.drawPolygon(top);
        p.setBrush(QColor(255, 255, 255, 160));
        p.drawPolygon(
            QPolygonF{{s * 0.22, s * 0.3}, {s * 0.48, s * 0.43}, {s * 0.48, s * 0.6}, {s * 0.22, s * 0.47}});
        p.drawPolygon(
            QPolygonF{{s * 0.78, s * 0.3}, {s * 0.52, s * 0.43}, {s * 0.52, s * 0.6}, {s * 0.78, s * 0.47}});
    } else if (shape == QLatin1String("leaf")) {
        QPainterPath leaf;
        leaf.moveTo(s * 0.25, s * 0.55);
        leaf.cubicTo(s * 0.25, s * 0.2, s * 0.6, s * 0.12, s * 0.78, s * 0.14);
        leaf.cubicTo(s * 0.8, s * 0.35, s * 0.65, s * 0.6, s * 0.25, s * 0.55);
        p.drawPath(leaf);
    } else { // sun
        // The disc is drawn before the pen is set, so it gets no outline.
        p.drawEllipse(QPointF(s * 0.5, s * 0.36), s * 0.11, s * 0.11);
        QPen pen(mark, s * 0.035, Qt::SolidLine, Qt::RoundCap);
        p.setPen(pen);
        for (int i = 0; i < 8; ++i) {
            const qreal a = i * M_PI / 4;
            p.drawLine(QPointF(s * 0.5 + std::cos(a) * s * 0.16, s * 0.36 + std::sin(a) * s * 0.16),
                       QPointF(s * 0.5 + std::cos(a) * s * 0.22, s * 0.36 + std::sin(a) * s * 0.22));
        }
    }

    QFont font(QStringLiteral("Inter Display"));
    // A pixel size ties the letter to the image and not to the screen resolution: a side of 256
    // gives 61.
    font.setPixelSize(int(s * 0.24));
    font.setBold(true);
    p.setFont(font);
    p.setPen(Qt::white);
    p.drawText(QRectF(0, s * 0.6, s, s * 0.32), Qt::AlignCenter, initial);
    return image;
}

} // namespace SamplePhotos
