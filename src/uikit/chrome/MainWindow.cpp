#include "uikit/chrome/MainWindow.h"

#include "platform/NotificationCenter.h"
#include "uikit/chrome/SplitView.h"
#include "uikit/chrome/StandartWindowButtonsView.h"
#include "uikit/chrome/WindowNotifications.h"
#include "uikit/style/QMColor.h"

#include <QApplication>
#include <QEvent>
#include <QPainter>
#include <QResizeEvent>

namespace
{
// The title strip of full screen, in the look of the app's own bars (light,
// a divider under it), so the screen gains no band of another colour.
class FullScreenStrip : public QWidget
{
public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.fillRect(rect(), QColor(251, 251, 251));
        p.fillRect(QRect(0, height() - 1, width(), 1), QMColor::divider());
    }
};
} // namespace

MainWindow::MainWindow(QWidget *parent) : FramelessWindow(parent)
{
    // Its paint fills it all with the opaque background: the window's
    // system background would only be painted over.
    setAttribute(Qt::WA_OpaquePaintEvent);
    m_titleStrip = new FullScreenStrip(this);
    m_titleStrip->setObjectName(QStringLiteral("fullScreenTitleBar"));
    FramelessWindow::setDragArea(m_titleStrip);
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
