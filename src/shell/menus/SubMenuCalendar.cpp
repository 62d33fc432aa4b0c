/*
 * Turns the calendar menu items into calls on the calendar screen. A click goes through menuClick,
 * which selects the sidebar row and then looks up the screen through calendarViewController, at
 * once or after a short delay. Go To Date opens a sheet instead and drives the calendar when the
 * sheet calls back with a date. MenuValidation decides whether an item is enabled, from the
 * command that commandOf finds for it.
 */
#include "shell/menus/SubMenuCalendar.h"

#include "platform/Delayed.h"
#include "platform/Localization.h"
#include "shell/app/AppDelegate.h"
#include "shell/main_window/MainWindowController.h"
#include "shell/main_window/OutlineViewExtended.h"
#include "shell/menus/CalendarMenuTarget.h"

#include <QTreeWidgetItem>

namespace
{

MainWindowController *mainWindow()
{
    return AppDelegate::shared() ? AppDelegate::shared()->mainWindow() : nullptr;
}

} // namespace

SubMenuCalendar::SubMenuCalendar(QWidget *parent) : ValidatedMenu(parent)
{
    setObjectName(QStringLiteral("subMenuCalendar"));
    // The command is captured by value, because the handler runs long after this constructor has
    // returned.
    const auto item = [this](const char *name, const QKeySequence &key, MenuCommand command) {
        return addItem(QString::fromLatin1(name), key, [this, command] { menuClick(command); });
    };
    itemToday = item("itemToday", QKeySequence(Qt::CTRL | Qt::Key_T), MenuCommand::CalendarToday);
    itemGoToDate = addItem(QStringLiteral("itemGoToDate"), QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_T),
                           [this] { menuClickGoToDate(); });
    addSeparator();
    itemDay = item("itemDay", QKeySequence(Qt::CTRL | Qt::Key_1), MenuCommand::CalendarDay);
    itemWeek = item("itemWeek", QKeySequence(Qt::CTRL | Qt::Key_2), MenuCommand::CalendarWeek);
    itemMonth = item("itemMonth", QKeySequence(Qt::CTRL | Qt::Key_3), MenuCommand::CalendarMonth);
    addSeparator();
    itemNext = item("itemNext", QKeySequence(Qt::CTRL | Qt::Key_Right), MenuCommand::CalendarNext);
    itemPrevious = item("itemPrevious", QKeySequence(Qt::CTRL | Qt::Key_Left), MenuCommand::CalendarPrevious);
    localization();
}

void SubMenuCalendar::localization()
{
    setTitle(QMLocalized("Calendar"));
    itemToday->setText(QMLocalized("Today"));
    itemGoToDate->setText(QMLocalized("Go To Date"));
    itemDay->setText(QMLocalized("Day"));
    itemWeek->setText(QMLocalized("Week"));
    itemMonth->setText(QMLocalized("Month"));
    itemNext->setText(QMLocalized("Next"));
    itemPrevious->setText(QMLocalized("Previous"));
}

// Matches by pointer, so an action that is none of this menu's own items gives Other. A new item
// needs a line here as well, or it is validated as Other.
MenuCommand SubMenuCalendar::commandOf(QAction *item) const
{
    if (item == itemToday)
        return MenuCommand::CalendarToday;
    if (item == itemGoToDate)
        return MenuCommand::CalendarGoToDate;
    if (item == itemDay)
        return MenuCommand::CalendarDay;
    if (item == itemWeek)
        return MenuCommand::CalendarWeek;
    if (item == itemMonth)
        return MenuCommand::CalendarMonth;
    if (item == itemNext)
        return MenuCommand::CalendarNext;
    if (item == itemPrevious)
        return MenuCommand::CalendarPrevious;
    return MenuCommand::Other;
}

bool SubMenuCalendar::validateMenuItem(QAction *item) const
{
    return MenuValidation::validate(commandOf(item), MenuValidation::currentState());
}

void SubMenuCalendar::showCalendar()
{
    MainWindowController *main = mainWindow();
    if (!main)
        return;
    // Without a Calendar row nothing is selected. The callers do not hear of it here; they find
    // out from calendarViewController whether there is a screen to drive.
    QTreeWidgetItem *row = main->outlineViewListItem()->itemFor(SidebarItem{QStringLiteral("Calendar")});
    if (row && !row->isSelected())
        main->selectSidebarItem(SidebarItem{QStringLiteral("Calendar")});
}

CalendarMenuTarget *SubMenuCalendar::calendarViewController()
{
    MainWindowController *main = mainWindow();
    if (!main || main->listTitle() != QLatin1String("Calendar"))
        return nullptr;
    // The cast gives nullptr when the list on show is not a CalendarMenuTarget, so a matching
    // title alone is not enough and callers must test the result.
    return dynamic_cast<CalendarMenuTarget *>(main->listOnShow());
}

void SubMenuCalendar::menuClick(MenuCommand command)
{
    showCalendar();
    // The screen is looked up when act runs, not when the item is clicked. In the delayed case the
    // user may have moved to another list in the meantime, and then nothing happens.
    const auto act = [command] {
        CalendarMenuTarget *calendar = calendarViewController();
        if (!calendar)
            return;
        switch (command) {
        case MenuCommand::CalendarToday:
            calendar->calendarToday();
            break;
        case MenuCommand::CalendarDay:
            calendar->calendarDay();
            break;
        case MenuCommand::CalendarWeek:
            calendar->calendarWeek();
            break;
        case MenuCommand::CalendarMonth:
            calendar->calendarMonth();
            break;
        case MenuCommand::CalendarNext:
            calendar->calendarNext();
            break;
        case MenuCommand::CalendarPrevious:
            calendar->calendarPrevious();
            break;
        default:
            break;
        }
    };
    // Week, Month and Next wait for the freshly shown calendar to settle.
    const bool later = command == MenuCommand::CalendarWeek || command == MenuCommand::CalendarMonth ||
                       command == MenuCommand::CalendarNext;
    // Today, Day and Previous act within the same call, right after the row is selected.
    if (later)
        Delayed::perform(this, delayMs, act);
    else
        act();
}

void SubMenuCalendar::menuClickGoToDate()
{
    // The QPointer turns null when the sheet is deleted, so a sheet that has been closed and freed
    // is not touched here.
    if (m_goToDate && m_goToDate->isVisible()) {
        m_goToDate->raise();
        m_goToDate->activateWindow();
        return;
    }
    MainWindowController *main = mainWindow();
    if (!main || !goToDateSheetFactory)
        return;
    // A sheet that still exists but is hidden is replaced, not shown again. deleteLater leaves its
    // destruction to the event loop, so a handler of the old sheet that is still running can
    // finish.
    if (m_goToDate)
        m_goToDate->deleteLater();
    // The callback captures nothing and uses static methods, so it does not depend on this menu
    // still being alive. It selects the calendar again, since the user may have changed the list
    // while the sheet was open.
    m_goToDate = goToDateSheetFactory(main, [](const QDateTime &date) {
        showCalendar();
        if (CalendarMenuTarget *calendar = calendarViewController())
            calendar->calendarGoToDate(date);
    });
    if (m_goToDate)
        m_goToDate->show();
}
