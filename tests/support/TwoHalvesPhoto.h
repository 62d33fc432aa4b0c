#pragma once

#include <QBuffer>
#include <QByteArray>
#include <QColor>
#include <QImage>
#include <cstdlib>

// A photo file of a left and a right colour, as an uncompressed BMP: too
// large to read at once, and swapping the halves gives other bytes of
// exactly the same size.
inline QByteArray twoHalves(const QColor &left, const QColor &right)
{
    QImage picture(400, 300, QImage::Format_RGB32);
    picture.fill(left);
    for (int y = 0; y < picture.height(); ++y)
        for (int x = picture.width() / 2; x < picture.width(); ++x)
            picture.setPixelColor(x, y, right);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    picture.save(&buffer, "BMP");
    return bytes;
}

// Colours equal but for what a scaled or compressed copy changes.
inline bool closeTo(const QColor &a, const QColor &b)
{
    return std::abs(a.red() - b.red()) < 40 && std::abs(a.green() - b.green()) < 40 &&
           std::abs(a.blue() - b.blue()) < 40;
}
