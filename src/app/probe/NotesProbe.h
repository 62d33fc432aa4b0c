#pragma once

#include <QJsonValue>
#include <QString>

class MainWindowController;

// The probe's view of the notes screens:
//   state "newNote": the visible new-note window (fields, the note value,
//                    the contact pop-up, Save);
//   state "notePanel": the visible note panel (mode, texts, the contact line,
//                      the pop-up, the frames of its layout);
//   state "notes": the shown notes list (rows, selection).
namespace NotesProbe
{
// Before choose:@NAME=ITEM and grab-popup:NAME=FILE: a note editor's
// contact pop-up of that name reads its contacts, as a press would.
void prepareMenus(const QString &verb, const QString &arg);
QJsonValue newNoteState();
QJsonValue notePanelState(MainWindowController *main);
QJsonValue notesState(MainWindowController *main);
} // namespace NotesProbe
