#include "calendar/BandedFill.h"

#include <QPainter>
#include <cmath>

void BandedFill::fillRect(QPainter &painter, const QRect &rect, const QColor &color)
{
    for (int top = rect.top(); top <= rect.bottom(); top += kBandRows)
        painter.fillRect(QRect(rect.left(), top, rect.width(), std::min(kBandRows, rect.bottom() - top + 1)),
                         color);
}

void BandedFill::fillRect(QPainter &painter, const QRectF &rect, const QColor &color)
{
    // Band edges on whole rows, so each row is filled exactly once and as
    // the whole rectangle would fill it.
    if (rect.isEmpty())
        return;
    const double bottom = rect.bottom();
    double top = rect.top();
    while (top < bottom) {
        const double next = std::min(bottom, std::floor(top) + kBandRows);
        painter.fillRect(QRectF(rect.left(), top, rect.width(), next - top), color);
        top = next;
    }
}
