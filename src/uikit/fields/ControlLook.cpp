#include "uikit/fields/ControlLook.h"

#include "uikit/style/MYBezierPath.h"
#include "uikit/style/QMColor.h"
#include "uikit/style/QMGradient.h"
#include "uikit/style/QMShadow.h"

#include <QPainter>

QPainterPath ControlLook::roundedRect(const QRectF &rect, qreal radius)
{
    return MYBezierPath::bezierPathWithRoundedRect(rect, MYBezierPath::AllCorners, QSizeF(radius, radius));
}

QLinearGradient ControlLook::controlViewGradient(const QRectF &rect)
{
    return QMGradient::controlView().at(rect, 90);
}

QLinearGradient ControlLook::toolBarGradient(const QRectF &rect)
{
    return QMGradient::toolBar().at(rect, 90);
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
    // The body leaves room for the shadow on the side the shadow falls.
    const QMShadow shadow = QMShadow::controlView();
    const QPointF offset = shadow.widgetOffset();
    const QRectF body = bounds.adjusted(std::max(0.0, -offset.x()), std::max(0.0, -offset.y()),
                                        -std::max(0.0, offset.x()), -std::max(0.0, offset.y()));
    shadow.paintUnder(painter, roundedRect(body, radius));
    return body;
}
