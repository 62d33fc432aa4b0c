/*
 * Draws one line of cell text, cut to the cell's width, for two cell kinds that differ in vertical
 * placement. Each measures the font's height, builds a title rectangle from it and hands that to
 * the shared drawText, which draws from the rectangle's top.
 */
#include "uikit/fields/TextFieldCell.h"

#include "uikit/views/ShownText.h"

#include <QFontMetricsF>
#include <QPainter>

namespace
{
constexpr qreal kPadding = 2;

void drawText(QPainter &painter, const QRectF &rect, const QString &text, const QFont &font,
              const QColor &color, Qt::Alignment alignment)
{
    painter.save();
    painter.setFont(font);
    painter.setPen(color);
    const QFontMetricsF fm(font);
    const QString shown = ShownText::elided(text, fm, Qt::ElideRight, rect.width());
    // Just the horizontal part of the alignment is kept; the rectangle itself already sets the
    // vertical position.
    painter.drawText(rect, int(alignment & Qt::AlignHorizontal_Mask) | Qt::AlignTop | Qt::TextSingleLine,
                     shown);
    painter.restore();
}
} // namespace

QRectF TextFieldCell::platformTitleRect(const QRectF &bounds)
{
    return bounds.adjusted(kPadding, 0, -kPadding, 0);
}

QRectF TextFieldCell::titleRectForBounds(const QRectF &bounds, qreal textHeight)
{
    QRectF r = platformTitleRect(bounds);
    // For a row at y = 40, 40 high, and text 17 high, the top is 11.5 + 40 - 1 = 50.5. The height
    // is set afterwards, which leaves this top in place.
    r.moveTop((bounds.height() - textHeight) * 0.5 + bounds.y() - 1);
    r.setHeight(textHeight);
    return r;
}

void TextFieldCell::drawInteriorWithFrame(QPainter &painter, const QRectF &frame, const QString &text,
                                          const QFont &font, const QColor &color, Qt::Alignment alignment)
{
    drawText(painter, titleRectForBounds(frame, QFontMetricsF(font).height()), text, font, color, alignment);
}

QRectF BigFontTextFieldCell::titleRectForBounds(const QRectF &bounds, qreal textHeight)
{
    QRectF r = TextFieldCell::platformTitleRect(bounds);
    r.moveTop(13);
    r.setHeight(textHeight);
    return r;
}

void BigFontTextFieldCell::drawInteriorWithFrame(QPainter &painter, const QRectF &frame, const QString &text,
                                                 const QFont &font, const QColor &color,
                                                 Qt::Alignment alignment)
{
    drawText(painter, titleRectForBounds(frame, QFontMetricsF(font).height()), text, font, color, alignment);
}
