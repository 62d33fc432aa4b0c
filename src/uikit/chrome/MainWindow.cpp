#include "uikit/chrome/MainWindow.h"

#include "platform/NotificationCenter.h"
#include "uikit/chrome/SplitView.h"
#include "uikit/chrome/StandartWindowButtonsView.h"
#include "uikit/chrome/WindowNotifications.h"

#include <QApplication>
#include <QEvent>
#include <QResizeEvent>

MainWindow::MainWindow(QWidget *parent) : FramelessWindow(parent)
{
    m_titleStrip = new QWidget(this);
    m_titleStrip->setObjectName(QStringLiteral("fullScreenTitleBar"));
    m_titleStrip->setAutoFillBackground(true);
    QPalette strip = m_titleStrip->palette();
    strip.setColor(QPalette::Window, QColor(39, 49, 68));
    m_titleStrip->setPalette(strip);
    m_titleStrip->hide();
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
    if (view) {
        view->setReturnedHost(m_titleStrip);
        view->moveStandartButtons();
    }
}

int MainWindow::titleStripHeight() const
{
    return mn_isFullScreen() ? TitleStripHeight : 0;
}

void MainWindow::placeTitleStrip(int top)
{
    m_titleStripTop = top;
    m_titleStrip->setGeometry(0, top, width(), TitleStripHeight);
    m_titleStrip->setVisible(mn_isFullScreen());
    m_titleStrip->raise();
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
    if (event->type() == QEvent::WindowStateChange) {
        // In or out of full screen: the strip shows or goes and the content
        // moves under it, whether or not the size changed.
        placeTitleStrip(m_titleStripTop);
        QResizeEvent relayout(size(), size());
        QApplication::sendEvent(this, &relayout);
        if (m_buttonsView) {
            m_buttonsView->setActiveCustomButton(!mn_isFullScreen());
            m_buttonsView->moveStandartButtons();
        }
    }
    // Becoming the key window: the buttons are hosted unless in full screen.
    if (event->type() == QEvent::ActivationChange && isActiveWindow() && m_buttonsView) {
        m_buttonsView->setActiveCustomButton(!mn_isFullScreen());
        m_buttonsView->moveStandartButtons();
    }
}
