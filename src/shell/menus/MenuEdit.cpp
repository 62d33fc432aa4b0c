/*
 * Builds the Edit menu and routes its commands to whatever has the keyboard at the moment of the
 * click. Each text item carries its command twice: captured in its handler for running it, and as
 * a property for deciding whether it is enabled. Both paths ask MenuValidation for the current
 * edit state, so they agree on when Undo and Redo belong to the store instead of a text widget.
 */
#include "shell/menus/MenuEdit.h"

#include "platform/Localization.h"
#include "shell/app/StoreUndo.h"
#include "shell/menus/SubMenuFind.h"

#include <QApplication>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTextEdit>

namespace
{

// QTextEdit and QPlainTextEdit offer these methods under the same names but share no base class
// that declares them, hence a template.
template <class T> void performOnTextView(T *view, EditCommand command)
{
    switch (command) {
    case EditCommand::Undo:
        view->undo();
        break;
    case EditCommand::Redo:
        view->redo();
        break;
    case EditCommand::Cut:
        view->cut();
        break;
    case EditCommand::Copy:
        view->copy();
        break;
    case EditCommand::Paste:
        view->paste();
        break;
    case EditCommand::Delete:
        // textCursor() returns a copy, but the removal edits the shared document, so the view
        // shows it without setTextCursor(). With no selection nothing is removed.
        view->textCursor().removeSelectedText();
        break;
    case EditCommand::SelectAll:
        view->selectAll();
        break;
    }
}

} // namespace

MenuEdit::MenuEdit(QWidget *parent) : ValidatedMenu(parent)
{
    setObjectName(QStringLiteral("menuEdit"));
    itemUndo = addEdit(QStringLiteral("itemUndo"), QKeySequence::Undo, EditCommand::Undo);
    itemRedo = addEdit(QStringLiteral("itemRedo"), QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Z),
                       EditCommand::Redo);
    addSeparator();
    itemCut = addEdit(QStringLiteral("itemCut"), QKeySequence::Cut, EditCommand::Cut);
    itemCopy = addEdit(QStringLiteral("itemCopy"), QKeySequence::Copy, EditCommand::Copy);
    itemPaste = addEdit(QStringLiteral("itemPaste"), QKeySequence::Paste, EditCommand::Paste);
    // Delete and Backspace already delete in lists and fields: no key here.
    itemDelete = addEdit(QStringLiteral("itemDelete"), {}, EditCommand::Delete);
    itemSelectAll = addEdit(QStringLiteral("itemSelectAll"), QKeySequence::SelectAll, EditCommand::SelectAll);
    addSeparator();
    subMenuFind = new SubMenuFind(this);
    addMenu(subMenuFind);
    // This has to come after the items are made, since it sets the text of each through its
    // pointer.
    localization();
}

QAction *MenuEdit::addEdit(const QString &name, const QKeySequence &shortcut, EditCommand command)
{
    QAction *item = addItem(name, shortcut, [command] { perform(command); });
    // Stored as an int so that validateMenuItem can turn it back into an EditCommand from the
    // action alone.
    item->setProperty("editCommand", int(command));
    return item;
}

void MenuEdit::localization()
{
    setTitle(QMLocalized("Edit"));
    itemUndo->setText(QMLocalized("Undo"));
    itemRedo->setText(QMLocalized("Redo"));
    itemCut->setText(QMLocalized("Cut"));
    itemCopy->setText(QMLocalized("Copy"));
    itemPaste->setText(QMLocalized("Paste"));
    itemDelete->setText(QMLocalized("Delete"));
    itemSelectAll->setText(QMLocalized("Select All"));
}

bool MenuEdit::validateMenuItem(QAction *item) const
{
    const QVariant command = item->property("editCommand");
    // An action without the property was not made by addEdit, such as the one that opens the Find
    // submenu; it stays enabled.
    if (!command.isValid())
        return true;
    const EditCommand edit = EditCommand(command.toInt());
    const EditState state = MenuValidation::currentEditState();
    // Without a text field at the keyboard, Undo and Redo are the store's.
    if (!state.hasTextFocus && edit == EditCommand::Undo)
        return StoreUndo::canUndo();
    if (!state.hasTextFocus && edit == EditCommand::Redo)
        return StoreUndo::canRedo();
    // Without text focus this is false for the remaining commands, so Cut or Select All is
    // disabled while a list has the keyboard.
    return MenuValidation::validate(edit, state);
}

void MenuEdit::perform(EditCommand command)
{
    QWidget *focus = QApplication::focusWidget();
    // hasTextFocus is set for the same three widget classes that are cast to below, so past this
    // block one of the casts succeeds.
    if (!MenuValidation::currentEditState().hasTextFocus) {
        if (command == EditCommand::Undo)
            StoreUndo::undo();
        else if (command == EditCommand::Redo)
            StoreUndo::redo();
        // The remaining commands have no meaning for the store and are dropped.
        return;
    }
    if (auto *line = qobject_cast<QLineEdit *>(focus)) {
        switch (command) {
        case EditCommand::Undo:
            line->undo();
            break;
        case EditCommand::Redo:
            line->redo();
            break;
        case EditCommand::Cut:
            line->cut();
            break;
        case EditCommand::Copy:
            line->copy();
            break;
        case EditCommand::Paste:
            line->paste();
            break;
        case EditCommand::Delete:
            // With no selection del() removes the character to the right of the cursor, unlike the
            // text view case above. Validation allows Delete only with a selection.
            line->del();
            break;
        case EditCommand::SelectAll:
            line->selectAll();
            break;
        }
    } else if (auto *text = qobject_cast<QTextEdit *>(focus)) {
        performOnTextView(text, command);
    } else if (auto *plain = qobject_cast<QPlainTextEdit *>(focus)) {
        performOnTextView(plain, command);
    }
}
