#pragma once

// The commands of the menu bar whose enablement depends on the app's state.
enum class MenuCommand {
    NewTask,
    OpenMainWindow,
    Save,
    Close,
    Print,
    CalendarToday,
    CalendarGoToDate,
    CalendarDay,
    CalendarWeek,
    CalendarMonth,
    CalendarNext,
    CalendarPrevious,
    SearchQuillmate,
    Other,
};

// What the menus' enablement looks at.
struct MenuState {
    bool hasMainWindowController = false;
    bool mainWindowVisible = false;
    bool hasUnsavedChanges = false;
    // An open record panel holds edits of its own (File > Save runs its Done).
    bool panelHoldsEdits = false;
};

// The text widget with the keyboard, for the Edit menu's items.
struct EditState {
    bool hasTextFocus = false;
    bool readOnly = false;
    bool hasSelection = false;
    bool canUndo = false;
    bool canRedo = false;
    bool clipboardHasText = false;
    bool isEmpty = true;
};

enum class EditCommand { Undo, Redo, Cut, Copy, Paste, Delete, SelectAll };

class MenuValidation
{
public:
    // New Task and the Calendar items need the main window controller; Open
    // Main Window only while the main window is not visible; Save only with
    // unsaved changes in the store or in a panel; everything else is always
    // enabled.
    static bool validate(MenuCommand command, const MenuState &state);
    static bool validate(EditCommand command, const EditState &state);
    static MenuState currentState();
    static EditState currentEditState();
};
