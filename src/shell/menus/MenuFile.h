#pragma once

#include "shell/menus/MenuValidation.h"
#include "shell/menus/ValidatedMenu.h"

// The File menu: New Task, Open Main Window, Close, Save, Print.
class MenuFile : public ValidatedMenu
{
    Q_OBJECT
public:
    explicit MenuFile(QWidget *parent = nullptr);

    void localization();
    bool validateMenuItem(QAction *item) const override;
    MenuCommand commandOf(QAction *item) const;

    // An all-day new task over today.
    void menuClickNewTask();
    // Closes the welcome window and shows the main window, keeping the
    // active store once the main window exists.
    void menuClickNewMainWindow();
    // Saves the store, then asks the open panels to save their edits.
    void menuClickSave();
    void menuClickClose();

    QAction *itemNew = nullptr;
    QAction *itemClose = nullptr;
    QAction *itemSave = nullptr;
    QAction *itemNewMainWindow = nullptr;
    QAction *itemPrint = nullptr;
};
