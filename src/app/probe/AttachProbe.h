#pragma once

#include <QJsonValue>
#include <QString>

// The probe's view of the attach-existing-tasks window: opening it for a
// project or contact by title, clicking its rows, and its rows in the state.
namespace AttachProbe
{
// Opens the window for the project (or else the contact, by full name) of
// this title; false when there is none.
bool open(const QString &title);
// Clicks the first task row whose title begins with the text.
bool clickRow(const QString &title);
// {"visible", "title", "rows": [{"header"} | {"task", "chosen"}]} while the
// window exists; {"visible": false, "donePosts"} once it has closed; null
// before the first opening. "donePosts": how often "AddCurrentTasksWindowDone"
// was posted.
QJsonValue state();
} // namespace AttachProbe
