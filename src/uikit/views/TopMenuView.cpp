#include "uikit/views/TopMenuView.h"

#include "uikit/style/MYBezierPath.h"
#include "uikit/style/QMColor.h"
#include "uikit/style/QMShadow.h"
#include "uikit/views/InfoCardPainting.h"

#include <QPainter>
#include <QPainterPath>

namespace
{
// A rectangle with its two top corners rounded.
QPainterPath topRounded(const QRectF &r, qreal radius)
{
    return MYBezierPath::bezierPathWithRoundedRect(r, MYBezierPath::MinXMinY | MYBezierPath::MaxXMinY,
                                                   QSizeF(radius, radius));
}
} // namespace

TopMenuView::TopMenuView(QWidget *parent) : FlippedView(parent)
{
    startValue();
}

void TopMenuView::startValue()
{
    m_backroundColor = QMColor::selectedRow();
    m_drawBottomSeperator = false;
    m_drawBackground = false;
}

void TopMenuView::setDrawBackground(bool draw)
{
    m_drawBackground = draw;
    update();
}

void TopMenuView::setDrawBottomSeperator(bool draw)
{
    m_drawBottomSeperator = draw;
    update();
}

void TopMenuView::setBackroundColor(const QColor &color)
{
    m_backroundColor = color;
    update();
}

QRectF TopMenuView::barRect() const
{
    // The shadow falls to the right within the bounds, as a card's does;
    // along the bottom the bar meets what lies under it.
    QRectF r = InfoCardPainting::cardRect(rect(), true);
    r.setHeight(height());
    return r;
}

void TopMenuView::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    const QRectF r = barRect();
    const QPainterPath path = topRounded(r, 8);
    p.setRenderHint(QPainter::Antialiasing);
    // The panel shadow, cast by the bar's shape (by its outline alone when
    // it is not filled). Drawn by hand, so the bar's buttons and texts keep
    // their own look.
    QMShadow::scrollView().paintUnder(p, path, !m_drawBackground);
    if (m_drawBackground)
        p.fillPath(path, m_backroundColor.isValid() ? m_backroundColor : QColor(Qt::white));

    // The outline lies inside the bounds, with a white glow just inside it.
    const QPainterPath line = topRounded(r.adjusted(0.5, 0.5, -0.5, -0.5), 7.5);
    p.save();
    p.setClipPath(path);
    p.setPen(QPen(QColor(255, 255, 255, 200), 1));
    p.drawPath(topRounded(r.adjusted(1.5, 1.5, -1.5, 1.5), 6.5));
    p.setPen(QPen(QMColor::scrollBorderColor(), 1));
    p.drawPath(line);
    p.restore();

    if (m_drawBottomSeperator)
        p.fillRect(QRectF(r.x(), r.height() - 1, r.width(), 1), QMColor::rgb255(220, 220, 220));
}
