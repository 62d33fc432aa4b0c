#pragma once

#include <QFont>
#include <QString>

class QPlainTextEdit;

// The heights of an editor's growing text rows as pure functions of the
// text, its font and the field's width: a title row is the wrapped text
// plus 32 and at least 50 high, a details row the text plus 22 and at least
// 40 (the text wraps 4 short of the field, the field's inner margins).
class EditorRowHeights
{
public:
    static double titleHeight(const QString &text, const QFont &font, double fieldWidth);
    static double detailHeight(const QString &text, const QFont &font, double fieldWidth);
    // The same for a field as it shows: its text, or its placeholder while
    // empty, in its font at its width.
    static double titleHeight(const QPlainTextEdit *field);
    static double detailHeight(const QPlainTextEdit *field);

    // The height of the text wrapped within the width (at least 1 wide) as
    // a text field wraps it: at word boundaries, a longer word anywhere.
    static double wrappedHeight(const QString &text, const QFont &font, double width);
};
