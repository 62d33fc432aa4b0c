/*
 * Clears the frame, fills and palette once at construction, then rebuilds the widget's mask on
 * each resize from its new size, so the parent shows through both the background and the cut
 * corner.
 */
#include "uikit/views/TabScrollView.h"

#include <QPainterPath>
#include <QRegion>

TabScrollView::TabScrollView(QWidget *parent) : QScrollArea(parent)
{
    startValue();
}

void TabScrollView::startValue()
{
    setFrameShape(QFrame::NoFrame);
    setAutoFillBackground(false);
    viewport()->setAutoFillBackground(false);
    setStyleSheet(QString());
    QPalette pal = palette();
    pal.setColor(QPalette::Window, Qt::transparent);
    pal.setColor(QPalette::Base, Qt::transparent);
    setPalette(pal);
}

void TabScrollView::resizeEvent(QResizeEvent *event)
{
    QScrollArea::resizeEvent(event);
    // Only the corner at the largest x and y is rounded.
    const QRectF r = rect();
    constexpr qreal radius = 8;
    QPainterPath path;
    path.moveTo(r.topLeft());
    path.lineTo(r.topRight());
    // In a 200 by 100 rect the right edge stops at (200, 92) and the curve ends at (192, 100).
    path.lineTo(r.right(), r.bottom() - radius);
    path.quadTo(r.bottomRight(), QPointF(r.right() - radius, r.bottom()));
    path.lineTo(r.bottomLeft());
    path.closeSubpath();
    setMask(QRegion(path.toFillPolygon().toPolygon()));
}
