#pragma once

#include "shell/menus/ValidatedMenu.h"

// Edit > Find: Search Quillmate focuses the main window's search field.
class SubMenuFind : public ValidatedMenu
{
    Q_OBJECT
public:
    explicit SubMenuFind(QWidget *parent = nullptr);

    void localization();
    void menuSearchQuillmate();

    QAction *itemSearchQuillmate = nullptr;
};
