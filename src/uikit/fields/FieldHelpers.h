#pragma once

class QPlainTextEdit;
class QString;
class QWidget;

// What every editor does to its fields and row buttons: widget work, kept
// out of the model layer.
class FieldHelpers
{
public:
    // Puts text into an editor field that shows another (a value another
    // writer changed); the cursor goes to the end. A field already showing
    // it is left alone, cursor and all.
    static void setPlainTextKeepingEnd(QPlainTextEdit *field, const QString &text);

    // Shows a row's delete button only while the mouse is at the row's height.
    static void visibledButtonDelete(QWidget *button);
    // The rule behind it: y in the view's own coordinates.
    static bool deleteButtonVisibleAt(double y, double minY, double height);
};
