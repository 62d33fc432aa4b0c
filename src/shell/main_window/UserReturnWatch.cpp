/*
 * Calls back once when the user returns to a widget by mouse, key or focus. While armed it filters
 * the whole application's events; the first match disarms it, and arm must be called again for
 * another.
 */
#include "shell/main_window/UserReturnWatch.h"

#include <QApplication>
#include <QFocusEvent>
#include <QWidget>

UserReturnWatch::UserReturnWatch(QWidget *watched, std::function<void()> returned)
    : QObject(watched), m_watched(watched), m_returned(std::move(returned))
{
}

UserReturnWatch::~UserReturnWatch()
{
    disarm();
}

void UserReturnWatch::arm()
{
    if (m_armed || !qApp)
        return;
    m_armed = true;
    qApp->installEventFilter(this);
}

void UserReturnWatch::disarm()
{
    if (!m_armed)
        return;
    m_armed = false;
    if (qApp)
        qApp->removeEventFilter(this);
}

bool UserReturnWatch::eventFilter(QObject *object, QEvent *event)
{
    bool byUser = false;
    switch (event->type()) {
    case QEvent::MouseButtonPress:
    case QEvent::KeyPress:
        byUser = true;
        break;
    case QEvent::FocusIn: {
        // Focus set by code or by window activation does not count as the user's return.
        const Qt::FocusReason reason = static_cast<QFocusEvent *>(event)->reason();
        byUser = reason == Qt::MouseFocusReason || reason == Qt::TabFocusReason ||
                 reason == Qt::BacktabFocusReason || reason == Qt::ShortcutFocusReason;
        break;
    }
    default:
        break;
    }
    if (byUser && m_watched && object->isWidgetType()) {
        auto *widget = static_cast<QWidget *>(object);
        // isAncestorOf is false for the widget itself, hence the separate comparison.
        if (widget == m_watched || m_watched->isAncestorOf(widget)) {
            // Disarmed first, so the callback may arm the watch again.
            disarm();
            if (m_returned)
                m_returned();
        }
    }
    return QObject::eventFilter(object, event);
}
