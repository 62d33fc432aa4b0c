/*
 * Draws one row of the search results and gives its height, taking font, indent and height from
 * the model's header flag.
 */
#include "notes_search/CellViewSearch.h"

#include "notes_search/SearchQuery.h"
#include "notes_search/SearchResultsModel.h"
#include "uikit/style/QMColor.h"
#include "uikit/style/QMFont.h"
#include "uikit/views/ShownText.h"

#include <QFontMetrics>
#include <QPainter>

QFont CellViewSearch::fontFor(bool header)
{
    return header ? QMFont::SFUIDisplayMedium12() : QMFont::SFUIDisplayRegular14();
}

void CellViewSearch::paint(QPainter *painter, const QStyleOptionViewItem &option,
                           const QModelIndex &index) const
{
    const bool header = index.data(SearchResultsModel::IsHeaderRole).toBool();
    // The view uses the same painter for other rows, so font and pen must be restored afterwards.
    painter->save();
    if (option.state & QStyle::State_Selected)
        painter->fillRect(option.rect, QMColor::rgb255(220, 220, 220));
    const QFont font = fontFor(header);
    painter->setFont(font);
    painter->setPen(QMColor::standartTextColor());
    // The 8 px taken off the right also limit the eliding below, so the ellipsis keeps clear of
    // the edge.
    const QRect text = option.rect.adjusted(indentFor(header), 0, -8, 0);
    const QString shown =
        ShownText::elided(index.data(Qt::DisplayRole).toString(), font, Qt::ElideRight, text.width());
    painter->drawText(text, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, shown);
    painter->restore();
}

QSize CellViewSearch::sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    const bool header = index.data(SearchResultsModel::IsHeaderRole).toBool();
    // Only the height is chosen here; the width is whatever the view offers.
    return {option.rect.width(), header ? SearchQuery::HeaderHeight : SearchQuery::RowHeight};
}
