/*
 * Draws a record row directly with the view's painter, asking the model for the content again at
 * each paint.
 */
#include "contacts/RecordListCell.h"

#include "contacts/RecordListModel.h"
#include "uikit/views/CellCategoyTitleDetail.h"
#include "uikit/views/TabTableViewRow.h"

#include <QPainter>

RecordListCell::RecordListCell(const RecordListModel *model, QObject *parent)
    : QStyledItemDelegate(parent), m_model(model)
{
}

void RecordListCell::paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    // Goes first because its fill would otherwise cover the cell's content.
    TabTableViewRow::drawRow(*painter, option.rect, option.state.testFlag(QStyle::State_Selected));
    // Selected rows keep the cell's colours.
    CellCategoyTitleDetail::paint(*painter, option.rect, m_model->contentAt(index.row()));
}

QSize RecordListCell::sizeHint(const QStyleOptionViewItem &option, const QModelIndex &) const
{
    // The constant height means no content is built just to measure a row.
    return QSize(option.rect.width(), kRowHeight);
}
