#pragma once

#include <QStyledItemDelegate>

// Draws the import list's rows: a letter header on its light band, or a
// contact with its round photo, title and check mark.
class ImportContactsDelegate : public QStyledItemDelegate
{
    Q_OBJECT
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    static constexpr int HeaderHeight = 21;
    static constexpr int EntryHeight = 52;

    void paint(QPainter *painter, const QStyleOptionViewItem &option,
               const QModelIndex &index) const override;
    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override;
};
