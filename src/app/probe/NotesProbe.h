#pragma once

#include <QJsonValue>

class MainWindowController;

// The probe's view of the notes screens:
//   state "newNote": the visible new-note window (fields, the note value,
//                    the contact pop-up, Save);
//   state "notePanel": the visible note panel (mode, texts, the contact line,
//                      the pop-up, the frames of its layout);
//   state "notes": the shown notes list (rows, selection).
namespace NotesProbe
{
QJsonValue newNoteState();
QJsonValue notePanelState(MainWindowController *main);
QJsonValue notesState(MainWindowController *main);
} // namespace NotesProbe
