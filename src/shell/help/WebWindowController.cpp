/*
 * Wraps the shortcuts page in a fixed-size window that frees itself on closing, so whoever keeps a
 * pointer to it needs a guarded one. The constructor only builds the view; showCentered() loads
 * the page and then shows the window.
 */
#include "shell/help/WebWindowController.h"

#include "platform/Localization.h"
#include "shell/help/WebViewController.h"

#include <QGuiApplication>
#include <QScreen>
#include <QVBoxLayout>

WebWindowController::WebWindowController(QWidget *parent) : GeneralWindow(parent)
{
    setObjectName(QStringLiteral("keyboardShortcutsWindow"));
    setAttribute(Qt::WA_DeleteOnClose);
    QWidget *content = setUpTitleBar();
    setTitleToolBar(QMLocalized("Keyboard Shortcuts"));
    auto *layout = new QVBoxLayout(content);
    layout->setContentsMargins(0, 0, 0, 0);
    m_view = new WebViewController(content);
    layout->addWidget(m_view);
    setFixedSize(520, 620);
}

void WebWindowController::showCentered()
{
    // Loaded before show(), so the window does not appear empty first.
    m_view->viewWillAppear();
    if (QScreen *screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());
    show();
    raise();
    activateWindow();
}
