#include "uikit/views/ShownText.h"

#include <QFont>
#include <QFontMetricsF>
#include <QRectF>
#include <algorithm>
#include <array>
#include <cmath>

namespace
{
const QChar kCutEllipsis(0x2026);

// n or n − 1, so that the cut keeps a surrogate pair whole.
qsizetype headLength(const QString &text, qsizetype n)
{
    if (n > 0 && n < text.size() && text.at(n - 1).isHighSurrogate())
        --n;
    return n;
}

// Starts of texts lately found taller than their rectangle, with what they
// measured: a text that still starts so is as tall (typing at the end of a
// long text measures nothing again).
struct TallerStart {
    QString font; // QFont::key(): no font outlives the application
    QRectF within;
    int flags = 0;
    QString start;
    QRectF measured;
};
thread_local std::array<TallerStart, 4> tallerStarts;
thread_local size_t nextTallerStart = 0;

qsizetype tailStart(const QString &text, qsizetype from)
{
    if (from > 0 && from < text.size() && text.at(from).isLowSurrogate())
        ++from;
    return from;
}
} // namespace

QString ShownText::start(const QString &text, qsizetype chars)
{
    if (text.size() <= chars)
        return text;
    return text.first(headLength(text, std::max<qsizetype>(chars, 0))) + kCutEllipsis;
}

qsizetype ShownText::bound(qreal width, int lines)
{
    const qreal w = std::clamp(width, qreal(0), qreal(1 << 20));
    return qsizetype(std::max(1, lines)) * (qsizetype(std::ceil(w)) + 2);
}

QString ShownText::cut(const QString &text, qreal width, int lines, Qt::TextElideMode ends)
{
    const qsizetype n = bound(width, lines);
    if (text.size() <= (ends == Qt::ElideMiddle ? 2 * n : n))
        return text;
    switch (ends) {
    case Qt::ElideLeft:
        return text.sliced(tailStart(text, text.size() - n));
    case Qt::ElideMiddle:
        return text.first(headLength(text, n)) + text.sliced(tailStart(text, text.size() - n));
    default:
        return text.first(headLength(text, n));
    }
}

QString ShownText::elided(const QString &text, const QFont &font, Qt::TextElideMode mode, qreal width)
{
    return elided(text, QFontMetricsF(font), mode, width);
}

QString ShownText::elided(const QString &text, const QFontMetricsF &metrics, Qt::TextElideMode mode,
                          qreal width)
{
    const qsizetype n = bound(width);
    if (mode == Qt::ElideNone || text.size() <= (mode == Qt::ElideMiddle ? 2 * n : n))
        return metrics.elidedText(cut(text, width, 1, mode), mode, width);
    // An ellipsis stands where the cut went: the cut is never shown, and
    // the ellipsis stays even when what is left fits (characters without
    // width).
    switch (mode) {
    case Qt::ElideLeft:
        return metrics.elidedText(kCutEllipsis + text.sliced(tailStart(text, text.size() - n)), mode, width);
    case Qt::ElideMiddle:
        return metrics.elidedText(text.first(headLength(text, n)) + kCutEllipsis +
                                      text.sliced(tailStart(text, text.size() - n)),
                                  mode, width);
    default:
        return metrics.elidedText(text.first(headLength(text, n)) + kCutEllipsis, mode, width);
    }
}

qreal ShownText::advance(const QString &text, const QFont &font, qreal limit)
{
    return QFontMetricsF(font).horizontalAdvance(cut(text, limit));
}

int ShownText::linesWithin(const QFont &font, qreal height)
{
    const qreal line = std::max(qreal(1), QFontMetricsF(font).lineSpacing());
    return int(std::min(qreal(1 << 20), std::ceil(std::max(qreal(0), height) / line))) + 1;
}

QRectF ShownText::boundingRect(const QString &text, const QFont &font, const QRectF &within, int flags)
{
    const QFontMetricsF metrics(font);
    const bool wraps = flags & (Qt::TextWordWrap | Qt::TextWrapAnywhere);
    if (!wraps)
        return metrics.boundingRect(within, flags, text);
    const int lines = linesWithin(font, within.height());
    // No character is narrower than a pixel: twice the characters the lines
    // can show fill more than twice as many lines, whatever their height (a
    // text of a mebibyte is not measured at all). It answers just taller
    // than the rectangle: a field sized so lays out its height's worth.
    if (text.size() > 2 * bound(within.width(), lines))
        return QRectF(within.topLeft(), QSizeF(within.width(), within.height() + 1));
    const QString shown = cut(text, within.width(), lines);
    const QString fontKey = font.key();
    for (const TallerStart &t : tallerStarts)
        if (!t.start.isEmpty() && t.within == within && t.flags == flags && t.font == fontKey &&
            shown.startsWith(t.start))
            return t.measured;
    // A start of the text is never taller than the text: starts of growing
    // length are measured until one is taller than the rectangle, the first
    // as long as lines of average characters would fill it, so a long text
    // of ordinary characters costs about one rectangle's worth of lines, not
    // the bound's worth.
    const qreal average = std::max(qreal(1), metrics.averageCharWidth());
    const qsizetype first = qsizetype(linesWithin(font, within.height()) * (within.width() / average + 1));
    for (qsizetype n = std::max(first, 4 * bound(within.width())); n < shown.size(); n *= 2) {
        const QString start = shown.first(headLength(shown, n));
        const QRectF r = metrics.boundingRect(within, flags, start);
        if (r.height() > within.height()) {
            tallerStarts[nextTallerStart] = {fontKey, within, flags, start, r};
            nextTallerStart = (nextTallerStart + 1) % tallerStarts.size();
            return r;
        }
    }
    return metrics.boundingRect(within, flags, shown);
}
