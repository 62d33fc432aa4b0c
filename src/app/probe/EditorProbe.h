#pragma once

#include <QJsonValue>

class DetailPanelStack;

// The probe's view of the task editor: the open new-task window's rows
// (shown ones with their heights) and its task copy's fields.
namespace EditorProbe
{
// {"rows": [{"name", "height"}], "task": {...}, "pickers": {...}} of the
// visible new-task window; null when none is open.
QJsonValue newTaskState();
// {"mode": "preview"|"edit", "title", "stack": panels on the stack, "rows":
// [{"name", "height"}], "previews": {label: text}} of the task panel on top of
// the stack; {"stack": n} when the top is no task panel.
QJsonValue taskPanelState(DetailPanelStack *stack);
// Opens the pop-up button of this object name in a visible editor and saves
// its open menu to the file.
bool grabPopUp(const QString &name, const QString &file);
} // namespace EditorProbe
