#include "uikit/controls/ControlPainting.h"

#include "uikit/style/MYBezierPath.h"
#include "uikit/style/QMColor.h"
#include "uikit/style/QMGradient.h"

#include <QPainter>

namespace ControlPainting
{

QPainterPath bodyPath(const QRectF &bounds)
{
    // Half a point in, so that the one-point border falls on whole pixels.
    QPainterPath path;
    path.addRoundedRect(bounds.adjusted(0.5, 0.5, -0.5, -0.5), kRadius, kRadius);
    return path;
}

void paintBody(QPainter &p, const QPainterPath &body, const std::optional<QColor> &background)
{
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    if (background) {
        p.fillPath(body, *background);
    } else {
        p.fillPath(body, QMGradient::controlView().at(body.boundingRect(), 90));
        p.fillPath(body, QMColor::controlUpper());
    }
    p.restore();
}

void paintPressed(QPainter &p, const QPainterPath &part)
{
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    // The pressed part reads darker: the gradient under the lighter veil,
    // over a faint shade so it shows on the white body.
    p.fillPath(part, QMColor::rgb255(0, 0, 0, 0.06));
    p.fillPath(part, QMGradient::controlView().at(part.boundingRect(), 90));
    p.fillPath(part, QMColor::controlUpperSelect());
    p.fillPath(part, QMColor::rgb255(0, 0, 0, 0.05));
    p.restore();
}

void paintBorder(QPainter &p, const QPainterPath &body)
{
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    // The white highlight one point inside the top edge.
    p.setPen(QPen(QColor(255, 255, 255, 230), 1));
    p.setClipPath(body);
    p.drawPath(body.translated(0, 1));
    p.setClipping(false);
    p.setPen(QPen(QMColor::controlBorderColor(), 1));
    p.setBrush(Qt::NoBrush);
    p.drawPath(body);
    p.restore();
}

void paintDivider(QPainter &p, const QRectF &rect)
{
    if (rect.width() <= 0)
        return;
    p.fillRect(rect, QMColor::divider());
}

void paintVeil(QPainter &p, const QRectF &bounds)
{
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    QPainterPath veil;
    veil.addRoundedRect(bounds, kRadius, kRadius);
    p.fillPath(veil, QColor(255, 255, 255, 102));
    p.restore();
}

} // namespace ControlPainting
