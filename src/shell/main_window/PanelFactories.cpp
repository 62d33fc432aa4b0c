/*
 * Opens detail panels and new-task windows through makers that may be unset, in which case the
 * caller gets null. showPanel first looks for a panel already showing the record and makes one by
 * the record's dynamic type only when there is none. openNewTaskWindow likewise reuses a visible
 * window before it asks for a new one.
 */
#include "shell/main_window/PanelFactories.h"

#include "shell/main_window/DetailPanel.h"
#include "shell/main_window/DetailPanelStack.h"
#include "shell/main_window/MainWindowController.h"
#include "shell/main_window/TabsViewController.h"
#include "store/EntityCompany.h"
#include "store/EntityContacts.h"
#include "store/EntityNote.h"
#include "store/EntityProject.h"
#include "store/EntityTask.h"

namespace
{
// Whether the panel shows the record, whatever its kind.
bool shows(const DetailPanel *panel, const Record *record)
{
    return panel->shownRecord() == record;
}

// Null means an unknown kind, an unset maker or a maker that returned nothing. A new kind has to
// be added here and in canMakePanel alike, or the two disagree.
DetailPanel *makePanel(Record *record)
{
    if (auto *task = dynamic_cast<EntityTask *>(record))
        return PanelFactories::taskPanel ? PanelFactories::taskPanel(task) : nullptr;
    if (auto *project = dynamic_cast<EntityProject *>(record))
        return PanelFactories::projectPanel ? PanelFactories::projectPanel(project) : nullptr;
    if (auto *contact = dynamic_cast<EntityContacts *>(record))
        return PanelFactories::contactPanel ? PanelFactories::contactPanel(contact) : nullptr;
    if (auto *company = dynamic_cast<EntityCompany *>(record))
        return PanelFactories::companyPanel ? PanelFactories::companyPanel(company) : nullptr;
    if (auto *note = dynamic_cast<EntityNote *>(record))
        return PanelFactories::notePanel ? PanelFactories::notePanel(note) : nullptr;
    return nullptr;
}
} // namespace

bool PanelFactories::canMakePanel(const Record *record)
{
    if (dynamic_cast<const EntityTask *>(record))
        return bool(taskPanel);
    if (dynamic_cast<const EntityProject *>(record))
        return bool(projectPanel);
    if (dynamic_cast<const EntityContacts *>(record))
        return bool(contactPanel);
    if (dynamic_cast<const EntityCompany *>(record))
        return bool(companyPanel);
    if (dynamic_cast<const EntityNote *>(record))
        return bool(notePanel);
    return false;
}

// Compares record pointers in stack order, so the first panel wins if several show the same
// record.
DetailPanel *PanelFactories::panelShowing(const DetailPanelStack *stack, const Record *record)
{
    if (!stack || !record)
        return nullptr;
    for (DetailPanel *p : stack->detailViewControllersArray())
        if (shows(p, record))
            return p;
    return nullptr;
}

DetailPanel *PanelFactories::showPanel(DetailPanelStack *stack, Record *record, ShellController *asking,
                                       QObject *delegate)
{
    if (!stack || !record)
        return nullptr;
    if (DetailPanel *open = panelShowing(stack, record)) {
        const std::vector<DetailPanel *> panels = stack->detailViewControllersArray();
        // The last element is the top of the stack; the list can't be empty here, as the open
        // panel came from it.
        if (panels.back() != open)
            stack->showDetail(open, asking);
        // Null here doesn't mean failure: the record's panel is open, but no new one was made for
        // the caller to set up.
        return nullptr;
    }
    DetailPanel *panel = makePanel(record);
    if (!panel)
        return nullptr;
    // Set before the panel is shown. For the other kinds the delegate argument has no effect.
    if (dynamic_cast<EntityTask *>(record))
        panel->delegate = delegate ? delegate : asking; // the opener hears when the panel goes
    stack->showDetail(panel, asking);
    return panel;
}

QWidget *PanelFactories::openNewTaskWindow(QPointer<QWidget> &kept, const NewTaskPresets &presets)
{
    // The pointer turns null by itself when the window is destroyed, so a closed window is either
    // gone or merely hidden.
    if (kept && kept->isVisible()) {
        kept->raise();
        kept->activateWindow();
        return kept;
    }
    if (!newTaskWindow)
        return nullptr;
    // Made before the old window is let go: if the maker returns null, `kept` still holds what it
    // held.
    QWidget *window = newTaskWindow(presets);
    if (!window)
        return nullptr;
    // The hidden window it replaces is released.
    if (kept)
        kept->deleteLater();
    kept = window;
    // Registered before it is shown, so the main window already knows it once the user can type
    // into it.
    MainWindowController::registerRecordWindow(window);
    window->show();
    // In front of the window that asked for it, and the one typed into.
    window->raise();
    window->activateWindow();
    return window;
}
