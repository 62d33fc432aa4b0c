#pragma once

#include <QFont>
#include <QPixmap>
#include <QRectF>
#include <QString>

class QPainter;

// The drawing of the sidebar's home button: no bezel, the image at the left
// edge centred vertically, the title ten points after the image.
class ButtonHomeCell
{
public:
    // Where the image goes in a control of the given size.
    static QRectF imageRect(const QSizeF &controlSize, const QSizeF &imageSize);
    // Where the title goes: ten points after the image, centred vertically.
    static QRectF titleRect(const QSizeF &controlSize, const QSizeF &imageSize, qreal titleHeight);
    static void draw(QPainter &painter, const QSizeF &controlSize, const QPixmap &image, const QString &title,
                     const QFont &font, const QColor &color);
};
