/*
 * Draws a checkable button as one centred pixmap, dimmed while pressed, and paints nothing when
 * that pixmap is null.
 */
#include "shell/home/OverdueCheckBox.h"

#include <QPainter>

OverdueCheckBox::OverdueCheckBox(QWidget *parent) : QAbstractButton(parent)
{
    setCheckable(true);
    setFocusPolicy(Qt::NoFocus);
    setCursor(Qt::PointingHandCursor);
}

void OverdueCheckBox::paintEvent(QPaintEvent *)
{
    // Without an alternate image a checked box goes on showing the plain one.
    const QPixmap &pm = isChecked() && !m_alternate.isNull() ? m_alternate : m_image;
    if (pm.isNull())
        return;
    QPainter p(this);
    if (isDown())
        p.setOpacity(0.6);
    const QSizeF size = pm.deviceIndependentSize();
    const QPointF at((width() - size.width()) / 2.0, (height() - size.height()) / 2.0);
    p.drawPixmap(at, pm);
}
