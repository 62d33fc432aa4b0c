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
    const QFontMetrics fm(font);
    const int w = fm.horizontalAdvance(text) + 2;
    const int h = fm.height();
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
} // namespace HomeCellLayout
