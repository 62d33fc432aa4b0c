#pragma once

#include <QJsonValue>
#include <QString>
#include <QStringList>

class QMPopUp;
class QWidget;

// The probe's view of a task list's filter: the top bar's label, the
// button's state and enabled flag and the list's stored record; and a step
// that sets one control of the filter popover as the user would.
namespace FilterProbe
{
// {"label", "state", "enabled", "record"} while a filter button is on show
// in root, else null.
QJsonValue state(QWidget *root);
// "KEY=VALUE": opens the popover when closed, then Title=TEXT types the
// text; Type, Category, Status, Priority, Location, Project=ITEM chooses the
// item of that title; Delegate, Company=All|None|NAME,NAME... marks those
// records and presses Done; From, To=ISO date sets the date; Period=clear
// clears it; close=1 closes the popover. "@NAME=VALUE" works on any filter
// popover on show: its visible control of that object name takes the value
// (a text field the text, a pop-up button the item, a button a click).
bool step(QWidget *root, const QString &arg);
// Opens a pick list as a click does (its owner sets the checks first),
// marks exactly the rows of these titles (every row with `all`) and presses
// Done; false, and the list closed, when a title is not in it.
bool markList(QMPopUp *list, const QStringList &titles, bool all = false);
} // namespace FilterProbe
