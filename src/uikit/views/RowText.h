#pragma once

#include <QString>

class QFontMetricsF;

// A record's text as a list row shows it: on one line (every line or
// paragraph break becomes a space) and isolated (U+2068 … U+2069), so that
// a direction override or mark inside it never turns the row's other texts
// or the ellipsis; cut with an ellipsis to the width it is given.
class RowText
{
public:
    static QString oneLine(const QString &text);
    static QString isolated(const QString &text);
    // isolated(oneLine(text)) cut to width, the ellipsis after the isolate;
    // empty stays empty.
    static QString elided(const QString &text, const QFontMetricsF &metrics, qreal width);
};
