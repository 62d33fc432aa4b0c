#pragma once

#include "uikit/controls/QMPopUpButton.h"

// The contact pop-up button of the note editors. Its list of every contact
// is given only when the user is about to open it (prepareMenu), so showing
// a note or entering edit mode never reads thousands of contacts.
class NoteContactButton : public QMPopUpButton
{
    Q_OBJECT
public:
    using QMPopUpButton::QMPopUpButton;
};
