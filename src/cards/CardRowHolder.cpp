/*
 * Keeps the type header beside its pop-up by listening to the pop-up's move and resize events, and
 * carries controls between parents with their shown or hidden state kept.
 */
#include "cards/CardRowHolder.h"

#include <QEvent>

CardRowHolder::CardRowHolder()
{
    hide();
}

void CardRowHolder::follow(QWidget *popup, QWidget *header)
{
    m_popup = popup;
    m_header = header;
    popup->installEventFilter(this);
    placeHeader();
}

void CardRowHolder::setPopupFrame(const QRect &frame)
{
    if (m_popup)
        m_popup->setGeometry(frame);
    placeHeader();
}

void CardRowHolder::moveAll(const QList<QWidget *> &views, QWidget *to)
{
    for (QWidget *w : views) {
        if (!w || w->parentWidget() == to)
            continue;
        // Read before setParent, which hides a widget as it changes parent; setHidden below then
        // puts the earlier state back.
        const bool hidden = w->isHidden();
        w->setParent(to);
        w->setHidden(hidden);
    }
}

bool CardRowHolder::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_popup && (event->type() == QEvent::Move || event->type() == QEvent::Resize))
        placeHeader();
    return QWidget::eventFilter(watched, event);
}

void CardRowHolder::placeHeader()
{
    if (m_popup && m_header)
        m_header->setGeometry(m_popup->geometry().translated(10, 0));
}
