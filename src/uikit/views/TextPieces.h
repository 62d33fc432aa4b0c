#pragma once

#include <QList>
#include <QString>
#include <QStringView>

// A text as the lines and pieces a plain-text field holds it in. A text
// field lays a line out whole, so a line of a mebibyte (a paragraph without
// breaks) would hold the window for seconds at every change; a line longer
// than LongLine is held in pieces of about PieceChars, each after the
// first starting where the text could wrap anyway (after a space when there
// is one near). Only the lines count as breaks of the text: joining the
// pieces gives the text back unchanged.
class TextPieces
{
public:
    static constexpr qsizetype PieceChars = 4000;
    static constexpr qsizetype LongLine = 2 * PieceChars;

    // A piece views the text it was cut from: it lives no longer.
    struct Piece {
        QStringView text;
        bool continues = false; // joins the piece before it without a break
    };

    // The text's lines, split where a text field starts a new one (LF, CR,
    // CR LF, U+2029 and the frame marks U+FDD0/U+FDD1), each longer line in pieces.
    static QList<Piece> pieces(const QString &text);
    // Where a line's pieces start after the first, in order.
    static QList<qsizetype> cuts(QStringView line);
    // Whether joined(pieces(text)) is the text itself: no breaks but LF.
    static bool joinsBackAsIs(const QString &text);
    // Pieces joined back: a break ("\n") before each piece that does not
    // continue the one before.
    static QString joined(const QList<Piece> &pieces);
};
