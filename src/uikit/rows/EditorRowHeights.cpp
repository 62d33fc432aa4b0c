#include "uikit/rows/EditorRowHeights.h"

#include <QFontMetricsF>
#include <QPlainTextEdit>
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

namespace
{
QString shownText(const QPlainTextEdit *field)
{
    const QString text = field->toPlainText();
    return text.isEmpty() ? field->placeholderText() : text;
}
} // namespace

double EditorRowHeights::titleHeight(const QPlainTextEdit *field)
{
    return titleHeight(shownText(field), field->font(), field->width());
}

double EditorRowHeights::detailHeight(const QPlainTextEdit *field)
{
    return detailHeight(shownText(field), field->font(), field->width());
}
