#include "uikit/views/TaskInfoScrollView.h"

#include "uikit/views/InfoCardPainting.h"

#include <QPainter>

TaskInfoScrollView::TaskInfoScrollView(QWidget *parent) : QScrollArea(parent)
{
    setFrameShape(QFrame::NoFrame);
    // No background of its own: the card is painted behind the content.
    setAutoFillBackground(false);
    viewport()->setAutoFillBackground(false);
}

void TaskInfoScrollView::paintEvent(QPaintEvent *)
{
    // Drawn on the viewport, behind its content.
    QPainter p(viewport());
    InfoCardPainting::paint(p, QRectF(QPointF(0, 0), QSizeF(viewport()->size())), kCorners, false);
}
