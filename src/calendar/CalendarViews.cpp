#include "calendar/CalendarViews.h"

#include "calendar/DayCalendarViewController.h"

QWidget *CalendarViews::dayCalendar(const QDateTime &date, QWidget *host, std::function<void()> itemSelected)
{
    auto *screen = new DayCalendarViewController(date, host);
    screen->itemSelected = [itemSelected](EventCalendarView *) {
        if (itemSelected)
            itemSelected();
    };
    return screen;
}
