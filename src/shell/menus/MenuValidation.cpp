/*
 * Decides which menu items are enabled, in two steps kept apart: one pair of functions gathers the
 * state of the application or of the focused text widget into a plain struct, and the other pair
 * judges a command from that struct alone. The judging half therefore depends on no window or
 * store and gives the same answer for the same input. MenuFile and MenuEdit call both halves in
 * turn whenever they validate an item.
 */
#include "shell/menus/MenuValidation.h"

#include "shell/app/AppDelegate.h"
#include "shell/main_window/MainWindowController.h"
#include "shell/main_window/RecordPanel.h"
#include "store/StoreStacks.h"

#include <QApplication>
#include <QClipboard>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTextEdit>

bool MenuValidation::validate(MenuCommand command, const MenuState &state)
{
    switch (command) {
    case MenuCommand::NewTask:
    case MenuCommand::CalendarToday:
    case MenuCommand::CalendarGoToDate:
    case MenuCommand::CalendarDay:
    case MenuCommand::CalendarWeek:
    case MenuCommand::CalendarMonth:
    case MenuCommand::CalendarNext:
    case MenuCommand::CalendarPrevious:
        return state.hasMainWindowController;
    case MenuCommand::OpenMainWindow:
        return !state.mainWindowVisible;
    case MenuCommand::Save:
        // Either source is enough: a panel can hold edits that the store does not know of yet.
        return state.hasUnsavedChanges || state.panelHoldsEdits;
    case MenuCommand::Close:
    case MenuCommand::Print:
    case MenuCommand::SearchQuillmate:
    case MenuCommand::Other:
        return true;
    }
    // The switch has no default, which lets the compiler warn about an unhandled command; this
    // return serves values outside the enum.
    return true;
}

bool MenuValidation::validate(EditCommand command, const EditState &s)
{
    // This covers Undo and Redo as well, so MenuEdit asks the store about those two before it
    // calls here.
    if (!s.hasTextFocus)
        return false;
    switch (command) {
    case EditCommand::Undo:
        return !s.readOnly && s.canUndo;
    case EditCommand::Redo:
        return !s.readOnly && s.canRedo;
    case EditCommand::Cut:
    case EditCommand::Delete:
        return !s.readOnly && s.hasSelection;
    case EditCommand::Copy:
        // Copy changes nothing in the widget, so unlike Cut it is allowed in a read-only one.
        return s.hasSelection;
    case EditCommand::Paste:
        return !s.readOnly && s.clipboardHasText;
    case EditCommand::SelectAll:
        return !s.isEmpty;
    }
    return false;
}

MenuState MenuValidation::currentState()
{
    MenuState state;
    AppDelegate *app = AppDelegate::shared();
    MainWindowController *main = app ? app->mainWindow() : nullptr;
    state.hasMainWindowController = main != nullptr;
    // A minimised window counts as not visible, which keeps Open Main Window enabled as a way to
    // bring it back.
    state.mainWindowVisible = main && main->isVisible() && !main->isMinimized();
    // Only a store already open can have changes; asking must not open one.
    ObjectStore *store =
        StoreStacks::sampleActive() ? StoreStacks::openSampleStore() : StoreStacks::openUserStore();
    // No open store means no unsaved changes.
    state.hasUnsavedChanges = store && store->hasChanges();
    state.panelHoldsEdits = RecordPanel::anyUnsavedEdits();
    return state;
}

EditState MenuValidation::currentEditState()
{
    EditState s;
    QWidget *focus = QApplication::focusWidget();
    const QClipboard *clipboard = QGuiApplication::clipboard();
    // Only text counts: with just an image on the clipboard, Paste stays disabled.
    s.clipboardHasText = clipboard && !clipboard->text().isEmpty();
    if (auto *line = qobject_cast<QLineEdit *>(focus)) {
        s.hasTextFocus = true;
        s.readOnly = line->isReadOnly();
        // In a password field the selection is reported as absent, which disables Cut, Copy and
        // Delete there, while Select All still works.
        s.hasSelection = line->hasSelectedText() && line->echoMode() == QLineEdit::Normal;
        s.canUndo = line->isUndoAvailable();
        s.canRedo = line->isRedoAvailable();
        s.isEmpty = line->text().isEmpty();
    } else if (auto *text = qobject_cast<QTextEdit *>(focus)) {
        s.hasTextFocus = true;
        s.readOnly = text->isReadOnly();
        s.hasSelection = text->textCursor().hasSelection();
        // Undo history belongs to the document of a text view, whereas a line edit reports its
        // own.
        s.canUndo = text->document()->isUndoAvailable();
        s.canRedo = text->document()->isRedoAvailable();
        s.isEmpty = text->document()->isEmpty();
    } else if (auto *plain = qobject_cast<QPlainTextEdit *>(focus)) {
        s.hasTextFocus = true;
        s.readOnly = plain->isReadOnly();
        s.hasSelection = plain->textCursor().hasSelection();
        s.canUndo = plain->document()->isUndoAvailable();
        s.canRedo = plain->document()->isRedoAvailable();
        s.isEmpty = plain->document()->isEmpty();
    }
    // With any other widget focused, or none, the defaults remain apart from the clipboard flag,
    // and hasTextFocus is false.
    return s;
}
