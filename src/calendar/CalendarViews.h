#pragma once

#include <QDateTime>
#include <functional>

class QWidget;

// What the calendar views give the rest of the app (the app's wiring hands
// it on): the home dashboard's day column is a day screen for a date.
class CalendarViews
{
public:
    // A day screen for `date` inside `host`; itemSelected runs when one of
    // its items is selected.
    static QWidget *dayCalendar(const QDateTime &date, QWidget *host, std::function<void()> itemSelected);
};
