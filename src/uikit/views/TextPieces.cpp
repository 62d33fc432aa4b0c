/*
 * Splits a text into views of its lines in one scan, with cuts() giving the places where an
 * overlong line is divided further. The continues flag set by pieces() tells joined() where to
 * leave out the line break. As joined() writes LF for every break, joinsBackAsIs() tells
 * beforehand whether the round trip keeps the text.
 */
#include "uikit/views/TextPieces.h"

namespace
{
// How far back from a piece's full size a cut looks for a space.
constexpr qsizetype kSpaceReach = 400;

bool isBreak(QChar c)
{
    // As QTextCursor::insertText: the frame marks too start a new block.
    return c == u'\n' || c == u'\r' || c == QChar::ParagraphSeparator || c == QChar(0xfdd0) ||
           c == QChar(0xfdd1);
}
} // namespace

QList<qsizetype> TextPieces::cuts(QStringView line)
{
    QList<qsizetype> cuts;
    if (line.size() <= LongLine)
        return cuts;
    qsizetype start = 0;
    // More than LongLine remains here, so the cut is always a valid index. 10000 characters
    // without a space give one cut at 4000; the remaining 6000 stay whole.
    while (line.size() - start > LongLine) {
        qsizetype cut = start + PieceChars;
        // After a space near the full size, else at the full size; never
        // inside a surrogate pair.
        for (qsizetype i = cut; i > cut - kSpaceReach; --i) {
            if (line.at(i - 1).isSpace()) {
                cut = i;
                break;
            }
        }
        if (line.at(cut).isLowSurrogate() && line.at(cut - 1).isHighSurrogate())
            --cut;
        cuts.append(cut);
        start = cut;
    }
    return cuts;
}

QList<TextPieces::Piece> TextPieces::pieces(const QString &text)
{
    QList<Piece> out;
    qsizetype lineStart = 0;
    const auto addLine = [&](qsizetype end) {
        const QStringView line = QStringView(text).sliced(lineStart, end - lineStart);
        qsizetype from = 0;
        for (qsizetype cut : cuts(line)) {
            out.append({line.sliced(from, cut - from), from > 0});
            from = cut;
        }
        // The rest is added even when it is empty, so an empty text gives one empty piece and
        // "a\n" gives "a" and an empty one.
        out.append({line.sliced(from), from > 0});
    };
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (!isBreak(c))
            continue;
        addLine(i);
        // CR LF is one break: skipping the LF keeps it from adding an empty line.
        if (c == u'\r' && i + 1 < text.size() && text.at(i + 1) == u'\n')
            ++i;
        lineStart = i + 1;
    }
    addLine(text.size());
    return out;
}

bool TextPieces::joinsBackAsIs(const QString &text)
{
    for (QChar c : text)
        if (c != u'\n' && isBreak(c))
            return false;
    return true;
}

QString TextPieces::joined(const QList<Piece> &pieces)
{
    QString text;
    qsizetype size = 0;
    for (const Piece &p : pieces)
        size += p.text.size() + 1;
    text.reserve(size);
    bool first = true;
    for (const Piece &p : pieces) {
        if (!first && !p.continues)
            text += u'\n';
        text += p.text;
        first = false;
    }
    return text;
}
