/*
 * Builds the View menu and keeps its full-screen item in step with the active window. The
 * constructor ties localization to aboutToShow, so the title is worked out again at each showing,
 * and toggleFullScreen relabels the app's main menu once the switch is made. Both take the state
 * from activeWindowIsFullScreen.
 */
#include "shell/menus/MenuView.h"

#include "platform/Localization.h"
#include "shell/app/AppDelegate.h"
#include "shell/menus/MainMenu.h"
#include "shell/menus/SubMenuCalendar.h"
#include "uikit/chrome/MainWindow.h"

#include <QApplication>

MenuView::MenuView(QWidget *parent) : ValidatedMenu(parent)
{
    setObjectName(QStringLiteral("menuView"));
    itemEnterFullScreen =
        addItem(QStringLiteral("itemEnterFullScreen"), QKeySequence(Qt::Key_F11), [] { toggleFullScreen(); });
    subMenuCalendar = new SubMenuCalendar(this);
    itemCalendar = addMenu(subMenuCalendar);
    itemCalendar->setObjectName(QStringLiteral("itemCalendar"));
    localization();
    // The item says what it will do for the window it acts on.
    connect(this, &QMenu::aboutToShow, this, &MenuView::localization);
}

bool MenuView::activeWindowIsFullScreen()
{
    const QWidget *w = QApplication::activeWindow();
    // The window state is a set of flags, so the bit is tested rather than the whole value
    // compared: a window both maximized and full screen counts. With no active window the answer
    // is false and the item reads Enter Full Screen.
    return w && (w->windowState() & Qt::WindowFullScreen);
}

void MenuView::localization()
{
    setTitle(QMLocalized("View"));
    itemEnterFullScreen->setText(activeWindowIsFullScreen() ? QMLocalized("Exit Full Screen")
                                                            : QMLocalized("Enter Full Screen"));
    itemCalendar->setText(QMLocalized("Calendar"));
}

void MenuView::toggleFullScreen()
{
    QWidget *w = QApplication::activeWindow();
    if (!w)
        return;
    if (auto *main = qobject_cast<MainWindow *>(w))
        main->toggleFullScreen();
    else if (w->isFullScreen())
        w->showNormal();
    else
        w->showFullScreen();
    // A menu bar kept open elsewhere (a global one) shows the new title too.
    if (auto *app = AppDelegate::shared(); app && app->mainMenu() && app->mainMenu()->menuView)
        app->mainMenu()->menuView->localization();
}
