#include "uikit/chrome/MainWindow.h"

#include "platform/NotificationCenter.h"
#include "uikit/chrome/SplitView.h"
#include "uikit/chrome/StandartWindowButtonsView.h"
#include "uikit/chrome/WindowNotifications.h"

#include <QEvent>

MainWindow::MainWindow(QWidget *parent) : FramelessWindow(parent)
{
    NotificationCenter::defaultCenter().observe(WindowNotifications::didResize, this,
                                                [this](const Notification &) { relayoutButtons(); });
}

SplitView *MainWindow::mainConroller() const
{
    // The window's own buttons are children too; the content is the split view.
    return findChild<SplitView *>(QString(), Qt::FindDirectChildrenOnly);
}

void MainWindow::setStandartWindowButtonsView(StandartWindowButtonsView *view)
{
    m_buttonsView = view;
    if (view)
        view->moveStandartButtons();
}

void MainWindow::relayoutButtons()
{
    if (m_buttonsView)
        m_buttonsView->moveStandartButtons();
}

bool MainWindow::mn_isFullScreen() const
{
    return windowState() & Qt::WindowFullScreen;
}

void MainWindow::toggleFullScreen()
{
    if (mn_isFullScreen())
        showNormal();
    else
        showFullScreen();
    if (m_buttonsView) {
        m_buttonsView->setActiveCustomButton(!mn_isFullScreen());
        m_buttonsView->moveStandartButtons();
    }
}

void MainWindow::changeEvent(QEvent *event)
{
    FramelessWindow::changeEvent(event);
    // Becoming the key window: the buttons are hosted unless in full screen.
    if (event->type() == QEvent::ActivationChange && isActiveWindow() && m_buttonsView) {
        m_buttonsView->setActiveCustomButton(!mn_isFullScreen());
        m_buttonsView->moveStandartButtons();
    }
}
