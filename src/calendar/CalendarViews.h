#pragma once

// The calendar views' hooks into the rest of the app, set once where the app
// is wired: the home dashboard's day column is a day screen for today, the
// sidebar's "Calendar" row opens the calendar screen and the Calendar menu's
// Go To Date opens its sheet.
class CalendarViews
{
public:
    static void install();
};
