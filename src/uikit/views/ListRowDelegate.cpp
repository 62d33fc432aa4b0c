/*
 * Paints a row in layers: fill, divider, then the header title or the subclass's paintItem, so
 * content lies on top. Both paint and sizeHint ask isHeader, so a row's look and height agree.
 * Save and restore around the layers keep one row's font and pen from reaching the next.
 */
#include "uikit/views/ListRowDelegate.h"

#include "uikit/style/QMColor.h"
#include "uikit/style/QMFont.h"
#include "uikit/views/RowText.h"

#include <QPainter>

ListRowDelegate::ListRowDelegate(int headerRole, const Look &look, QObject *parent)
    : QStyledItemDelegate(parent), m_headerRole(headerRole), m_look(look)
{
}

void ListRowDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option,
                            const QModelIndex &index) const
{
    const QRect r = option.rect;
    const bool header = isHeader(index);
    painter->save();
    // An invalid colour leaves its layer out; a selected header never takes the selection fill.
    if (header && m_look.headerFill.isValid())
        painter->fillRect(r, m_look.headerFill);
    else if (!header && m_look.selectionFill.isValid() && option.state.testFlag(QStyle::State_Selected))
        painter->fillRect(r, m_look.selectionFill);
    // bottom() is top + height - 1: a row at y 40, 30 high, has its line at y 69, inside the row.
    if (m_look.divider.isValid())
        painter->fillRect(QRect(r.left(), r.bottom(), r.width(), 1), m_look.divider);
    if (header)
        paintHeaderTitle(painter, r.marginsRemoved(m_look.headerText),
                         index.data(Qt::DisplayRole).toString());
    else
        paintItem(painter, option, index);
    painter->restore();
}

void ListRowDelegate::paintHeaderTitle(QPainter *painter, const QRect &rect, const QString &title) const
{
    painter->setFont(QMFont::SFUIDisplayMedium16());
    painter->setPen(QMColor::standartTextColor());
    painter->drawText(rect, Qt::AlignVCenter | Qt::AlignLeft, title);
}

QSize ListRowDelegate::sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    const int height = isHeader(index) ? m_look.headerHeight : m_look.itemHeight;
    // The model's width is used here too; without a size hint the result is an invalid QSize.
    if (height <= 0)
        return index.data(Qt::SizeHintRole).toSize();
    return QSize(option.rect.width(), height);
}

void ListRowDelegate::drawElidedText(QPainter *painter, const QRect &rect, const QString &text,
                                     Qt::Alignment alignment)
{
    // Measured in the painter's current font, so set that before calling.
    painter->drawText(rect, alignment | Qt::TextSingleLine,
                      RowText::elided(text, QFontMetricsF(painter->font()), rect.width()));
}
