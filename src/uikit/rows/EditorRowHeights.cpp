#include "uikit/rows/EditorRowHeights.h"

#include <QFontMetricsF>
#include <QRectF>
#include <algorithm>
#include <cmath>

double EditorRowHeights::wrappedHeight(const QString &text, const QFont &font, double width)
{
    const QFontMetricsF metrics(font);
    return metrics.boundingRect(QRectF(0, 0, std::max(1.0, width), 5000), Qt::TextWordWrap, text).height();
}

double EditorRowHeights::titleHeight(const QString &text, const QFont &font, double fieldWidth)
{
    return std::max(std::ceil(wrappedHeight(text, font, fieldWidth - 4)) + 32, 50.0);
}

double EditorRowHeights::detailHeight(const QString &text, const QFont &font, double fieldWidth)
{
    return std::max(std::ceil(wrappedHeight(text, font, fieldWidth - 4)) + 22, 40.0);
}
