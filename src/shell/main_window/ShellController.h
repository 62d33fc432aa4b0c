#pragma once

#include <QWidget>

// What the main window needs of every screen it shows in its list area and
// of every record panel it stacks over it: its kind (the panel geometry
// depends on who asks), its activity flag (an inactive view lets clicks
// fall through to the views behind it) and the clean-up before release.
class ShellController : public QWidget
{
    Q_OBJECT
public:
    // Who asks for a panel decides its geometry.
    enum class Kind {
        OtherList,
        HomeDashboard,
        TaskList,       // Inbox, Today, Scheduled, Someday, Not Done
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

    using QWidget::QWidget;

    virtual Kind kind() const { return Kind::OtherList; }
    // Drops observers, popovers and state before the controller is released.
    virtual void clearController() {}

    bool isActive() const { return m_active; }
    virtual void setIsActive(bool active) { m_active = active; }

private:
    bool m_active = true;
};
