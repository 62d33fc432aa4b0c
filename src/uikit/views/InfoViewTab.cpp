/*
 * Fills the widget's whole rectangle, whatever its size, with one antialiased rounded path; no
 * border, shadow or text is drawn.
 */
#include "uikit/views/InfoViewTab.h"

#include "uikit/style/QMColor.h"

#include <QPainter>
#include <QPainterPath>

InfoViewTab::InfoViewTab(QWidget *parent) : ActivityMouseView(parent) {}

void InfoViewTab::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    QPainterPath path;
    path.addRoundedRect(QRectF(rect()), 8, 8);
    p.fillPath(path, QMColor::selectedRow());
}
