#include "uikit/views/TaskInfoScrollView.h"

#include "uikit/views/InfoCardPainting.h"

#include <QPainter>

TaskInfoScrollView::TaskInfoScrollView(QWidget *parent) : QScrollArea(parent)
{
    setFrameShape(QFrame::NoFrame);
    setAttribute(Qt::WA_TranslucentBackground);
    viewport()->setAutoFillBackground(false);
    viewport()->setAttribute(Qt::WA_TranslucentBackground);
}

void TaskInfoScrollView::paintEvent(QPaintEvent *)
{
    // Drawn on the viewport, behind its content.
    QPainter p(viewport());
    InfoCardPainting::paint(p, QRectF(QPointF(0, 0), QSizeF(viewport()->size())), kCorners, false);
}
