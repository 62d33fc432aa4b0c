#pragma once

#include <QString>
#include <Qt>

class QFont;
class QFontMetricsF;
class QRectF;

// A record's text cut to what a width can possibly show before it is
// measured, elided or drawn, so that the cost follows what is shown and not
// the text's length (a title or a note may hold megabytes). No character
// that shows is narrower than a pixel: a line of width w never shows more
// than w + 1 of them, and the rest is cut unmeasured. Cuts never split a
// surrogate pair.
class ShownText
{
public:
    // Wider than any screen: a window's title or a control sized to its
    // text never needs to measure more.
    static constexpr qreal WidestLine = 4096;
    // The text's first chars characters followed by an ellipsis, or the
    // text itself when it is no longer: what a field that lays out all it
    // holds shows of a text of any length.
    static QString start(const QString &text, qsizetype chars);
    // The most characters that lines of the width can show.
    static qsizetype bound(qreal width, int lines = 1);
    // The text's start that lines of the width can show (the text itself
    // when it is no longer); the text's end for ends = Qt::ElideLeft, both
    // ends joined for Qt::ElideMiddle.
    static QString cut(const QString &text, qreal width, int lines = 1,
                       Qt::TextElideMode ends = Qt::ElideRight);
    // QFontMetricsF::elidedText of the text, in time bound by the width.
    static QString elided(const QString &text, const QFont &font, Qt::TextElideMode mode, qreal width);
    static QString elided(const QString &text, const QFontMetricsF &metrics, Qt::TextElideMode mode,
                          qreal width);
    // The text's advance on one line, exact up to limit; a longer text
    // answers some advance above limit.
    static qreal advance(const QString &text, const QFont &font, qreal limit);
    // The lines a height can show in the font (one more for a part-shown
    // one).
    static int linesWithin(const QFont &font, qreal height);
    // QFontMetricsF::boundingRect of the text within the rectangle, exact
    // up to the rectangle's height; a taller text answers some height above
    // it (of a start of it that is taller).
    static QRectF boundingRect(const QString &text, const QFont &font, const QRectF &within, int flags);
};
