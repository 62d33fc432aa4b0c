/*
 * Keeps the home button clear of the window buttons that share the bar. Being shown or reparented
 * makes the bar look up its window and, in a MainWindow, observe the two button notifications;
 * each sets the flag and lays the home button out again, as a resize does. Attaching a button only
 * sets its text and width, and its x follows at the next layout.
 */
#include "uikit/chrome/LeftToolbar.h"

#include "platform/Localization.h"
#include "platform/NotificationCenter.h"
#include "uikit/chrome/ButtonHome.h"
#include "uikit/chrome/FramelessWindow.h"
#include "uikit/chrome/MainWindow.h"
#include "uikit/chrome/WindowNotifications.h"

#include <QEvent>
#include <QPainter>

LeftToolbar::LeftToolbar(QWidget *parent) : QWidget(parent)
{
    FramelessWindow::setDragArea(this);
    viewMovedToWindow();
}

bool LeftToolbar::event(QEvent *event)
{
    // ParentChange reaches only the widget that was itself reparented. When an ancestor moves to
    // another window, the Show that follows catches it.
    if (event->type() == QEvent::ParentChange || event->type() == QEvent::Show)
        viewMovedToWindow();
    return QWidget::event(event);
}

void LeftToolbar::viewMovedToWindow()
{
    auto *main = qobject_cast<MainWindow *>(window());
    // The same window is observed already. A null one goes on to the removal, since m_mainWindow
    // also turns null when its window is destroyed, with the observers still registered.
    if (main == m_mainWindow && (main != nullptr))
        return;
    NotificationCenter &center = NotificationCenter::defaultCenter();
    // Removing first keeps one handler per notification after a move between windows.
    center.removeObserver(this, WindowNotifications::activeCustomButton);
    center.removeObserver(this, WindowNotifications::deactiveCustomButton);
    m_mainWindow = main;
    if (!main)
        return;
    center.observe(WindowNotifications::activeCustomButton, this,
                   [this](const Notification &) { changeActiveCustomButton(); });
    center.observe(WindowNotifications::deactiveCustomButton, this,
                   [this](const Notification &) { changeDeactiveCustomButton(); });
}

void LeftToolbar::changeActiveCustomButton()
{
    m_activeCustomButton = true;
    layoutHomeButton();
}

void LeftToolbar::changeDeactiveCustomButton()
{
    m_activeCustomButton = false;
    layoutHomeButton();
}

void LeftToolbar::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    layoutHomeButton();
}

void LeftToolbar::layoutHomeButton()
{
    if (!m_homeButton)
        return;
    // The flag starts false, so in a MainWindow the button sits at 10 until the first activation.
    const int x = (m_mainWindow && !m_activeCustomButton) ? 10 : 75;
    int w = m_homeButton->fittingWidth();
    // In a bar 200 wide, a button at 75 that wants 140 gets 125. In a bar 60 wide the result is
    // -15, which becomes 0 below.
    if (x + w > width())
        w = width() - x;
    const QRect current = m_homeButton->geometry();
    m_homeButton->setGeometry(x, current.y(), std::max(w, 0), current.height());
}

void LeftToolbar::setHomeButton(ButtonHome *button)
{
    m_homeButton = button;
    if (!button)
        return;
    button->setText(QMLocalized("Start page"));
    int w = button->fittingWidth();
    const QRect current = button->geometry();
    // Here the limit is the button's own parent, and its x stays as it was.
    if (QWidget *parent = button->parentWidget(); parent && current.x() + w > parent->width())
        w = parent->width() - current.x();
    button->setGeometry(current.x(), current.y(), std::max(w, 0), current.height());
}

void LeftToolbar::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    FramelessWindow::paintEdgeLine(p, rect(), QColor(255, 255, 255, qRound(0.1 * 255)));
}
