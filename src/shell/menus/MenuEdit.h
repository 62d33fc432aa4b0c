#pragma once

#include "shell/menus/MenuValidation.h"
#include "shell/menus/ValidatedMenu.h"

class SubMenuFind;

// The Edit menu: the usual text commands, acting on the text field or text
// view that has the keyboard, and the Find submenu. With no text field at
// the keyboard, Undo and Redo act on the store's changes (StoreUndo).
class MenuEdit : public ValidatedMenu
{
    Q_OBJECT
public:
    explicit MenuEdit(QWidget *parent = nullptr);

    void localization();
    bool validateMenuItem(QAction *item) const override;
    // Runs the command on the focused text widget; other widgets ignore it,
    // but for Undo and Redo, which then go to the store.
    static void perform(EditCommand command);

    SubMenuFind *subMenuFind = nullptr;
    QAction *itemUndo = nullptr;
    QAction *itemRedo = nullptr;
    QAction *itemCut = nullptr;
    QAction *itemCopy = nullptr;
    QAction *itemPaste = nullptr;
    QAction *itemDelete = nullptr;
    QAction *itemSelectAll = nullptr;

private:
    QAction *addEdit(const QString &name, const QKeySequence &shortcut, EditCommand command);
};
