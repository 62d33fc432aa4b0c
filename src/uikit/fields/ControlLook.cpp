#include "uikit/fields/ControlLook.h"

#include "uikit/style/QMColor.h"

#include <QPainter>

QPainterPath ControlLook::roundedRect(const QRectF &rect, qreal radius)
{
    QPainterPath path;
    path.addRoundedRect(rect, radius, radius);
    return path;
}

QLinearGradient ControlLook::verticalGradient(const QRectF &rect, const QColor &top, const QColor &bottom)
{
    QLinearGradient gradient(rect.topLeft(), rect.bottomLeft());
    gradient.setColorAt(0, top);
    gradient.setColorAt(1, bottom);
    return gradient;
}

QLinearGradient ControlLook::controlViewGradient(const QRectF &rect)
{
    return verticalGradient(rect, QMColor::rgb255(254, 254, 254), QMColor::rgb255(241, 241, 241));
}

QLinearGradient ControlLook::toolBarGradient(const QRectF &rect)
{
    return verticalGradient(rect, QMColor::rgb255(238, 236, 238), QMColor::rgb255(214, 212, 214));
}

void ControlLook::paintBody(QPainter &painter, const QRectF &bounds, bool pressed, qreal radius)
{
    const QPainterPath path = roundedRect(bounds, radius);
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.fillPath(path, controlViewGradient(bounds));
    painter.fillPath(path, pressed ? QMColor::controlUpperSelect() : QMColor::controlUpper());
    painter.restore();
    paintOutline(painter, bounds, radius);
}

void ControlLook::paintOutline(QPainter &painter, const QRectF &bounds, qreal radius)
{
    // The border is a one-point line that lies wholly inside the bounds, so
    // it stays crisp; the highlight is the same line one point lower, in
    // white, and only its part inside the body shows.
    const QRectF line = bounds.adjusted(0.5, 0.5, -0.5, -0.5);
    const QPainterPath clip = roundedRect(bounds, radius);
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setClipPath(clip);
    painter.setBrush(Qt::NoBrush);
    painter.setPen(QPen(Qt::white, 1));
    painter.drawPath(roundedRect(line.translated(0, 1), radius - 0.5));
    painter.setPen(QPen(QMColor::controlBorderColor(), 1));
    painter.drawPath(roundedRect(line, radius - 0.5));
    painter.restore();
}

QRectF ControlLook::paintControlShadow(QPainter &painter, const QRectF &bounds, qreal radius)
{
    const QRectF body = bounds.adjusted(0, 0, 0, -1);
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.fillPath(roundedRect(body.translated(0, 1), radius), QColor(0, 0, 0, qRound(0.15 * 255)));
    painter.restore();
    return body;
}
