#include "uikit/chrome/GeneralWindow.h"

#include "platform/NotificationCenter.h"
#include "uikit/chrome/StandartWindowButtonsView.h"
#include "uikit/chrome/WindowNotifications.h"
#include "uikit/chrome/WindowsToolBarView.h"

#include <QVBoxLayout>

GeneralWindow::GeneralWindow(QWidget *parent) : FramelessWindow(parent)
{
    setBackgroundColor(QColor(255, 255, 255, qRound(0.98 * 255)));
    // Any window's resize lays out this window's buttons again.
    NotificationCenter::defaultCenter().observe(WindowNotifications::didResize, this,
                                                [this](const Notification &) {
                                                    if (m_buttonsView)
                                                        m_buttonsView->moveStandartButtons();
                                                });
}

void GeneralWindow::setStandartWindowButtonsView(StandartWindowButtonsView *view)
{
    m_buttonsView = view;
    if (view)
        view->moveStandartButtons();
}

void GeneralWindow::setGeneralToolBar(WindowsToolBarView *bar)
{
    m_generalToolBar = bar;
    if (bar)
        bar->setTitle(m_titleToolBar);
}

void GeneralWindow::setTitleToolBar(const QString &title)
{
    m_titleToolBar = title;
    setWindowTitle(title);
    if (m_generalToolBar)
        m_generalToolBar->setTitle(title);
}

QWidget *GeneralWindow::setUpTitleBar(int height)
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    auto *bar = new WindowsToolBarView(this);
    bar->setFixedHeight(height);
    auto *buttons = new StandartWindowButtonsView(bar);
    buttons->setGeometry(0, 0, 70, height);
    layout->addWidget(bar);
    m_contentView = new QWidget(this);
    layout->addWidget(m_contentView, 1);
    setGeneralToolBar(bar);
    setStandartWindowButtonsView(buttons);
    return m_contentView;
}
