/*
 * Hands the widget's whole rectangle to InfoCardPainting at each paint, with the outer shadow and
 * without clearing first.
 */
#include "uikit/views/InfoView.h"

#include "uikit/style/MYBezierPath.h"
#include "uikit/views/InfoCardPainting.h"

#include <QPainter>

InfoView::InfoView(QWidget *parent) : FlippedView(parent)
{
    setAttribute(Qt::WA_TranslucentBackground);
}

void InfoView::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    InfoCardPainting::paint(p, rect(), kCorners, true, false);
}
