#include "shell/home/HomeCellLayout.h"

#include <QFont>
#include <QFontMetrics>
#include <algorithm>

namespace HomeCellLayout
{
QRect dateLabelFrame(const QString &text, const QFont &font, int cellWidth, int cellHeight)
{
    if (text.isEmpty())
        return QRect(cellWidth - 13, 0, 0, 0);
    // A text of two lines (a date over its time) is as wide as its widest.
    const QFontMetrics fm(font);
    const QRect r = fm.boundingRect(QRect(0, 0, 100000, 100000), Qt::AlignRight, text);
    const int w = r.width() + 2;
    const int h = r.height();
    return QRect(cellWidth - w - 13, (cellHeight - h) / 2, w, h);
}

int titleHeight(const QString &text, const QFont &font, int width)
{
    if (text.isEmpty() || width <= 0)
        return 0;
    const QFontMetrics fm(font);
    const QRect r = fm.boundingRect(QRect(0, 0, width, 50), Qt::TextWordWrap | Qt::AlignLeft, text);
    return std::min(r.height(), 50);
}

int lineHeight(const QString &text, const QFont &font)
{
    return text.isEmpty() ? 0 : QFontMetrics(font).height();
}

QString elidedTitle(const QString &text, const QFont &font, int width)
{
    const QFontMetrics fm(font);
    auto height = [&](const QString &t) {
        return fm.boundingRect(QRect(0, 0, std::max(1, width), 100000), Qt::TextWordWrap | Qt::AlignLeft, t)
            .height();
    };
    if (width <= 0 || height(text) <= 50)
        return text;
    QString shown = text;
    while (!shown.isEmpty()) {
        const int cut = shown.lastIndexOf(QLatin1Char(' '));
        shown = cut > 0 ? shown.left(cut) : shown.left(shown.size() - 1);
        const QString candidate = shown.trimmed() + QChar(0x2026);
        if (height(candidate) <= 50)
            return candidate;
    }
    return QString(QChar(0x2026));
}
} // namespace HomeCellLayout
