/*
 * Hosts the calendar settings pane in a fixed-size window and turns window events into the pane's
 * appear and disappear calls. The constructor builds the title bar, the background and the pane,
 * so m_pane is set before either handler can run.
 */
#include "calendar_sync/windows/settings/QMSetiingsWindowController.h"

#include "calendar_sync/windows/settings/QMSetiingsCalendarController.h"
#include "calendar_sync/windows/settings/QMSettingContentView.h"
#include "platform/Localization.h"

#include <QCloseEvent>
#include <QShowEvent>
#include <QVBoxLayout>

QMSetiingsWindowController::QMSetiingsWindowController(std::function<void()> syncCalendarToApp,
                                                       QWidget *parent)
    : GeneralWindow(parent)
{
    setObjectName(QStringLiteral("settingsWindow"));
    QWidget *content = setUpTitleBar();
    auto *layout = new QVBoxLayout(content);
    layout->setContentsMargins(0, 0, 0, 0);
    auto *background = new QMSettingContentView(content);
    layout->addWidget(background);
    auto *inner = new QVBoxLayout(background);
    inner->setContentsMargins(0, 0, 0, 0);
    m_pane = new QMSetiingsCalendarController(std::move(syncCalendarToApp), background);
    inner->addWidget(m_pane);
    setTitleToolBar(QMLocalized("Preferences"));
    setFixedSize(520, 470);
}

void QMSetiingsWindowController::showEvent(QShowEvent *event)
{
    GeneralWindow::showEvent(event);
    // A spontaneous show comes from the window system, such as a restore after minimising, and
    // does not count as the pane appearing.
    if (!event->spontaneous())
        m_pane->viewWillAppear();
}

void QMSetiingsWindowController::closeEvent(QCloseEvent *event)
{
    GeneralWindow::closeEvent(event);
    // An ignored close event leaves the window open, so the pane's inbound sync must wait.
    if (event->isAccepted())
        m_pane->viewWillDisappear();
}
