/*
 * Creates the calendar's widgets behind base-class pointers, so callers need not include the
 * concrete classes.
 */
#include "calendar/CalendarViews.h"

#include "calendar/CalendarViewController.h"
#include "calendar/DayCalendarViewController.h"
#include "calendar/GoToDateWindowController.h"

QWidget *CalendarViews::dayCalendar(const QDateTime &date, QWidget *host, std::function<void()> itemSelected)
{
    auto *screen = new DayCalendarViewController(date, host);
    // Drops the view argument and checks the callback, since calling an empty std::function
    // throws. The copy captured here outlives this call.
    screen->itemSelected = [itemSelected](EventCalendarView *) {
        if (itemSelected)
            itemSelected();
    };
    return screen;
}

TabsViewController *CalendarViews::calendarScreen(QWidget *parent)
{
    return new CalendarViewController(parent);
}

QWidget *CalendarViews::goToDateSheet(QWidget *parent, std::function<void(const QDateTime &)> action)
{
    return new GoToDateWindowController(parent, std::move(action));
}
