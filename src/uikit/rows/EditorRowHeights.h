#pragma once

#include <QFont>
#include <QString>

// The heights of an editor's growing text rows as pure functions of the
// text, its font and the field's width: a title row is the wrapped text
// plus 32 and at least 50 high, a details row the text plus 22 and at least
// 40 (the text wraps 4 short of the field, the field's inner margins).
class EditorRowHeights
{
public:
    static double titleHeight(const QString &text, const QFont &font, double fieldWidth);
    static double detailHeight(const QString &text, const QFont &font, double fieldWidth);

    // The height of the text wrapped within the width (at least 1 wide).
    static double wrappedHeight(const QString &text, const QFont &font, double width);
};
