#include "uikit/views/QMDetailInfoBlock.h"

#include "uikit/style/MYBezierPath.h"
#include "uikit/views/InfoCardPainting.h"

#include <QPaintEvent>
#include <QPainter>

QMDetailInfoBlock::QMDetailInfoBlock(QWidget *parent) : FlippedView(parent)
{
    setAttribute(Qt::WA_TranslucentBackground);
}

void QMDetailInfoBlock::paintEvent(QPaintEvent *event)
{
    QPainter p(this);
    // Only the part in sight: a card of a long list is thousands of points high.
    InfoCardPainting::paint(p, InfoCardPainting::paintedBounds(rect(), event->rect()), kCorners, true, true);
}
