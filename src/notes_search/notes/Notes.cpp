#include "notes_search/notes/Notes.h"

#include "notes_search/notes/NoteViewController.h"
#include "notes_search/notes/WindowAddNewNote.h"

void Notes::install()
{
    // The sidebar's "Notes" row.
    NoteViewController::install();
    // The toolbar's "New Note".
    WindowAddNewNote::install();
}
