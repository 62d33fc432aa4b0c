#pragma once

#include "uikit/views/ActivityMouseView.h"

// What the main window needs of every screen it shows in its list area and
// of every record panel it stacks over it: its kind (the panel geometry
// depends on who asks), its activity (an inactive view lets clicks beside
// its zone fall through to the views behind it) and the clean-up before
// release. Screens start active.
class ShellController : public ActivityMouseView
{
    Q_OBJECT
public:
    // Who asks for a panel decides its geometry.
    enum class Kind {
        OtherList,
        HomeDashboard,
        CalendarScreen,
        TaskList, // Inbox, Today, Scheduled, Someday, Not Done
        DelegatedList,
        DoneList,
        CategoriesList,
        TaskPanel,
        NotePanel,
        ContactPanel,
        ProjectPanel,
        CompanyPanel,
        OtherPanel,
    };

    explicit ShellController(QWidget *parent = nullptr) : ActivityMouseView(true, parent) {}

    virtual Kind kind() const { return Kind::OtherList; }
    // Drops observers, popovers and state before the controller is released.
    virtual void clearController() {}
};
