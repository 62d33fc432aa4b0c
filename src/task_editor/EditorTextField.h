#pragma once

#include <QString>

class QPlainTextEdit;
class QWidget;

// The frameless, growing text field of the task editors' Title and Details
// rows (the new-task window and the task panel).
struct EditorTextField {
    static QPlainTextEdit *make(QWidget *parent, const char *name, const QString &placeholder);
};
