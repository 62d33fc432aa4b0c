#pragma once

#include "uikit/controls/QMPopUpButton.h"

#include <functional>

// The contact pop-up button of the note editors: its menu of every contact
// is made only when the user is about to open it (a press or a key), so
// showing a note or entering edit mode never builds thousands of items.
class NoteContactButton : public QMPopUpButton
{
    Q_OBJECT
public:
    using QMPopUpButton::QMPopUpButton;

    // Fills the menu; run before it opens.
    std::function<void()> prepareMenu;

protected:
    bool event(QEvent *event) override;
};
