/*
 * Turns a key press into a left press and release sent straight to the control, so its own mouse
 * handlers do the work.
 */
#include "uikit/controls/KeyboardClick.h"

#include <QCoreApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPointer>
#include <QWidget>

bool KeyboardClick::handle(QWidget *control, QKeyEvent *event, const QPointF &at)
{
    const int key = event->key();
    // Enter on the number pad carries KeypadModifier, so that one is let through. Auto-repeat is
    // refused so that a held key clicks once.
    if ((key != Qt::Key_Space && key != Qt::Key_Return && key != Qt::Key_Enter) ||
        (event->modifiers() & ~Qt::KeypadModifier) || event->isAutoRepeat())
        return false;
    event->accept();
    QPointer<QWidget> guard(control);
    const QPointF global = control->mapToGlobal(at);
    QMouseEvent press(QEvent::MouseButtonPress, at, global, Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(control, &press);
    // The press may have run a menu or a window that took the control away.
    if (guard) {
        QMouseEvent release(QEvent::MouseButtonRelease, at, global, Qt::LeftButton, Qt::NoButton,
                            Qt::NoModifier);
        QCoreApplication::sendEvent(control, &release);
    }
    return true;
}
