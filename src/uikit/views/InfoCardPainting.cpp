#include "uikit/views/InfoCardPainting.h"

#include "uikit/style/MYBezierPath.h"
#include "uikit/style/QMColor.h"
#include "uikit/style/QMShadow.h"

#include <QImage>
#include <QPainter>
#include <QPixmap>
#include <QWidget>

namespace
{
// Whether what the card clears stays clear. A widget paints into its
// window's surface, whose image may carry an alpha channel even when the
// window is shown opaque: a cleared pixel there is black on the screen,
// and the parent already painted under the card. So a widget clears only
// in a translucent window of its own (a popover, a card drawn alone); a
// painter on a plain image or pixmap clears where that keeps alpha.
bool surfaceKeepsAlpha(QPainter &p)
{
    QPaintDevice *device = p.device();
    if (!device)
        return false;
    if (device->devType() == QInternal::Widget)
        return static_cast<QWidget *>(device)->window()->testAttribute(Qt::WA_TranslucentBackground);
    switch (device->devType()) {
    case QInternal::Image:
        return static_cast<QImage *>(device)->hasAlphaChannel();
    case QInternal::Pixmap:
        return static_cast<QPixmap *>(device)->hasAlphaChannel();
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

QRectF InfoCardPainting::paintedBounds(const QRectF &bounds, const QRectF &exposed)
{
    // Well beyond what a corner, the border and the shadows reach.
    constexpr qreal kReach = 40;
    QRectF painted = bounds;
    if (exposed.isEmpty())
        return painted;
    if (exposed.top() - kReach > painted.top())
        painted.setTop(exposed.top() - kReach);
    if (exposed.bottom() + kReach < painted.bottom())
        painted.setBottom(exposed.bottom() + kReach);
    return painted.isValid() ? painted : bounds;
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
