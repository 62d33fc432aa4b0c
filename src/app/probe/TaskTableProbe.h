#pragma once

#include <QJsonArray>
#include <QString>

class MainWindowController;

// The probe's view of the task tables on show (a task list screen) and its
// steps on them: rows, clicks, the context menu, grouping and Inbox drops.
namespace TaskTableProbe
{
// Every row of the shown list's table: kind, text, date, overdue, checkBox,
// dot, first, last, bar, selected, height.
QJsonArray rows(MainWindowController *main);
// "row:TITLE", "dblclick:TITLE", "rightclick:TITLE", "tick:TITLE" on the
// shown list (the home dashboard's tables too, where it applies).
bool click(MainWindowController *main, const QString &title, const QString &how);
// "pick:High": the item of that title in the pop-up list on show (an
// editor's or a list's pop-up button); else "pick:Status/Done": an item of
// the task context menu on show; "pick:Set Default": an item of any other
// context menu on show.
bool pick(const QString &path);
// "segment:Category": a grouping item of the shown list.
bool segment(MainWindowController *main, const QString &title);
// "drop:1,3>3": the shown Inbox's rows dropped onto a row.
bool drop(MainWindowController *main, const QString &spec);
// The entries of the categories screen on show: title, badge, largeDot,
// selected, index.
QJsonArray categories(MainWindowController *main);
} // namespace TaskTableProbe
