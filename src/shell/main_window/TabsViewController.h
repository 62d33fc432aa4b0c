#pragma once

#include "shell/main_window/DetailPanel.h"
#include "shell/main_window/ScreenHost.h"
#include "shell/main_window/ShellController.h"

class Record;

// Base of the list screens shown in the main window's list area (home, task
// lists, calendar, projects, people, companies, notes).
class TabsViewController : public ShellController, public DetailViewControllerDelegate
{
    Q_OBJECT
public:
    using ShellController::ShellController;

    // A task list narrows its table to this fraction of its width while a
    // panel covers the rest (1.0: full width). Lists without a table ignore it.
    virtual void setRightLayoutMultiplier(double) {}
    // A task panel this list opened was closed.
    void dismissDeteilViewController() override {}
    // Shows a found record when the list holds it; otherwise nothing.
    virtual void selectItem(Record *) {}
    // The toolbar this list puts into the main window's toolbar slot. The
    // list keeps it (and deletes it); the slot only shows it.
    virtual QWidget *toolBarView() { return nullptr; }

    // A screen made ahead of its first showing, hidden in the list area
    // (MainWindowController::prepareFirstRow): it readies what its first
    // appearance needs in steps of the event loop, each short, and stops
    // once shown.
    virtual void prepareAhead() {}
    // Whether a screen made ahead still shows what a new one would; when
    // not, it is dropped and a new one made.
    virtual bool preparedStillHolds() const { return true; }

    // The window the screen is shown in: the one ListRegistry gave it, else
    // the host it sits in; none on its own (a test's bare screen).
    ScreenHost *host() const { return m_host ? m_host : ScreenHost::of(this); }
    void setHost(ScreenHost *host) { m_host = host; }
    // The host's panel stack; none without a host.
    DetailPanelStack *panelStack() const
    {
        ScreenHost *h = host();
        return h ? h->panelStack() : nullptr;
    }

private:
    ScreenHost *m_host = nullptr;
};
