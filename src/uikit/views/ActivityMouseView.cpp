#include "uikit/views/ActivityMouseView.h"

#include <QCoreApplication>
#include <QMouseEvent>
#include <QWindow>

ActivityMouseView::ActivityMouseView(QWidget *parent) : ActivityMouseView(false, parent) {}

ActivityMouseView::ActivityMouseView(bool active, QWidget *parent) : QWidget(parent), m_isActive(active) {}

bool ActivityMouseView::hitTest(const QPointF &pointInParent) const
{
    if (m_isActive)
        return true;
    return pointInParent.x() <= m_zoneWidth + 14;
}

bool ActivityMouseView::event(QEvent *event)
{
    if (event->type() == QEvent::Show || event->type() == QEvent::ParentChange)
        watchWindow();
    return QWidget::event(event);
}

void ActivityMouseView::watchWindow()
{
    // Qt has no per-view hit test; the view watches the mouse events of its
    // window before they are dispatched and, for a point it does not take,
    // dispatches them again with itself (and its subviews) left out.
    QWindow *handle = window()->windowHandle();
    if (handle == m_window)
        return;
    if (m_window)
        m_window->removeEventFilter(this);
    m_window = handle;
    if (m_window)
        m_window->installEventFilter(this);
}

bool ActivityMouseView::eventFilter(QObject *watched, QEvent *event)
{
    if (watched != m_window || m_redirecting || m_isActive || !isVisible())
        return false;
    // The wheel is not redirected: it selects nothing and closes no panel,
    // and what is under the pointer scrolls (a calendar's grid beside a task
    // panel shown over it).
    QPointF windowPos;
    switch (event->type()) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::MouseMove:
        windowPos = static_cast<QSinglePointEvent *>(event)->position();
        break;
    default:
        return false;
    }
    QWidget *top = window();
    QWidget *target = top->childAt(windowPos.toPoint());
    if (!target || (target != this && !isAncestorOf(target)))
        return false;
    const QPointF inParent = parentWidget() ? parentWidget()->mapFrom(top, windowPos) : windowPos;
    if (hitTest(inParent))
        return false;
    m_redirecting = true;
    setAttribute(Qt::WA_TransparentForMouseEvents, true);
    QCoreApplication::sendEvent(watched, event);
    setAttribute(Qt::WA_TransparentForMouseEvents, false);
    m_redirecting = false;
    return true;
}
