#include "calendar/CalendarViews.h"

#include "calendar/CalendarViewController.h"
#include "calendar/DayCalendarViewController.h"
#include "calendar/GoToDateWindowController.h"
#include "shell/home/HomeTableHooks.h"
#include "shell/main_window/ListRegistry.h"
#include "shell/menus/SubMenuCalendar.h"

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
    ListRegistry::registerList(QStringLiteral("Calendar"), [](QWidget *parent, EntityContactGroup *) {
        return new CalendarViewController(parent);
    });
    SubMenuCalendar::goToDateSheetFactory = [](QWidget *parent,
                                               std::function<void(const QDateTime &)> action) {
        return new GoToDateWindowController(parent, std::move(action));
    };
}
