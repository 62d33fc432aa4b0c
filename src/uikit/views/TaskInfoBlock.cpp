/*
 * Draws the card through InfoCardPainting on a translucent widget, so whatever the card leaves
 * uncovered shows what lies behind.
 */
#include "uikit/views/TaskInfoBlock.h"

#include "uikit/style/MYBezierPath.h"
#include "uikit/views/InfoCardPainting.h"

#include <QPainter>

TaskInfoBlock::TaskInfoBlock(QWidget *parent) : FlippedView(parent)
{
    setAttribute(Qt::WA_TranslucentBackground);
}

void TaskInfoBlock::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    InfoCardPainting::paint(p, rect(), kCorners, true, false);
}
