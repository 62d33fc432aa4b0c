#include "notes_search/notes/Notes.h"

void Notes::install()
{
}
