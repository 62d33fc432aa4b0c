#include "uikit/style/QMGradient.h"

#include "uikit/style/QMColor.h"

#include <QtMath>
#include <cmath>

QLinearGradient QMGradient::at(const QRectF &rect, qreal angle) const
{
    // The gradient line passes through the centre and just covers the
    // rectangle's corners along the angle.
    const qreal a = qDegreesToRadians(angle);
    const QPointF dir(std::cos(a), std::sin(a));
    const qreal half = (std::abs(dir.x()) * rect.width() + std::abs(dir.y()) * rect.height()) / 2;
    const QPointF c = rect.center();
    QLinearGradient g(c - dir * half, c + dir * half);
    g.setColorAt(0, start);
    g.setColorAt(1, end);
    return g;
}

QMGradient QMGradient::toolBar() { return {QMColor::rgb255(238, 236, 238), QMColor::rgb255(214, 212, 214)}; }
QMGradient QMGradient::controlView() { return {QMColor::rgb255(254, 254, 254), QMColor::rgb255(241, 241, 241)}; }
