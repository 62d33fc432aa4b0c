/*
 * Paints the track over the whole widget, then a fill as wide as ratio() of it: 3 of 12 tasks on a
 * 200-wide bar fill 50.
 */
#include "uikit/controls/QMProgressView.h"

#include "uikit/style/QMColor.h"

#include <QPainter>
#include <algorithm>

QMProgressView::QMProgressView(QWidget *parent) : QWidget(parent) {}

qreal QMProgressView::ratio() const
{
    // 0 / 0 would give a NaN, which clamp lets through.
    if (m_all == 0)
        return 0;
    return std::clamp(qreal(m_completed) / qreal(m_all), 0.0, 1.0);
}

void QMProgressView::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    const QRectF bounds = rect();
    p.fillRect(bounds, QMColor::rgb255(223, 223, 223));
    const qreal r = ratio();
    if (r > 0)
        p.fillRect(QRectF(bounds.topLeft(), QSizeF(bounds.width() * r, bounds.height())),
                   QMColor::rgb255(247, 111, 70));
}
