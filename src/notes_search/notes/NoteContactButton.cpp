/*
 * Calls prepareMenu, when one is set, before the base button handles a mouse or key press.
 */
#include "notes_search/notes/NoteContactButton.h"

#include <QEvent>

bool NoteContactButton::event(QEvent *event)
{
    if ((event->type() == QEvent::MouseButtonPress || event->type() == QEvent::KeyPress) && prepareMenu)
        prepareMenu();
    return QMPopUpButton::event(event);
}
