#pragma once

#include <QDateTime>
#include <functional>

class QWidget;
class TabsViewController;

// What the calendar views give the rest of the app (the app's wiring hands
// it on): the home dashboard's day column is a day screen for a date, the
// sidebar's "Calendar" row opens the calendar screen and the Calendar menu's
// Go To Date opens its sheet.
class CalendarViews
{
public:
    // A day screen for `date` inside `host`; itemSelected runs when one of
    // its items is selected.
    static QWidget *dayCalendar(const QDateTime &date, QWidget *host, std::function<void()> itemSelected);
    // The calendar screen of the "Calendar" row.
    static TabsViewController *calendarScreen(QWidget *parent);
    // The Go To Date sheet on parent; "Show" hands the picked date to action.
    static QWidget *goToDateSheet(QWidget *parent, std::function<void(const QDateTime &)> action);
};
