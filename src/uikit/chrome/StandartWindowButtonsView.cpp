/*
 * Takes the three buttons of the surrounding FramelessWindow as children, or hands them back,
 * always through moveStandartButtons. Pointer, activation, parent and size changes each call it
 * again, so it must stay cheap to repeat. The hover flag kept here is what the buttons read when
 * they paint.
 */
#include "uikit/chrome/StandartWindowButtonsView.h"

#include "platform/NotificationCenter.h"
#include "uikit/chrome/FramelessWindow.h"
#include "uikit/chrome/WindowButton.h"
#include "uikit/chrome/WindowNotifications.h"

#include <QGuiApplication>
#include <QWindow>

StandartWindowButtonsView::StandartWindowButtonsView(QWidget *parent) : QWidget(parent)
{
    FramelessWindow::setDragArea(this);
    m_activeCustomButton = true;
    moveStandartButtons();
    moveStandartButtons();
    setMouseTracking(true);

    // Activation changes of the application, any window becoming the focus
    // window and any window being minimised all clear the hover.
    connect(qGuiApp, &QGuiApplication::applicationStateChanged, this, [this] { clearMouseInside(); });
    connect(qGuiApp, &QGuiApplication::focusWindowChanged, this, [this](QWindow *w) {
        if (w)
            clearMouseInside();
    });
    NotificationCenter::defaultCenter().observe(WindowNotifications::didMiniaturize, this,
                                                [this](const Notification &) { clearMouseInside(); });
}

StandartWindowButtonsView::~StandartWindowButtonsView() = default;

void StandartWindowButtonsView::clearMouseInside()
{
    m_mouseInside = false;
    moveStandartButtons();
}

void StandartWindowButtonsView::moveStandartButtons()
{
    NotificationCenter &center = NotificationCenter::defaultCenter();
    // setActiveCustomButton only sets the flag, so the buttons change hands at the next call of
    // this method.
    if (!m_activeCustomButton) {
        for (WindowButton *b : {m_closeButton.data(), m_minimizeButton.data(), m_maximizeButton.data()}) {
            if (b && m_returnedHost) {
                // The geometry is read before setParent, which hides a widget and moves it to the
                // new parent's origin.
                QRect frame = b->geometry();
                frame.moveTop(qRound((m_returnedHost->height() - frame.height()) * 0.5));
                b->setParent(m_returnedHost);
                b->setGeometry(frame);
                b->show();
            } else if (b && m_superView) {
                const QRect frame = b->geometry();
                b->setParent(m_superView);
                b->setGeometry(frame);
                b->hide();
            }
        }
        center.post(WindowNotifications::deactiveCustomButton);
        return;
    }
    auto *win = qobject_cast<FramelessWindow *>(window());
    // Looked up on each layout, since the view may have moved to another window; outside a
    // FramelessWindow all three are null and the loop skips them.
    m_closeButton = win ? win->standardWindowButton(0) : nullptr;
    m_minimizeButton = win ? win->standardWindowButton(1) : nullptr;
    m_maximizeButton = win ? win->standardWindowButton(2) : nullptr;
    // Remembered once, before the loop below makes this view the buttons' parent.
    if (!m_superView && m_closeButton)
        m_superView = m_closeButton->parentWidget();

    for (WindowButton *b : {m_closeButton.data(), m_minimizeButton.data(), m_maximizeButton.data()}) {
        if (!b)
            continue;
        QRect frame = b->geometry();
        frame.moveTop(qRound((height() - frame.height()) * 0.5));
        // Buttons already here are not reparented, which would hide and show them on every hover.
        if (b->parentWidget() != this)
            b->setParent(this);
        b->setGeometry(frame);
        b->show();
        // A hover change leaves the geometry as it was, so the repaint that shows or clears the
        // symbols has to be asked for.
        b->update();
    }
    center.post(WindowNotifications::activeCustomButton);
}

void StandartWindowButtonsView::enterEvent(QEnterEvent *event)
{
    QWidget::enterEvent(event);
    m_mouseInside = true;
    moveStandartButtons();
}

void StandartWindowButtonsView::leaveEvent(QEvent *event)
{
    QWidget::leaveEvent(event);
    m_mouseInside = false;
    moveStandartButtons();
}

bool StandartWindowButtonsView::event(QEvent *event)
{
    // Moving into a window, or a new size of the view, lays the buttons out
    // again.
    const bool result = QWidget::event(event);
    if (event->type() == QEvent::ParentChange || event->type() == QEvent::Resize)
        moveStandartButtons();
    return result;
}
