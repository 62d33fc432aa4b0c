#pragma once

#include "shell/menus/ValidatedMenu.h"

#include <QPointer>
#include <functional>

// The application menu: About, Preferences, Check for Updates (added the
// first time the menu is shown), Hide Quillmate and Quit.
class MenuQuillmate : public ValidatedMenu
{
    Q_OBJECT
public:
    explicit MenuQuillmate(QWidget *parent = nullptr);

    void localization();
    // Adds the separator and the update item at positions 2 and 3, once.
    void menuNeedsUpdate();
    void menuPreferences();
    // Minimises every window of the app (there is no hiding of a whole app here).
    static void hideApplication();

    QAction *itemAboutQuillmate = nullptr;
    QAction *itemPreferences = nullptr;
    QAction *itemCheckUpdates = nullptr;
    QAction *itemHidePOP = nullptr;
    QAction *itemQuit = nullptr;
    QWidget *setiingsWindowController() const { return m_settings; }

private:
    QPointer<QWidget> m_settings;
};
