#pragma once

#include <QString>

class QPlainTextEdit;
class QWidget;

// The frameless, growing text field of an editor's Title and Details
// rows.
struct EditorTextField {
    static QPlainTextEdit *make(QWidget *parent, const char *name, const QString &placeholder);
};
