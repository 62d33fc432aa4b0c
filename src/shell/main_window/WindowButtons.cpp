/*
 * Draws three round window buttons and turns a click on one into closing, minimising or zooming
 * the window that holds them. Mouse events record the hover and pressed state and ask for a
 * repaint, and painting reads that state back. The window is acted on at the release, not at the
 * press.
 */
#include "shell/main_window/WindowButtons.h"

#include <QMouseEvent>
#include <QPainter>

namespace {
constexpr int Diameter = 12;
constexpr int Spacing = 8;
const QColor Fill[3] = {QColor(255, 95, 87), QColor(254, 188, 46), QColor(40, 200, 64)};
} // namespace

WindowButtons::WindowButtons(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("windowButtons"));
    // Circles and gaps take 3 * 12 + 2 * 8 = 52 pixels; the extra 2 leave a one-pixel margin for
    // the outlines, giving 54 by 14.
    setFixedSize(3 * Diameter + 2 * Spacing + 2, Diameter + 2);
    setMouseTracking(true);
}

int WindowButtons::buttonAt(const QPoint &point) const
{
    // Each target is 2 pixels larger than its circle on every side. Button 0 takes x from -1 to 14
    // and button 1 from 19 to 34, so targets never overlap.
    for (int i = 0; i < 3; ++i)
        if (QRect(1 + i * (Diameter + Spacing), 1, Diameter, Diameter).adjusted(-2, -2, 2, 2).contains(point))
            return i;
    return -1;
}

void WindowButtons::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const bool active = window() && window()->isActiveWindow();
    for (int i = 0; i < 3; ++i) {
        const QRectF r(1 + i * (Diameter + Spacing), 1, Diameter, Diameter);
        QColor fill = active || m_hover ? Fill[i] : QColor(96, 104, 118);
        if (m_pressed == i)
            fill = fill.darker(120);
        p.setPen(QPen(fill.darker(115), 0.8));
        p.setBrush(fill);
        p.drawEllipse(r);
        if (!m_hover)
            continue;
        p.setPen(QPen(QColor(0, 0, 0, 150), 1.2, Qt::SolidLine, Qt::RoundCap));
        const QPointF c = r.center();
        if (i == 0) {
            p.drawLine(c + QPointF(-2.5, -2.5), c + QPointF(2.5, 2.5));
            p.drawLine(c + QPointF(2.5, -2.5), c + QPointF(-2.5, 2.5));
        } else if (i == 1) {
            p.drawLine(c + QPointF(-3, 0), c + QPointF(3, 0));
        } else {
            p.drawLine(c + QPointF(-3, 0), c + QPointF(3, 0));
            p.drawLine(c + QPointF(0, -3), c + QPointF(0, 3));
        }
    }
}

void WindowButtons::enterEvent(QEnterEvent *)
{
    m_hover = true;
    update();
}

void WindowButtons::leaveEvent(QEvent *)
{
    m_hover = false;
    // Forgetting the press here makes a later release do nothing.
    m_pressed = -1;
    update();
}

void WindowButtons::mousePressEvent(QMouseEvent *event)
{
    m_pressed = buttonAt(event->position().toPoint());
    update();
}

void WindowButtons::mouseReleaseEvent(QMouseEvent *event)
{
    // The press is copied before the reset, because the check below still needs it.
    const int pressed = m_pressed;
    m_pressed = -1;
    update();
    if (pressed < 0 || buttonAt(event->position().toPoint()) != pressed)
        return;
    QWidget *w = window();
    if (pressed == 0)
        w->close();
    else if (pressed == 1)
        w->showMinimized();
    else if (w->isMaximized())
        w->showNormal();
    else
        w->showMaximized();
}
