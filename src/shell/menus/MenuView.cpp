#include "shell/menus/MenuView.h"

#include "platform/Localization.h"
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
}

void MenuView::localization()
{
    setTitle(QMLocalized("View"));
    itemEnterFullScreen->setText(QMLocalized("Enter Full Screen"));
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
}
