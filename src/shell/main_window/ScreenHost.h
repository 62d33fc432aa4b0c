#pragma once

#include <QPointer>
#include <QVariantList>
#include <vector>

class DetailPanel;
class DetailPanelStack;
class EntityTask;
class QObject;
class QWidget;
class Record;
class ShellController;
struct NewTaskPresets;

// What a screen may ask of the window it is shown in: the record panels over
// the list area, the toolbar slot, the windows it opens and the main
// window's commands. The main window is the host of every screen; ListRegistry
// hands it to each screen it makes, and a panel or window gets it from the
// screen that opened it. Feature screens know the host, never the main
// window or the app.
class ScreenHost
{
public:
    virtual ~ScreenHost() = default;

    // The record panels that slide in over the list area.
    virtual DetailPanelStack *panelStack() = 0;
    // Puts a screen's toolbar into the toolbar slot, replacing the one there.
    virtual void addToolBar(QWidget *toolbar) = 0;
    // Opens the new-task window: all-day (a ToDo) or timed (an Appointment),
    // with its start and due dates.
    virtual void newTask(bool allDay, const QVariantList &period) = 0;
    // Closes the panels of these tasks (they were deleted).
    virtual void removeAllDetailFromTasks(const std::vector<EntityTask *> &tasks) = 0;

    // Opens the record's panel for `asking` (PanelFactories::showPanel).
    DetailPanel *showPanel(Record *record, ShellController *asking, QObject *delegate = nullptr);

    // The host of the window the widget is shown in (the first ancestor that
    // is one); none outside a host.
    static ScreenHost *of(const QWidget *widget);
    // A window opened from a screen (a new record, an import, the attach
    // window): closing the main window closes it too.
    static void registerWindow(QWidget *window);
};
