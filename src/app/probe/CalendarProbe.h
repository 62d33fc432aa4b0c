#pragma once

#include <QJsonObject>
#include <QString>

class MainWindowController;

// The probe's view of the day and week calendar screens: a screen shown in
// the list area on request, mouse gestures on their items, grids and
// strips, and their state.
namespace CalendarProbe
{
// Starts recording the calendar's requests to the rest of the app (a new
// all-day task for a range, a day to show), listed in the state as
// "requests".
void install();
// Handles the calendar steps; false with handled set when a step failed.
bool step(MainWindowController *main, const QString &verb, const QString &arg, bool &handled);
// {"screen", "date", "allDayHeight", "lanes", "lineY", "label", "items"}
// for the calendar screen on show (the home dashboard's day column too),
// else an empty object.
QJsonObject state(MainWindowController *main);
} // namespace CalendarProbe
