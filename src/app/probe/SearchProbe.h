#pragma once

#include <QJsonObject>
#include <QString>

class MainWindowController;

// The probe's view of the global search's results popover.
namespace SearchProbe
{
// {"shown", "height" (content height), "width", "rows": [{"text", "header",
// "height"}...] (the first 200), "count" (all rows), "scrolls"}; an empty
// object when the main window's search bar has no results popover.
QJsonObject state(MainWindowController *main);
// Selects and double-clicks the first row showing this text.
bool doubleClickResult(MainWindowController *main, const QString &text);
} // namespace SearchProbe
