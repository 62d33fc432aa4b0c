/*
 * Runs a split button whose action type decides its title, its menu and what a click does. click()
 * and the menu items both go through the show methods, and nearly all of those end in
 * openWindow(), which hands the button's own command to the delegate if there is one and otherwise
 * opens a window from ToolBarWindows. m_windows remembers the last window for each command, so
 * that a repeated command brings a visible one forward. The button gives up its windows through
 * letGo(), which leaves those on screen until they are hidden.
 */
#include "uikit/controls/ToolBarButton.h"

#include "platform/Localization.h"
#include "uikit/controls/ToolBarButtonDelegate.h"
#include "uikit/style/ImageRegistry.h"
#include "uikit/style/KitImages.h"
#include "uikit/style/QMColor.h"
#include "uikit/style/QMFont.h"

#include <QEvent>
#include <QMenu>

namespace
{

// Deletes a window the button let go of while it was on screen, once the
// user has closed it: an open editor is never taken away from the user.
class DeleteWhenHidden : public QObject
{
public:
    // The window is also the parent, so the filter is destroyed together with it.
    explicit DeleteWhenHidden(QWidget *window) : QObject(window) { window->installEventFilter(this); }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        // deleteLater, because the window is still handling this very event.
        if (event->type() == QEvent::Hide)
            watched->deleteLater();
        return false;
    }
};

// Accepts null, which is what m_windows yields for a command not used yet or a window already
// gone.
void letGo(QWidget *window)
{
    if (!window)
        return;
    if (window->isVisible())
        new DeleteWhenHidden(window);
    else
        window->deleteLater();
}

struct TypeLook {
    const char *title;
    bool section;
};

} // namespace

ToolBarButton::ToolBarButton(QWidget *parent) : DrawnSplitButton(parent)
{
    setObjectName(QStringLiteral("toolBarButton"));
    // Goes before setTitle, since it stores the type's own title: a new button reads "Button"
    // until setActionType is called again.
    setActionType(NewTaskDelegated);
    setTitle(QStringLiteral("Button"));
    setFont(QMFont::SFUIDisplayRegular14());
    setTextColor(QMColor::controlButtonText());
    setPopupWidth(27);
    setImage(ImageRegistry::pixmap(QLatin1String(KitImages::NavbarAdd)));
    setPopupArrowImage(ImageRegistry::pixmap(QLatin1String(KitImages::ArrowDown)));
}

// The kept windows have no tie to the button's lifetime, so they are released here; a visible one
// outlives the button.
ToolBarButton::~ToolBarButton()
{
    for (const QPointer<QWidget> &window : std::as_const(m_windows))
        letGo(window);
}

void ToolBarButton::setActionType(qint64 type)
{
    m_actionType = type;
    auto *menu = new QMenu(this);
    menu->setObjectName(QStringLiteral("toolBarButtonMenu"));
    menu->setFont(QMFont::SFUIDisplayRegular14());
    // Must come before the items are added, because addMenuItem fills buttonMenu().
    setButtonMenu(menu);

    // Indexed by the type's number, so the rows must stay in the order of ActionType, 0 to 8.
    static const TypeLook looks[] = {
        {"New Task", true},         {"New Task", true},      {"NewProject", true},
        {"New Contact", true},      {"New Company", true},   {"New Note", true},
        {"Import contacts", false}, {"New Category", false}, {"Calendars", false},
    };
    if (type >= 0 && type <= Calendars) {
        storeTitle(QMLocalized(looks[type].title));
        setDrawingPopupSection(looks[type].section);
    }
    switch (type) {
    // Both types stand for "New Task", so the same entry is left out of the menu.
    case NewTaskDelegated:
    case NewTask:
        addMenuItem("NewProject", ToolBarCommand::NewProject);
        addMenuItem("New Contact", ToolBarCommand::NewContact);
        addMenuItem("New Company", ToolBarCommand::NewCompany);
        break;
    case NewProject:
        addMenuItem("New Task", ToolBarCommand::NewTask);
        addMenuItem("New Contact", ToolBarCommand::NewContact);
        addMenuItem("New Company", ToolBarCommand::NewCompany);
        break;
    case NewContact:
        addMenuItem("New Task", ToolBarCommand::NewTask);
        addMenuItem("NewProject", ToolBarCommand::NewProject);
        addMenuItem("New Company", ToolBarCommand::NewCompany);
        break;
    case NewCompany:
        addMenuItem("New Task", ToolBarCommand::NewTask);
        addMenuItem("NewProject", ToolBarCommand::NewProject);
        addMenuItem("New Contact", ToolBarCommand::NewContact);
        break;
    // Types 5 to 8 and unknown numbers: none of the four items is the button's own command, so
    // none is left out.
    default:
        addMenuItem("New Task", ToolBarCommand::NewTask);
        addMenuItem("NewProject", ToolBarCommand::NewProject);
        addMenuItem("New Contact", ToolBarCommand::NewContact);
        addMenuItem("New Company", ToolBarCommand::NewCompany);
        break;
    }
}

void ToolBarButton::addMenuItem(const char *key, ToolBarCommand command)
{
    QAction *item = buttonMenu()->addAction(QMLocalized(key));
    item->setData(int(command));
    item->setObjectName(QStringLiteral("menuItem%1").arg(int(command)));
    // A menu item always opens its window, even on a button with a delegate:
    // its command is never the button's own.
    connect(item, &QAction::triggered, this, [this, command] {
        switch (command) {
        case ToolBarCommand::NewTask:
            showNewTask();
            break;
        case ToolBarCommand::NewProject:
            showNewProject();
            break;
        case ToolBarCommand::NewContact:
            showNewContact();
            break;
        case ToolBarCommand::NewCompany:
            showNewCompany();
            break;
        default:
            break;
        }
    });
}

QPoint ToolBarButton::menuPosition() const
{
    return {int(popupCellRect().x()), height() + 3};
}

void ToolBarButton::click()
{
    if (!m_commandEnabled)
        return;
    switch (m_actionType) {
    case NewTaskDelegated:
        // Type 0 reports 0 to the delegate, while type 1 reports 1 through openWindow. Without a
        // delegate both open the same window.
        if (m_delegate)
            m_delegate->buttonAdd(this, NewTaskDelegated);
        else
            showNewTask();
        break;
    case NewTask:
        showNewTask();
        break;
    case NewProject:
        showNewProject();
        break;
    case NewContact:
        showNewContact();
        break;
    case NewCompany:
        showNewCompany();
        break;
    case NewNote:
        showNewNote();
        break;
    case ImportContacts:
        showImportContact();
        break;
    case NewCategory:
        showNewCategory();
        break;
    case Calendars:
        showCalendars();
        break;
    default:
        break;
    }
}

void ToolBarButton::showNewTask()
{
    openWindow(ToolBarCommand::NewTask);
}
void ToolBarButton::showNewProject()
{
    openWindow(ToolBarCommand::NewProject);
}
void ToolBarButton::showNewContact()
{
    openWindow(ToolBarCommand::NewContact);
}
void ToolBarButton::showNewCompany()
{
    openWindow(ToolBarCommand::NewCompany);
}
void ToolBarButton::showNewNote()
{
    openWindow(ToolBarCommand::NewNote);
}
void ToolBarButton::showImportContact()
{
    openWindow(ToolBarCommand::ImportContact);
}
void ToolBarButton::showCalendars()
{
    openWindow(ToolBarCommand::Calendars);
}

void ToolBarButton::showNewCategory()
{
    // This type has no ToolBarCommand and so no window: without a delegate nothing happens.
    if (m_delegate)
        m_delegate->buttonAdd(this, NewCategory);
}

void ToolBarButton::openWindow(ToolBarCommand command)
{
    // ToolBarCommand and ActionType use the same numbers for the same commands, which this
    // comparison relies on. Type 0 matches no command.
    const qint64 own = qint64(command);
    if (m_delegate && m_actionType == own) {
        m_delegate->buttonAdd(this, own);
        return;
    }
    // A hidden window is not shown again; a fresh one is made below and replaces it.
    const QPointer<QWidget> kept = m_windows.value(int(command));
    if (kept && kept->isVisible()) {
        kept->raise();
        kept->activateWindow();
        return;
    }
    // The maker is outside code and may destroy this button while it runs, so no member may be
    // touched after it until self is checked.
    QPointer<ToolBarButton> self(this);
    QWidget *window = ToolBarWindows::make(command);
    if (!window)
        return;
    if (!self) {
        // The maker's work closed the screen: the window still shows, and
        // goes once the user closes it.
        window->show();
        letGo(window);
        return;
    }
    // Looked up again, as the maker may have changed the entry. It waits until a new window
    // exists, so a failed make leaves the old entry in place.
    letGo(m_windows.value(int(command)));
    m_windows.insert(int(command), window);
    if (command == ToolBarCommand::Calendars) {
        // The chooser is a sheet on the main window; it ends itself.
        ToolBarWindows::beginSheet(window, ToolBarWindows::mainWindow());
    }
    // Showing follows beginSheet because setParent hides a widget. Without a main window
    // beginSheet does nothing, and the chooser appears as an ordinary window.
    window->show();
    window->raise();
    window->activateWindow();
}
