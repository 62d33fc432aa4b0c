#pragma once

#include <QRect>
#include <QWidget>
#include <functional>

// The windows the toolbar add buttons open, by the command's own type.
enum class ToolBarCommand {
    NewTask = 1,
    NewProject = 2,
    NewContact = 3,
    NewCompany = 4,
    NewNote = 5,
    ImportContact = 6,
    Calendars = 8,
};

// Where the toolbar add buttons get their windows. The kit knows none of
// them: the subsystems that own the windows (or the application's wiring)
// register a maker per command at start-up, and the main window that the
// calendar chooser is a sheet on. A command without a maker opens nothing.
class ToolBarWindows
{
public:
    // Makes a new window, without a parent; the button that asked keeps it.
    using Maker = std::function<QWidget *()>;

    static void setMaker(ToolBarCommand command, Maker maker);
    static bool hasMaker(ToolBarCommand command);
    // A new window, or none without a maker.
    static QWidget *make(ToolBarCommand command);

    // The window that sheets open on.
    static void setMainWindow(std::function<QWidget *()> mainWindow);
    static QWidget *mainWindow();

    // Makes the window a sheet of parent: a child window without a window
    // manager's frame or window buttons, modal to it, at its top, centred
    // across it, and following it when it moves or resizes. The caller
    // shows it.
    static void beginSheet(QWidget *sheet, QWidget *parent);
    static constexpr int SheetTop = 40;
    // Where a sheet of that size hangs on a window of that geometry.
    static QRect sheetGeometry(const QSize &sheet, const QRect &parent);

    // Forgets every maker and the main window.
    static void clear();
};
