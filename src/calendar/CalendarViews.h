#pragma once

// The calendar views' hooks into the rest of the app, set once where the app
// is wired: the home dashboard's day column is a day screen for today.
class CalendarViews
{
public:
    static void install();
};
