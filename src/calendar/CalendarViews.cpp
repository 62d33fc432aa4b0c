#include "calendar/CalendarViews.h"

#include "calendar/DayCalendarViewController.h"
#include "shell/home/HomeTableHooks.h"

void CalendarViews::install()
{
    HomeTableHooks::dayCalendar = [](const QDateTime &date, QWidget *host,
                                     std::function<void()> itemSelected) -> QWidget * {
        auto *screen = new DayCalendarViewController(date, host);
        screen->itemSelected = [itemSelected](EventCalendarView *) {
            if (itemSelected)
                itemSelected();
        };
        return screen;
    };
}
