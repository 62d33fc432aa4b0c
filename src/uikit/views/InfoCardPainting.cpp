#include "uikit/views/InfoCardPainting.h"

#include "uikit/style/MYBezierPath.h"
#include "uikit/style/QMColor.h"
#include "uikit/style/QMShadow.h"

#include <QImage>
#include <QPaintEngine>
#include <QPainter>
#include <QPixmap>

namespace
{
// Whether the surface the painter draws on keeps transparency. A window's
// backing store without an alpha channel turns a transparent fill into
// black, and the widget's translucent background has already drawn its
// parent under it there.
bool surfaceKeepsAlpha(QPainter &p)
{
    const QPaintEngine *engine = p.paintEngine();
    QPaintDevice *surface = engine ? engine->paintDevice() : p.device();
    if (!surface)
        return false;
    switch (surface->devType()) {
    case QInternal::Image:
        return static_cast<QImage *>(surface)->hasAlphaChannel();
    case QInternal::Pixmap:
        return static_cast<QPixmap *>(surface)->hasAlphaChannel();
    default:
        return false;
    }
}
} // namespace

QRectF InfoCardPainting::cardRect(const QRectF &bounds, bool outerShadow)
{
    // The shadow falls 1 pt right and down with a 1-pt blur.
    return outerShadow ? bounds.adjusted(0, 0, -2, -2) : bounds;
}

void InfoCardPainting::paint(QPainter &p, const QRectF &bounds, int corners, bool outerShadow, bool clear)
{
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    if (clear && surfaceKeepsAlpha(p)) {
        p.setCompositionMode(QPainter::CompositionMode_Source);
        p.fillRect(bounds, Qt::transparent);
        p.setCompositionMode(QPainter::CompositionMode_SourceOver);
    }
    const QRectF card = cardRect(bounds, outerShadow);
    const QPainterPath shape = MYBezierPath::bezierPathWithRoundedRect(card, corners, QSizeF(8, 8));
    if (outerShadow)
        QMShadow::scrollView().paintUnder(p, shape);
    p.fillPath(shape, Qt::white);
    // The border: clipped to the shape, so only its inner half shows, with
    // the white inner shadow along it.
    p.setClipPath(shape);
    QMShadow::scrollViewInner().paintUnder(p, shape, true);
    p.setPen(QPen(QMColor::scrollBorderColor(), 1));
    p.setBrush(Qt::NoBrush);
    p.drawPath(shape);
    p.restore();
}
