/*
 * Turns a text, a font and a width into the height a growing text row needs. The field overloads
 * pick the text a field shows and pass it on with the field's font and width; the string overloads
 * wrap it, round up, add the row's padding and apply the minimum. No state is kept, so a height
 * must be asked for again when text, font or width changes.
 */
#include "uikit/rows/EditorRowHeights.h"

#include <QPlainTextEdit>
#include <QTextLayout>
#include <QTextOption>
#include <algorithm>
#include <cmath>

double EditorRowHeights::wrappedHeight(const QString &text, const QFont &font, double width)
{
    // Laid out as the text field lays out its paragraphs: at word
    // boundaries, a word longer than the width anywhere, each line as high
    // as the font's line spacing.
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    double height = 0;
    QString paragraphs = text;
    paragraphs.replace(QChar::ParagraphSeparator, QLatin1Char('\n'));
    // An empty paragraph still gives one line, so an empty text or a blank line counts one line
    // high.
    for (const QString &paragraph : paragraphs.split(QLatin1Char('\n'))) {
        QTextLayout layout(paragraph, font);
        layout.setTextOption(option);
        layout.beginLayout();
        for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
            line.setLeadingIncluded(true);
            // A field narrower than 4 would otherwise give a negative width.
            line.setLineWidth(std::max(1.0, width));
            height += line.height();
        }
        layout.endLayout();
    }
    return height;
}

double EditorRowHeights::titleHeight(const QString &text, const QFont &font, double fieldWidth)
{
    // A wrapped height of 16.4 gives 17 + 32 = 49, raised to 50; 33.2 gives 34 + 32 = 66.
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
