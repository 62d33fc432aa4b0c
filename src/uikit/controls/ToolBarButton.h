#pragma once

#include "uikit/controls/DrawnSplitButton.h"
#include "uikit/controls/ToolBarWindows.h"

#include <QHash>
#include <QPointer>

class ToolBarButtonDelegate;

// The add button of the list screens' toolbars. Its action type chooses the
// title, the look and the command:
//   0, 1 "New Task", 2 "NewProject", 3 "New Contact", 4 "New Company",
//   5 "New Note": a drop-down section whose menu offers the other "New"
//   commands; 6 "Import contacts", 7 "New Category", 8 "Calendars": no
//   section. Type 8 has no icon.
// Menu items are named "menuItem<command>" (ToolBarCommand).
// A command opens its window (see ToolBarWindows), or goes to the delegate
// when the screen has made itself one and the command is the button's own.
class ToolBarButton : public DrawnSplitButton
{
    Q_OBJECT
public:
    enum ActionType : qint64 {
        NewTaskDelegated = 0,
        NewTask = 1,
        NewProject = 2,
        NewContact = 3,
        NewCompany = 4,
        NewNote = 5,
        ImportContacts = 6,
        NewCategory = 7,
        Calendars = 8,
    };

    explicit ToolBarButton(QWidget *parent = nullptr);
    ~ToolBarButton() override;

    // Title, section and a new menu for the type; a type outside 0..8 keeps
    // title and section and gets the four "New" items. Call sizeToFit after.
    void setActionType(qint64 type);
    qint64 actionType() const { return m_actionType; }

    // Stores only: neither redraws nor resizes.
    void setTitle(const QString &title) { storeTitle(title); }

    // Non-owning; the screen outlives its toolbar or clears this.
    void setDelegate(ToolBarButtonDelegate *delegate) { m_delegate = delegate; }
    ToolBarButtonDelegate *delegate() const { return m_delegate; }

    // Blocks the button's own command only: the pressed look and the
    // drop-down menu still work.
    void setCommandEnabled(bool enabled) { m_commandEnabled = enabled; }
    bool commandEnabled() const { return m_commandEnabled; }

    // The window a command opened last (none once it is gone).
    QWidget *keptWindow(ToolBarCommand command) const { return m_windows.value(int(command)); }

    qreal leftIndent() const override { return m_actionType == Calendars ? 0 : 7; }
    QSizeF imageSize() const override { return m_actionType == Calendars ? QSizeF(0, 0) : QSizeF(10, 10); }
    // Under the drop-down section, wherever the button sits.
    QPoint menuPosition() const override;

    // The button's own command.
    void click() override;
    void showNewTask();
    void showNewProject();
    void showNewContact();
    void showNewCompany();
    void showNewNote();
    void showImportContact();
    void showCalendars();
    void showNewCategory();

protected:
    qreal titleShift() const override { return 1; }

private:
    void openWindow(ToolBarCommand command);
    void addMenuItem(const char *key, ToolBarCommand command);

    qint64 m_actionType = 0;
    ToolBarButtonDelegate *m_delegate = nullptr;
    bool m_commandEnabled = true;
    QHash<int, QPointer<QWidget>> m_windows;
};
