#include "uikit/views/QMDetailInfoBlock.h"

#include "uikit/style/MYBezierPath.h"
#include "uikit/views/InfoCardPainting.h"

#include <QPainter>

QMDetailInfoBlock::QMDetailInfoBlock(QWidget *parent) : FlippedView(parent)
{
    setAttribute(Qt::WA_TranslucentBackground);
}

void QMDetailInfoBlock::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    InfoCardPainting::paint(p, rect(), kCorners, true, true);
}
