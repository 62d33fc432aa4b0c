/*
 * Builds the File menu and carries out its commands, mostly by handing them on: new tasks and
 * saves are announced through the notification center, and windows are reached through
 * AppDelegate. Enablement maps an action to a MenuCommand and lets MenuValidation judge it against
 * the current state. Opening the main window is the delicate part, because it may also change or
 * reopen the store and must not lose pending edits on the way.
 */
#include "shell/menus/MenuFile.h"

#include "model/QMDate.h"
#include "platform/Clock.h"
#include "platform/Localization.h"
#include "platform/NotificationCenter.h"
#include "platform/UserDefaults.h"
#include "shell/app/AppDelegate.h"
#include "shell/main_window/MainWindowController.h"
#include "shell/welcome/StartWindowController.h"
#include "store/DBWorker.h"
#include "store/StoreStacks.h"

#include <QApplication>

MenuFile::MenuFile(QWidget *parent) : ValidatedMenu(parent)
{
    setObjectName(QStringLiteral("menuFile"));
    itemNew = addItem(QStringLiteral("itemNew"), QKeySequence(Qt::CTRL | Qt::Key_N),
                      [this] { menuClickNewTask(); });
    itemNewMainWindow = addItem(QStringLiteral("itemNewMainWindow"), QKeySequence(Qt::CTRL | Qt::Key_0),
                                [this] { menuClickNewMainWindow(); });
    addSeparator();
    itemClose = addItem(QStringLiteral("itemClose"), QKeySequence(Qt::CTRL | Qt::Key_W),
                        [this] { menuClickClose(); });
    itemSave =
        addItem(QStringLiteral("itemSave"), QKeySequence(Qt::CTRL | Qt::Key_S), [this] { menuClickSave(); });
    addSeparator();
    // Printing is not offered: the item does nothing.
    itemPrint = addItem(QStringLiteral("itemPrint"), QKeySequence(Qt::CTRL | Qt::Key_P), [] {});
    localization();
}

void MenuFile::localization()
{
    setTitle(QMLocalized("File"));
    itemNew->setText(QMLocalized("New Task"));
    itemNewMainWindow->setText(QMLocalized("Open Main Window"));
    itemClose->setText(QMLocalized("Close"));
    itemSave->setText(QMLocalized("Save"));
    itemPrint->setText(QMLocalized("Print") + QStringLiteral("..."));
}

MenuCommand MenuFile::commandOf(QAction *item) const
{
    if (item == itemNew)
        return MenuCommand::NewTask;
    if (item == itemNewMainWindow)
        return MenuCommand::OpenMainWindow;
    if (item == itemSave)
        return MenuCommand::Save;
    if (item == itemClose)
        return MenuCommand::Close;
    if (item == itemPrint)
        return MenuCommand::Print;
    // An item not listed above counts as Other, which validation leaves enabled.
    return MenuCommand::Other;
}

bool MenuFile::validateMenuItem(QAction *item) const
{
    return MenuValidation::validate(commandOf(item), MenuValidation::currentState());
}

void MenuFile::menuClickNewTask()
{
    // The time is read once, so both ends fall on the same day even if midnight passes between the
    // two calls.
    const QDateTime now = Clock::now();
    NotificationCenter::defaultCenter().post(
        QStringLiteral("AllDayCalendarCreateTask"),
        QVariantList{QMDate::getStartOfDay(now), QMDate::getEndOfDay(now)});
}

void MenuFile::menuClickNewMainWindow()
{
    AppDelegate *app = AppDelegate::shared();
    if (!app)
        return;
    // The sample store's window is made new below, its panels with it: what
    // they edit is stored first, or nothing changes.
    if (MainWindowController *main = app->mainWindow();
        main && StoreStacks::sampleActive() && !main->finishPanelEditing())
        return;
    // The welcome window is closed only after the panels have agreed above; a refusal there leaves
    // it as it was.
    if (QWidget *welcome = app->window(); welcome && welcome->isVisible())
        welcome->close();
    // With a main window already present this block is skipped, and the active store stays in use.
    if (!app->mainWindow()) {
        StoreStacks::switchTo(StoreStacks::User);
        // The user's store opens again on the next access; pending changes
        // are saved first, and kept open when that fails.
        ObjectStore *user = StoreStacks::openUserStore();
        // The conditions run left to right: no open store or no changes leads straight to the
        // reset, and saveContext() is tried only when there is something to save. If it fails, the
        // reset is skipped and the changes stay in the open store.
        if (!user || !user->hasChanges() || DBWorker::saveContext().ok())
            StoreStacks::resetUserStore();
        StartWindowController::startValueUserDefaults();
    }
    app->startMainWindow();
    // mainWindow() is asked for again because startMainWindow() comes in between and the earlier
    // answer may be out of date.
    if (StoreStacks::sampleActive() && app->mainWindow())
        app->mainWindow()->changeDataBase();
}

void MenuFile::menuClickSave()
{
    // The store is saved before KeySave is posted, so this first save does not include what
    // listeners write in response.
    DBWorker::saveContextAndGoOn();
    NotificationCenter::defaultCenter().post(QStringLiteral("KeySave"));
}

void MenuFile::menuClickClose()
{
    // activeWindow() is null when none of the application's windows has the focus, and then
    // nothing is closed. close() goes through the window's close event, which may refuse.
    if (QWidget *w = QApplication::activeWindow())
        w->close();
}
