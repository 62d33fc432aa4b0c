/*
 * Fills its whole rect with m_tint; setTintColor() schedules the repaint, and a fully transparent
 * colour paints nothing.
 */
#include "uikit/views/ViewTine.h"

#include <QPainter>

ViewTine::ViewTine(QWidget *parent) : QWidget(parent)
{
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setFocusPolicy(Qt::NoFocus);
}

void ViewTine::setTintColor(const QColor &color)
{
    m_tint = color;
    update();
}

void ViewTine::paintEvent(QPaintEvent *)
{
    if (m_tint.alpha() == 0)
        return;
    QPainter p(this);
    p.fillRect(rect(), m_tint);
}
