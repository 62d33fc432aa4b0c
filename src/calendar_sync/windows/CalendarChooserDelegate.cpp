/*
 * Paints one chooser row by itself, without the base class, and gives its height; what it shows
 * comes from the model through the index's roles. A header row draws its band and title and is
 * finished. A calendar row is built from left to right: check mark, dot, then the read errors at
 * the far end, and the title last, because the errors decide how much width it has. Nothing is
 * kept between rows, so a change in the model shows at the next repaint.
 */
#include "calendar_sync/windows/CalendarChooserDelegate.h"

#include "calendar_sync/windows/CalendarChooserModel.h"
#include "uikit/style/ImageAdditions.h"
#include "uikit/style/ImageRegistry.h"
#include "uikit/style/QMColor.h"
#include "uikit/style/QMFont.h"
#include "uikit/views/ShownText.h"

#include <QPainter>
#include <algorithm>
#include <cmath>

void CalendarChooserDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option,
                                    const QModelIndex &index) const
{
    const QRect r = option.rect;
    const bool header = index.data(CalendarChooserModel::IsHeaderRole).toBool();
    // Each way out needs its own restore, the header's early return too, or this row's font and
    // pen would carry over to the next.
    painter->save();
    // Selection looks like no selection: the band's own colour.
    painter->fillRect(r, header ? QMColor::headerRowCalendarsColor() : QColor(Qt::white));
    // The separator lies inside the row: bottom() is the row's last pixel line, so no neighbour
    // paints over it. Its alpha is int(40.8), that is 40.
    painter->fillRect(QRect(r.left(), r.bottom(), r.width(), 1), QColor(57, 57, 57, int(0.16 * 255)));
    const QString title = index.data(Qt::DisplayRole).toString();
    if (header) {
        painter->setFont(QMFont::SFUIDisplayRegular12());
        painter->setPen(QMColor::standartTextColor());
        // The 20 taken from the width is the 12 and 8 pixels of the two margins.
        painter->drawText(r.adjusted(12, 0, -8, 0), Qt::AlignVCenter | Qt::AlignLeft,
                          ShownText::elided(title, painter->font(), Qt::ElideRight, r.width() - 20));
        painter->restore();
        return;
    }
    const bool chosen = index.data(CalendarChooserModel::ChosenRole).toBool();
    const bool enabled = index.data(CalendarChooserModel::EnabledRole).toBool();
    const QColor color = index.data(CalendarChooserModel::ColorRole).value<QColor>();
    const bool isDefault = index.data(CalendarChooserModel::DefaultRole).toBool();
    const qreal dpr = painter->device() ? painter->device()->devicePixelRatioF() : 1.0;

    // Check mark, then the dot, then the title.
    const int checkX = r.left() + 12;
    if (chosen) {
        const QPixmap check = ImageRegistry::pixmap(QStringLiteral("location_select"), dpr);
        const QSizeF size = check.deviceIndependentSize();
        // center() is in whole pixels, so half a pixel is added: a 35 pixel row at 0 has its
        // centre at 17 and its true middle at 17.5.
        painter->drawPixmap(QPointF(checkX, r.center().y() - size.height() / 2 + 0.5), check);
    }
    // Both dot sizes share this centre, 44 pixels from the row's left, and the check mark's room
    // is kept when there is none, so dots and titles line up in all calendar rows.
    const int dotCenter = checkX + 16 + 16;
    const QSizeF dotSize = isDefault ? QSizeF(19, 19) : QSizeF(11, 11);
    const QPixmap dot = isDefault ? ImageAdditions::drawImageCategory(dotSize, color, dpr)
                                  : ImageAdditions::drawImageCircle(dotSize, color, dpr);
    painter->drawPixmap(QPointF(dotCenter - dotSize.width() / 2, r.center().y() - dotSize.height() / 2 + 0.5),
                        dot);

    painter->setFont(QMFont::SFUIDisplayLight14());
    QColor ink = chosen ? QMColor::controlButtonSelectText() : QMColor::standartDarkTextColor();
    // Being disabled wins over being chosen: such a title is grey in either case.
    if (!enabled)
        ink = QMColor::standartTextGrayColor();
    painter->setPen(ink);
    // adjusted() takes offsets, hence the row's left is taken off again: the title starts 60
    // pixels into the row.
    QRect text = r.adjusted(dotCenter + 16 - r.left(), 0, -10, 0);
    // The read errors stand beside the title, at the row's end; the title
    // gives way first. Plain text: titles and file names are outside input.
    const QString errors = index.data(CalendarChooserModel::ReadErrorsRole).toString();
    if (!errors.isEmpty()) {
        const QFont titleFont = painter->font();
        painter->setFont(QMFont::SFUIDisplayRegular12());
        const QFontMetrics small = painter->fontMetrics();
        const int titleWidth = int(std::ceil(ShownText::advance(title, titleFont, text.width())));
        // The errors may have what the title leaves, but at least half. With 280 pixels, a title
        // of 100 leaves them 168; one of 250 would leave 18, so they get 140.
        const int room = std::max(text.width() / 2, text.width() - titleWidth - 12);
        const QString shown = ShownText::elided(errors, painter->font(), Qt::ElideMiddle, room);
        const int width = small.horizontalAdvance(shown);
        painter->setPen(QColor(208, 62, 52)); // a warning, in red
        painter->drawText(QRect(text.right() - width, text.top(), width, text.height()),
                          Qt::AlignVCenter | Qt::AlignRight | Qt::TextSingleLine, shown);
        text.setRight(text.right() - width - 12);
        // The title below is measured and drawn with the painter's current font, so its own must
        // be back by then.
        painter->setFont(titleFont);
        painter->setPen(ink);
    }
    painter->drawText(text, Qt::AlignVCenter | Qt::AlignLeft | Qt::TextSingleLine,
                      ShownText::elided(title, painter->font(), Qt::ElideRight, text.width()));
    painter->restore();
}

QSize CalendarChooserDelegate::sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    const bool header = index.data(CalendarChooserModel::IsHeaderRole).toBool();
    return QSize(option.rect.width(), header ? HeaderHeight : CalendarHeight);
}
