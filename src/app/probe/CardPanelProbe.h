#pragma once

#include <QJsonValue>
#include <QString>

class MainWindowController;

// The probe's view of the contact and company panels:
//   contact:NAME   push the contact's panel (type 1) on the detail stack through
//                  its factory, as a task's delegate link does (NAME: full name)
//   company:TITLE  the same for a company
namespace CardPanelProbe
{
bool handles(const QString &verb);
bool step(MainWindowController *main, const QString &verb, const QString &arg);
// State "contactPanel": the contact panel on top of the stack, else a shown
// one: type, mode, row heights, previews, the sections' rows, the projects
// and the tasks block.
QJsonValue contactPanelState(MainWindowController *main);
// State "companyPanel": the same for the company panel.
QJsonValue companyPanelState(MainWindowController *main);
} // namespace CardPanelProbe
