/*
 * Implements the host's shared helpers: opening a record panel on its own stack, finding the host
 * around a widget, and registering windows with the main window controller.
 */
#include "shell/main_window/ScreenHost.h"

#include "shell/main_window/MainWindowController.h"
#include "shell/main_window/PanelFactories.h"

#include <QWidget>

DetailPanel *ScreenHost::showPanel(Record *record, ShellController *asking, QObject *delegate)
{
    return PanelFactories::showPanel(panelStack(), record, asking, delegate);
}

ScreenHost *ScreenHost::of(const QWidget *widget)
{
    // The widget itself is tried before its parents, and a null one ends in nullptr.
    for (const QWidget *w = widget; w; w = w->parentWidget())
        if (auto *host = dynamic_cast<ScreenHost *>(const_cast<QWidget *>(w)))
            return host;
    return nullptr;
}

void ScreenHost::registerWindow(QWidget *window)
{
    MainWindowController::registerRecordWindow(window);
}
