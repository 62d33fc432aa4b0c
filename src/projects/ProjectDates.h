#pragma once

#include <QDateTime>

class QMProject;
class TaskDateField;

// The date rules of both project editors. Dates carry no clock: a start is
// the start of its day, a due date the end of its day; each limits the other
// so that the due date never lies before the start.
namespace ProjectDates
{
// Fills the popover of a start (kind 0) or due (kind 1) field before it
// shows: title, no clock or check box, the bound set by the other date and
// the copy's date (today at 00:00:00 without one).
void preparePopover(TaskDateField *field, const QMProject &project);
// "Done" with the day chosen: start of that day for the start date, end of
// that day for the due date.
void applyChosen(QMProject &project, int kind, const QDateTime &chosen);
} // namespace ProjectDates
