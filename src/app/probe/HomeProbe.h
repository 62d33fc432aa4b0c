#pragma once

#include <QJsonObject>
#include <QString>

class MainWindowController;

// The probe's view of the home dashboard: the rows of its two tables, and
// a click on an overdue task's check box.
namespace HomeProbe
{
// {"overdue": [...], "week": [...]} while the home dashboard is on show,
// else an empty object. Each row: "kind" (task, project, day, text),
// "text" (title or header text), "height", and for records "date",
// "detail", the overdue check box ("checkBox": shown, "checked") and the
// week title's strike-through ("done").
QJsonObject state(MainWindowController *main);
// Clicks the check box of the overdue task with this title.
bool tick(MainWindowController *main, const QString &title);
} // namespace HomeProbe
