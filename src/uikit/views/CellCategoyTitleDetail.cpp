/*
 * Lays out and paints one list cell without a widget. content() supplies the base look for the
 * caller to fill in, layout() turns a size and that content into rectangles relative to the cell's
 * corner, and paint() calls layout() itself and draws the result at the cell's position.
 */
#include "uikit/views/CellCategoyTitleDetail.h"

#include "uikit/style/QMColor.h"
#include "uikit/style/QMFont.h"
#include "uikit/views/RowText.h"

#include <QFontMetricsF>
#include <algorithm>
#include <QPainter>

CellCategoyTitleDetail::Content CellCategoyTitleDetail::content()
{
    Content c;
    c.titleFont = QMFont::SFUIDisplaySemibold14();
    c.titleColor = QMColor::standartTextColor();
    c.detailColor = QMColor::standartTextGrayColor();
    return c;
}

CellCategoyTitleDetail::Layout CellCategoyTitleDetail::layout(const QSizeF &size, const Content &content)
{
    const double w = size.width(), h = size.height();
    Layout l;
    double limit = w - 16;
    if (!content.priorityImage.isNull()) {
        // Device-independent size, so a high-resolution pixmap takes the same room as a normal
        // one.
        const QSizeF image = content.priorityImage.deviceIndependentSize();
        l.priorityImage = QRectF(w - 16 - image.width(), 21, image.width(), image.height());
        limit = l.priorityImage.x() - 13;
    }
    // Never negative, even in a very narrow cell. At width 300 a 16-wide image sits at x 268, the
    // limit is 255 and the labels get 232; without an image they get 284 - 23 = 261.
    const double labelWidth = std::max(0.0, limit - 23);
    if (!content.detail.isEmpty()) {
        l.title = QRectF(23, 18, labelWidth, 22);
        l.detail = QRectF(23, 38, labelWidth, 19);
    } else {
        l.title = QRectF(23, (h - 22) / 2, labelWidth, 22);
        // The zero height is the sign by which paint() skips the detail line.
        l.detail = QRectF(23, 38, labelWidth, 0);
    }
    if (content.categoryColor)
        l.bar = QRectF(0, (h - 30) / 2, 5, 30);
    return l;
}

void CellCategoyTitleDetail::paint(QPainter &painter, const QRectF &cell, const Content &content)
{
    const Layout l = layout(cell.size(), content);
    // The painter is shared with the caller, so the translation, font and pen set here are undone
    // at the end.
    painter.save();
    painter.translate(cell.topLeft());
    if (content.categoryColor)
        painter.fillRect(l.bar, *content.categoryColor);
    if (!content.priorityImage.isNull())
        painter.drawPixmap(l.priorityImage.topLeft(), content.priorityImage);

    // A copy, because the strike-out must not alter the caller's content.
    QFont titleFont = content.titleFont;
    titleFont.setStrikeOut(content.struck);
    painter.setFont(titleFont);
    painter.setPen(content.titleColor);
    const QFontMetricsF titleMetrics(titleFont);
    painter.drawText(l.title, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
                     RowText::elided(content.title, titleMetrics, l.title.width()));
    if (l.detail.height() > 0) {
        const QFont detailFont = QMFont::SFUIDisplayMedium12();
        painter.setFont(detailFont);
        painter.setPen(content.detailColor);
        painter.drawText(l.detail, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
                         RowText::elided(content.detail, QFontMetricsF(detailFont), l.detail.width()));
    }
    painter.restore();
}
