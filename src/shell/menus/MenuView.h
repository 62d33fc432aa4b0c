#pragma once

#include "shell/menus/ValidatedMenu.h"

class SubMenuCalendar;

// The View menu: Enter (or Exit) Full Screen and the Calendar submenu.
class MenuView : public ValidatedMenu
{
    Q_OBJECT
public:
    explicit MenuView(QWidget *parent = nullptr);

    void localization();
    // Full screen on and off for the active window.
    static void toggleFullScreen();
    // Whether the window the menu acts on is in full screen ("Exit Full
    // Screen" then).
    static bool activeWindowIsFullScreen();

    SubMenuCalendar *subMenuCalendar = nullptr;
    QAction *itemEnterFullScreen = nullptr;
    QAction *itemCalendar = nullptr;
};
