#include "uikit/views/RowText.h"

#include "uikit/views/ShownText.h"

#include <QFontMetricsF>

namespace
{
constexpr QChar kFirstStrongIsolate(0x2068);
constexpr QChar kPopDirectionalIsolate(0x2069);
constexpr QChar kEllipsis(0x2026);

bool breaksLine(QChar c)
{
    switch (c.unicode()) {
    case u'\n':
    case u'\r':
    case u'\v':
    case u'\f':
    case 0x0085: // next line
    case 0x2028: // line separator
    case 0x2029: // paragraph separator
        return true;
    default:
        return false;
    }
}
} // namespace

QString RowText::oneLine(const QString &text)
{
    QString out;
    out.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (!breaksLine(text.at(i))) {
            out.append(text.at(i));
            continue;
        }
        // "\r\n" is one break.
        if (text.at(i) == u'\r' && i + 1 < text.size() && text.at(i + 1) == u'\n')
            ++i;
        out.append(u' ');
    }
    return out;
}

QString RowText::isolated(const QString &text)
{
    if (text.isEmpty())
        return text;
    return kFirstStrongIsolate + text + kPopDirectionalIsolate;
}

QString RowText::elided(const QString &text, const QFontMetricsF &metrics, qreal width)
{
    // Only what the width can show is put on one line and measured; an
    // ellipsis stands for the rest.
    const QString head = ShownText::cut(text, width);
    const bool whole = head.size() == text.size();
    QString line = oneLine(head);
    if (!whole)
        line += kEllipsis;
    QString cut = metrics.elidedText(line, Qt::ElideRight, width);
    if ((whole && cut == line) || cut.isEmpty() || !cut.endsWith(kEllipsis))
        return isolated(cut);
    // The ellipsis follows the isolate: an override inside never moves it.
    cut.chop(1);
    return isolated(cut) + kEllipsis;
}
