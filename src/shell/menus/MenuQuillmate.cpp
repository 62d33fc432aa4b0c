/*
 * Builds the application menu and owns the way to the settings window. The update item is created
 * together with the texts but enters the menu only when the menu is about to show, through the
 * aboutToShow connection. The settings window is kept in a guarded pointer, so a visible one is
 * brought forward and a hidden one is replaced by a new one.
 */
#include "shell/menus/MenuQuillmate.h"

#include "calendar_sync/CalendarEvent.h"
#include "calendar_sync/windows/settings/QMSetiingsWindowController.h"
#include "platform/Localization.h"
#include "platform/MakerInfo.h"
#include "platform/Workspace.h"
#include "shell/app/AppDelegate.h"
#include "store/DBWorker.h"
#include "store/StoreStacks.h"

#include <QApplication>
#include <QScreen>

MenuQuillmate::MenuQuillmate(QWidget *parent) : ValidatedMenu(parent)
{
    setObjectName(QStringLiteral("menuQuillmate"));
    itemAboutQuillmate = addItem(QStringLiteral("itemAboutQuillmate"), {}, [] {
        if (AppDelegate *app = AppDelegate::shared())
            app->about();
    });
    // Menu roles let Qt move items such as About, Preferences and Quit to the system's application
    // menu on macOS.
    itemAboutQuillmate->setMenuRole(QAction::AboutRole);
    itemPreferences = addItem(QStringLiteral("itemPreferences"), QKeySequence(Qt::CTRL | Qt::Key_Comma),
                              [this] { menuPreferences(); });
    itemPreferences->setMenuRole(QAction::PreferencesRole);
    addSeparator();
    itemHidePOP =
        addItem(QStringLiteral("itemHidePOP"), QKeySequence(Qt::CTRL | Qt::Key_H), [] { hideApplication(); });
    addSeparator();
    itemQuit = addItem(QStringLiteral("itemQuit"), QKeySequence(Qt::CTRL | Qt::Key_Q), [] {
        if (AppDelegate *app = AppDelegate::shared())
            app->requestQuit();
    });
    itemQuit->setMenuRole(QAction::QuitRole);
    connect(this, &QMenu::aboutToShow, this, &MenuQuillmate::menuNeedsUpdate);
    localization();
}

void MenuQuillmate::localization()
{
    setTitle(QMLocalized("Quillmate"));
    itemAboutQuillmate->setText(QMLocalized("About Quillmate"));
    itemPreferences->setText(QMLocalized("Preferences"));
    itemHidePOP->setText(QMLocalized("Hide Quillmate"));
    itemQuit->setText(QMLocalized("Quit"));
    // The item is made on the first call only, so calling this again neither adds a second one nor
    // connects it twice.
    if (!itemCheckUpdates) {
        // There is no update framework: the item opens the maker's update page.
        itemCheckUpdates = new QAction(QMLocalized("Check for Updates") + QStringLiteral("..."), this);
        itemCheckUpdates->setObjectName(QStringLiteral("itemCheckUpdates"));
        itemCheckUpdates->setMenuRole(QAction::ApplicationSpecificRole);
        connect(itemCheckUpdates, &QAction::triggered, this,
                [] { Workspace::openUrlOrTell(QUrl(QString::fromLatin1(MakerInfo::updatesPage))); });
    }
}

void MenuQuillmate::menuNeedsUpdate()
{
    // aboutToShow fires at every opening; this check keeps the insertion to the first.
    if (actions().contains(itemCheckUpdates))
        return;
    // Index 2 is the separator after About and Preferences. Inserting twice before it gives About,
    // Preferences, new separator, update item, old separator, Hide.
    QAction *before = actions().value(2);
    QAction *separator = new QAction(this);
    separator->setSeparator(true);
    insertAction(before, separator);
    insertAction(before, itemCheckUpdates);
}

void MenuQuillmate::menuPreferences()
{
    if (m_settings && m_settings->isVisible()) {
        m_settings->raise();
        m_settings->activateWindow();
        return;
    }
    // A hidden window is deleted once control returns to the event loop, and m_settings is free to
    // take the new one at once.
    if (m_settings)
        m_settings->deleteLater();
    m_settings = new QMSetiingsWindowController([] {
        // The pane's closing sync, on the store in use; saved like the activation's.
        if (!StoreStacks::managedObjectContext())
            return;
        CalendarEvent::syncCalendarToAppWithTask(nullptr);
        (void)DBWorker::saveContext();
    });
    m_settings->setWindowTitle(QMLocalized("Preferences"));
    // Centre minus half the window gives its top left corner: on a 1920 by 1040 area a 400 by 300
    // window goes to 959 - 199 = 760 and 519 - 149 = 370.
    if (QScreen *screen = QGuiApplication::primaryScreen())
        m_settings->move(screen->availableGeometry().center() - m_settings->rect().center());
    m_settings->show();
    m_settings->raise();
    m_settings->activateWindow();
}

void MenuQuillmate::hideApplication()
{
    // The list holds hidden windows, open menus and tooltips too. Minimising a hidden window would
    // show it in the task bar, so those are passed over.
    for (QWidget *w : QApplication::topLevelWidgets())
        if (w->isVisible() && w->windowType() != Qt::Popup && w->windowType() != Qt::ToolTip)
            w->showMinimized();
}
