#pragma once

#include <QJsonValue>
#include <QString>

class MainWindowController;

// The probe's view of the People list and the group tabs:
//   filter:KEY=VALUE  on the shown people list's filter popover (opened when closed):
//                     Active=All|Active|Inactive, Company=All|None|NAME,NAME...,
//                     JobTitle=All|None|NAME,..., save=1 (its Save), close=1
// States "people" (kind, header, rows, selection, the right area's panel) and
// "groupWindow" (the visible contact group window's title and rows); state
// "companies" likewise for the Companies list.
namespace PeopleProbe
{
// Whether the step is one of these (filter: only while the people list is shown).
bool handles(MainWindowController *main, const QString &verb, const QString &arg);
bool step(MainWindowController *main, const QString &verb, const QString &arg);
QJsonValue peopleState(MainWindowController *main);
QJsonValue groupWindowState();
// State "companies": the shown companies list's rows, selection and panel.
QJsonValue companiesState(MainWindowController *main);
} // namespace PeopleProbe
