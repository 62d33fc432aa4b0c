#pragma once

#include "uikit/rows/LongTextEdit.h"

#include <QString>

class QWidget;

// The frameless, growing text field of an editor's Title and Details
// rows (a LongTextEdit: set a text of any length with setText).
struct EditorTextField {
    static LongTextEdit *make(QWidget *parent, const char *name, const QString &placeholder);
};
