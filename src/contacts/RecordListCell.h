#pragma once

#include <QStyledItemDelegate>

class RecordListModel;

// Paints every row of a record list tab: the row look (selected fill,
// divider) and the list cell with the content the model gives; every row
// is 67 high. No widget per row.
class RecordListCell : public QStyledItemDelegate
{
    Q_OBJECT
public:
    static constexpr int kRowHeight = 67;

    RecordListCell(const RecordListModel *model, QObject *parent = nullptr);

    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override;

private:
    const RecordListModel *m_model;
};
