/*
 * Fills its whole area with the divider colour and lets mouse events pass through it.
 */
#include "uikit/rows/SeparatorView.h"

#include "uikit/style/QMColor.h"

#include <QPainter>

SeparatorView::SeparatorView(QWidget *parent) : QWidget(parent)
{
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

void SeparatorView::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.fillRect(rect(), QMColor::divider());
}
