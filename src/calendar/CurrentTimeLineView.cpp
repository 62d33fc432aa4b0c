/*
 * Paints the marker over the widget's whole rectangle, so the widget's height sets the dot's size.
 */
#include "calendar/CurrentTimeLineView.h"

#include <QPainter>

void CurrentTimeLineView::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    CurrentTimeLine line;
    line.frame = rect();
    line.paint(p);
}
