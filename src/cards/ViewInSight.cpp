#include "cards/ViewInSight.h"

#include <QAbstractScrollArea>
#include <QEvent>
#include <QScrollBar>
#include <QWidget>
#include <limits>

ViewInSight::ViewInSight(QWidget *view, std::function<void()> changed, QObject *parent)
    : QObject(parent), m_view(view), m_changed(std::move(changed))
{
}

std::pair<qreal, qreal> ViewInSight::band(const QWidget *view)
{
    qreal top = -std::numeric_limits<qreal>::infinity();
    qreal bottom = std::numeric_limits<qreal>::infinity();
    if (!view)
        return {top, bottom};
    // Each view around the row clips it to its own rectangle, up to the window.
    for (const QWidget *w = view; !w->isWindow() && w->parentWidget(); w = w->parentWidget()) {
        const QWidget *around = w->parentWidget();
        const qreal offset = view->mapTo(around, QPoint(0, 0)).y();
        top = std::max(top, -offset);
        bottom = std::min(bottom, around->height() - offset);
    }
    return {top, bottom};
}

void ViewInSight::follow()
{
    if (!m_view)
        return;
    m_view->installEventFilter(this); // once: installing again moves it to the front
    for (QWidget *w = m_view->parentWidget(); w; w = w->parentWidget()) {
        if (auto *area = qobject_cast<QAbstractScrollArea *>(w)) {
            connect(area->verticalScrollBar(), &QScrollBar::valueChanged, this, &ViewInSight::notify,
                    Qt::UniqueConnection);
            area->viewport()->installEventFilter(this);
        }
        if (w->isWindow())
            break;
    }
}

bool ViewInSight::eventFilter(QObject *watched, QEvent *event)
{
    // The view moved within what scrolls it, or what shows it changed size.
    if (event->type() == QEvent::Move || event->type() == QEvent::Resize || event->type() == QEvent::Show)
        notify();
    return QObject::eventFilter(watched, event);
}
