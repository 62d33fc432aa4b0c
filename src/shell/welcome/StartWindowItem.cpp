/*
 * A tile that runs its action when the left button is released inside it. Press arms and
 * highlights it, movement updates both states, and release acts on the last state recorded.
 */
#include "shell/welcome/StartWindowItem.h"

#include <QMouseEvent>
#include <QPainter>

StartWindowItem::StartWindowItem(QWidget *parent) : FlippedView(parent)
{
    setCursor(Qt::PointingHandCursor);
    setAttribute(Qt::WA_Hover);
}

bool StartWindowItem::containsPoint(const QPointF &p) const
{
    return p.x() >= 0 && p.y() >= 0 && p.x() <= width() && p.y() <= height();
}

void StartWindowItem::mousePressEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton)
        return;
    m_highlighted = true;
    m_enteredItem = true;
    update();
    event->accept();
}

// Qt keeps sending moves to the pressed widget outside its bounds, so dragging out disarms the
// tile and dragging back arms it again.
void StartWindowItem::mouseMoveEvent(QMouseEvent *event)
{
    if (!(event->buttons() & Qt::LeftButton))
        return;
    const bool inside = containsPoint(event->position());
    m_highlighted = inside;
    m_enteredItem = inside;
    update();
}

void StartWindowItem::mouseReleaseEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton)
        return;
    // The press state is cleared before the action runs, so a window closed by it does not come
    // back with a lit tile.
    m_highlighted = false;
    update();
    if (m_enteredItem) {
        m_enteredItem = false;
        // Copy first: the action may close the window that owns this tile.
        if (auto action = m_itemSelect)
            action();
    }
}

void StartWindowItem::paintEvent(QPaintEvent *event)
{
    QPainter p(this);
    // A veil over the column's background while pressed inside; nothing else.
    if (m_highlighted)
        p.fillRect(event->rect(), QColor::fromRgbF(0.9, 0.9, 0.9, 0.2));
}
